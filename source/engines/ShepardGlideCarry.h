#pragma once

#include "engines/PolynomialMath.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <span>

// RISE's partials (see ShepardGlide.h), and what one render of the glide
// leaves for the next; apart from the render so that the engine's state can
// hold it without the render itself.
constexpr int shepardPartials = 6;

namespace shepard
{
using polynomial::Double2;

inline constexpr double ln2 = 0.69314718055994530942;
inline constexpr double bellStep = 1.0 / 1.28; // z_k+1 - z_k

// At most this many samples run from one start of the turns and weights, so
// the rounding of their products stays a few units in the last place.
constexpr size_t restartInterval = 16;

// A carried start is taken at most this many runs in a row before the sines
// and cosines start again from the exact phases.
constexpr int carriedRuns = 64;

// What one render leaves for the next. The per-sample factors of a glide
// speed at a sample rate, worked out when either changes; and the partials'
// sines and cosines at the position and phases the render ended on, so that a
// render that carries on from there starts from them instead of twelve sines.
// A render that starts anywhere else (a reset, another glide) starts exactly.
struct Carry
{
    void prepare (double newPositionStep, double newSampleRate) noexcept
    {
        positionStep = newPositionStep;
        sampleRate = newSampleRate;
        const double e = positionStep / 1.28;
        ratioGrowth = polynomial::exponential (-e * e);
        const double stepGrowth = polynomial::exponential (positionStep * ln2);
        const double ratioAcross = polynomial::exponential (-bellStep * e);
        double stepPower = 1.0, sum = 0.0, ratioPower = 1.0, tri = 1.0;
        for (size_t j = 0; j < restartInterval; ++j)
        {
            sum += stepPower;
            stepSums[j] = sum;
            stepPower *= stepGrowth;
            ratioTriangle[j] = tri;
            tri *= ratioPower;
            ratioPower *= ratioGrowth;
        }
        double across = 1.0;
        for (auto& pair : acrossGrowth)
        {
            pair = Double2 { across, across * ratioAcross };
            across *= ratioAcross * ratioAcross;
        }
    }

    // The glide in octaves per sample for a speed in semitones per second at
    // a sample rate, kept for the inputs it was last worked out for.
    double stepFor (double semitonesPerSecond, double rate) noexcept
    {
        if (! (semitonesPerSecond == stepSemitones && rate == stepRate))
        {
            stepSemitones = semitonesPerSecond;
            stepRate = rate;
            step = semitonesPerSecond / 12.0 / rate;
        }
        return step;
    }

    bool continues (double atPosition, std::span<const double, shepardPartials> atPhases) const noexcept
    {
        return runs > 0 && runs < carriedRuns && atPosition == position
               && std::equal (atPhases.begin(), atPhases.end(), phases.begin());
    }

    // sum of 2^(j' positionStep) for j' <= j: the lowest step's growth summed.
    std::array<double, restartInterval> stepSums {};
    // exp (-e^2)^(j (j - 1) / 2), e = positionStep / 1.28.
    std::array<double, restartInterval> ratioTriangle {};
    // exp (-d e)^j, d = 1 / 1.28, by sample pairs.
    std::array<Double2, restartInterval / 2> acrossGrowth {};
    double ratioGrowth = 1.0;
    double positionStep = -1.0, sampleRate = -1.0;
    double stepSemitones = std::numeric_limits<double>::quiet_NaN(), stepRate = 0.0, step = 0.0;

    int runs = 0;
    double position = 0.0;
    std::array<double, shepardPartials> phases {}, sine {}, cosine {};
};
} // namespace shepard
