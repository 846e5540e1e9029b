#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Sets a parameter to a plain value (dB, percent, choice index, 0 or 1) the way
// the host hears of it; an id missing from the tree is skipped.
void setPlainValueNotifyingHost (juce::AudioProcessorValueTreeState& apvts, const juce::String& id, float plainValue);

// Sets every parameter that has a child in the tree to exactly that child's
// value, normalised, notifying the host only where it changes. JUCE's tree
// restore skips a parameter whose snapped value is unchanged, so a switch a
// host left at 0.707 would otherwise keep reading 0.707 after a restore.
void settleParametersOnTree (juce::AudioProcessorValueTreeState& apvts);
