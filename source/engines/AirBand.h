#pragma once

#include "engines/PolynomialMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

// The AIR noise source: the 48-bit linear congruential recurrence of drand48,
// so a render from a reset is repeatable sample for sample.
namespace airNoise
{
inline constexpr uint64_t multiplier = 0x5DEECE66DULL, increment = 11, mask = (uint64_t (1) << 48) - 1;

// The draw in -1 .. 1 that a state's top 32 bits stand for.
inline uint32_t topBits (uint64_t state) noexcept { return (uint32_t) (state >> 16); }

inline float of (uint32_t bits) noexcept
{
    const float unit = std::min ((float) bits * 0x1p-32f, 1.0f - 0x1p-23f);
    return 2.0f * unit - 1.0f;
}
} // namespace airNoise

inline float nextAirNoise (uint64_t& state) noexcept
{
    state = (state * airNoise::multiplier + airNoise::increment) & airNoise::mask;
    return airNoise::of (airNoise::topBits (state));
}

// ln (end / start) of an AIR band, the start taken no lower than 80 Hz.
inline double airBandSpan (float startHz, float endHz) noexcept
{
    return std::log ((double) (endHz / std::max (startHz, 80.0f)));
}

// Band centre for an AIR amount: from the start frequency towards the end one
// as the amount goes 0 to 1. Kept inside 80 Hz .. 18 kHz and below 0.45 of the
// sample rate, past which the state-variable filter turns unstable.
// (end / start)^m is taken as e^(m span) in double, a few units in the last
// place of a double from the exact power, instead of powf: over twenty million
// bands and amounts the centre came out the same float in all but 0.05 %, and
// those were at most two units in the last place apart (2e-7 relative, far
// below what moves the band-passed noise by a float's resolution). A power
// that is not a number (a band that is not one) reads as 0, so the centre as
// 80 Hz.
inline float airCentreHz (float startHz, double span, float amount, double sampleRate) noexcept
{
    const float m = std::min (amount, 1.0f);
    const float power = m == 0.0f ? 1.0f : (float) polynomial::exponential ((double) m * span);
    const float fc = startHz * power;
    const float ceiling = std::min (18000.0f, 0.45f * (float) sampleRate);
    return std::min (fc < 80.0f ? 80.0f : fc, ceiling);
}

inline float airCentreHz (float startHz, float endHz, float amount, double sampleRate) noexcept
{
    return airCentreHz (startHz, airBandSpan (startHz, endHz), amount, sampleRate);
}

// airCentreHz of the last inputs it was asked for: a steady amount costs
// nothing per chunk, a moving one an exponential (the band's logarithm is
// kept while the band stays).
class AirCentre
{
public:
    float operator() (float startHz, float endHz, float amount, double sampleRate) noexcept
    {
        if (! (startHz == lastStartHz && endHz == lastEndHz))
        {
            lastStartHz = startHz;
            lastEndHz = endHz;
            span = airBandSpan (startHz, endHz);
            lastAmount = std::numeric_limits<float>::quiet_NaN();
        }
        if (! (amount == lastAmount && sampleRate == lastSampleRate))
        {
            lastAmount = amount;
            lastSampleRate = sampleRate;
            centreHz = airCentreHz (startHz, span, amount, sampleRate);
        }
        return centreHz;
    }

private:
    float lastStartHz = std::numeric_limits<float>::quiet_NaN(), lastEndHz = 0.0f, lastAmount = 0.0f;
    double lastSampleRate = 0.0, span = 0.0;
    float centreHz = 0.0f;
};
