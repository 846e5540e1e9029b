#pragma once

#include "engines/LinearDelayLine.h"
#include "engines/PolynomialMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The JET flanger's delay in samples for an LFO value 0..1: 0.55 ms plus up to
// 8 ms times the depth, inside the delay line's 16384 samples.
constexpr float jetLongestDelay = 16384.0f;

inline float jetDelaySamples (float depth, double lfo, double sampleRate) noexcept
{
    const auto d = (float) ((0.00055 + 0.008 * depth * lfo) * sampleRate);
    return d > 0.0f ? std::min (d, jetLongestDelay) : 0.0f;
}

// No LFO value in 0..1 reaches further than this, with a sample to spare for
// the rounding of an LFO computed by the angle sum.
inline float jetLongestDelayFor (float depth, double sampleRate) noexcept
{
    return std::max (jetDelaySamples (depth, 0.0, sampleRate), jetDelaySamples (depth, 1.0, sampleRate)) + 1.0f;
}

// Channel 0 follows the LFO, every other channel runs this far ahead of it.
inline constexpr double jetChannelOffset = 2.03;

inline double jetLfo (double phase, int channel) noexcept
{
    return 0.5 + 0.5 * polynomial::sine (channel == 0 ? phase : phase + jetChannelOffset);
}

// The cosine and sine of channel 1's offset.
inline constexpr double jetCosOffset = -0.4432344156657089, jetSinOffset = 0.89640574115156;

// The same from the sine and cosine of the phase: sin (p + 2.03) by the angle sum.
inline double jetLfo (double sine, double cosine, int channel) noexcept
{
    return 0.5 + 0.5 * (channel == 0 ? sine : sine * jetCosOffset + cosine * jetSinOffset);
}

// Both channels' LFO waves, sin p and sin (p + 2.03), at each sample of a
// chunk from the sine and cosine of its first sample's phase p, by the angle
// sum with the cosines and sines of i steps (and of i steps plus 2.03), which
// are kept while the step stays. Each sample's wave is thus a product and a
// sum of values within a unit or two in the last place of a double of the
// exact ones, with nothing carried from sample to sample: as close to the
// exact sines as a rotation over the chunk, and no sample waits on the one
// before it.
struct JetLfoSteps
{
    static constexpr size_t length = 16;

    void prepare (double newStep) noexcept
    {
        step = newStep;
        for (size_t i = 0; i < length; ++i)
        {
            const double angle = (double) i * step;
            const double ahead = angle + jetChannelOffset;
            cosines[i] = polynomial::Double2 { polynomial::cosine (angle), polynomial::cosine (ahead) };
            sines[i] = polynomial::Double2 { polynomial::sine (angle), polynomial::sine (ahead) };
        }
    }

    polynomial::Double2 waveAt (size_t i, double sine, double cosine) const noexcept
    {
        return sine * cosines[i] + cosine * sines[i];
    }

    double step = std::numeric_limits<double>::quiet_NaN();
    std::array<polynomial::Double2, length> cosines {}, sines {};
};

// Both channels' delays at one LFO phase and the line's taps for them.
struct JetTaps
{
    float delay[2];
    LinearDelayLine::Tap tap[2];
};

// jetDelaySamples for channels 0 and 1 at the LFO waves in the two lanes of
// `wave` (the LFO is 0.5 + 0.5 wave), split by the line's tapAt.
// With SSE2 both channels run in the lanes of one register, from the LFO to
// the split, without a trip through the integer registers: each lane takes
// the same operations as the scalar path (the conversions round and truncate
// alike, and the selects agree on every input, NaN included), so the taps
// are the same bit for bit. Stored straight into `taps`: a struct returned by
// value was built on the stack and copied with a load wider than its stores,
// which then waited for them to retire.
inline void jetTaps (polynomial::Double2 wave, float depth, double sampleRate, const LinearDelayLine& line,
                     JetTaps& taps) noexcept
{
#if defined(__SSE2__)
    const __m128d lfo = _mm_add_pd (_mm_set1_pd (0.5), _mm_mul_pd (_mm_set1_pd (0.5), (__m128d) wave));
    const __m128d delay = _mm_mul_pd (_mm_add_pd (_mm_set1_pd (0.00055), _mm_mul_pd (_mm_set1_pd (0.008 * depth), lfo)),
                                      _mm_set1_pd (sampleRate));
    const __m128 zero = _mm_setzero_ps();
    __m128 d = _mm_cvtpd_ps (delay);
    d = _mm_and_ps (_mm_cmpgt_ps (d, zero), _mm_min_ps (d, _mm_set1_ps (jetLongestDelay)));
    _mm_storel_pi (reinterpret_cast<__m64*> (taps.delay), d);
    d = _mm_min_ps (_mm_max_ps (d, zero), _mm_set1_ps (line.getMaximumDelay()));
    const __m128i whole = _mm_cvttps_epi32 (d);
    const __m128 fraction = _mm_sub_ps (d, _mm_cvtepi32_ps (whole));
    const __m128i interleaved = _mm_unpacklo_epi32 (whole, _mm_castps_si128 (fraction));
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (taps.tap), interleaved);
#else
    for (int c = 0; c < 2; ++c)
    {
        taps.delay[c] = jetDelaySamples (depth, 0.5 + 0.5 * wave[c], sampleRate);
        taps.tap[c] = line.tapAt (taps.delay[c]);
    }
#endif
}

// The line is heard only once it holds as many fresh samples as it reaches
// back; this many samples have passed since then (negative before).
inline int64_t jetSamplesSinceReady (int64_t samplesSinceReset, float delay) noexcept
{
    return samplesSinceReset - ((int64_t) std::ceil (delay) + 2);
}
