#pragma once

#include <juce_core/juce_core.h>

#include <array>

// Captions of the eight filter-transition modules, in module order.
inline const std::array<const char*, 8> fxNames { "CUT", "ECHO", "SPACE", "AIR", "BEND", "RISE", "JET", "PULSE" };

// A count padded on the left with "0" to at least two digits: 5 gives "05".
juce::String twoDigits (int n);

// A program slot's caption: "01  RAZOR LIFT".
juce::String slotCaption (int slot, const juce::String& displayName);

// Beats to the drop, rounded to quarter beats: "1 BEAT", "1.5 BEATS", "0 BEATS".
juce::String beatsToDropText (double beats);
