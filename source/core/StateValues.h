#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Conversions of saved-state properties. Saved values are texts; these read
// them the way the value tree does, but saturate where the value tree would
// overflow and read a text that is no number as 0.

// The leading decimal integer of a text (after white space, with an optional
// minus sign), 0 when there is none, saturated to the int range.
int savedInteger (const juce::var& value);

// A non-zero integer, or "true" or "yes" in any letter case.
bool savedFlag (const juce::var& value);

// A decimal number; 0 when the text holds none or reads as not-a-number.
double savedNumber (const juce::var& value);

// Root-property forms: the default when the key is absent.
int savedInteger (const juce::ValueTree& root, const juce::Identifier& key, int absent);
bool savedFlag (const juce::ValueTree& root, const juce::Identifier& key, bool absent);
