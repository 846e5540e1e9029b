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
#endif

// boundedInput over n samples; `out` may be `in`. The compiler leaves the
// scalar loop unvectorised (the finite test and the select stay branches),
// which made the copy into the loop history most of an idle block, so it runs
// four at a time: the same function exactly, as a NaN or an infinity fails
// the magnitude test and becomes 0, and every other sample is clamped.
inline void boundSamples (const float* in, float* out, int n) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const __m128 high = _mm_set1_ps (inputBound), low = _mm_set1_ps (-inputBound);
    for (; i + 4 <= n; i += 4)
    {
        const __m128 x = _mm_loadu_ps (in + i);
        const __m128 finite = finiteLanes (magnitudes (x));
        const __m128 clamped = _mm_min_ps (_mm_max_ps (x, low), high);
        _mm_storeu_ps (out + i, _mm_and_ps (finite, clamped));
    }
#endif
    for (; i < n; ++i)
        out[i] = boundedInput (in[i]);
}
