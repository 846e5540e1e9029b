#pragma once

#include "engines/PolynomialMath.h"

#include <cmath>
#include <cstdint>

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

// The pump gain at `periods` (position over the pump period): it dips by
// `depth` at each period start and recovers exponentially.
inline float pulseGain (double periods, float depth) noexcept
{
    // floor without the library call: truncation, one down for negatives. From
    // 2^52 on every double is whole; a position that is not a number reads as 0.
    if (! (std::abs (periods) < 0x1p52))
        periods = 0.0;
    const auto truncated = (double) (int64_t) periods;
    const double f = periods - (truncated > periods ? truncated - 1.0 : truncated);
    return (float) (1.0 - depth * polynomial::exponential (-6.5 * f));
}
