#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// A program's engine; also the editor's page number and accent choice.
enum class EngineKind : uint8_t
{
    transitionFx = 0,
    sampleBuild = 1,
    stutter = 2
};

// One program entry: its stable id, display name, engine and the index into
// that engine's preset table.
struct ProgramDescriptor
{
    const char* id = "";
    const char* name = "";
    EngineKind engine = EngineKind::transitionFx;
    int32_t presetIndex = 0;
};

inline constexpr int maxPrograms = 32;
inline constexpr int fxPresetCount = 12;
inline constexpr int sampleBuildPresetCount = 8;
inline constexpr int stutterPresetCount = 12;

using ProgramArray = std::array<ProgramDescriptor, maxPrograms>;

// Index of the program with that id among the first programCount entries, or -1.
int findProgramIndex (const ProgramArray& programs, int programCount, std::string_view id);
