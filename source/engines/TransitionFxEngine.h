#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The filter-transition engine: eight modules driven by one intensity, with
// loop capture, pitch shifting and stereo narrowing.
class TransitionFxEngine
{
public:
    // Sizes every buffer for the sample rate and the largest block; nothing is
    // allocated after this on the audio thread.
    void prepare (double sampleRate, int maximumBlockSize);

    // Drops all running state (delay content, reverb tails, loop history).
    void resetFull();

    juce::AudioBuffer<float> sendDry, sendBus, reverbBuffer;
    juce::AudioBuffer<float> spaceDelayRing;
    juce::AudioBuffer<float> fxLoopHistory;
    juce::AudioBuffer<float> inputEnvelope;
};
