#include "core/PluginProcessor.h"

namespace
{
// -0.3 dBFS.
constexpr float limiterCeiling = 0.96605086f;
} // namespace

void GrimvaneProcessor::applyOutputStage (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    const int length = buffer.getNumSamples();
    startSample = juce::jlimit (0, length, startSample);
    numSamples = juce::jlimit (0, length - startSample, numSamples);
    if (numSamples < 1)
        return;

    const float gain = juce::Decibels::decibelsToGain (outputParam->load (std::memory_order_relaxed), -100.0f);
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

    const float release = std::exp (-1.0f / (0.06f * (float) currentSampleRate));
    const int channels = buffer.getNumChannels();
    float* const* data = channels > 0 ? buffer.getArrayOfWritePointers() : nullptr;

    for (int i = startSample; i < startSample + numSamples; ++i)
    {
        const float g = stage.outputGainRamp.getNextValue();
        const float blend = stage.limiterBlendRamp.getNextValue();

        // One peak over all channels, so the stereo image does not shift.
        float peak = 0.0f;
        for (int c = 0; c < channels; ++c)
        {
            float x = data[c][i] * g;
            if (! std::isfinite (x))
                x = 0.0f;
            data[c][i] = x;
            peak = std::max (peak, std::abs (x));
        }

        const float reduction = peak > limiterCeiling ? limiterCeiling / peak : 1.0f;
        if (reduction < stage.limiterGain)
            stage.limiterGain = reduction;
        else
            stage.limiterGain = std::min (release * stage.limiterGain + (1.0f - release) * reduction, 1.0f);

        // Exact at full blend: 1 + (g - 1) would round a deep reduction
        // enough to pass the ceiling.
        const float applied = stage.limiterGain * blend + (1.0f - blend);
        for (int c = 0; c < channels; ++c)
            data[c][i] *= applied;
    }
}
