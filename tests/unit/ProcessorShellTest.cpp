#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ (processor.getProgramName (12), "");

    processor.setCurrentProgram (12);
    processor.setCurrentProgram (-1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

TEST (ProcessorShell, HostResetOnlyRaisesTheRequest)
{
    GrimvaneProcessor processor;
    processor.pendingEngineReset = false;
    processor.reset();
    EXPECT_TRUE (processor.pendingEngineReset.load());
}

struct PrepareCase
{
    double sampleRate;
    int blockSize;
    double preparedRate;
    int sendLength, spaceRing, loopHistory, envelope;
};

void PrintTo (const PrepareCase& c, std::ostream* os) { *os << c.sampleRate << " Hz, block " << c.blockSize; }

class PrepareSizes : public ::testing::TestWithParam<PrepareCase> {};

TEST_P (PrepareSizes, SizesEveryBufferForRateAndBlock)
{
    const auto c = GetParam();
    GrimvaneProcessor processor;
    processor.prepareToPlay (c.sampleRate, c.blockSize);
    const auto& engine = processor.transitionFxEngine;

    EXPECT_DOUBLE_EQ (processor.currentSampleRate, c.preparedRate);
    for (auto* buffer : { &engine.sendDry, &engine.sendBus, &engine.reverbBuffer })
    {
        EXPECT_EQ (buffer->getNumChannels(), 2);
        EXPECT_EQ (buffer->getNumSamples(), c.sendLength);
    }
    EXPECT_EQ (engine.spaceDelayRing.getNumSamples(), c.spaceRing);
    EXPECT_EQ (engine.fxLoopHistory.getNumSamples(), c.loopHistory);
    EXPECT_EQ (engine.inputEnvelope.getNumSamples(), c.envelope);
}

INSTANTIATE_TEST_SUITE_P (ProcessorShell, PrepareSizes,
                          ::testing::Values (PrepareCase { 48000.0, 512, 48000.0, 512, 5760, 1548000, 512 },
                                             PrepareCase { 44100.0, 256, 44100.0, 256, 5292, 1422225, 256 },
                                             // Chunks are 16 samples, so tiny blocks still get 16-sample sends.
                                             PrepareCase { 48000.0, 8, 48000.0, 16, 5760, 1548000, 16 },
                                             PrepareCase { 0.0, 0, 1.0, 16, 2048, 4096, 16 }));

TEST (ProcessorShell, ReleaseAndPrepareStartWithAFullReset)
{
    GrimvaneProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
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
    processor.pendingEngineReset = true;
    juce::MidiBuffer midi;

    juce::AudioBuffer<float> noSamples (2, 0);
    processor.processBlock (noSamples, midi);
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
    EXPECT_FALSE (processor.hostBypassActive);
    EXPECT_EQ (processor.previousBlockProgram, 0) << "a filter-transition program runs the normal block";
}
} // namespace
