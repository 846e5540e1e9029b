#pragma once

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
    const double lowest = 42.0 * std::exp2 (position);
    float sum = 0.0f, weights = 0.0f;

    for (int k = 0; k < shepardPartials; ++k)
    {
        const double x = position + k;
        phases[(size_t) k] += twoPi * lowest * (double) (1 << k) / sampleRate;
        if (phases[(size_t) k] >= twoPi)
            phases[(size_t) k] -= twoPi;

        const double z = (x - 2.8) / 1.28;
        const auto w = (float) std::exp (-0.5 * z * z);
        sum += w * (float) std::sin (phases[(size_t) k]);
        weights += w;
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
