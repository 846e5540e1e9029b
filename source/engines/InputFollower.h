#pragma once

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Peak follower with a 3 ms attack and a 70 ms release; AIR and RISE scale
// their generated sound by it so they fall silent with the track.
struct InputFollowerCoefficients
{
    explicit InputFollowerCoefficients (double sampleRate) noexcept
        : attack (std::exp (-1.0f / (0.003f * (float) sampleRate))),
          release (std::exp (-1.0f / (0.07f * (float) sampleRate))),
          attackStep (1.0f - attack),
          releaseStep (1.0f - release)
    {
    }

    float attack, release;
    // The share of the distance to the peak taken per sample.
    float attackStep, releaseStep;
};

// Below this peak a level under `snapLevel` snaps to zero.
inline constexpr float followerSilentPeak = 1.0e-8f, followerSnapLevel = 1.0e-7f;

inline float followInput (float level, float peak, const InputFollowerCoefficients& k) noexcept
{
    const float step = peak > level ? k.attackStep : k.releaseStep;
    const float next = level + step * (peak - level);
    // Snap a decayed level to zero so silence stays exactly silent.
    return next < followerSnapLevel && peak <= followerSilentPeak ? 0.0f : next;
}

// followInput over a run of peaks, in place, from `level`; returns the last
// level. Whether a peak rises above the level changes from sample to sample
// on real signals, so the choice of step is a mask, not a branch; and a run
// without a peak low enough to snap, as in any sounding chunk, leaves the
// snap test out. The same arithmetic in the same order, so the levels are
// those of followInput exactly.
inline float followInputRun (float level, float* peaks, int n, const InputFollowerCoefficients& k) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const bool maySnap = std::any_of (peaks, peaks + n, [] (float p) { return p <= followerSilentPeak; });
    if (! maySnap)
    {
        const __m128 attack = _mm_set_ss (k.attackStep), release = _mm_set_ss (k.releaseStep);
        __m128 x = _mm_set_ss (level);
        for (; i < n; ++i)
        {
            const __m128 peak = _mm_load_ss (peaks + i);
            const __m128 rising = _mm_cmpgt_ss (peak, x);
            const __m128 step = _mm_or_ps (_mm_and_ps (rising, attack), _mm_andnot_ps (rising, release));
            x = _mm_add_ss (x, _mm_mul_ss (step, _mm_sub_ss (peak, x)));
            _mm_store_ss (peaks + i, x);
        }
        return _mm_cvtss_f32 (x);
    }
#endif
    for (; i < n; ++i)
    {
        level = followInput (level, peaks[i], k);
        peaks[i] = level;
    }
    return level;
}
