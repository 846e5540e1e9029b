#pragma once

#include <cmath>

// Peak follower with a 3 ms attack and a 70 ms release; AIR and RISE scale
// their generated sound by it so they fall silent with the track.
struct InputFollowerCoefficients
{
    explicit InputFollowerCoefficients (double sampleRate) noexcept
        : attack (std::exp (-1.0f / (0.003f * (float) sampleRate))),
          release (std::exp (-1.0f / (0.07f * (float) sampleRate)))
    {
    }

    float attack, release;
};

inline float followInput (float level, float peak, const InputFollowerCoefficients& k) noexcept
{
    const float a = peak > level ? k.attack : k.release;
    const float next = level + (1.0f - a) * (peak - level);
    // Snap a decayed level to zero so silence stays exactly silent.
    return next < 1.0e-7f && peak <= 1.0e-8f ? 0.0f : next;
}
