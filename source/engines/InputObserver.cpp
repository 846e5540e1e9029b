/*
 * Walks a playing block sample by sample, keeping a countdown of recent input and offering the
 * same samples to the key tracker.
 */
#include "core/PluginProcessor.h"
#include "core/RawChoice.h"
#include "engines/KeyTrackerFeed.h"

void GrimvaneProcessor::observeSampleInput (const juce::AudioBuffer<float>& buffer, bool playing, double samplesPerBeat)
{
    // While stopped, the countdown is left where it stood; offer reads channel 0 unchecked.
    if (! playing || buffer.getNumChannels() <= 0)
        return;

    auto& follower = sampleBuildEngine.inputFollower;
    auto& tracker = sampleBuildEngine.keyTracker;
    const bool feed = key_tracker_feed::wanted (tracker, roundedChoice (buildKeyModeParam, -1000, 1000));
    const int32_t reload = FillInputFollower::reloadFor (samplesPerBeat, currentSampleRate);
    for (int j = 0; j < buffer.getNumSamples(); ++j)
    {
        // A longer count still running is kept: 900 left against a reload of 500 stays 900.
        if (follower.step (buffer, j))
            follower.recentInputSamples = std::max (follower.recentInputSamples, reload);
        else if (follower.recentInputSamples > 0)
            --follower.recentInputSamples;
        if (feed)
            key_tracker_feed::offer (tracker, buffer, j);
    }
}
