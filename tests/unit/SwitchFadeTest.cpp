#include "engines/SwitchFade.h"
#include "support/ModuleFixture.h"

#include <gtest/gtest.h>

namespace
{
using HostFrame = GrimvaneProcessor::HostFrame;

struct SwitchCase
{
    const char* what;
    int samples;
    // Called before each chunk with the chunk's first sample: sets what the case switches.
    std::function<void (ModuleFixture&, int)> control;
    std::function<void (ModuleFixture&, juce::AudioBuffer<float>&, const HostFrame&)> process;
    // Where the output settles into the module's own sound with no switch
    // left to come, -1 for a replay of the input: the module may move the
    // signal that much faster than the input itself does.
    int steadyFrom;
};

class SwitchingDoesNotStep : public ::testing::TestWithParam<SwitchCase> {};

// A 220 Hz sine through each switch: the largest step between two samples
// stays within 1.5 times the largest of the input's own and the module's
// steady one.
TEST_P (SwitchingDoesNotStep, ASineThroughTheSwitch)
{
    const auto& param = GetParam();
    ModuleFixture fixture; // 120 BPM at 48 kHz: 24000 samples per beat
    juce::AudioBuffer<float> buffer (2, param.samples);
    signals::sine (buffer, 220.0, 0.5f, 48000.0);
    const float inputStep = signals::largestStep (buffer, 0);

    fixture.inChunks (buffer, [&] (juce::AudioBuffer<float>& chunk, const HostFrame& chunkFrame) {
        param.control (fixture, (int) (chunkFrame.timeInSamples - fixture.frame.timeInSamples));
        param.process (fixture, chunk, chunkFrame);
    });

    float steadyStep = 0.0f;
    if (param.steadyFrom >= 0)
    {
        juce::AudioBuffer<float> steady (buffer.getArrayOfWritePointers(), 1, param.steadyFrom, param.samples - param.steadyFrom);
        steadyStep = signals::largestStep (steady, 0);
    }
    for (int c = 0; c < 2; ++c)
        EXPECT_LE (signals::largestStep (buffer, c), 1.5f * std::max (inputStep, steadyStep)) << "channel " << c;
}

void loop (ModuleFixture& f, juce::AudioBuffer<float>& chunk, const HostFrame& frame) { f.processor.processFxLoop (chunk, frame); }
void globalPitch (ModuleFixture& f, juce::AudioBuffer<float>& chunk, const HostFrame&) { f.processor.applyGlobalPitch (chunk); }

// The loop at 1/16 (6000 samples) from the start, then `then` at sample 20000.
std::function<void (ModuleFixture&, int)> loopThen (const char* id, float value)
{
    return [id, value] (ModuleFixture& f, int at) {
        if (at == 0)
        {
            f.harness.setParameter ("loopOn", 1.0f);
            f.harness.setParameter ("loopLength", 2.0f);
        }
        if (at == 20000)
            f.harness.setParameter (id, value);
    };
}

std::function<void (ModuleFixture&, int)> pitchOnUntil (int off)
{
    return [off] (ModuleFixture& f, int at) {
        f.harness.setParameter ("pitchShift", -12.0f);
        f.harness.setParameter ("pitchOn", at < off ? 1.0f : 0.0f);
    };
}

FxPreset jetPreset()
{
    FxPreset preset;
    preset.flangerDepth = 0.78f;
    preset.flangerMix = 0.62f;
    preset.flangerFeedback = 0.68f;
    return preset;
}

INSTANTIATE_TEST_SUITE_P (
    SwitchFade, SwitchingDoesNotStep,
    ::testing::Values (
        // Engages once a slice and its lead-in are recorded, then wraps every 6000 samples.
        SwitchCase { "loop engages and wraps", 30000, loopThen ("loopOn", 1.0f), loop, -1 },
        SwitchCase { "loop restarts at 1/8", 40000, loopThen ("loopLength", 4.0f), loop, -1 },
        SwitchCase { "loop switches off", 30000, loopThen ("loopOn", 0.0f), loop, -1 },
        SwitchCase { "pitch switches on", 8000, pitchOnUntil (1 << 30), globalPitch, 6000 },
        SwitchCase { "pitch switches off", 12000, pitchOnUntil (8000), globalPitch, 6000 },
        SwitchCase { "bend starts after its window", 8000, [] (ModuleFixture&, int) {},
                     [] (ModuleFixture& f, juce::AudioBuffer<float>& chunk, const HostFrame&) {
                         f.processor.processPitch (chunk, -12.0f, 1.0f, f.processor.transitionFxEngine.bendPitch);
                     },
                     6000 },
        SwitchCase { "jet starts once its line is ready", 24000, [] (ModuleFixture&, int) {},
                     [] (ModuleFixture& f, juce::AudioBuffer<float>& chunk, const HostFrame&) {
                         f.processor.processFxJet (chunk, jetPreset(), 1.0f);
                     },
                     2000 }),
    [] (const auto& info) { return juce::String (info.param.what).replaceCharacter (' ', '_').replace ("/", "").toStdString(); });

TEST (SwitchFade, WeightsRiseStrictlyInsideTheFadeAndAreWholeAfterIt)
{
    const int length = SwitchFade::lengthFor (48000.0);
    EXPECT_EQ (length, 144);
    EXPECT_EQ (SwitchFade::weightAt (-1, length), 0.0f);
    EXPECT_GT (SwitchFade::weightAt (0, length), 0.0f);
    EXPECT_LT (SwitchFade::weightAt (length - 1, length), 1.0f);
    EXPECT_EQ (SwitchFade::weightAt (length, length), 1.0f);
    for (int step = 1; step < length; ++step)
        ASSERT_GT (SwitchFade::weightAt (step, length), SwitchFade::weightAt (step - 1, length));
}

TEST (SwitchFade, SpaceAddsNothingBeforeItsReverbAnswersOnItsFirstUse)
{
    // The reverb's shortest path is over 1000 samples at 48 kHz: until then
    // SPACE adds nothing to the send, on the first use as on every later one.
    ModuleFixture fixture;
    FxPreset preset;
    preset.reverbMode = 1;
    preset.reverbSend = 0.6f;
    for (int use = 0; use < 2; ++use)
    {
        SCOPED_TRACE (use);
        fixture.processor.transitionFxEngine.invalidateRealtime();
        juce::AudioBuffer<float> buffer (2, 960);
        signals::sine (buffer, 220.0, 0.5f, 48000.0);
        const juce::AudioBuffer<float> input (buffer);
        fixture.throughSend (buffer, [&] (int n, const HostFrame&) { fixture.processor.processFxSpace (preset, 1.0f, n); });
        for (int i = 0; i < 960; ++i)
            ASSERT_NEAR (buffer.getSample (0, i), input.getSample (0, i), 1.0e-6f) << i;
    }
}
} // namespace
