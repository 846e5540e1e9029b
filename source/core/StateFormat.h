#pragma once

#include "core/FillSettings.h"

#include <juce_core/juce_core.h>

#include <array>

// Keys and shapes of the saved-state block shared by the writer, the reader
// and the migrations of older formats.

inline constexpr int currentStateVersion = 10;
inline constexpr int oldestStateVersion = 1;

inline constexpr int sampleChoiceSlots = 9;
inline constexpr int userSampleLanes = 4;

// One key family of the step pattern and the pattern row its keys carry.
struct StepKeyFamily
{
    const char* prefix;
    int row;
};

// The nine keys written for every step, in the order the writer sets them.
inline constexpr std::array<StepKeyFamily, 9> stepKeyFamilies { {
    { "buildStep", 3 },
    { "buildBeat1Step", 0 },
    { "buildLane2Step", 0 },
    { "buildBeat2Step", 1 },
    { "buildLane3Step", 1 },
    { "buildBeat3Step", 2 },
    { "buildLane4Step", 2 },
    { "buildBeat4Step", 3 },
    { "buildLane1Step", 3 },
} };

// The processor's own settings as the block carries them.
struct LegacyFlags
{
    bool parameterMode = false;
    bool sampleBuildMode = false;
};

struct TargetBars
{
    int bar = 3;
    int mask = 8;
    int grid = 2;
};

struct FillSource
{
    int sourceKind = 0;
    int duration = 0;
    bool blendMode = false;
    int userSourceRoot = -1;
};

struct SavedPattern
{
    FillPatternValues steps {};
    bool custom = false;
};

struct SavedFillSettings
{
    LegacyFlags legacy;
    TargetBars bars;
    FillSource source;
    bool customPattern = false;
};

// The parameter tree's own names for a parameter's child.
inline const juce::Identifier paramIdKey { "id" };
inline const juce::Identifier paramValueKey { "value" };

// prefix followed by the 1-based step as two digits: "buildBeat4Step05".
juce::Identifier stepKey (const char* prefix, int step);

juce::Identifier sampleChoiceKey (int slot); // "buildSampleChoice0" .. "buildSampleChoice8"
juce::Identifier userSamplePathKey (int lane); // lane is 1-based: "userSamplePath1"
