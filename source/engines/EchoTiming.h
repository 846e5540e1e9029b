#pragma once

#include "engines/PolynomialMath.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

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

// Two delays held between one sample and the longest delay, NaN-safe:
// anything not above one sample becomes one sample. Both lanes with no
// branch, where the compiler makes a branch of each comparison.
inline polynomial::Double2 limitedEchoDelays (polynomial::Double2 d) noexcept
{
    return polynomial::clamped (d, 1.0, echoLongestDelay);
}

inline EchoTimes limitedEchoTimes (double left, double right) noexcept
{
    const polynomial::Double2 d = limitedEchoDelays (polynomial::Double2 { left, right });
    return { (float) d[0], (float) d[1] };
}

// Tape mode's times follow rest^2.4, rest being what the ramped amount lacks of 1.
inline double tapeRest (float rampedAmount) noexcept { return 1.0 - std::min (rampedAmount, 1.0f); }

inline EchoTimes tapeEchoTimes (double curve, double sampleRate) noexcept
{
    const double left = (0.003 + 0.247 * curve) * sampleRate;
    return limitedEchoTimes (left, 1.31 * left);
}

// The times of two curve values, lane by lane the same operations as above.
inline std::array<EchoTimes, 2> tapeEchoTimes (polynomial::Double2 curves, double sampleRate) noexcept
{
    const polynomial::Double2 left = (0.003 + 0.247 * curves) * sampleRate, right = 1.31 * left;
    const polynomial::Double2 l = limitedEchoDelays (left), r = limitedEchoDelays (right);
    return { { { (float) l[0], (float) r[0] }, { (float) l[1], (float) r[1] } } };
}

// rest^2.4 for rests near a first rest, where pow is too dear to take every
// sample while the amount ramps. It is exact at the first rest (one pow) and
// elsewhere that value times (rest / first)^2.4 = (1 - t)^2.4,
// t = (first - rest) / first, from its binomial series to t^10: for
// |t| <= 1/32 the first term left out is below 1e-18 of the value, and the
// whole stays within a few units in the last place of pow's double, so the
// float delays come out the same. The difference of two rests that close is
// exact; farther rests (the ramp's last steps before rest 0) and NaN take pow.
class TapeCurve
{
public:
    explicit TapeCurve (double firstRest) noexcept
        : first (firstRest), atFirst (std::pow (firstRest, 2.4)), reciprocal (1.0 / firstRest)
    {
    }

    double at (double rest) const noexcept
    {
        const double t = (first - rest) * reciprocal;
        return std::abs (t) <= 1.0 / 32.0 ? atFirst * ratioPower (t) : std::pow (rest, 2.4);
    }

    // The series alone for two rests that lie within its reach, lane by lane
    // the same operations as at().
    polynomial::Double2 seriesAt (polynomial::Double2 rests) const noexcept
    {
        return atFirst * ratioPower ((first - rests) * reciprocal);
    }

private:
    // (1 - t)^2.4 = sum of binomial (2.4, k) (-t)^k, by Estrin's scheme.
    template <typename Real>
    static Real ratioPower (Real t) noexcept
    {
        constexpr double c1 = -2.4, c2 = c1 * -1.4 / 2.0, c3 = c2 * -0.4 / 3.0, c4 = c3 * 0.6 / 4.0,
                         c5 = c4 * 1.6 / 5.0, c6 = c5 * 2.6 / 6.0, c7 = c6 * 3.6 / 7.0, c8 = c7 * 4.6 / 8.0,
                         c9 = c8 * 5.6 / 9.0, c10 = c9 * 6.6 / 10.0;
        const Real t2 = t * t, t4 = t2 * t2, t8 = t4 * t4;
        return (1.0 + c1 * t + (c2 + c3 * t) * t2) + ((c4 + c5 * t) + (c6 + c7 * t) * t2) * t4
               + ((c8 + c9 * t) + c10 * t2) * t8;
    }

    double first, atFirst, reciprocal;
};

// rest^2.4 for any rest, from a TapeCurve whose first rest depends on the
// rest alone: the middle of the cell of 1/32 of a binary octave that the rest
// lies in (its leading five bits after the point kept, the sixth set), within
// 1/64 of the rest relative, inside the series' reach. The curve is kept
// while the rests stay in one cell, so a held or slowly ramping amount takes
// no pow at all and a fast ramp one per cell it crosses; and as the cell is a
// function of the rest, so is the value, whatever came before. 0, NaN and
// anything else not a positive normal double take pow.
class TapeCurveCells
{
public:
    double at (double rest) noexcept
    {
        if (! (std::isnormal (rest) && rest > 0.0))
            return std::pow (rest, 2.4);
        const double middle = std::bit_cast<double> ((std::bit_cast<uint64_t> (rest) & ~belowCell) | cellMiddle);
        if (! (middle == cell))
        {
            cell = middle;
            curve = TapeCurve (middle);
        }
        return curve.at (rest);
    }

    // Two rests at once, each the value at() gives it: from the kept curve's
    // series in both lanes when both lie in its cell (a rest whose cell is
    // that of a positive normal one is one too), else one by one.
    polynomial::Double2 at (polynomial::Double2 rests) noexcept
    {
        using Bits2 = uint64_t __attribute__ ((vector_size (16)));
        const auto middles = (polynomial::Double2) (((Bits2) rests & ~belowCell) | cellMiddle);
        if (middles[0] == cell && middles[1] == cell)
            return curve.seriesAt (rests);
        const double first = at (rests[0]);
        return polynomial::Double2 { first, at (rests[1]) };
    }

private:
    static constexpr uint64_t belowCell = (uint64_t (1) << 47) - 1, cellMiddle = uint64_t (1) << 46;

    double cell = std::numeric_limits<double>::quiet_NaN();
    TapeCurve curve { 1.0 };
};

// The damped mode's low-pass coefficient e^exponent, taken from the library
// again only when the exponent changes (bit for bit; a NaN every time), so
// the chunks do not pay for exp while the damping and the sample rate hold.
class EchoDampingCoefficient
{
public:
    float operator() (float exponent) noexcept
    {
        if (! (exponent == lastExponent))
        {
            lastExponent = exponent;
            value = std::exp (exponent);
        }
        return value;
    }

private:
    float lastExponent = std::numeric_limits<float>::quiet_NaN(), value = 1.0f;
};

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
        return tapeEchoTimes (std::pow (tapeRest (rampedAmount), 2.4), sampleRate);

    return limitedEchoTimes (left, right);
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
// Past the longest delay a line is ready whatever the delay.
inline bool echoLinesAlwaysReady (int64_t samplesSinceReset) noexcept
{
    return samplesSinceReset >= (int64_t) echoLongestDelay + 5;
}

inline bool echoLineReady (int64_t samplesSinceReset, float delay) noexcept
{
    // The rounding up is skipped once the line is always ready.
    return echoLinesAlwaysReady (samplesSinceReset) || samplesSinceReset >= (int64_t) std::ceil (delay) + 4;
}
