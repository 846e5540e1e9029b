#pragma once

#include <array>
#include <cstdint>

// Captions the fill page's controls and its painted panel share.

// Grid division 0..3: hits per step and hits per beat.
inline const std::array<const char*, 4> gridNames { "1/8 / 2", "1/16 / 4", "1/32 / 8", "1/64 / 16" };

// The family box lists the sample families in this order (a BuildSourceKind per item).
inline constexpr std::array<int32_t, 9> visibleBuildSourceKinds { 0, 5, 2, 1, 6, 7, 3, 8, 4 };
// The family box's item for a kind; kinds it does not list show the first item.
inline int familyItemOfKind (int32_t kind)
{
    for (int i = 0; i < (int) visibleBuildSourceKinds.size(); ++i)
        if (visibleBuildSourceKinds[(size_t) i] == kind)
            return i;
    return 0;
}

inline const std::array<const char*, 9> sampleFamilyNames { "KICK",  "GABBER", "STAB",         "ROAR", "SCRATCH",
                                                            "VOCAL", "FX",     "BUILD / FILL", "USER" };

// Pitch classes 0..11.
inline const std::array<const char*, 12> noteNames { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
