#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

// The AIR noise source: the 48-bit linear congruential recurrence of drand48,
// so a render from a reset is repeatable sample for sample.
inline float nextAirNoise (uint64_t& state) noexcept
{
    constexpr uint64_t mask = (uint64_t (1) << 48) - 1;
    state = (state * 0x5DEECE66DULL + 11) & mask;
    const auto bits = (uint32_t) (state >> 16);
    const float unit = std::min ((float) bits * 0x1p-32f, 1.0f - 0x1p-23f);
    return 2.0f * unit - 1.0f;
}

// Band centre for an AIR amount: from the start frequency towards the end one
// as the amount goes 0 to 1. Kept inside 80 Hz .. 18 kHz and below 0.45 of the
// sample rate, past which the state-variable filter turns unstable.
inline float airCentreHz (float startHz, float endHz, float amount, double sampleRate) noexcept
{
    const float m = std::min (amount, 1.0f);
    const float fc = startHz * std::pow (endHz / std::max (startHz, 80.0f), m);
    const float ceiling = std::min (18000.0f, 0.45f * (float) sampleRate);
    return std::min (fc < 80.0f ? 80.0f : fc, ceiling);
}

// airCentreHz of the last inputs it was asked for: a steady amount then costs
// no power function per chunk.
class AirCentre
{
public:
    float operator() (float startHz, float endHz, float amount, double sampleRate) noexcept
    {
        if (! (startHz == lastStartHz && endHz == lastEndHz && amount == lastAmount && sampleRate == lastSampleRate))
        {
            lastStartHz = startHz;
            lastEndHz = endHz;
            lastAmount = amount;
            lastSampleRate = sampleRate;
            centreHz = airCentreHz (startHz, endHz, amount, sampleRate);
        }
        return centreHz;
    }

private:
    float lastStartHz = std::numeric_limits<float>::quiet_NaN(), lastEndHz = 0.0f, lastAmount = 0.0f;
    double lastSampleRate = 0.0;
    float centreHz = 0.0f;
};
