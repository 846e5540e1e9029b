#pragma once

#include "core/ExactDivisor.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

// The whole bars in a position, floor (x / bar + 1e-10), for positions that
// move on a little each block. Every rounding step of that expression is
// non-decreasing in x, so the count found at two positions holds for every
// position between them: each time it is worked out, the span is stretched to
// a point just before the next bar line once that point is checked to give
// the same count, and the blocks that follow inside the span take the count
// without dividing or flooring.
class WholeBars
{
public:
    static constexpr double boundaryOffset = 1.0e-10;

    static double evaluate (double x, const ExactDivisor& perBar) noexcept
    {
        return std::floor (perBar.divide (x) + boundaryOffset);
    }

    double of (double x, const ExactDivisor& perBar) noexcept
    {
        const double bar = perBar.value();
        if (std::bit_cast<uint64_t> (bar) == keyBar && low <= x && x <= high)
            return count;

        keyBar = std::bit_cast<uint64_t> (bar);
        count = evaluate (x, perBar);
        low = high = x;
        const double beforeNextLine = (count + 1.0 - 1.0e-6) * bar;
        if (beforeNextLine > x && evaluate (beforeNextLine, perBar) == count)
            high = beforeNextLine;
        return count;
    }

private:
    uint64_t keyBar = 0;
    double low = std::numeric_limits<double>::infinity(), high = -std::numeric_limits<double>::infinity();
    double count = 0.0;
};
