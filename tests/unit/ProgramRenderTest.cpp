#include "core/PluginProcessor.h"
#include "support/FakePlayHead.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr double bpm = 150.0;
constexpr float ceiling = 0.96605086f;

// A kick on every beat over a bed of noise, peaking below the limiter ceiling
// so that the dry signal alone never exceeds it.
juce::AudioBuffer<float> kickAndNoise (int samples)
{
    juce::Random random (11);
    juce::AudioBuffer<float> buffer (2, samples);
    const int beat = (int) (rate * 60.0 / bpm);
    double phase = 0.0;
    for (int i = 0; i < samples; ++i)
    {
        const double t = (i % beat) / rate;
        phase = i % beat == 0 ? 0.0 : phase + juce::MathConstants<double>::twoPi * (50.0 + 100.0 * std::exp (-t * 30.0)) / rate;
        const auto kick = (float) (0.6 * std::exp (-t * 8.0) * std::sin (phase));
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, i, kick + 0.1f * (2.0f * random.nextFloat() - 1.0f));
    }
    return buffer;
}

struct ProgramRender : ::testing::TestWithParam<int>
{
    void SetUp() override
    {
        processor.setPlayHead (&head);
        processor.prepareToPlay (rate, blockSize);
        processor.setCurrentProgram (GetParam());
    }

    void TearDown() override { processor.setPlayHead (nullptr); }

    void setIntensity (float percent)
    {
        auto* parameter = processor.apvts.getParameter ("intensity");
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (percent));
    }

    // Processes `buffer` in host blocks with the transport playing, the
    // intensity set per block by `intensityAt` (seconds to percent).
    template <typename IntensityAt>
    void play (juce::AudioBuffer<float>& buffer, IntensityAt intensityAt)
    {
        juce::MidiBuffer midi;
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            const int n = std::min (blockSize, buffer.getNumSamples() - start);
            setIntensity (intensityAt (position / rate));
            juce::AudioPlayHead::PositionInfo info;
            info.setBpm (bpm);
            info.setTimeInSamples (position);
            info.setPpqPosition (position / (rate * 60.0 / bpm));
            info.setIsPlaying (true);
            head.info = info;

            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, n);
            processor.processBlock (block, midi);
            position += n;
        }
    }

    GrimvaneProcessor processor;
    FakePlayHead head;
    juce::int64 position = 0;
};

TEST_P (ProgramRender, IntensitySweepStaysFiniteAndUnderTheCeiling)
{
    // Up from 0 to 100 over 4 s, held for 2 s, back to 0 over 2 s.
    const auto sweep = [] (double seconds) {
        return (float) (seconds < 4.0 ? 25.0 * seconds : seconds < 6.0 ? 100.0 : std::max (0.0, 100.0 - 50.0 * (seconds - 6.0)));
    };
    const auto input = kickAndNoise ((int) (8.5 * rate));
    auto output = input;
    play (output, sweep);

    for (int c = 0; c < 2; ++c)
    {
        const float* out = output.getReadPointer (c);
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            ASSERT_TRUE (std::isfinite (out[i])) << "channel " << c << " sample " << i;
            ASSERT_LE (std::abs (out[i]), ceiling * (1.0f + 1.0e-6f)) << "channel " << c << " sample " << i;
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
    auto loud = kickAndNoise ((int) (2.0 * rate));
    play (loud, [] (double) { return 100.0f; });

    // The tail the plug-in reports is 12 s.
    juce::AudioBuffer<float> quiet (2, (int) (12.0 * rate));
    quiet.clear();
    play (quiet, [] (double) { return 100.0f; });
    const int lastHalfSecond = (int) (11.5 * rate);
    for (int c = 0; c < 2; ++c)
        EXPECT_LT (quiet.getMagnitude (c, lastHalfSecond, quiet.getNumSamples() - lastHalfSecond), 1.0e-3f) << "channel " << c;
}

INSTANTIATE_TEST_SUITE_P (AllPrograms, ProgramRender, ::testing::Range (0, 12));
} // namespace
