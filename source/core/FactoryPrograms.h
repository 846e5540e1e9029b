#pragma once

#include "core/FxPreset.h"
#include "core/ProgramTable.h"
#include "core/SampleBuildPreset.h"
#include "core/StutterPreset.h"

#include <array>
#include <initializer_list>

// The factory programs as rows: each program's entry, the arguments of its
// program-adding operation and its own values over the preset's defaults.

struct FxFactoryProgram
{
    const char* id;
    const char* name;
    std::initializer_list<int> modules; // switched on, at most three
    void (*setOwnValues) (FxPreset&);   // curves of those modules and every value off its default
};

struct BuildFactoryProgram
{
    const char* id;
    const char* name;
    int mainArgument, accentArgument, rhythmArgument;
    int mainSample, rhythm;
    std::array<int, 4> laneSamples;
    int sourceKind, duration, blendMode;
    void (*setOtherValues) (SampleBuildPreset&);
};

// A programmed cell of a factory pattern; steps count from 1.
struct FactoryCell
{
    int step;
    float level;
    float tune = 0.0f;
    uint8_t flags = 0;
};

// One beat row of a factory pattern: the sixteen states as digits in groups
// of four, and the level, tune and flags of every programmed cell.
struct BuildFactoryPatternRow
{
    int preset;
    int beat; // 1..4
    const char* states;
    std::initializer_list<FactoryCell> cells;
};

struct StutterFactoryProgram
{
    const char* id;
    const char* name;
    float captureBeats, threshold, wetGain, dryDuck, fadeMs, accentDepth, level, swing;
};

extern const std::array<FxFactoryProgram, fxPresetCount> fxFactoryPrograms;
extern const std::array<BuildFactoryProgram, sampleBuildPresetCount> buildFactoryPrograms;
extern const std::array<BuildFactoryPatternRow, 9> buildFactoryPatterns;
extern const std::array<StutterFactoryProgram, stutterPresetCount> stutterFactoryPrograms;
