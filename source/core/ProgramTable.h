#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// A program's engine; also the editor's page number and accent choice.
enum class EngineKind : uint8_t
{
    transitionFx = 0,
    sampleBuild = 1,
    stutter = 2
};

struct ProgramDescriptor
{
    const char* id = "";
    const char* name = "";
    EngineKind engine = EngineKind::transitionFx;
    int presetIndex = 0;
};

constexpr int maxPrograms = 32;
using ProgramArray = std::array<ProgramDescriptor, maxPrograms>;

// Fills the table and returns how many programs it keeps.
int initPrograms (ProgramArray& programs);
