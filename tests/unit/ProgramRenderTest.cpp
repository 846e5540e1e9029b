#include "support/LimiterCeiling.h"
#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// A kick over noise, scaled to peak below the limiter ceiling so that the dry
// signal alone never exceeds it.
juce::AudioBuffer<float> kickAndNoise (double seconds)
{
    juce::AudioBuffer<float> buffer (2, (int) (seconds * rate));
    juce::Random random (11);
    signals::track (buffer, rate, 0, random);
    buffer.applyGain (0.6f);
    return buffer;
}

struct ProgramRender : ::testing::TestWithParam<int>
{
    void SetUp() override { harness.processor.setCurrentProgram (GetParam()); }

    // Plays `buffer` through the processor in host blocks, with the intensity
    // of each block from `intensityAt` (seconds to percent).
    template <typename IntensityAt>
    void play (juce::AudioBuffer<float>& buffer, IntensityAt intensityAt)
    {
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            harness.setParameter ("intensity", intensityAt (harness.time / rate));
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, std::min (blockSize, buffer.getNumSamples() - start));
            harness.process (block);
        }
    }

    ProcessorHarness harness { rate, blockSize };
};

TEST_P (ProgramRender, IntensitySweepStaysFiniteAndUnderTheCeiling)
{
    // Up from 0 to 100 over 4 s, held for 2 s, back to 0 over 2 s.
    const auto sweep = [] (double seconds) {
        return (float) (seconds < 4.0 ? 25.0 * seconds : seconds < 6.0 ? 100.0 : std::max (0.0, 100.0 - 50.0 * (seconds - 6.0)));
    };
    const auto input = kickAndNoise (8.5);
    auto output = input;
    play (output, sweep);

    for (int c = 0; c < 2; ++c)
    {
        const float* out = output.getReadPointer (c);
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            ASSERT_TRUE (std::isfinite (out[i])) << "channel " << c << " sample " << i;
            ASSERT_LE (std::abs (out[i]), limiterCeiling * (1.0f + 1.0e-6f)) << "channel " << c << " sample " << i;
        }
    }

    // At full intensity the program's modules change the sound.
    const int from = (int) (4.5 * rate), to = (int) (6.0 * rate);
    double difference = 0.0, energy = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = from; i < to; ++i)
        {
            const double x = input.getSample (c, i);
            difference += juce::square (output.getSample (c, i) - x);
            energy += x * x;
        }
    EXPECT_GT (difference, 0.01 * energy);

    // Back at 0 the engine has faded out and passes the track unchanged.
    for (int i = (int) (8.1 * rate); i < output.getNumSamples(); ++i)
        ASSERT_EQ (output.getSample (0, i), input.getSample (0, i)) << i;
}

TEST_P (ProgramRender, SilenceInGivesSilenceOutWithinTheTail)
{
    const auto fullIntensity = [] (double) { return 100.0f; };
    auto loud = kickAndNoise (2.0);
    play (loud, fullIntensity);

    // The tail the plug-in reports is 12 s.
    juce::AudioBuffer<float> quiet (2, (int) (12.0 * rate));
    quiet.clear();
    play (quiet, fullIntensity);
    const int lastHalfSecond = (int) (11.5 * rate);
    for (int c = 0; c < 2; ++c)
        EXPECT_LT (quiet.getMagnitude (c, lastHalfSecond, quiet.getNumSamples() - lastHalfSecond), 1.0e-3f) << "channel " << c;
}

INSTANTIATE_TEST_SUITE_P (AllPrograms, ProgramRender, ::testing::Range (0, 12));
} // namespace
