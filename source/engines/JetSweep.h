#pragma once

#include "engines/PolynomialMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The JET flanger's delay in samples for an LFO value 0..1: 0.55 ms plus up to
// 8 ms times the depth, inside the delay line's 16384 samples.
constexpr float jetLongestDelay = 16384.0f;

inline float jetDelaySamples (float depth, double lfo, double sampleRate) noexcept
{
    const auto d = (float) ((0.00055 + 0.008 * depth * lfo) * sampleRate);
    return d > 0.0f ? std::min (d, jetLongestDelay) : 0.0f;
}

// No LFO value in 0..1 reaches further than this, with a sample to spare for
// the rounding of an LFO computed by rotation.
inline float jetLongestDelayFor (float depth, double sampleRate) noexcept
{
    return std::max (jetDelaySamples (depth, 0.0, sampleRate), jetDelaySamples (depth, 1.0, sampleRate)) + 1.0f;
}

// Channel 0 follows the LFO, every other channel runs 2.03 rad ahead of it.
inline double jetLfo (double phase, int channel) noexcept
{
    return 0.5 + 0.5 * polynomial::sine (channel == 0 ? phase : phase + 2.03);
}

// The same from the sine and cosine of the phase: sin (p + 2.03) by the angle sum.
inline double jetLfo (double sine, double cosine, int channel) noexcept
{
    constexpr double cosOffset = -0.4432344156657089, sinOffset = 0.89640574115156; // of 2.03 rad
    return 0.5 + 0.5 * (channel == 0 ? sine : sine * cosOffset + cosine * sinOffset);
}

// The line is heard only once it holds as many fresh samples as it reaches
// back; this many samples have passed since then (negative before).
inline int64_t jetSamplesSinceReady (int64_t samplesSinceReset, float delay) noexcept
{
    return samplesSinceReset - ((int64_t) std::ceil (delay) + 2);
}
