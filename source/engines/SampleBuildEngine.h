#pragma once

#include "samples/KeyTracker.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// The hard-dance fill engine: schedules a fill on the phrase grid and plays
// its sample voices over or in place of the track.
class SampleBuildEngine
{
public:
    void prepare (double sampleRate, int maximumBlockSize);

    // Stops the fill; with `forgetKey` the key tracker starts a new generation.
    void invalidateRealtime (bool forgetKey);

    juce::dsp::StateVariableTPTFilter<float> fillFilter, trackFilter;
    KeyTracker keyTracker;

    // Per sample of the current block: 1 where the output stage applies.
    juce::AudioBuffer<float> outputStageGate;
    int outputStageGateLength = 0;
};
