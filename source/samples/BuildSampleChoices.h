#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// The choice slots of the nine fill-sample families: "scene" (the program's
// own kick, slot 0 only), "factory:" and a factory id, or a file's path.

inline constexpr int buildSampleSlotCount = 9;

// The slot a family selects: kinds above 8 count as 8.
int sampleSlotOfKind (uint8_t kind);

// The choice text a slot starts with.
juce::String defaultSampleChoice (int slot);

// Whether a slot offers that factory sample.
bool factorySampleAllowed (int slot, int factoryId);

// The factory id of a "factory:" text: the leading digits after the colon,
// 0 when there are none.
int factoryIdOfChoice (const juce::String& text);
