#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A hard-dance test loop: a distorted kick with a falling pitch on every
// beat and a noise hat on every offbeat, the same on every run.
juce::AudioBuffer<float> makeHardKickLoop (double sampleRate, int channels, double bpm, int numSamples);
