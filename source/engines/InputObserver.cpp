#include "core/PluginProcessor.h"

void GrimvaneProcessor::observeSampleInput (const juce::AudioBuffer<float>& buffer, bool playing, double samplesPerBeat)
{
    if (! playing || buffer.getNumChannels() <= 0)
        return;

    auto& follower = sampleBuildEngine.inputFollower;
    const int32_t reload = FillInputFollower::reloadFor (samplesPerBeat, currentSampleRate);
    for (int j = 0; j < buffer.getNumSamples(); ++j)
    {
        if (follower.step (buffer, j))
            follower.recentInputSamples = std::max (follower.recentInputSamples, reload);
        else if (follower.recentInputSamples > 0)
            --follower.recentInputSamples;
    }
}
