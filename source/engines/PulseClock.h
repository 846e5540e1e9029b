#pragma once

#include "engines/PolynomialMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

// The beat position PULSE pumps against. A playing host's position is followed
// as it comes; a stopped host repeats the same position every block, so the
// clock then runs on by itself from where the last chunk ended and the pump
// keeps its period instead of restarting every block.
class PulseClock
{
public:
    // The position of the chunk's first sample in quarter notes; moves the
    // clock to the chunk's end.
    double chunkStart (bool hostPlaying, double framePpq, int numSamples, double samplesPerBeat) noexcept
    {
        if (hostPlaying || ! running)
            position = framePpq;
        running = true;

        const double start = position;
        position += numSamples / samplesPerBeat;
        return start;
    }

    // The next chunk takes its position from the frame again.
    void restart() noexcept { running = false; }

private:
    double position = 0.0;
    bool running = false;
};

// floor without the library call: truncation, one down for negatives. From
// 2^52 on every double is whole; a position that is not a number reads as 0.
inline double wholePeriods (double& periods) noexcept
{
    if (! (std::abs (periods) < 0x1p52))
        periods = 0.0;
    const auto truncated = (double) (int64_t) periods;
    return truncated > periods ? truncated - 1.0 : truncated;
}

// The pump gain at `periods` (position over the pump period): it dips by
// `depth` at each period start and recovers exponentially.
inline float pulseGain (double periods, float depth) noexcept
{
    const double whole = wholePeriods (periods);
    return (float) (1.0 - depth * polynomial::exponential (-6.5 * (periods - whole)));
}

// The pump gains of `gains.size()` samples from `start` quarter notes, the
// samples `samplesPerBeat` apart, the period `period` quarter notes: the same
// as pulseGain at each sample's position (start + i / samplesPerBeat) / period.
// Within one period the decay is geometric, e^(-6.5 f) shrinking by
// e^(-6.5 / (samplesPerBeat period)) a sample, so it is multiplied on from an
// exact start at the chunk's first sample and at every period start, which is
// found from the exact positions. Over at most 16 samples the product's
// rounding stays within a few units in the last place of a double, and the
// fraction it stands for differs from the position's own by its rounding, so
// the gains round to the same floats or one unit apart.
inline void renderPulseGains (double start, double samplesPerBeat, double period, float depth,
                              std::span<float> gains) noexcept
{
    const auto n = (int) gains.size();
    const auto positionAt = [&] (int i) { return (start + i / samplesPerBeat) / period; };
    const double samplesPerPeriod = samplesPerBeat * period;
    const double perSample = 1.0 / samplesPerPeriod;
    constexpr double largest = 0x1p40;
    if (n == 0)
        return;
    // The last sample's position, taken for the check, is also where a run
    // that reaches the chunk's end is settled: it is worked out once.
    const double lastPosition = positionAt (n - 1);
    const auto settledAt = [&] (int i) { return i == n - 1 ? lastPosition : positionAt (i); };
    if (! (perSample > 0.0 && perSample < 1.0e6 && std::abs (positionAt (0)) < largest
           && std::abs (lastPosition) < largest))
    {
        // A host's tempo or position out of any usable range: each sample by itself.
        for (int i = 0; i < n; ++i)
            gains[(size_t) i] = pulseGain (positionAt (i), depth);
        return;
    }

    // The decay and the first run's start level in the lanes of one register.
    double firstPosition = positionAt (0);
    const double firstWhole = wholePeriods (firstPosition);
    const polynomial::Double2 firstExponentials =
        polynomial::exponentials (polynomial::Double2 { -6.5 * perSample, -6.5 * (firstPosition - firstWhole) });
    const double decay = firstExponentials[0];
    constexpr int restartInterval = 16;
    for (int i = 0; i < n;)
    {
        double position = positionAt (i);
        const double whole = wholePeriods (position);
        const double level = i == 0 ? firstExponentials[1] : polynomial::exponential (-6.5 * (position - whole));

        // The first sample at or past the next period start: estimated from
        // the samples left to it (d samples: sample i + 1 + floor (d)), then
        // settled on the exact positions.
        const int limit = std::min (n, i + restartInterval);
        const double samplesLeft = (whole + 1.0 - position) * samplesPerPeriod;
        int end = samplesLeft < (double) (limit - i - 1) ? i + 1 + (int) samplesLeft : limit;
        while (end > i + 1 && settledAt (end - 1) >= whole + 1.0)
            --end;
        while (end < limit && settledAt (end) < whole + 1.0)
            ++end;

        // Two samples a step, each lane multiplied by decay^2: two chains half
        // as long as one, the same products to within their rounding.
        polynomial::Double2 levels { level, level * decay };
        for (; i + 2 <= end; i += 2)
        {
            const polynomial::Double2 pair = 1.0 - (double) depth * levels;
            gains[(size_t) i] = (float) pair[0];
            gains[(size_t) i + 1] = (float) pair[1];
            levels *= decay * decay;
        }
        if (i < end)
        {
            gains[(size_t) i] = (float) (1.0 - depth * levels[0]);
            ++i;
        }
    }
}
