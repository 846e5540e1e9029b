/*
 * Exercises the live effect path, from the cutting of a block into chunks through single module
 * calls to whole blocks sent through the processor. The larger tests mostly run two harnesses on
 * the same seeded signal and compare their outputs, so the expected sound never has to be stored.
 * That works only while both runs get the same input, which the shared render helper provides, and
 * differ in just the one thing under test. Other tests compare the output with a copy of the
 * input, since processing is done in place.
 */
#include "engines/PerformanceChunks.h"
#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
// A plain high-pass sweep, so the tests know what the CUT module does.
void useHighPassSweep (FxPreset& preset)
{
    preset.filterType = 0;
    preset.filter2Mode = 0;
    preset.sweepStartHz = 24.0f;
    preset.sweepEndHz = 5000.0f;
    preset.sweepEndQ = 0.85f;
}

TEST (PerformancePath, CutsA40SampleBlockInto16And16And8)
{
    std::vector<std::pair<int, int>> chunks;
    forEachPerformanceChunk (40, [&] (int start, int length) { chunks.emplace_back (start, length); });
    EXPECT_EQ (chunks, (std::vector<std::pair<int, int>> { { 0, 16 }, { 16, 16 }, { 32, 8 } }));

    HostFrame frame;
    frame.samplesPerBeat = 20000.0;
    frame.ppqPosition = 3.5;
    frame.timeInSamples = 1000;
    const auto third = chunkFrameAt (frame, 32);
    // The beat position moves by samples over samples per beat: 32 / 20000 is 0.0016 beat, so the
    // third chunk starts at 3.5016.
    EXPECT_DOUBLE_EQ (third.ppqPosition, 3.5 + 32.0 / 20000.0);
    EXPECT_EQ (third.timeInSamples, 1032);
}

// One row of the amount table. The start and power describe the preset's curve, the switch and
// percentage the user's controls; intensity runs from 0 to 1 here, not in percent as in the
// parameter.
struct AmountCase
{
    const char* what;
    bool presetEnables;
    float start, power;
    bool switchedOn;
    float powerPercent;
    float intensity;
    float expected;
};

class ModuleAmount : public ::testing::TestWithParam<AmountCase> {};

TEST_P (ModuleAmount, FollowsTheProgramCurveAndTheSwitches)
{
    const auto c = GetParam();
    ProcessorHarness harness;
    auto& p = harness.processor;
    // A copy, so that editing the module's curve leaves the processor's own preset as it was.
    FxPreset preset = p.fxPresets[0];
    preset.modules[2] = { c.presetEnables, c.start, c.power };
    harness.setModule (2, c.switchedOn, c.powerPercent);

    float amount = 0.0f;
    // The amount is smoothed from call to call, so a single call would return a value still on its
    // way. Forty chunks of 16 are 640 samples, 13.3 ms at 48 kHz, and only the last result is
    // kept.
    for (int chunk = 0; chunk < 40; ++chunk) // past the 10 ms ramp
        amount = p.moduleAmount (2, preset, c.intensity, 16);
    EXPECT_NEAR (amount, c.expected, 1.0e-5f);
}

INSTANTIATE_TEST_SUITE_P (
    PerformancePath, ModuleAmount,
    ::testing::Values (AmountCase { "silent_below_start", true, 0.6f, 1.0f, true, 100.0f, 0.6f, 0.0f },
                       AmountCase { "smoothstep_above_start", true, 0.6f, 2.0f, true, 100.0f, 0.8f, 0.25f },
                       AmountCase { "full_at_one", true, 0.6f, 2.0f, true, 100.0f, 1.0f, 1.0f },
                       AmountCase { "switch_off_wins", true, 0.0f, 1.0f, false, 100.0f, 1.0f, 0.0f },
                       AmountCase { "power_doubles", true, 0.0f, 1.0f, true, 200.0f, 1.0f, 2.0f },
                       AmountCase { "hand_switched_is_linear_from_zero", false, 0.6f, 3.0f, true, 100.0f, 0.5f, 0.5f }),
    [] (const auto& info) { return std::string (info.param.what); });

TEST (PerformancePath, CutFiltersAtFullAmountAndIsTransparentAtZero)
{
    ProcessorHarness harness;
    auto& p = harness.processor;
    useHighPassSweep (p.fxPresets[0]);
    juce::AudioBuffer<float> buffer (1, 16);

    // Feeds a sine in 16-sample chunks and returns output level over input level. The offset i *
    // 16 keeps the tone continuous across chunks; a restart in each would add clicks that a
    // high-pass lets through.
    auto run = [&] (float amount, int chunks)
    {
        double in = 0.0, out = 0.0;
        for (int i = 0; i < chunks; ++i)
        {
            signals::sine (buffer, 200.0, 0.5f, 48000.0, i * 16);
            in += buffer.getRMSLevel (0, 0, 16);
            p.processFxFilter (buffer, p.fxPresets[0], amount);
            out += buffer.getRMSLevel (0, 0, 16);
        }
        return out / in;
    };

    // The result of this run is dropped: 9600 samples, 200 ms at 48 kHz, let the filter and its
    // fade settle before the next run is measured.
    run (1.0f, 600);
    EXPECT_LT (run (1.0f, 300), 0.1) << "a 200 Hz tone under a 5 kHz high-pass";

    // Sixty chunks are 960 samples, 20 ms at 48 kHz, so the fade is over well before the exact
    // comparison below.
    run (0.0f, 60); // the wet share fades out over 5 ms
    juce::AudioBuffer<float> input (1, 16);
    signals::sine (input, 200.0, 0.5f, 48000.0);
    buffer.makeCopyOf (input);
    p.processFxFilter (buffer, p.fxPresets[0], 0.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (buffer.getSample (0, i), input.getSample (0, i));
}

// Runs a harness over `blocks` blocks of a kick with noise and returns the output.
juce::AudioBuffer<float> render (ProcessorHarness& harness, int blocks, int blockSize,
                                 const std::function<void (juce::AudioBuffer<float>&, int)>& edit = {})
{
    juce::AudioBuffer<float> out (2, blocks * blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    // The fixed seed gives each call the same noise, which lets two renders be compared sample by
    // sample.
    juce::Random random (9);
    for (int b = 0; b < blocks; ++b)
    {
        signals::track (buffer, harness.sampleRate, harness.time, random);
        // The edit runs before processing, so it changes what the engine receives, not what is
        // recorded.
        if (edit)
            edit (buffer, b);
        harness.process (buffer);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, b * blockSize, buffer, c, 0, blockSize);
    }
    return out;
}

// Expects the harness to be set up already, with its program chosen; it only sets parameters on
// top of that.
void engageEverything (ProcessorHarness& harness)
{
    harness.setParameter ("intensity", 100.0f);
    harness.setAllModules (true);
    harness.setParameter ("pitchOn", 1.0f);
    harness.setParameter ("pitchShift", 5.0f);
}

// Asks for bit-exact equality in two channels. An ASSERT leaves only this helper, so the calling
// test goes on after a mismatch.
void expectIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "channel " << c << " sample " << i;
}

struct NanCase
{
    const char* what;
    bool modulesOn;
};

class NonFiniteInput : public ::testing::TestWithParam<NanCase> {};

TEST_P (NonFiniteInput, IsProcessedAsSilenceAndLeavesNoTrace)
{
    auto setUp = [] (ProcessorHarness& h)
    {
        h.setParameter ("intensity", 100.0f);
        if (GetParam().modulesOn)
            engageEverything (h);
        else
        {
            h.setAllModules (false);
            h.processor.fxPresets[0].stereoNarrowing = 0.0f; // keeps the channels apart
        }
    };
    // Both harnesses get the same settings and differ only in the two poked samples.
    ProcessorHarness withNan, withZero;
    setUp (withNan);
    setUp (withZero);

    auto poke = [] (float value)
    {
        return [value] (juce::AudioBuffer<float>& buffer, int block)
        {
            if (block == 6)
            {
                buffer.setSample (0, 100, value);
                // NaN does not compare equal to zero, so the run poked with NaN in the left
                // channel gets infinity in the right one, while the reference run gets plain zeros
                // in both places.
                buffer.setSample (1, 300, value == 0.0f ? 0.0f : std::numeric_limits<float>::infinity());
            }
        };
    };
    const auto a = render (withNan, 30, 512, poke (std::numeric_limits<float>::quiet_NaN()));
    const auto b = render (withZero, 30, 512, poke (0.0f));
    expectIdentical (a, b);
    if (! GetParam().modulesOn)
    {
        // With no module on, the bad sample itself must come out as exact zero at its own
        // position, 6 * 512 + 100 = 3172. The case with modules has no such fixed value, as
        // filters and delays still sound there.
        EXPECT_EQ (a.getSample (0, 6 * 512 + 100), 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P (PerformancePath, NonFiniteInput,
                          ::testing::Values (NanCase { "no_modules", false }, NanCase { "every_module", true }),
                          [] (const auto& info) { return std::string (info.param.what); });

class AbsurdInput : public ::testing::TestWithParam<float> {};

// One block of finite but absurd input (a broken synth ahead of the plug-in)
// fades with the program's own tail: a few seconds later the output is that
// of a run that never saw it, with the reverb and the limiter in use.
TEST_P (AbsurdInput, FadesWithTheProgramsTail)
{
    ProcessorHarness spiked, undisturbed;
    for (auto* harness : { &spiked, &undisturbed })
    {
        harness->processor.setCurrentProgram (11);
        engageEverything (*harness);
        harness->setParameter ("limiter", 1.0f);
    }
    const float level = GetParam();
    // Integer division gives 468 blocks or 239616 samples, a little under five seconds, so the
    // window starting at 3 s is the one that fits whole in the loop below.
    const int blocks = 5 * 48000 / 512;
    const auto a = render (spiked, blocks, 512, [level] (juce::AudioBuffer<float>& buffer, int block)
    {
        if (block == 20)
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (c, i, i % 2 == 0 ? level : -level);
    });
    // Rendered without an edit, so this run is the undisturbed reference for the same signal.
    const auto b = render (undisturbed, blocks, 512);

    // From the third second on, the difference stays below -60 dB of the
    // undisturbed output (without the bound it takes a minute at 1e30).
    const int second = 48000;
    for (int start = 3 * second; start + second <= a.getNumSamples(); start += second)
    {
        double difference = 0.0, reference = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int i = start; i < start + second; ++i)
            {
                // The cast makes the subtraction and the sums run in double, so small differences
                // are not lost in float rounding.
                difference += juce::square ((double) a.getSample (c, i) - b.getSample (c, i));
                reference += juce::square ((double) b.getSample (c, i));
            }
        // These are energies, so a factor of 1.0e-6 is -60 dB. Scaling by the reference ties the
        // limit to the loudness of the program.
        EXPECT_LT (difference, reference * 1.0e-6) << "second " << start / second;
    }
}

INSTANTIATE_TEST_SUITE_P (PerformancePath, AbsurdInput, ::testing::Values (1.0e30f, 1.0e10f));

// The prepared size is what the processor is told in advance, the block size what it then
// receives.
struct SizeCase
{
    const char* what;
    int preparedBlock, blockSize;
};

class BlockSizes : public ::testing::TestWithParam<SizeCase> {};

// The engine works in 16-sample chunks and needs no block-sized buffer, so a
// block larger than announced is processed whole, exactly as if announced.
TEST_P (BlockSizes, SoundTheSameWhateverSizeWasAnnounced)
{
    const auto c = GetParam();
    ProcessorHarness announced (48000.0, c.blockSize);
    ProcessorHarness surprised (48000.0, c.preparedBlock);
    engageEverything (announced);
    engageEverything (surprised);
    // Neither 1000 nor 40 is a multiple of 16: 40 splits into 16, 16 and 8, so the short last
    // chunk of each block is covered too.
    expectIdentical (render (announced, 40, c.blockSize), render (surprised, 40, c.blockSize));
}

INSTANTIATE_TEST_SUITE_P (PerformancePath, BlockSizes,
                          ::testing::Values (SizeCase { "longer_than_prepared", 64, 1000 },
                                             SizeCase { "prepared_below_a_chunk", 8, 40 }),
                          [] (const auto& info) { return std::string (info.param.what); });

TEST (PerformancePath, EngagingAndDisengagingNeverStepsBeyondTheInput)
{
    ProcessorHarness harness;
    useHighPassSweep (harness.processor.fxPresets[0]);
    harness.setAllModules (false);
    harness.setModule (0, true);
    constexpr int blocks = 60, blockSize = 128, engageAt = 4, disengageAt = 44;

    juce::AudioBuffer<float> input (1, blocks * blockSize);
    signals::sine (input, 1000.0, 0.5f, 48000.0);
    juce::AudioBuffer<float> output (1, blocks * blockSize);
    juce::AudioBuffer<float> buffer (1, blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        // The switch happens between blocks: intensity is full from sample 512 and back at zero
        // from sample 5632.
        harness.setParameter ("intensity", b >= engageAt && b < disengageAt ? 100.0f : 0.0f);
        buffer.copyFrom (0, 0, input, 0, b * blockSize, blockSize);
        harness.process (buffer);
        output.copyFrom (0, b * blockSize, buffer, 0, 0, blockSize);
    }

    // A hard switch would step by the whole wet-dry difference, about seven
    // times the tone's own largest step; the fade keeps within a few percent.
    EXPECT_LE (signals::largestStep (output, 0), 1.05f * signals::largestStep (input, 0));
    // The last engaged block, which starts 39 blocks after the switch, when the fade-in is long
    // over.
    const int engaged = (disengageAt - 1) * blockSize;
    EXPECT_LT (output.getRMSLevel (0, engaged, blockSize), 0.5f * input.getRMSLevel (0, engaged, blockSize))
        << "engaged, the high-pass takes the tone down";
    // Before the first switch the path must return the input bit for bit, not merely something
    // close to it.
    for (int i = 0; i < engageAt * blockSize; ++i)
        ASSERT_EQ (output.getSample (0, i), input.getSample (0, i));
    // Two blocks are 256 samples, 5.33 ms at 48 kHz, just enough for the 5 ms fade-out; after that
    // the output must be exactly the input again.
    for (int i = (disengageAt + 2) * blockSize; i < blocks * blockSize; ++i)
        ASSERT_EQ (output.getSample (0, i), input.getSample (0, i));
}

TEST (PerformancePath, StereoFocusKeepsTheMinimumSideAtFullNarrowing)
{
    ProcessorHarness harness;
    auto& p = harness.processor;
    p.fxPresets[0].stereoNarrowing = 1.0f;
    harness.setAllModules (false);
    harness.setParameter ("intensity", 100.0f);
    harness.setParameter ("stereoMin", 40.0f);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::Random random (3);
    for (int b = 0; b < 8; ++b)
    {
        signals::noise (buffer, 0.3f, random);
        // The right channel becomes the inverted left one, so the signal is all side and no
        // middle. At full narrowing with a minimum of 40 percent, each sample must then come out
        // at 0.4 of its input.
        buffer.copyFrom (1, 0, buffer, 0, 0, 512);
        buffer.applyGain (1, 0, 512, -1.0f);
        const juce::AudioBuffer<float> input (buffer);
        harness.process (buffer);
        // The first seven blocks only let smoothed values settle; the eighth is measured.
        if (b < 7)
            continue;
        for (int i = 0; i < 512; ++i)
            ASSERT_NEAR (buffer.getSample (0, i), 0.4f * input.getSample (0, i), 1.0e-6f);
    }
}

TEST (PerformancePath, GlobalPitchStartsFromAnEmptyHistoryAtEachSwitchOn)
{
    ProcessorHarness harness;
    auto& engine = harness.processor.transitionFxEngine;
    harness.setParameter ("intensity", 100.0f);
    harness.setParameter ("pitchShift", -7.0f);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::Random random (1);

    harness.setParameter ("pitchOn", 1.0f);
    signals::noise (buffer, 0.3f, random);
    harness.process (buffer);
    EXPECT_TRUE (engine.globalPitchActive);
    // One block of 512 was stored, so the count shows that the history began empty.
    EXPECT_EQ (engine.globalPitch.filled, 512);

    harness.setParameter ("pitchOn", 0.0f);
    // The buffer still holds the previous output, which does no harm, as only the engine's state
    // is checked from here on.
    harness.process (buffer);
    EXPECT_FALSE (engine.globalPitchActive);
    EXPECT_EQ (engine.globalPitch.filled, 0);
}
} // namespace
