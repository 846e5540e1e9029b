#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cmath>

// A choice parameter's raw value as an index: nearest, ties to even, clamped;
// a value that is not finite gives the lowest index.
inline int roundedChoice (const std::atomic<float>* raw, int lowest, int highest)
{
    const float value = raw->load (std::memory_order_relaxed);
    if (! std::isfinite (value))
        return lowest;
    return (int) std::nearbyint (juce::jlimit ((float) lowest, (float) highest, value));
}
