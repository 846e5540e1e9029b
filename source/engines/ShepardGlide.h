#pragma once

#include "engines/PolynomialMath.h"
#include "engines/ShepardGlideCarry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>

// RISE: six sine partials an octave apart from 42 Hz, weighted by a bell over
// log frequency, gliding up together. When the glide wraps by an octave every
// partial takes over the frequency of the one below it, so the pitch seems to
// rise for ever.
namespace shepard
{
using Float4 = float __attribute__ ((vector_size (16)));

// Phase rotations of two samples as their cosines and sines.
struct Turns
{
    Double2 c, s;

    Turns doubled() const noexcept { return { c * c - s * s, 2.0 * s * c }; }
};

// The turns by angles |x| <= 0.25: the Taylor series of both to x^11 and
// x^12, whose truncation is below 1e-17 relative there, by Estrin's scheme
// (powers of x^2 side by side instead of one long chain).
inline Turns smallTurns (Double2 x) noexcept
{
    const Double2 y = x * x, y2 = y * y, y4 = y2 * y2;
    const Double2 s0 = 1.0 - y * (1.0 / 6.0), s1 = 1.0 / 120.0 - y * (1.0 / 5040.0);
    const Double2 s2 = 1.0 / 362880.0 - y * (1.0 / 39916800.0);
    const Double2 c0 = 1.0 - y * 0.5, c1 = 1.0 / 24.0 - y * (1.0 / 720.0);
    const Double2 c2 = 1.0 / 40320.0 - y * (1.0 / 3628800.0);
    return { (c0 + c1 * y2) + (c2 + y2 * (1.0 / 479001600.0)) * y4, x * ((s0 + s1 * y2) + s2 * y4) };
}
} // namespace shepard

// The glide's normalised output for `out.size()` samples, moving the position
// and phases on. `positionStep` is the glide in octaves per sample; `carry`
// keeps what the next render can start from.
//
// Per sample, partial k's phase grows by 2 pi 42 2^(position + k) / rate and
// its weight is w_k = exp (-z_k^2 / 2), z_k = (position + k - 2.8) / 1.28;
// the output is sum w_k sin (phase_k) / max (sum w_k, 0.001). Nothing here
// evaluates those per sample. The run of at most 16 samples up to the next
// octave wrap (where the partials shift) starts from the sines, cosines and
// weights at its first sample; within it:
// - the lowest partial's step grows by 2^positionStep each sample, so by
//   sample j its phase has moved by p_j = step_0 sum (2^(j' positionStep)),
//   j' <= j (a few units in the last place); the turn by p_j (cos, sin)
//   comes from a short series, and partial k's turn by 2^k p_j from doubling
//   that one k times (the partials are exact powers of two apart; each
//   doubling at most doubles a turn's error, so the top partial's turn stays
//   within about 32 units in the last place, 1e-14). Partial k's sine is that
//   of its start phase plus its turn, sin a cos t + cos a sin t, each sample
//   from the run's start, so nothing accumulates from sample to sample, and
//   two samples go through the same arithmetic in the lanes of a register;
// - the position moves linearly, so w_k(n+1) = w_k(n) q_k(n) with
//   q_k(n) = exp (-z_k(n) e - e^2 / 2), e = positionStep / 1.28,
//   q_k(n+1) = q_k(n) exp (-e^2) and q_k = q_0 exp (-d e)^k: by sample j
//   partial k's weight has grown by q_0^j exp (-e^2)^(j (j - 1) / 2)
//   exp (-d e)^(j k), products of at most 16 factors, exact up to rounding.
// The weights start from their exponentials every run. The sines and cosines
// at a run's start are the last run's rotated by its last turns (or, after a
// wrap, moved up a partial, the new lowest at phase 0 exactly); every 64 runs,
// and whenever a render starts elsewhere than the last one ended, they start
// from the exact phases. Each carried run adds at most the top partial's turn
// error and a rotation's rounding, about 70 units in the last place, so they
// stay within 64 x 70 units, about 1e-12, of the exact ones.
// The sines and weights thus match the direct formulas to about 1e-12, far
// below a float's resolution (6e-8): the output rounds to the same float or
// one unit apart.
inline void renderShepardGlide (double& position, std::span<double, shepardPartials> phases, double positionStep,
                                double sampleRate, std::span<float> out, shepard::Carry& carry) noexcept
{
    using shepard::Double2;
    using shepard::Float4;
    using shepard::Turns;
    constexpr double twoPi = polynomial::twoPi;
    constexpr double d = shepard::bellStep;
    constexpr double b = 0.7369938133110109; // exp (-d^2 / 2)
    constexpr size_t partials = shepardPartials;
    constexpr size_t interval = shepard::restartInterval;
    if (! (carry.positionStep == positionStep && carry.sampleRate == sampleRate))
        carry.prepare (positionStep, sampleRate);
    const double e = positionStep / 1.28;

    size_t i = 0;
    while (i < out.size())
    {
        // The bell weights w_k+1 = w_k a b^(2k+1), a = exp (-z_0 d), at the
        // run's start, the lowest partial's growth from there, and its step.
        const double z0 = (position - 2.8) / 1.28;
        const Double2 bell = polynomial::exponentials (Double2 { -z0 * d, -0.5 * z0 * z0 });
        const Double2 start = polynomial::exponentials (Double2 { -z0 * e - 0.5 * e * e, position * shepard::ln2 });
        std::array<double, partials> weight;
        weight[0] = bell[1];
        double bPower = b;
        for (size_t k = 1; k < partials; ++k)
        {
            weight[k] = weight[k - 1] * bell[0] * bPower;
            bPower *= b * b;
        }
        // q_0^j by a tree of squares (at most five roundings deep).
        std::array<double, interval> growth;
        const double q1 = start[0], q2 = q1 * q1, q4 = q2 * q2, q8 = q4 * q4;
        const std::array<double, 4> low { 1.0, q1, q2, q2 * q1 };
        const std::array<double, 4> high { 1.0, q4, q8, q8 * q4 };
        for (size_t j = 0; j < interval; j += 2) // two at a time, the same products
        {
            const Double2 pair = high[j / 4] * Double2 { low[j % 4], low[j % 4 + 1] }
                                 * Double2 { carry.ratioTriangle[j], carry.ratioTriangle[j + 1] };
            growth[j] = pair[0];
            growth[j + 1] = pair[1];
        }
        const double lowestStep = twoPi * (42.0 * start[1]) / sampleRate;

        auto& sine = carry.sine;
        auto& cosine = carry.cosine;
        if (! carry.continues (position, phases))
        {
            for (size_t k = 0; k < partials; ++k)
            {
                sine[k] = polynomial::sine (phases[k]);
                cosine[k] = polynomial::cosine (phases[k]);
            }
            carry.runs = 0;
        }

        // The run goes to the next restart, the end, or the sample after
        // which the position wraps, whichever comes first. The samples past
        // its end are worked out too (fixed counts the compiler unrolls) and
        // dropped.
        const size_t n = std::min (out.size() - i, interval);
        size_t length = n;
        bool wrapped = false;
        for (size_t j = 0; j < n && ! wrapped; ++j)
        {
            position += positionStep;
            wrapped = position >= 1.0;
            length = wrapped ? j + 1 : n;
        }
        const double moved = lowestStep * carry.stepSums[length - 1];

        // The lowest partial's turns are taken in 2^-halvings parts so that
        // the short series holds (halvings is 0 from 44.1 kHz up: 16 samples
        // at 84 Hz move 0.19 rad there).
        int halvings = 0;
        double partScale = 1.0;
        while (moved * partScale > 0.25 && halvings < 64)
        {
            partScale *= 0.5;
            ++halvings;
        }
        const auto lowestTurns = [&] (Double2 travelled) {
            auto turns = shepard::smallTurns (travelled * partScale);
            for (int h = 0; h < halvings; ++h)
                turns = turns.doubled();
            return turns;
        };

        // Four samples at a time: two in each of two registers, their floats
        // in one. A whole run goes straight to the output.
        std::array<float, interval> glide;
        float* const glideOut = length == interval ? out.data() + i : glide.data();
        const auto pairAt = [] (const std::array<double, interval>& values, size_t pair) {
            return Double2 { values[2 * pair], values[2 * pair + 1] };
        };
        // Four doubles to floats in one conversion: converting the halves
        // separately costs moves that clear their upper lanes.
        const auto floats = [] (Double2 low, Double2 high) {
            return __builtin_convertvector (__builtin_shufflevector (low, high, 0, 1, 2, 3), Float4);
        };
        for (size_t q = 0; q < interval / 4; ++q)
        {
            std::array<Turns, 2> turns { lowestTurns (lowestStep * pairAt (carry.stepSums, 2 * q)),
                                         lowestTurns (lowestStep * pairAt (carry.stepSums, 2 * q + 1)) };
            std::array<Double2, 2> weightGrowth { pairAt (growth, 2 * q), pairAt (growth, 2 * q + 1) };
            Float4 weighted {}, weights {};
            for (size_t k = 0; k < partials; ++k)
            {
                const Float4 w = floats (weight[k] * weightGrowth[0], weight[k] * weightGrowth[1]);
                weighted += w * floats (sine[k] * turns[0].c + cosine[k] * turns[0].s,
                                        sine[k] * turns[1].c + cosine[k] * turns[1].s);
                weights += w;
                weightGrowth = { weightGrowth[0] * carry.acrossGrowth[2 * q],
                                 weightGrowth[1] * carry.acrossGrowth[2 * q + 1] };
                turns = { turns[0].doubled(), turns[1].doubled() };
            }
            const Float4 v = weighted / (weights < 0.001f ? 0.001f : weights);
            for (size_t j = 0; j < 4; ++j)
                glideOut[4 * q + j] = v[j];
        }
        if (glideOut == glide.data())
            std::copy_n (glide.begin(), length, out.begin() + (std::ptrdiff_t) i);
        i += length;

        // The phases move on by what the partials travelled, kept in 0 .. 2 pi,
        // and their sines and cosines are turned with them. Two phases to a
        // register: their whole turns are truncated to 32-bit integers, which
        // hold far more turns than a run moves a partial, so they are the
        // same as the 64-bit truncation of one phase at a time.
        for (size_t k = 0; k < partials; k += 2)
        {
            using Int2 = int32_t __attribute__ ((vector_size (8)));
            Double2 phase = Double2 { phases[k], phases[k + 1] } + moved * Double2 { (double) (1 << k), (double) (2 << k) };
            phase -= twoPi * __builtin_convertvector (__builtin_convertvector (phase * (1.0 / twoPi), Int2), Double2);
            phase = phase >= twoPi ? phase - twoPi : (phase < 0.0 ? phase + twoPi : phase);
            phases[k] = phase[0];
            phases[k + 1] = phase[1];
        }
        auto turn = lowestTurns (Double2 { moved, moved });
        for (size_t k = 0; k < partials; ++k)
        {
            const double s = sine[k];
            sine[k] = s * turn.c[0] + cosine[k] * turn.s[0];
            cosine[k] = cosine[k] * turn.c[0] - s * turn.s[0];
            turn = turn.doubled();
        }

        if (wrapped)
        {
            position -= 1.0;
            // Each partial now sounds the frequency of the one below it: it takes
            // that one's phase too, so no partial jumps. The new lowest one starts at 0.
            for (size_t k = partials - 1; k > 0; --k)
            {
                phases[k] = phases[k - 1];
                sine[k] = sine[k - 1];
                cosine[k] = cosine[k - 1];
            }
            phases[0] = 0.0;
            sine[0] = 0.0;
            cosine[0] = 1.0;
        }
        ++carry.runs;
        carry.position = position;
        // Element by element: std::copy from a span the compiler cannot
        // tell apart from the carry calls memmove.
        for (size_t k = 0; k < partials; ++k)
            carry.phases[k] = phases[k];
    }
}

// The same from the exact phases, for a render that carries nothing over.
inline void renderShepardGlide (double& position, std::span<double, shepardPartials> phases, double positionStep,
                                double sampleRate, std::span<float> out) noexcept
{
    shepard::Carry carry;
    renderShepardGlide (position, phases, positionStep, sampleRate, out, carry);
}

// One sample of the glide.
inline float nextShepardSample (double& position, std::span<double, shepardPartials> phases, double positionStep,
                                double sampleRate) noexcept
{
    float v = 0.0f;
    renderShepardGlide (position, phases, positionStep, sampleRate, { &v, 1 });
    return v;
}
