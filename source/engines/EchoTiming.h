#pragma once

#include "engines/PolynomialMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Feedback characters of the ECHO module.
enum class EchoMode : uint8_t
{
    plain = 0,
    pingPong = 1,
    damped = 2,
    modulated = 3,
    tape = 4
};

inline EchoMode echoModeOf (uint8_t delayMode) noexcept
{
    return delayMode <= (uint8_t) EchoMode::tape ? (EchoMode) delayMode : EchoMode::plain;
}

struct EchoTimes
{
    float left = 1.0f, right = 1.0f;
};

// The longest echo the line is asked for, a little inside its capacity so the
// interpolator's neighbours stay in the buffer.
constexpr double echoLongestDelay = 383900.0;

inline bool echoWobbles (EchoMode mode) noexcept { return mode == EchoMode::damped || mode == EchoMode::modulated; }

// Both lines' delays in samples for one sample. Beat times follow the tempo and
// wobble with the LFO in the damped and modulated modes, the left one with the
// LFO's sine and the right one a quarter turn ahead, with its cosine; tape mode
// ignores the beats and shrinks from 250 ms to 3 ms as the ramped amount rises to 1.
inline EchoTimes echoDelayTimes (EchoMode mode, float beatsLeft, float beatsRight, double samplesPerBeat,
                                 float modDepthMs, double lfoSine, double lfoCosine, float rampedAmount,
                                 double sampleRate) noexcept
{
    double left = beatsLeft * samplesPerBeat;
    double right = beatsRight * samplesPerBeat;

    if (echoWobbles (mode))
    {
        const double depth = modDepthMs * 0.001 * sampleRate;
        left += depth * lfoSine;
        right += depth * lfoCosine;
    }

    if (mode == EchoMode::tape)
    {
        const double rest = 1.0 - std::min (rampedAmount, 1.0f);
        left = (0.003 + 0.247 * std::pow (rest, 2.4)) * sampleRate;
        right = 1.31 * left;
    }

    // NaN-safe: anything not above one sample becomes one sample.
    const auto limit = [] (double d) { return (float) (d > 1.0 ? std::min (d, echoLongestDelay) : 1.0); };
    return { limit (left), limit (right) };
}

// The same at an LFO phase.
inline EchoTimes echoDelayTimes (EchoMode mode, float beatsLeft, float beatsRight, double samplesPerBeat,
                                 float modDepthMs, double lfoPhase, float rampedAmount, double sampleRate) noexcept
{
    return echoDelayTimes (mode, beatsLeft, beatsRight, samplesPerBeat, modDepthMs, polynomial::sine (lfoPhase),
                           polynomial::cosine (lfoPhase), rampedAmount, sampleRate);
}

// A line is heard only once it holds as many fresh samples as its delay reaches
// back (plus the interpolator's reach), so content from before the last
// invalidation is never played.
inline bool echoLineReady (int64_t samplesSinceReset, float delay) noexcept
{
    // Past the longest delay the line is always ready, and the rounding up is skipped.
    return samplesSinceReset >= (int64_t) echoLongestDelay + 5 || samplesSinceReset >= (int64_t) std::ceil (delay) + 4;
}
