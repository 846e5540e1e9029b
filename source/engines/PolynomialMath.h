#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The odd Taylor series of sin x to x^19 for x in [-pi/2, pi/2] (truncation
// below 3e-16 there), evaluated by Estrin's scheme so that several sines in a
// row overlap instead of waiting on one long chain; for a double or, lane by
// lane with the same operations, a vector of them.
template <typename Real>
inline Real quarterTurnSine (Real x) noexcept
{
    const Real y = x * x, y2 = y * y, y4 = y2 * y2, y8 = y4 * y4;
    const Real q0 = 1.0 - y * (1.0 / 6.0);
    const Real q1 = 1.0 / 120.0 - y * (1.0 / 5040.0);
    const Real q2 = 1.0 / 362880.0 - y * (1.0 / 39916800.0);
    const Real q3 = 1.0 / 6227020800.0 - y * (1.0 / 1307674368000.0);
    const Real q4 = 1.0 / 355687428096000.0 - y * (1.0 / 121645100408832000.0);
    return x * ((q0 + q1 * y2) + (q2 + q3 * y2) * y4 + q4 * y8);
}

// sin x for |x| up to a few thousand radians: reduced to [-pi, pi] by whole
// turns, folded onto [-pi/2, pi/2] (sin a = sin (pi - a)), then the series.
// Branch-free; anything not finite or huge reads as 0.
inline double sine (double x) noexcept
{
    x = std::abs (x) < 1.0e9 ? x : 0.0;
    const double turns = x * (1.0 / twoPi);
    const auto whole = (double) (int) (turns + std::copysign (0.5, turns));
    const double r = x - whole * twoPi;
    const double a = std::abs (r);
    return quarterTurnSine (std::copysign (std::min (a, pi - a), r));
}

inline double cosine (double x) noexcept { return sine (x + 0.5 * pi); }

// Two doubles in one SSE2 register, for the places that need the same
// function of two values (ECHO's two channels) at the cost of one.
using Double2 = double __attribute__ ((vector_size (16)));

// x held to [low, high], NaN to low, lane by lane: x > low ? x : low, then
// x < high ? x : high. maxpd and minpd are exactly those (they return their
// second operand when the first is NaN or not beyond it), two instructions
// where the compiler makes eight of the comparisons.
inline Double2 clamped (Double2 x, double low, double high) noexcept
{
#if defined(__SSE2__)
    return (Double2) _mm_min_pd (_mm_max_pd ((__m128d) x, _mm_set1_pd (low)), _mm_set1_pd (high));
#else
    x = x > low ? x : low;
    return x < high ? x : high;
#endif
}

// sine() of two values, lane by lane the same operations, so each lane is
// the scalar's value bit for bit; for a sine and cosine taken together (the
// cosine is the sine a quarter turn on, as cosine() takes it) at the cost of
// one.
inline Double2 sines (Double2 x) noexcept
{
    using Bits2 = uint64_t __attribute__ ((vector_size (16)));
    using Int2 = int32_t __attribute__ ((vector_size (8)));
    constexpr uint64_t signBit = uint64_t (1) << 63;
    const auto magnitude = [] (Double2 v) { return (Double2) ((Bits2) v & ~signBit); };
    const auto withSignOf = [] (Double2 v, Double2 sign) { return (Double2) (((Bits2) v & ~signBit) | ((Bits2) sign & signBit)); };
    x = magnitude (x) < 1.0e9 ? x : 0.0;
    const Double2 turns = x * (1.0 / twoPi);
    const Double2 rounded = turns + withSignOf (Double2 { 0.5, 0.5 }, turns);
    const auto whole = __builtin_convertvector (__builtin_convertvector (rounded, Int2), Double2);
    const Double2 r = x - whole * twoPi;
    const Double2 a = magnitude (r);
    // std::min (a, pi - a) is pi - a < a ? pi - a : a.
    const Double2 folded = (pi - a) < a ? pi - a : a;
    return quarterTurnSine (withSignOf (folded, r));
}

inline Double2 sineAndCosine (double x) noexcept { return sines (Double2 { x, x + 0.5 * pi }); }

// e^x for x in [-700, 700], clamped there (NaN to -700): x = n ln 2 + r with
// |r| <= ln 2 / 2, e^r from its Taylor series to r^13 (truncation below
// 1e-17) by Estrin's scheme, scaled by 2^n through the exponent bits. n is
// rounded by adding 1.5 * 2^52, which leaves it in the low bits of the sum:
// no conversion to an integer register, so both lanes stay in one register.
inline Double2 exponentials (Double2 x) noexcept
{
    using Bits2 = uint64_t __attribute__ ((vector_size (16)));
    constexpr double log2e = 1.4426950408889634074;
    constexpr double ln2High = 6.93147180369123816490e-01, ln2Low = 1.90821492927058770002e-10;
    constexpr Double2 shifter { 0x1.8p52, 0x1.8p52 };
    x = clamped (x, -700.0, 700.0);

    const Double2 shifted = x * log2e + shifter;
    const Double2 n = shifted - shifter;
    const Double2 r = (x - n * ln2High) - n * ln2Low;

    const Double2 r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
    const Double2 q0 = 1.0 + r, q1 = 0.5 + r * (1.0 / 6.0);
    const Double2 q2 = 1.0 / 24.0 + r * (1.0 / 120.0), q3 = 1.0 / 720.0 + r * (1.0 / 5040.0);
    const Double2 q4 = 1.0 / 40320.0 + r * (1.0 / 362880.0), q5 = 1.0 / 3628800.0 + r * (1.0 / 39916800.0);
    const Double2 q6 = 1.0 / 479001600.0 + r * (1.0 / 6227020800.0);
    const Double2 p = (q0 + q1 * r2) + (q2 + q3 * r2) * r4 + ((q4 + q5 * r2) + q6 * r4) * r8;
    const Bits2 whole = (Bits2) shifted - (Bits2) shifter;
    return p * (Double2) ((whole + 1023) << 52);
}

inline double exponential (double x) noexcept { return exponentials (Double2 { x, x })[0]; }

// tanh x = 1 - 2 / (e^2x + 1), in double so that the cancellation near 0
// leaves an absolute error of about 1e-16; the exponential's clamp keeps the
// ends at exactly +-1. Two at once: one exponential and one division for both.
inline std::array<float, 2> hyperbolicTangents (float a, float b) noexcept
{
    const Double2 t = 1.0 - 2.0 / (exponentials (Double2 { 2.0 * (double) a, 2.0 * (double) b }) + 1.0);
    return { (float) t[0], (float) t[1] };
}

inline float hyperbolicTangent (float x) noexcept { return hyperbolicTangents (x, x)[0]; }
} // namespace polynomial

namespace polynomial
{
// tan x for x in [0, pi/2): Lambert's continued fraction
// x / (1 - x^2 / (3 - x^2 / (5 - ... x^2 / 23))) as the ratio x P(x^2) / Q(x^2)
// it comes to, whose integer coefficients are exact doubles. It is within
// 2e-17 relative of the tangent there; evaluating it in double adds a few
// units in the last place, more only close to pi/2, where Q cancels (about
// 1e-15 relative at 0.45 pi). One division, for a double or, lane by lane
// with the same operations, a vector of them.
template <typename Real>
inline Real quarterTurnTangent (Real x) noexcept
{
    const Real y = x * x, y2 = y * y, y4 = y2 * y2;
    const Real p = (316234143225.0 - 45831035250.0 * y) + (1571349780.0 - 18378360.0 * y) * y2 + (75075.0 - 78.0 * y) * y4;
    const Real q = (316234143225.0 - 151242416325.0 * y) + (9820936125.0 - 192972780.0 * y) * y2
                   + ((1351350.0 - 3003.0 * y) + y2) * y4;
    return x * p / q;
}
} // namespace polynomial
