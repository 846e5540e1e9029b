#pragma once

#include <cstdint>

// The fill-sample families; also the index of a family's choice slot.
enum class BuildSourceKind : uint8_t
{
    kick = 0, // its default choice is the program's own kick
    roar = 1,
    stab = 2,
    fx = 3,
    user = 4,
    gabber = 5,
    scratch = 6,
    vocal = 7,
    buildFill = 8
};
