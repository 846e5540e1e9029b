#pragma once

#include "engines/PolynomialMath.h"

#include <array>
#include <cmath>
#include <span>

// RISE: six sine partials an octave apart from 42 Hz, weighted by a bell over
// log frequency, gliding up together. When the glide wraps by an octave every
// partial takes over the frequency of the one below it, so the pitch seems to
// rise for ever.
constexpr int shepardPartials = 6;

// One sample of the glide, normalised by the weights, then one step of the
// position. `positionStep` is the glide in octaves per sample.
inline float nextShepardSample (double& position, std::span<double, shepardPartials> phases, double positionStep,
                                double sampleRate) noexcept
{
    constexpr double twoPi = 2.0 * M_PI;
    // Partial k's step is the lowest one's times 2^k: scaling by a power of two
    // commutes with the rounding, so this is the same double as dividing each.
    const double lowestStep = twoPi * (42.0 * polynomial::exponential (position * 0.69314718055994530942)) / sampleRate;

    // The bell weights w_k = exp (-z_k^2 / 2), z_k = z_0 + k d, from two
    // exponentials: w_k+1 = w_k a b^(2k+1), a = exp (-z_0 d), b = exp (-d^2 / 2).
    // A few units in the last place of a double apart from six exponentials.
    constexpr double d = 1.0 / 1.28;
    constexpr double b = 0.7369938133110109; // exp (-d^2 / 2)
    const double z0 = (position - 2.8) / 1.28;
    const double a = polynomial::exponential (-z0 * d);
    double w = polynomial::exponential (-0.5 * z0 * z0);
    double bPower = b;

    // The phases first, then all six sines at once, so that they overlap.
    std::array<double, shepardPartials> sines;
    for (int k = 0; k < shepardPartials; ++k)
    {
        double& phase = phases[(size_t) k];
        phase += lowestStep * (double) (1 << k);
        if (phase >= twoPi)
            phase -= twoPi;
    }
    for (int k = 0; k < shepardPartials; ++k)
        sines[(size_t) k] = polynomial::sine (phases[(size_t) k]);

    float sum = 0.0f, weights = 0.0f;
    for (int k = 0; k < shepardPartials; ++k)
    {
        const auto weight = (float) w;
        sum += weight * (float) sines[(size_t) k];
        weights += weight;
        w *= a * bPower;
        bPower *= b * b;
    }

    position += positionStep;
    if (position >= 1.0)
    {
        position -= 1.0;
        // Each partial now sounds the frequency of the one below it: it takes
        // that one's phase too, so no partial jumps. The new lowest one starts at 0.
        for (int k = shepardPartials - 1; k > 0; --k)
            phases[(size_t) k] = phases[(size_t) k - 1];
        phases[0] = 0.0;
    }

    return sum / std::max (weights, 0.001f);
}
