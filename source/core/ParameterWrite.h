#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Sets a parameter to a plain value (dB, percent, choice index, 0 or 1) the way
// the host hears of it; an id missing from the tree is skipped.
void setPlainValueNotifyingHost (juce::AudioProcessorValueTreeState& apvts, const juce::String& id, float plainValue);
