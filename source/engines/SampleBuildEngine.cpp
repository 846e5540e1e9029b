#include "engines/SampleBuildEngine.h"

void SampleBuildEngine::prepare (double sampleRate, int maximumBlockSize)
{
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) maximumBlockSize, 2 };
    fillFilter.prepare (spec);
    trackFilter.prepare (spec);
    if (outputStageGate.getNumChannels() != 1 || outputStageGate.getNumSamples() != maximumBlockSize)
        outputStageGate.setSize (1, maximumBlockSize);
}

void SampleBuildEngine::invalidateRealtime (bool forgetKey)
{
    if (forgetKey)
        keyTracker.startNewGeneration();
}
