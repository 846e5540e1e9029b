#pragma once

#include <algorithm>
#include <array>

// The rows a fill of each length plays: from its first row to the last row
// (3), which is always the beat before the drop. A length above a bar counts
// as one beat.
inline int fillFirstRow (int duration)
{
    return duration == 1 ? 2 : duration == 2 ? 0 : 3;
}

// A step can fire only on multiples of the grid's divisor: 2, 4, 8 or 16 hits per beat.
inline int fillGridDivisor (int gridDivision)
{
    constexpr std::array<int, 4> divisors { 8, 4, 2, 1 };
    return divisors[(size_t) std::clamp (gridDivision, 0, 3)];
}
