#pragma once

#include <algorithm>
#include <cmath>

// What the engines take of a sample: non-finite samples become silence and
// finite ones are held within +-64 (+36 dBFS), far above any real signal, so
// that one absurd block cannot load the reverb and the limiter for minutes.
inline constexpr float inputBound = 64.0f;

inline float boundedInput (float x) noexcept
{
    return std::isfinite (x) ? std::clamp (x, -inputBound, inputBound) : 0.0f;
}
