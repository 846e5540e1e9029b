#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

// Sine, exponential and tanh for the per-sample loops, inline and without
// calls into the maths library (whose sin, exp and tanhf cost 20-60 ns each
// here, half of it a rounding-mode check). Each is accurate to a few units in
// the last place of a double, so a float computed from it rounds like the one
// computed from the library's result: delay times and gains derived from
// these come out the same float, and a render stays the same.
namespace polynomial
{
inline constexpr double pi = 3.14159265358979323846;
inline constexpr double twoPi = 2.0 * pi;

// sin x for |x| up to a few thousand radians: reduced to [-pi, pi] by whole
// turns, folded onto [-pi/2, pi/2], then the odd Taylor series to x^19
// (truncation below 3e-16 there). Anything not finite or huge reads as 0.
inline double sine (double x) noexcept
{
    x = std::abs (x) < 1.0e9 ? x : 0.0;
    const double turns = x * (1.0 / twoPi);
    const auto whole = (double) (int64_t) (turns + (turns >= 0.0 ? 0.5 : -0.5));
    double r = x - whole * twoPi;
    r = r > 0.5 * pi ? pi - r : (r < -0.5 * pi ? -pi - r : r);

    const double r2 = r * r;
    double p = 1.0 / 121645100408832000.0; // 1/19!
    p = p * -r2 + 1.0 / 355687428096000.0;
    p = p * -r2 + 1.0 / 1307674368000.0;
    p = p * -r2 + 1.0 / 6227020800.0;
    p = p * -r2 + 1.0 / 39916800.0;
    p = p * -r2 + 1.0 / 362880.0;
    p = p * -r2 + 1.0 / 5040.0;
    p = p * -r2 + 1.0 / 120.0;
    p = p * -r2 + 1.0 / 6.0;
    p = p * -r2 + 1.0;
    return r * p;
}

inline double cosine (double x) noexcept { return sine (x + 0.5 * pi); }

// e^x for x in [-700, 700], clamped there (NaN to -700): x = n ln 2 + r with
// |r| <= ln 2 / 2, e^r from its Taylor series to r^13 (truncation below
// 1e-17), scaled by 2^n through the exponent bits.
inline double exponential (double x) noexcept
{
    constexpr double log2e = 1.4426950408889634074;
    constexpr double ln2High = 6.93147180369123816490e-01, ln2Low = 1.90821492927058770002e-10;
    x = x > -700.0 ? x : -700.0;
    x = x < 700.0 ? x : 700.0;

    const double t = x * log2e;
    const auto n = (int64_t) (t + (t >= 0.0 ? 0.5 : -0.5));
    const double r = (x - (double) n * ln2High) - (double) n * ln2Low;

    double p = 1.0 / 6227020800.0; // 1/13!
    p = p * r + 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    return p * std::bit_cast<double> ((uint64_t) (n + 1023) << 52);
}

// tanh x = 1 - 2 / (e^2x + 1), in double so that the cancellation near 0
// leaves an absolute error of about 1e-16; the exponential's clamp keeps the
// ends at exactly +-1.
inline float hyperbolicTangent (float x) noexcept
{
    return (float) (1.0 - 2.0 / (exponential (2.0 * (double) x) + 1.0));
}
} // namespace polynomial
