#pragma once

#include "engines/LinearRamp.h"

#include <algorithm>
#include <cstdint>

// A short linear crossfade for the points where the output would otherwise
// switch from one signal to another in one sample (a loop engaging or
// wrapping, a pitch path starting or stopping). Linear, because the two sides
// are mostly the same material and an equal-power fade would bulge.
class SwitchFade
{
public:
    static constexpr double milliseconds = 3.0;

    static int lengthFor (double sampleRate) noexcept { return std::max (LinearRamp::stepsFor (milliseconds, sampleRate), 1); }

    // The incoming signal's weight `step` samples after the switch: it rises
    // through (0, 1) and is 1 from `length` on.
    static float weightAt (int64_t step, int length) noexcept
    {
        if (step >= length)
            return 1.0f;
        return step < 0 ? 0.0f : (float) (step + 1) / (float) (length + 1);
    }

    void prepare (double sampleRate) noexcept
    {
        length = lengthFor (sampleRate);
        position = length;
    }

    void start() noexcept { position = 0; }
    void stop() noexcept { position = length; }
    int getLength() const noexcept { return length; }
    bool active() const noexcept { return position < length; }

    // Blends the outgoing signal into the incoming one, in place, where the
    // fade still runs; advance() once after every channel of a chunk.
    void mix (float* incoming, const float* outgoing, int n) const noexcept
    {
        const int fading = std::min (n, length - position);
        for (int i = 0; i < fading; ++i)
            incoming[i] = outgoing[i] + (incoming[i] - outgoing[i]) * weightAt (position + i, length);
    }

    void advance (int n) noexcept { position = std::min (length, position + std::max (n, 0)); }

private:
    int length = 1, position = 1;
};
