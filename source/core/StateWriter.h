#pragma once

#include "core/StateFormat.h"

#include <juce_data_structures/juce_data_structures.h>

// The root properties of a saved-state block, set in the block's key order on
// a copy of the parameter tree's state. A key the root already holds keeps
// its place; a new one is appended.

void writeProgramAndFillSettings (juce::ValueTree& root, int program, const juce::String& programId,
                                  const SavedFillSettings& settings);
void writeSampleChoices (juce::ValueTree& root, const juce::String& libraryRoot,
                         const std::array<juce::String, sampleChoiceSlots>& choices);
void writeUserSamplePaths (juce::ValueTree& root, const std::array<juce::String, userSampleLanes>& paths);
void writeStepKeys (juce::ValueTree& root, const FillPatternValues& steps);
