#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// What the engines take of a sample: non-finite samples become silence and
// finite ones are held within +-64 (+36 dBFS), far above any real signal, so
// that one absurd block cannot load the reverb and the limiter for minutes.
inline constexpr float inputBound = 64.0f;

inline float boundedInput (float x) noexcept
{
    return std::isfinite (x) ? std::clamp (x, -inputBound, inputBound) : 0.0f;
}

#if defined(__SSE2__)
// Four samples' magnitudes, and the mask of those that are finite: |x| <=
// FLT_MAX is false exactly for the infinities and NaNs.
inline __m128 magnitudes (__m128 x) noexcept
{
    return _mm_and_ps (x, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)));
}

inline __m128 finiteLanes (__m128 magnitude) noexcept
{
    return _mm_cmple_ps (magnitude, _mm_set1_ps (FLT_MAX));
}

// Four samples bounded: a NaN or an infinity fails the magnitude test and
// becomes 0, and every other sample is clamped.
inline __m128 boundedLanes (__m128 x, __m128 low, __m128 high) noexcept
{
    return _mm_and_ps (finiteLanes (magnitudes (x)), _mm_min_ps (_mm_max_ps (x, low), high));
}
#endif

// boundedInput over n samples; `out` may be `in`. The compiler leaves the
// scalar loop unvectorised (the finite test and the select stay branches), so
// it runs four at a time: the same function exactly. The loop is bound by the
// instructions it issues more than by memory, so it takes sixteen samples (a
// whole engine chunk) a turn, all loaded before any is stored (in place, each
// lane is still read before its own store).
inline void boundSamples (const float* in, float* out, int n) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const __m128 high = _mm_set1_ps (inputBound), low = _mm_set1_ps (-inputBound);
    for (; i + 16 <= n; i += 16)
    {
        const __m128 a = boundedLanes (_mm_loadu_ps (in + i), low, high);
        const __m128 b = boundedLanes (_mm_loadu_ps (in + i + 4), low, high);
        const __m128 c = boundedLanes (_mm_loadu_ps (in + i + 8), low, high);
        const __m128 d = boundedLanes (_mm_loadu_ps (in + i + 12), low, high);
        _mm_storeu_ps (out + i, a);
        _mm_storeu_ps (out + i + 4, b);
        _mm_storeu_ps (out + i + 8, c);
        _mm_storeu_ps (out + i + 12, d);
    }
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps (out + i, boundedLanes (_mm_loadu_ps (in + i), low, high));
#endif
    for (; i < n; ++i)
        out[i] = boundedInput (in[i]);
}
