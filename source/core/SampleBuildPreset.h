#pragma once

#include "samples/BuildSourceKind.h"
#include "samples/SampleAsset.h"

#include <array>
#include <cstdint>

// A fill pattern has one row per beat of the fill bar and sixteen steps per beat.
inline constexpr int fillPatternRows = 4;
inline constexpr int fillPatternSteps = 16;

// One cell of a step pattern. The initialisers make an off cell.
struct BuildStep
{
    uint8_t state = 0;       // 0 off, 1 hit, 2 accent
    float level = 0.0f;
    float threshold = 1.0f;  // the cell fires only at a threshold of at most 1.000001
    float tune = 0.0f;       // semitones
    uint8_t flags = 0;       // bit 0: play reversed
};

// A fill program's rhythm value; reverse plays every step reversed.
enum class BuildRhythm : uint8_t
{
    reverse = 7
};

// A fill program's settings. The initialisers are the values a program starts
// from before its own values are set; the samples are set per program.
struct SampleBuildPreset
{
    BuildSampleId mainSample = BuildSampleId::hardPunch; // the "scene" kick
    BuildRhythm rhythm {};
    std::array<BuildSampleId, 4> laneSamples {}; // KICK, SN / CLAP, HATS, FILL / FX
    std::array<std::array<BuildStep, fillPatternSteps>, fillPatternRows> beatSteps {}; // row r is beat r + 1
    float gainDb = 0.0f;
    float phraseBars = 1.0f; // read only when migrating old saved states
    float stepLevelDb = -2.0f;
    float blendAmount = 1.0f;
    float trackFilterHz = 620.0f;
    float fillFilterStartHz = 260.0f; // an end below the start makes the fill filter a high-pass
    float fillFilterEndHz = 9000.0f;
    float fillFilterQ = 0.85f;
    float driveAmount = 1.35f;
    float semitoneOffset = 0.0f;
    float attackMs = 2.5f;
    float releaseMs = 3.5f;
    BuildSourceKind sourceKind = BuildSourceKind::kick; // seeds buildSourceKind
    uint8_t duration = 0;  // 0 one beat, 1 two beats, 2 one bar; seeds buildDuration
    uint8_t blendMode = 0; // 0 REPLACE, 1 DUCK; seeds buildBlendMode
};
