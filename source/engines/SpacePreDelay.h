#pragma once

#include <algorithm>
#include <cmath>

// The SPACE pre-delay in samples: at least one sample, and never longer than
// the ring can hold behind its write position.
inline int spacePreDelaySamples (float preDelayMs, double sampleRate, int ringLength) noexcept
{
    const double d = std::round (preDelayMs * 0.001 * sampleRate);
    if (! (d > 0.0))
        return 1;
    return (int) std::min (d, (double) (ringLength - 1));
}
