/*
 * Drives the processor through the calls a host makes: identity and layout queries, program
 * selection, prepare, process, bypass, reset and release. The tests then read the processor's
 * members directly to see what each call left behind. Construction already leaves an engine reset
 * pending, so a test that watches that flag first puts it in a known state. Two parameterized
 * suites cover buffer sizing across rates and block sizes, and pass-through when no usable rate
 * was given.
 */
#include "core/PluginProcessor.h"
#include "support/ParameterValues.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
using Layout = juce::AudioProcessor::BusesLayout;

Layout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    Layout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

TEST (ProcessorShell, ReportsItsIdentityToTheHost)
{
    GrimvaneProcessor processor;
    EXPECT_EQ (processor.getName(), "Korvath Filter");
    // The program render tests feed 12 s of silence and expect near silence in its last half
    // second, so a different tail length has to be changed there as well.
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 12.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
}

TEST (ProcessorShell, AcceptsOnlyEqualMonoOrStereoLayouts)
{
    GrimvaneProcessor processor;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    EXPECT_TRUE (processor.isBusesLayoutSupported (layoutOf (mono, mono)));
    EXPECT_TRUE (processor.isBusesLayoutSupported (layoutOf (stereo, stereo)));
    EXPECT_FALSE (processor.isBusesLayoutSupported (layoutOf (stereo, mono)));
    EXPECT_FALSE (processor.isBusesLayoutSupported (layoutOf (mono, stereo)));
    // Matching input and output is not enough: disabled and quadraphonic pairs are equal on both
    // sides and must still be refused.
    EXPECT_FALSE (processor.isBusesLayoutSupported (layoutOf (juce::AudioChannelSet::disabled(), juce::AudioChannelSet::disabled())));
    EXPECT_FALSE (processor.isBusesLayoutSupported (layoutOf (juce::AudioChannelSet::quadraphonic(), juce::AudioChannelSet::quadraphonic())));
}

TEST (ProcessorShell, ListsTwelveProgramsAndNamesOnlyValidIndices)
{
    GrimvaneProcessor processor;
    EXPECT_EQ (processor.getNumPrograms(), 12);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Razor Lift");
    EXPECT_EQ (processor.getProgramName (11), "Triple Impact");
    EXPECT_EQ (processor.getProgramName (-1), "");
    // With 12 programs the last valid index is 11, so 12 is the first one past the end and must
    // give an empty name, just as -1 does.
    EXPECT_EQ (processor.getProgramName (12), "");

    // Both calls must be ignored rather than clamped; clamping 12 would select program 11 and fail
    // the check below.
    processor.setCurrentProgram (12);
    processor.setCurrentProgram (-1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

TEST (ProcessorShell, HostResetOnlyRaisesTheRequest)
{
    GrimvaneProcessor processor;
    // The flag is already true after construction, so it is lowered first; otherwise the test
    // would pass even if reset() did nothing.
    processor.pendingEngineReset = false;
    processor.reset();
    EXPECT_TRUE (processor.pendingEngineReset.load());
}

// One host announcement and the sizes it must produce. The rate is kept apart from the prepared
// rate because an input of 0 is prepared as 1.
struct PrepareCase
{
    double sampleRate;
    int blockSize;
    double preparedRate;
    int sendLength, spaceRing, loopHistory, envelope;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to describe a failing
// case; without it the struct would be printed as raw bytes.
void PrintTo (const PrepareCase& c, std::ostream* os) { *os << c.sampleRate << " Hz, block " << c.blockSize; }

class PrepareSizes : public ::testing::TestWithParam<PrepareCase> {};

TEST_P (PrepareSizes, SizesEveryBufferForRateAndBlock)
{
    const auto c = GetParam();
    GrimvaneProcessor processor;
    processor.prepareToPlay (c.sampleRate, c.blockSize);
    const auto& engine = processor.transitionFxEngine;

    EXPECT_DOUBLE_EQ (processor.currentSampleRate, c.preparedRate);
    // Both buffers must have the same shape, two channels of the send length, so one loop over
    // their addresses checks them together.
    for (auto* buffer : { &engine.sendBus, &engine.reverbBuffer })
    {
        EXPECT_EQ (buffer->getNumChannels(), 2);
        EXPECT_EQ (buffer->getNumSamples(), c.sendLength);
    }
    EXPECT_EQ (engine.spaceDelayRing.getNumSamples(), c.spaceRing);
    EXPECT_EQ (engine.fxLoopHistory.getNumSamples(), c.loopHistory);
    EXPECT_EQ (engine.inputEnvelope.getNumSamples(), c.envelope);
}

// The send and envelope lengths are the block size held between 16 and 65536. The other two grow
// with the rate: 5760 is 0.12 * 48000 and 1548000 is 32.25 * 48000, while 44100 gives 5292 and
// 1422225. At the prepared rate of 1 those products would be tiny, and the expected sizes are the
// minimums 2048 and 4096.
INSTANTIATE_TEST_SUITE_P (ProcessorShell, PrepareSizes,
                          ::testing::Values (PrepareCase { 48000.0, 512, 48000.0, 512, 5760, 1548000, 512 },
                                             PrepareCase { 44100.0, 256, 44100.0, 256, 5292, 1422225, 256 },
                                             // Chunks are 16 samples, so tiny blocks still get 16-sample sends.
                                             PrepareCase { 48000.0, 8, 48000.0, 16, 5760, 1548000, 16 },
                                             PrepareCase { 0.0, 0, 1.0, 16, 2048, 4096, 16 },
                                             // A host announcing 2^30 samples gets buffers of the bound.
                                             PrepareCase { 48000.0, 1 << 30, 48000.0, 65536, 5760, 1548000, 65536 }));

struct UnpreparedCase
{
    const char* what;
    // Passed to prepareToPlay in order, so the last rate decides the final state; an empty list
    // means prepareToPlay is not called before the audio.
    std::vector<double> preparedRates;
};

void PrintTo (const UnpreparedCase& c, std::ostream* os) { *os << c.what; }

class Unprepared : public ::testing::TestWithParam<UnpreparedCase> {};

// A host that processes before preparing, or prepares with no usable rate,
// hears its audio untouched however hard the engines are set.
TEST_P (Unprepared, PassesTheAudioThroughUntouched)
{
    GrimvaneProcessor processor;
    for (const double rate : GetParam().preparedRates)
        processor.prepareToPlay (rate, 512);
    // A program with several modules, full intensity and each module switched on make any
    // processing that does run show up in the samples.
    processor.setCurrentProgram (11);
    setPlainValue (processor, "intensity", 100.0f);
    for (int m = 0; m < fxModuleCount; ++m)
        setPlainValue (processor, fxOnId (m), 1.0f);

    juce::MidiBuffer midi;
    for (const int channels : { 1, 2 })
    {
        // The processor works in place, so the input is kept in its own buffer as the reference
        // for the comparison.
        juce::AudioBuffer<float> buffer (channels, 2048), input (channels, 2048);
        juce::Random random (3);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < 2048; ++i)
                input.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
        for (int block = 0; block < 4; ++block)
        {
            // Each round starts from the original samples again. The normal and the bypassed call
            // then run on the same buffer, and one exact comparison covers both.
            buffer.makeCopyOf (input);
            processor.processBlock (buffer, midi);
            processor.processBlockBypassed (buffer, midi);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < 2048; ++i)
                    ASSERT_EQ (buffer.getSample (c, i), input.getSample (c, i)) << channels << " channels";
        }
    }

    // The unusable rate must not lock the processor out for good: one valid prepare is enough to
    // recover.
    processor.prepareToPlay (48000.0, 512);
    EXPECT_TRUE (processor.prepared.load()) << "a usable rate prepares it again";
}

// The last argument names the cases by index, because the descriptions contain spaces, which
// GoogleTest does not accept in test names.
INSTANTIATE_TEST_SUITE_P (ProcessorShell, Unprepared,
                          ::testing::Values (UnpreparedCase { "never prepared", {} },
                                             UnpreparedCase { "NaN rate", { std::numeric_limits<double>::quiet_NaN() } },
                                             UnpreparedCase { "infinite rate", { std::numeric_limits<double>::infinity() } },
                                             UnpreparedCase { "NaN rate after a good one",
                                                              { 48000.0, -std::numeric_limits<double>::quiet_NaN() } },
                                             UnpreparedCase { "negative infinite rate", { -std::numeric_limits<double>::infinity() } }),
                          [] (const auto& info) { return std::to_string (info.index); });

// Blocks far above the bound run whole through the chunked path.
TEST (ProcessorShell, BlocksAboveThePreparedBoundProcessWhole)
{
    GrimvaneProcessor processor;
    processor.prepareToPlay (48000.0, 1 << 30);
    setPlainValue (processor, "intensity", 100.0f);
    for (int m = 0; m < fxModuleCount; ++m)
        setPlainValue (processor, fxOnId (m), 1.0f);
    // The bound is 65536 samples even though 2^30 was announced, so 200,000 samples are more than
    // three times what the buffers were sized for.
    juce::AudioBuffer<float> buffer (2, 200'000);
    juce::Random random (5);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    float peak = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
            peak = std::max (peak, std::abs (buffer.getSample (c, i)));
        }
    // Silence would also pass the finite check, so at least one sample must be non-zero.
    EXPECT_GT (peak, 0.0f);
}

TEST (ProcessorShell, ReleaseAndPrepareStartWithAFullReset)
{
    GrimvaneProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    // One block, even a silent one, consumes the pending reset and records program 0. That gives
    // releaseResources something to undo: it must set the record back to -1.
    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.previousBlockProgram, 0);
    EXPECT_FALSE (processor.pendingEngineReset.load());

    processor.releaseResources();
    EXPECT_EQ (processor.previousBlockProgram, -1);
}

TEST (ProcessorShell, EmptyBlocksChangeNothing)
{
    GrimvaneProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    // Raised by hand so that a block which got as far as handling the reset would be caught by
    // finding it lowered.
    processor.pendingEngineReset = true;
    juce::MidiBuffer midi;

    juce::AudioBuffer<float> noSamples (2, 0);
    processor.processBlock (noSamples, midi);
    // Zero channels with 64 samples is the other way to be empty; testing the sample count alone
    // would let it through.
    juce::AudioBuffer<float> noChannels (0, 64);
    processor.processBlock (noChannels, midi);

    EXPECT_TRUE (processor.pendingEngineReset.load());
    EXPECT_DOUBLE_EQ (processor.nextBlockPpq, 0.0);
    EXPECT_EQ (processor.previousBlockProgram, -1);
}

TEST (ProcessorShell, BypassedBlockClearsItsFlagAgain)
{
    GrimvaneProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlockBypassed (buffer, midi);
    // The bypass flag must not outlive the call, while the recorded program 0 shows that the block
    // really ran.
    EXPECT_FALSE (processor.hostBypassActive);
    EXPECT_EQ (processor.previousBlockProgram, 0) << "a filter-transition program runs the normal block";
}
} // namespace
