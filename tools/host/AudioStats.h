#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

struct AudioStats
{
    float peak = 0.0f;  // largest finite magnitude
    double rms = 0.0;   // over the finite samples of all channels
    int nonFinite = 0;  // NaN and infinite samples
    int clipped = 0;    // finite samples past full scale, which PCM cannot hold
};

AudioStats measureAudio (const juce::AudioBuffer<float>& audio);

// One line: "peak -0.91 dBFS, rms -9.84 dBFS, non-finite 0".
juce::String describe (const AudioStats& stats);
