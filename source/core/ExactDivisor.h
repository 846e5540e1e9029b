#pragma once

#include <cmath>

// A divisor that many values are divided by. When it is a power of two its
// reciprocal is exact, and multiplying by that reciprocal rounds the same
// exact quotient as the division does, so the result is the division's bit
// for bit (zeros, infinities and NaNs included); any other divisor divides.
class ExactDivisor
{
public:
    explicit ExactDivisor (double d) noexcept
        : divisor (d), reciprocal (1.0 / d), reciprocalExact (isPowerOfTwo (d))
    {
    }

    double divide (double x) const noexcept { return reciprocalExact ? x * reciprocal : x / divisor; }
    double value() const noexcept { return divisor; }

private:
    // A positive power of two whose reciprocal is a normal number too.
    static bool isPowerOfTwo (double d) noexcept
    {
        int exponent = 0;
        return std::isfinite (d) && std::frexp (d, &exponent) == 0.5 && exponent >= -1021 && exponent <= 1023;
    }

    double divisor, reciprocal;
    bool reciprocalExact;
};
