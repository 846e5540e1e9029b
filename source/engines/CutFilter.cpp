#include "core/PluginProcessor.h"
#include "engines/SweepCutoff.h"

#include <limits>

namespace
{
constexpr uint8_t lowPass = 1, bandPass = 2, notch = 3;
constexpr uint8_t serial = 1, parallel = 2;

juce::dsp::StateVariableTPTFilterType filterTypeFor (uint8_t type)
{
    using Type = juce::dsp::StateVariableTPTFilterType;
    if (type == lowPass)
        return Type::lowpass;
    if (type == bandPass || type == notch)
        return Type::bandpass;
    return Type::highpass;
}

// A notch is the input minus its band.
float filtered (SweepFilter& filter, int channel, float x, uint8_t type)
{
    const float y = filter.processSample (channel, x);
    return type == notch ? x - y : y;
}
} // namespace

void GrimvaneProcessor::processFxFilter (juce::AudioBuffer<float>& chunk, const FxPreset& preset, float amount)
{
    auto& engine = transitionFxEngine;
    const float a = juce::jlimit (0.0f, 1.0f, amount);
    engine.cutMixRamp.setTarget (a > 0.0001f ? 1.0f : 0.0f);
    engine.cutSweepRamp.setTarget (a);

    const float ceiling = std::min (0.45f * (float) currentSampleRate, 19000.0f);
    const float f0 = juce::jlimit (12.0f, 19000.0f, preset.sweepStartHz);
    const float f1 = juce::jlimit (12.0f, 19000.0f, preset.sweepEndHz);
    auto& sweep = engine.cutSweep;
    sweep.setEnds (f0, f1, ceiling);
    engine.cutFilter.setType (filterTypeFor (preset.filterType));
    engine.cutFilter2.setType (filterTypeFor (preset.filter2Type));

    // The second filter is tuned only when it is heard; tuning brings it to the
    // same coefficients whenever it is used again.
    const bool secondFilter = preset.filter2Mode == serial || preset.filter2Mode == parallel;
    const int channels = chunk.getNumChannels();
    // Cutoff and resonance follow the sweep position only: once the sweep has
    // settled they are the same numbers, and the power is not taken again.
    float tunedFor = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < chunk.getNumSamples(); ++i)
    {
        const float s = engine.cutSweepRamp.getNextValue();
        const float mix = engine.cutMixRamp.getNextValue();
        if (! (s == tunedFor))
        {
            tunedFor = s;
            const float cutoff = sweep.at (s);
            const float q = juce::jlimit (0.71f, 2.2f, 0.71f + (preset.sweepEndQ - 0.71f) * s);
            engine.cutFilter.tune (cutoff, q);
            if (secondFilter)
                engine.cutFilter2.tune (sweep.limit (preset.filter2Ratio * cutoff), std::max (0.82f * q, 0.71f));
        }

        for (int c = 0; c < channels; ++c)
        {
            float* data = chunk.getWritePointer (c);
            const float x = data[i];
            const float y1 = filtered (engine.cutFilter, c, x, preset.filterType);
            float y = y1;
            if (preset.filter2Mode == serial)
                y = filtered (engine.cutFilter2, c, y1, preset.filter2Type);
            else if (preset.filter2Mode == parallel)
                y = y1 + (filtered (engine.cutFilter2, c, x, preset.filter2Type) - y1) * preset.filter2Blend;
            data[i] = mix == 0.0f ? x : x + (y - x) * mix;
        }
    }
}
