#include "core/PluginProcessor.h"
#include "engines/InputBound.h"
#include "engines/PerformanceChunks.h"

#include <array>

namespace
{
// -0.3 dBFS.
constexpr float limiterCeiling = 0.96605086f;

// data[i] * gain[i], or silence where that is not finite, and the largest
// magnitude so far of each sample over the channels in peak[i]. Four at a
// time (the compiler keeps the finite test a branch): the same arithmetic.
void gainAndPeak (float* data, const float* gain, float* peak, int n) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4)
    {
        const __m128 x = _mm_mul_ps (_mm_loadu_ps (data + i), _mm_loadu_ps (gain + i));
        const __m128 magnitude = magnitudes (x);
        const __m128 finite = finiteLanes (magnitude);
        _mm_storeu_ps (data + i, _mm_and_ps (x, finite));
        _mm_storeu_ps (peak + i, _mm_max_ps (_mm_loadu_ps (peak + i), _mm_and_ps (magnitude, finite)));
    }
#endif
    for (; i < n; ++i)
    {
        float x = data[i] * gain[i];
        if (! std::isfinite (x))
            x = 0.0f;
        data[i] = x;
        peak[i] = std::max (peak[i], std::abs (x));
    }
}
} // namespace

void GrimvaneProcessor::applyOutputStage (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    const int length = buffer.getNumSamples();
    startSample = juce::jlimit (0, length, startSample);
    numSamples = juce::jlimit (0, length - startSample, numSamples);
    if (numSamples < 1)
        return;

    const float gain = outputStageRamps.gainFor (outputParam->load (std::memory_order_relaxed));
    const bool limiterOn = limiterParam->load (std::memory_order_relaxed) > 0.5f;

    if (programs[(size_t) clampedProgram()].engine == EngineKind::sampleBuild)
        applyFillOutputStage (buffer, startSample, numSamples, gain, limiterOn);
    else
        applyRampedOutputStage (buffer, startSample, numSamples, gain, limiterOn);
}

void GrimvaneProcessor::applyFillOutputStage (juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                              float gain, bool limiterOn)
{
    if (std::abs (gain - 1.0f) > 1.0e-7f && ! buffer.hasBeenCleared())
        buffer.applyGain (startSample, numSamples, gain);

    if (limiterOn)
    {
        auto range = juce::dsp::AudioBlock<float> (buffer).getSubBlock ((size_t) startSample, (size_t) numSamples);
        outputLimiter.process (juce::dsp::ProcessContextReplacing<float> (range));
    }
}

void GrimvaneProcessor::applyRampedOutputStage (juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                                float gain, bool limiterOn)
{
    auto& stage = outputStageRamps;
    stage.outputGainRamp.setTarget (gain);
    stage.limiterBlendRamp.setTarget (limiterOn ? 1.0f : 0.0f);

    const float release = stage.release, rise = 1.0f - release;
    const int channels = buffer.getNumChannels();
    float* const* data = channels > 0 ? buffer.getArrayOfWritePointers() : nullptr;

    // In runs: the gain and the finite test for all samples first, then the
    // limiter's serial gain recurrence, then its gain where it is not unity.
    forEachPerformanceChunk (numSamples, [&] (int start, int n)
    {
        start += startSample;
        std::array<float, performanceChunkLength> g, blend, peak {}, applied;
        stage.outputGainRamp.fillNext (g.data(), n);
        // A blend at rest fully on or off needs no per-sample mix below:
        // g * 1 + 0 is g, and g * 0 + 1 is 1 for the finite g the limiter gives.
        const auto& blendRamp = stage.limiterBlendRamp;
        const bool blendAtRest = blendRamp.getStepsLeft() == 0;
        const float restingBlend = blendRamp.getCurrentValue();
        const bool fullBlend = blendAtRest && restingBlend == 1.0f, noBlend = blendAtRest && restingBlend == 0.0f;
        if (! fullBlend && ! noBlend)
            stage.limiterBlendRamp.fillNext (blend.data(), n);
        // One peak over all channels, so the stereo image does not shift.
        for (int c = 0; c < channels; ++c)
            gainAndPeak (data[c] + start, g.data(), peak.data(), n);

        bool withinCeiling = true;
        for (int i = 0; i < n; ++i)
            withinCeiling &= peak[(size_t) i] <= limiterCeiling;

        // With every peak within the ceiling the recurrence only releases,
        // and a gain that one release step maps to itself holds for the
        // whole chunk, so the recurrence is left out: unity, where
        // release + (1 - release) rounds to 1, and the value just below 1 on
        // which rounding makes the release settle after any reduction.
        float limiterGain = stage.limiterGain;
        const bool held = withinCeiling && std::min (release * limiterGain + rise, 1.0f) == limiterGain;
        if (held && limiterGain == 1.0f && (fullBlend || noBlend))
            return;
        if (held)
        {
            std::fill (applied.begin(), applied.begin() + n, limiterGain);
        }
        else
        {
            // With release + rise at most 1 and a gain and a reduction at most
            // 1, their blend cannot round above 1 (rounding is monotonic), so
            // the clamp is left off the serial chain where it cannot act.
            const bool clamped = ! (release + rise <= 1.0f && limiterGain <= 1.0f);
            for (int i = 0; i < n; ++i)
            {
                const float p = peak[(size_t) i];
                const float reduction = p > limiterCeiling ? limiterCeiling / p : 1.0f;
                if (reduction < limiterGain)
                    limiterGain = reduction;
                else if (clamped)
                    limiterGain = std::min (release * limiterGain + rise * reduction, 1.0f);
                else
                    limiterGain = release * limiterGain + rise * reduction;
                applied[(size_t) i] = limiterGain;
            }
            stage.limiterGain = limiterGain;
        }
        if (noBlend)
            return;

        // Exact at full blend: 1 + (g - 1) would round a deep reduction
        // enough to pass the ceiling.
        bool unity = true;
        for (int i = 0; i < n; ++i)
        {
            const float b = fullBlend ? 1.0f : blend[(size_t) i];
            applied[(size_t) i] = applied[(size_t) i] * b + (1.0f - b);
            unity &= applied[(size_t) i] == 1.0f;
        }
        if (unity)
            return;
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                data[c][start + i] *= applied[(size_t) i];
    });
}
