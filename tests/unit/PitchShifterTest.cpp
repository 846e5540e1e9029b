#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

namespace
{
// Index of the first sample where the shifter's output leaves its input.
int firstChangedSample (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out)
{
    for (int i = 0; i < in.getNumSamples(); ++i)
        if (in.getSample (0, i) != out.getSample (0, i))
            return i;
    return -1;
}

int zeroCrossings (const juce::AudioBuffer<float>& buffer, int from)
{
    int count = 0;
    for (int i = from + 1; i < buffer.getNumSamples(); ++i)
        if ((buffer.getSample (0, i - 1) < 0.0f) != (buffer.getSample (0, i) < 0.0f))
            ++count;
    return count;
}

struct DryStart
{
    double sampleRate;
    int drySamples; // window + 32
};

class PitchWindow : public ::testing::TestWithParam<DryStart> {};

TEST_P (PitchWindow, StaysDryForOneWindowAfterAResetThenShifts)
{
    const auto c = GetParam();
    ProcessorHarness harness (c.sampleRate, 512);
    auto& p = harness.processor;
    juce::AudioBuffer<float> in (2, c.drySamples + 200);
    signals::sine (in, 220.0, 0.5f, c.sampleRate);
    juce::AudioBuffer<float> out (in);

    p.processPitch (out, 12.0f, 1.0f, p.transitionFxEngine.bendPitch);
    EXPECT_EQ (firstChangedSample (in, out), c.drySamples);
}

INSTANTIATE_TEST_SUITE_P (PitchShifter, PitchWindow,
                          ::testing::Values (DryStart { 48000.0, 2672 },
                                             DryStart { 8000.0, 800 },       // 440-sample window raised to 768
                                             DryStart { 384000.0, 10954 })); // limited to a third of the ring

TEST (PitchShifter, LeavesBufferAndStateAloneForNegligibleShiftOrMix)
{
    ProcessorHarness harness;
    auto& p = harness.processor;
    auto& state = p.transitionFxEngine.bendPitch;
    juce::AudioBuffer<float> in (2, 4000);
    signals::sine (in, 220.0, 0.5f, 48000.0);

    for (const auto& [semitones, mix] : { std::pair { 0.0005f, 1.0f }, std::pair { 12.0f, 0.0f } })
    {
        juce::AudioBuffer<float> out (in);
        p.processPitch (out, semitones, mix, state);
        EXPECT_EQ (firstChangedSample (in, out), -1);
        EXPECT_EQ (state.filled, 0);
    }
}

TEST (PitchShifter, AnOctaveUpDoublesTheFrequencyAndDownHalvesIt)
{
    ProcessorHarness harness;
    auto& p = harness.processor;
    juce::AudioBuffer<float> in (1, 48000);
    signals::sine (in, 300.0, 0.5f, 48000.0);
    const int settled = 4000;
    const int inputCrossings = zeroCrossings (in, settled);

    for (const auto& [semitones, ratio] : { std::pair { 12.0f, 2.0 }, std::pair { -12.0f, 0.5 } })
    {
        juce::AudioBuffer<float> out (in);
        p.transitionFxEngine.globalPitch.clear();
        p.processPitch (out, semitones, 1.0f, p.transitionFxEngine.globalPitch);
        EXPECT_NEAR (zeroCrossings (out, settled) / (double) inputCrossings, ratio, 0.05 * ratio);
    }
}

TEST (PitchShifter, MonoBufferUsesOnlyTheFirstRingChannel)
{
    ProcessorHarness harness;
    auto& p = harness.processor;
    auto& state = p.transitionFxEngine.shimmerPitch;
    state.ring.setSample (1, 5, 0.75f);
    juce::AudioBuffer<float> mono (1, 100);
    signals::sine (mono, 440.0, 0.5f, 48000.0);
    p.processPitch (mono, 7.0f, 1.0f, state);

    EXPECT_EQ (state.ring.getSample (1, 5), 0.75f);
    EXPECT_EQ (state.ring.getSample (0, 50), mono.getSample (0, 50));
    EXPECT_EQ (state.filled, 100);
}
} // namespace
