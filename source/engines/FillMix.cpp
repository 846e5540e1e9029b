#include "engines/SampleBuildEngine.h"

namespace
{
constexpr float halfPi = 1.5707964f;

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
    g.dry = duck ? 1.0f - 0.58f * amount : std::cos (amount * halfPi);
    g.wet = duck ? 0.58f * amount : std::sin (ramp * halfPi);
    const float a = std::max (amount, 0.0f);
    g.trackFilterMix = (duck ? 0.1f : 0.72f) * a * a * (3.0f - 2.0f * a);
    return g;
}

void SampleBuildEngine::prepareMix (const SampleBuildPreset& preset, double sampleRate)
{
    using Type = juce::dsp::StateVariableTPTFilterType;
    fillFilter.setType (preset.fillFilterEndHz < preset.fillFilterStartHz ? Type::highpass : Type::lowpass);
    fillFilter.setCutoffFrequency (cutoffFor (preset.fillFilterEndHz, 30.0f, 19000.0f, sampleRate));
    fillFilter.setResonance (juce::jlimit (0.71f, 1.8f, preset.fillFilterQ));

    trackFilter.setType (Type::lowpass);
    trackFilter.setCutoffFrequency (cutoffFor (preset.trackFilterHz, 20.0f, 1600.0f, sampleRate));
    trackFilter.setResonance (0.72f);

    fadeInStep = (float) (1.0 / std::max (0.012 * sampleRate, 1.0));
    drive = std::max (preset.driveAmount, 1.0f);
    driveNormaliser = 1.0f / std::max (std::tanh (drive), 0.001f);
}

void SampleBuildEngine::advanceMixRamp() { mixRamp = std::min (mixRamp + fadeInStep, 1.0f); }

void SampleBuildEngine::renderFillSample (juce::AudioBuffer<float>& buffer, int j, const SampleBuildPreset& preset)
{
    const int channels = std::min (buffer.getNumChannels(), 2);

    float wet[2] = { 0.0f, 0.0f };
    voicePools[0].render (wet, channels);
    for (int c = 0; c < channels; ++c)
        wet[c] = std::tanh (fillFilter.processSample (c, wet[c]) * drive) * driveNormaliser;
    voicePools[0].advance();

    if (mixRamp != blend.ramp || fillBlendMode != blend.mode || preset.blendAmount != blend.amount)
        blend = blendFor (mixRamp, fillBlendMode, preset.blendAmount);
    const float dry = blend.dry, wetGain = blend.wet, t = blend.trackFilterMix;

    for (int c = 0; c < channels; ++c)
    {
        float& sample = buffer.getWritePointer (c)[j];
        // A broken track sample would poison the filter for the rest of the fill.
        const float x = std::isfinite (sample) ? sample : 0.0f;
        const float y = trackFilter.processSample (c, x);
        sample = (x + (y - x) * t) * dry + wet[c] * wetGain;
        lastTrack[(size_t) c] = x;
    }
    sounding = true;
}
