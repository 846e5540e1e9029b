#include "engines/SampleBuildEngine.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr float halfPi = 1.5707964f;

// tanh (x) for the saturation, in place of std::tanh: glibc's tanhf costs 20-60
// ns a call, this about 1 ns a sample. Below |x| = 0.3 the odd Taylor series to
// x^9 (truncation under 2e-8 there); above, 1 - 2 / (e^2|x| + 1) with e^2|x| =
// 2^n 2^f, 2^f by its degree-7 Taylor polynomial on |f| <= 1/2 (truncation under
// 6e-9 relative), and tanh taken as 1 beyond |x| = 9, as in float. Against the
// double-precision tanh over every float in +-12 the worst error is 1.1e-7
// (std::tanh in float: 1.0e-7), so the two differ by at most 2.3e-7: times the
// drive normaliser (at most 1 / tanh (1)) and the wet gain (at most 1), under
// 3.1e-7 at the output, below -120 dBFS. A NaN stays a NaN.
float tanhOf (float x) noexcept
{
    const float a = std::min (std::abs (x), 9.0f);
    const float a2 = a * a;
    const float near = a * (1.0f + a2 * (-1.0f / 3.0f + a2 * (2.0f / 15.0f + a2 * (-17.0f / 315.0f + a2 * (62.0f / 2835.0f)))));
    const float t = a * 2.88539008f; // 2 / ln 2
    const float n = (t + 12582912.0f) - 12582912.0f; // rounded to an integer, 0 .. 26
    const float f = (t - n) * 0.693147181f;
    const float p = 1.0f + f * (1.0f + f * (0.5f + f * (1.0f / 6.0f + f * (1.0f / 24.0f + f * (1.0f / 120.0f + f * (1.0f / 720.0f + f * (1.0f / 5040.0f)))))));
    const auto scale = std::bit_cast<float> (((int32_t) n + 127) << 23);
    const float far = 1.0f - 2.0f / (p * scale + 1.0f);
    return std::copysign (a < 0.3f ? near : far, x);
}

#if defined(__SSE2__)
// tanhOf in four lanes, the same operations in the same order.
__m128 tanhLanes (__m128 x) noexcept
{
    const __m128 sign = _mm_set1_ps (-0.0f);
    // 9 first: a NaN lane keeps its NaN.
    const __m128 a = _mm_min_ps (_mm_set1_ps (9.0f), _mm_andnot_ps (sign, x));
    const __m128 a2 = _mm_mul_ps (a, a);
    auto madd = [] (__m128 u, __m128 v, float c) { return _mm_add_ps (_mm_set1_ps (c), _mm_mul_ps (u, v)); };
    __m128 q = madd (a2, _mm_set1_ps (62.0f / 2835.0f), -17.0f / 315.0f);
    q = madd (a2, q, 2.0f / 15.0f);
    q = madd (a2, q, -1.0f / 3.0f);
    q = madd (a2, q, 1.0f);
    const __m128 near = _mm_mul_ps (a, q);

    const __m128 t = _mm_mul_ps (a, _mm_set1_ps (2.88539008f));
    const __m128 magic = _mm_set1_ps (12582912.0f);
    const __m128 n = _mm_sub_ps (_mm_add_ps (t, magic), magic);
    const __m128 f = _mm_mul_ps (_mm_sub_ps (t, n), _mm_set1_ps (0.693147181f));
    __m128 p = madd (f, _mm_set1_ps (1.0f / 5040.0f), 1.0f / 720.0f);
    for (const float c : { 1.0f / 120.0f, 1.0f / 24.0f, 1.0f / 6.0f, 0.5f, 1.0f, 1.0f })
        p = madd (f, p, c);
    const __m128 scale = _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (_mm_cvttps_epi32 (n), _mm_set1_epi32 (127)), 23));
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 far = _mm_sub_ps (one, _mm_div_ps (_mm_set1_ps (2.0f), _mm_add_ps (_mm_mul_ps (p, scale), one)));

    const __m128 useNear = _mm_cmplt_ps (a, _mm_set1_ps (0.3f));
    const __m128 r = _mm_or_ps (_mm_and_ps (useNear, near), _mm_andnot_ps (useNear, far));
    return _mm_or_ps (r, _mm_and_ps (sign, x));
}
#endif

// x[i] := tanh (x[i]) * gain over a run. The scalar form keeps branches (the
// compiler will not speculate the division), so the run goes four at a time.
void saturate (float* x, int n, float gain) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const __m128 g = _mm_set1_ps (gain);
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps (x + i, _mm_mul_ps (tanhLanes (_mm_loadu_ps (x + i)), g));
#endif
    for (; i < n; ++i)
        x[i] = tanhOf (x[i]) * gain;
}

// Limits a cutoff to its range and below Nyquist, where the filter stays stable.
float cutoffFor (float hz, float lowest, float highest, double sampleRate)
{
    return std::min (juce::jlimit (lowest, highest, hz), (float) (0.45 * sampleRate));
}
} // namespace

// The gains depend only on the fade-in, which holds still once complete.
SampleBuildEngine::BlendGains SampleBuildEngine::blendFor (float ramp, uint8_t mode, float blendAmount)
{
    BlendGains g { ramp, mode, blendAmount };
    const float amount = juce::jlimit (0.0f, 1.0f, blendAmount * ramp);
    const bool duck = mode != 0;
    // Ducking at full amount leaves the track 0.42 and gives the fill 0.58; otherwise the track
    // fades along a cosine, to about zero at amount 1.
    g.dry = duck ? 1.0f - 0.58f * amount : std::cos (amount * halfPi);
    // Outside ducking the fill follows the ramp alone, so a small blend amount keeps the track
    // loud without quietening the fill.
    g.wet = duck ? 0.58f * amount : std::sin (ramp * halfPi);
    const float a = std::max (amount, 0.0f);
    g.trackFilterMix = (duck ? 0.1f : 0.72f) * a * a * (3.0f - 2.0f * a);
    return g;
}

// Every setter of the JUCE filter recomputes its coefficients with a tan, so
// only a value that changed is set: the same values give the same coefficients.
void SampleBuildEngine::prepareMix (const SampleBuildPreset& preset, double sampleRate)
{
    using Type = juce::dsp::StateVariableTPTFilterType;
    auto set = [] (juce::dsp::StateVariableTPTFilter<float>& filter, Type type, float cutoff, float resonance)
    {
        if (filter.getType() != type)
            filter.setType (type);
        if (filter.getCutoffFrequency() != cutoff)
            filter.setCutoffFrequency (cutoff);
        if (filter.getResonance() != resonance)
            filter.setResonance (resonance);
    };
    set (fillFilter, preset.fillFilterEndHz < preset.fillFilterStartHz ? Type::highpass : Type::lowpass,
         cutoffFor (preset.fillFilterEndHz, 30.0f, 19000.0f, sampleRate), juce::jlimit (0.71f, 1.8f, preset.fillFilterQ));
    set (trackFilter, Type::lowpass, cutoffFor (preset.trackFilterHz, 20.0f, 1600.0f, sampleRate), 0.72f);

    fadeInStep = (float) (1.0 / std::max (0.012 * sampleRate, 1.0));
    const float newDrive = std::max (preset.driveAmount, 1.0f);
    if (newDrive != drive)
    {
        drive = newDrive;
        driveNormaliser = 1.0f / std::max (std::tanh (drive), 0.001f);
    }
}

void SampleBuildEngine::renderFillRun (juce::AudioBuffer<float>& buffer, int start, int length, const SampleBuildPreset& preset)
{
    const int capacity = fillVoices.getNumSamples();
    for (int done = 0; done < length;)
    {
        const int chunk = std::min (length - done, capacity);
        renderFillChunk (buffer, start + done, chunk, preset);
        done += chunk;
    }
}

// Each stage runs over the whole chunk: the voices a voice at a time, the fill
// filter, the saturation four samples at a time, then the blend. The loops keep their
// values in locals: the filters are calls the compiler cannot see into, so a
// member would be reloaded after each of them.
void SampleBuildEngine::renderFillChunk (juce::AudioBuffer<float>& buffer, int start, int length, const SampleBuildPreset& preset)
{
    const int channels = std::min (buffer.getNumChannels(), 2);
    float* wet[2] = { fillVoices.getWritePointer (0), fillVoices.getWritePointer (1) };
    for (int c = 0; c < channels; ++c)
        std::fill_n (wet[c], length, 0.0f);
    voicePools[0].renderRun (wet, channels, length);

    // The channels alternate: each filter step waits on its channel's last
    // one, and the other channel's step overlaps that wait.
    const float gain = drive;
    for (int k = 0; k < length; ++k)
        for (int c = 0; c < channels; ++c)
            wet[c][k] = fillFilter.processSample (c, wet[c][k]) * gain;
    for (int c = 0; c < channels; ++c)
        saturate (wet[c], length, driveNormaliser);

    float* out[2] = { buffer.getWritePointer (0) + start, buffer.getWritePointer (channels - 1) + start };
    const float step = fadeInStep, amount = preset.blendAmount;
    const uint8_t mode = fillBlendMode;
    float ramp = mixRamp;
    BlendGains g = blend;
    // The track under the run's last sample, as the loop below reads it.
    for (int c = 0; c < channels; ++c)
        lastTrack[(size_t) c] = std::isfinite (out[c][length - 1]) ? out[c][length - 1] : 0.0f;
    for (int k = 0; k < length; ++k)
    {
        ramp = std::min (ramp + step, 1.0f);
        if (ramp != g.ramp || mode != g.mode || amount != g.amount)
            g = blendFor (ramp, mode, amount);

        for (int c = 0; c < channels; ++c)
        {
            // A broken track sample would poison the filter for the rest of the fill.
            const float x = std::isfinite (out[c][k]) ? out[c][k] : 0.0f;
            const float y = trackFilter.processSample (c, x);
            out[c][k] = (x + (y - x) * g.trackFilterMix) * g.dry + wet[c][k] * g.wet;
        }
    }
    mixRamp = ramp;
    blend = g;
    sounding = true;
}
