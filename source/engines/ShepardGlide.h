#pragma once

#include "engines/PolynomialMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>

// RISE: six sine partials an octave apart from 42 Hz, weighted by a bell over
// log frequency, gliding up together. When the glide wraps by an octave every
// partial takes over the frequency of the one below it, so the pitch seems to
// rise for ever.
constexpr int shepardPartials = 6;

namespace shepard
{
// A phase rotation as its cosine and sine.
struct Turn
{
    double c, s;

    Turn doubled() const noexcept { return { c * c - s * s, 2.0 * s * c }; }
};

// The turn by a step |x| <= 0.5: the Taylor series of both to x^13 and x^14,
// whose truncation is below 1e-16 relative there.
inline Turn smallTurn (double x) noexcept
{
    const double y = x * x;
    const double s = x * (1.0 - y * (1.0 / 6.0 - y * (1.0 / 120.0 - y * (1.0 / 5040.0 - y * (1.0 / 362880.0
                                    - y * (1.0 / 39916800.0 - y * (1.0 / 6227020800.0)))))));
    const double c = 1.0 - y * (0.5 - y * (1.0 / 24.0 - y * (1.0 / 720.0 - y * (1.0 / 40320.0 - y * (1.0 / 3628800.0
                                - y * (1.0 / 479001600.0 - y * (1.0 / 87178291200.0)))))));
    return { c, s };
}

// At most this many samples run from one exact start, so the rounding of the
// recurrences below stays a few units in the last place of a double.
constexpr size_t restartInterval = 16;
} // namespace shepard

// The glide's normalised output for `out.size()` samples, moving the position
// and phases on. `positionStep` is the glide in octaves per sample.
//
// Per sample, partial k's phase grows by 2 pi 42 2^(position + k) / rate and
// its weight is w_k = exp (-z_k^2 / 2), z_k = (position + k - 2.8) / 1.28;
// the output is sum w_k sin (phase_k) / max (sum w_k, 0.001). Nothing here
// evaluates those per sample. Every 16 samples, and after every octave wrap
// (where the partials shift), the sines, cosines, steps and weights start
// from their exact values; between those starts:
// - the lowest partial's step is multiplied by 2^positionStep each sample,
//   its turn (cos, sin of the step) comes from a short series, and partial
//   k's turn from doubling that one k times (the steps are exact powers of
//   two apart; each doubling at most doubles a turn's error, so the top
//   partial's turn stays within about 32 units in the last place); each
//   partial's sine and cosine are rotated by its turn, so its phase is the
//   sum of its steps to within about 1e-13 rad after 16 samples;
// - the position moves linearly, so w_k(n+1) = w_k(n) q_k(n) with
//   q_k(n) = exp (-z_k(n) e - e^2 / 2), e = positionStep / 1.28, and
//   q_k(n+1) = q_k(n) exp (-e^2): two multiplications per partial, again
//   exact up to rounding.
// The sines and weights thus match the direct formulas to about 1e-13, far
// below a float's resolution (6e-8): the output rounds to the same float or
// one unit apart.
inline void renderShepardGlide (double& position, std::span<double, shepardPartials> phases, double positionStep,
                                double sampleRate, std::span<float> out) noexcept
{
    using shepard::Turn;
    constexpr double twoPi = polynomial::twoPi;
    constexpr double ln2 = 0.69314718055994530942;
    constexpr double d = 1.0 / 1.28; // z_k+1 - z_k
    constexpr double b = 0.7369938133110109; // exp (-d^2 / 2)
    const double e = positionStep / 1.28;
    const double stepGrowth = polynomial::exponential (positionStep * ln2);
    const double ratioGrowth = polynomial::exponential (-e * e);
    const double ratioAcross = polynomial::exponential (-d * e);

    size_t i = 0;
    while (i < out.size())
    {
        // The lowest partial's step, and its turn taken in 2^-halvings parts
        // so that the short series holds (halvings is 0 above about 1.1 kHz).
        double lowestStep = twoPi * (42.0 * polynomial::exponential (position * ln2)) / sampleRate;
        int halvings = 0;
        double partScale = 1.0;
        // Positions past the start stay below 1 until the wrap that ends this
        // run, so no step is larger than this one's or an 84 Hz partial's.
        const double largestStep = std::max (lowestStep, twoPi * 84.0 / sampleRate);
        while (largestStep * partScale > 0.5 && halvings < 64)
        {
            partScale *= 0.5;
            ++halvings;
        }

        // The bell weights w_k+1 = w_k a b^(2k+1), a = exp (-z_0 d), and the
        // per-sample ratios q_k = q_0 exp (-d e)^k.
        const double z0 = (position - 2.8) / 1.28;
        const double a = polynomial::exponential (-z0 * d);
        std::array<double, shepardPartials> weight, ratio, sine, cosine;
        weight[0] = polynomial::exponential (-0.5 * z0 * z0);
        ratio[0] = polynomial::exponential (-z0 * e - 0.5 * e * e);
        double bPower = b;
        for (size_t k = 1; k < (size_t) shepardPartials; ++k)
        {
            weight[k] = weight[k - 1] * a * bPower;
            bPower *= b * b;
            ratio[k] = ratio[k - 1] * ratioAcross;
        }
        for (size_t k = 0; k < (size_t) shepardPartials; ++k)
        {
            sine[k] = polynomial::sine (phases[k]);
            cosine[k] = polynomial::cosine (phases[k]);
        }

        // The run goes to the next restart, the end, or the sample after
        // which the position wraps, whichever comes first.
        const size_t n = std::min (out.size() - i, shepard::restartInterval);
        size_t length = 0;
        bool wrapped = false;
        std::array<double, shepard::restartInterval> steps;
        double travelled = 0.0;
        while (length < n && ! wrapped)
        {
            steps[length++] = lowestStep;
            travelled += lowestStep;
            lowestStep *= stepGrowth;
            position += positionStep;
            wrapped = position >= 1.0;
        }

        // Each sample's turns, independent of one another (so the compiler
        // runs several samples at once), then each partial rotated through
        // them and weighted, then the normalised sums.
        std::array<std::array<double, shepard::restartInterval>, shepardPartials> turnCos, turnSin;
        const auto doubleTurns = [&] (size_t from, size_t to) {
            for (size_t j = 0; j < length; ++j)
            {
                const Turn turn = Turn { turnCos[from][j], turnSin[from][j] }.doubled();
                turnCos[to][j] = turn.c;
                turnSin[to][j] = turn.s;
            }
        };
        for (size_t j = 0; j < length; ++j)
        {
            const Turn turn = shepard::smallTurn (steps[j] * partScale);
            turnCos[0][j] = turn.c;
            turnSin[0][j] = turn.s;
        }
        for (int h = 0; h < halvings; ++h)
            doubleTurns (0, 0);
        for (size_t k = 1; k < (size_t) shepardPartials; ++k)
            doubleTurns (k - 1, k);

        std::array<std::array<float, shepard::restartInterval>, shepardPartials> weighted, weightOf;
        for (size_t k = 0; k < (size_t) shepardPartials; ++k)
        {
            double s = sine[k], c = cosine[k], w = weight[k], q = ratio[k];
            for (size_t j = 0; j < length; ++j)
            {
                const double nextSine = s * turnCos[k][j] + c * turnSin[k][j];
                c = c * turnCos[k][j] - s * turnSin[k][j];
                s = nextSine;
                weightOf[k][j] = (float) w;
                weighted[k][j] = (float) w * (float) s;
                w *= q;
                q *= ratioGrowth;
            }
        }

        for (size_t j = 0; j < length; ++j)
        {
            float sum = 0.0f, weights = 0.0f;
            for (size_t k = 0; k < (size_t) shepardPartials; ++k)
            {
                sum += weighted[k][j];
                weights += weightOf[k][j];
            }
            out[i + j] = sum / std::max (weights, 0.001f);
        }
        i += length;

        // The phases move on by what the partials travelled, kept in 0 .. 2 pi.
        for (size_t k = 0; k < (size_t) shepardPartials; ++k)
        {
            double& phase = phases[k];
            phase += travelled * (double) (1 << k);
            phase -= twoPi * (double) (int64_t) (phase * (1.0 / twoPi));
            phase = phase >= twoPi ? phase - twoPi : (phase < 0.0 ? phase + twoPi : phase);
        }

        if (wrapped)
        {
            position -= 1.0;
            // Each partial now sounds the frequency of the one below it: it takes
            // that one's phase too, so no partial jumps. The new lowest one starts at 0.
            for (int k = shepardPartials - 1; k > 0; --k)
                phases[(size_t) k] = phases[(size_t) k - 1];
            phases[0] = 0.0;
        }
    }
}

// One sample of the glide.
inline float nextShepardSample (double& position, std::span<double, shepardPartials> phases, double positionStep,
                                double sampleRate) noexcept
{
    float v = 0.0f;
    renderShepardGlide (position, phases, positionStep, sampleRate, { &v, 1 });
    return v;
}
