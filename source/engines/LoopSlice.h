#pragma once

#include <algorithm>
#include <array>
#include <cmath>

// Loop lengths in quarter notes for the "loopLength" choices
// 1/32, 1/32D, 1/16, 1/16D, 1/8, 1/8D, 1/4, 1/4D, 1/2, 1/2D, 1/1, 2/1, 3/1, 4/1.
constexpr std::array<double, 14> loopDivisionBeats { 0.125, 0.1875, 0.25, 0.375, 0.5, 0.75, 1.0,
                                                     1.5,   2.0,    3.0,  4.0,   8.0, 12.0, 16.0 };

constexpr int shortestLoop = 32;

// The choice index of a raw "loopLength" value.
inline int loopDivisionIndex (float loopLengthValue) noexcept
{
    const float rounded = std::round (loopLengthValue);
    if (! (rounded > 0.0f))
        return 0;
    return (int) std::min (rounded, (float) (loopDivisionBeats.size() - 1));
}

// The slice length in samples for a division at the given tempo, from 32
// samples up to the whole history. Clamped in double precision first: a very
// slow tempo asks for more samples than an int holds.
inline int loopSliceLength (int divisionIndex, double samplesPerBeat, int historyLength) noexcept
{
    const double length = std::round (samplesPerBeat * loopDivisionBeats[(size_t) divisionIndex]);
    if (! (length >= (double) shortestLoop))
        return shortestLoop;
    return (int) std::min (length, (double) std::max (historyLength, shortestLoop));
}
