#pragma once

#include "core/ProgramTable.h"
#include "core/StateFormat.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>
#include <vector>

// Reading of a parsed saved-state tree and the mapping of older formats onto
// the current one. Every function reads the tree as it was parsed from the
// block, before it is installed as the parameter tree's state.

// "stateVersion" limited to the versions there are: above 10 reads as 10,
// below 1, absent or not a number as 1.
int savedStateVersion (const juce::ValueTree& saved);

// The program the block makes current, within 0 .. programCount - 1.
int resolveSavedProgram (const juce::ValueTree& saved, int version, const ProgramArray& programs, int programCount);

// The block's value for a parameter id: a root property of that name first,
// then the first child with that "id" (its "value", 0 without one). Leaves
// value alone and returns false when the block has neither.
bool readLegacyValue (const juce::ValueTree& saved, const juce::String& id, float& value);

struct ParameterWrite
{
    juce::String id;
    float value = 0.0f;
};

LegacyFlags migrateLegacyFlags (const juce::ValueTree& saved, int version);
TargetBars migrateTargetBars (const juce::ValueTree& saved, int version);

// The lane-sample choice that stands for an old six-way fill-sample choice.
int laneSampleForOldChoice (float oldChoice);

// Parameters that took over from older ones, in the order they are set:
// the lane samples of the old fill samples (3 and below), Auto key mode
// (7 and below), the fill length and drop grid (4 and below).
// fillPhraseBars is the phrase length of the resolved program's fill preset,
// given only when that program is a fill program.
std::vector<ParameterWrite> migratedParameters (const juce::ValueTree& saved, int version,
                                                std::optional<float> fillPhraseBars);

// lane1Sample is the engines' raw value of "buildLane1Sample" after the restore.
FillSource migrateFillSource (const juce::ValueTree& saved, int version, float lane1Sample);

SavedPattern readSavedPattern (const juce::ValueTree& saved, int version);
