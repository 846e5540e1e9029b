#include "core/PluginProcessor.h"
#include "engines/AirBand.h"
#include "engines/JetSweep.h"
#include "engines/PerformanceChunks.h"
#include "engines/PulseClock.h"
#include "engines/RotatingPhasor.h"
#include "engines/ShepardGlide.h"
#include "engines/SwitchFade.h"

#include <array>
#include <cmath>
#include <span>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Generated sound follows the track: four times its level, saturating at 1.
float followGain (const float* envelope, int i) { return juce::jlimit (0.0f, 1.0f, 4.0f * envelope[i]); }

void advancePhase (double& phase, double step)
{
    phase += step;
    if (phase >= twoPi)
        phase -= twoPi;
}
} // namespace

void GrimvaneProcessor::processFxAir (juce::AudioBuffer<float>& chunk, const FxPreset& preset, float amount)
{
    auto& engine = transitionFxEngine;
    auto& filter = engine.airFilter;
    filter.setType (juce::dsp::StateVariableTPTFilterType::bandpass);
    filter.tune (airCentreHz (preset.noiseStartHz, preset.noiseEndHz, amount, currentSampleRate), std::min (amount, 1.0f) + 1.2f);

    const float level = preset.noiseLevel * amount * 0.25f;
    const float* envelope = engine.inputEnvelope.getReadPointer (0);
    for (int i = 0; i < chunk.getNumSamples(); ++i)
    {
        const float gain = level * followGain (envelope, i);
        for (int c = 0; c < chunk.getNumChannels(); ++c)
        {
            const float band = filter.processSample (c, nextAirNoise (engine.noiseState));
            chunk.getWritePointer (c)[i] += band * gain;
        }
    }
}

void GrimvaneProcessor::processFxRise (juce::AudioBuffer<float>& chunk, const FxPreset& preset, float amount)
{
    auto& engine = transitionFxEngine;
    const float level = juce::jlimit (0.0f, 0.18f, amount * preset.shepardLevel);
    const double step = preset.shepardSemitonesPerSecond / 12.0 / currentSampleRate;
    const float* envelope = engine.inputEnvelope.getReadPointer (0);

    std::array<float, performanceChunkLength> glide;
    forEachPerformanceChunk (chunk.getNumSamples(), [&] (int start, int length) {
        renderShepardGlide (engine.shepardPosition, engine.shepardPhases, step, currentSampleRate,
                            std::span (glide.data(), (size_t) length));
        for (int c = 0; c < chunk.getNumChannels(); ++c)
        {
            float* out = chunk.getWritePointer (c, start);
            for (int i = 0; i < length; ++i)
                out[i] += glide[(size_t) i] * level * followGain (envelope, start + i);
        }
    });
}

void GrimvaneProcessor::processFxJet (juce::AudioBuffer<float>& chunk, const FxPreset& preset, float amount)
{
    auto& engine = transitionFxEngine;
    const float mix = juce::jlimit (0.0f, 0.82f, amount * preset.flangerMix);
    const float feedback = juce::jlimit (0.0f, 0.86f, (0.6f + 0.3f * amount) * preset.flangerFeedback);
    const double lfoStep = twoPi * preset.flangerRateHz / currentSampleRate;
    const int fadeLength = SwitchFade::lengthFor (currentSampleRate);
    RotatingPhasor lfo (engine.jetLfoPhase, lfoStep);

    for (int i = 0; i < chunk.getNumSamples(); ++i)
    {
        for (int c = 0; c < chunk.getNumChannels(); ++c)
        {
            const float delay = jetDelaySamples (preset.flangerDepth, jetLfo (lfo.sine, lfo.cosine, c), currentSampleRate);
            const float y = engine.jetDelay.popSample (c, delay);
            float& sample = chunk.getWritePointer (c)[i];
            const float x = sample;
            // Until the line holds fresh samples for the whole delay it passes
            // the input dry, so nothing from before the last invalidation is heard.
            const auto sinceReady = jetSamplesSinceReady (engine.jetSamplesSinceReset, delay);
            if (sinceReady < 0)
            {
                engine.jetDelay.pushSample (c, x);
                continue;
            }
            engine.jetDelay.pushSample (c, x + feedback * y);
            // The wet path fades in once the line is ready.
            const float fade = SwitchFade::weightAt (sinceReady, fadeLength);
            sample = x + (y - x) * mix * fade;
        }
        ++engine.jetSamplesSinceReset;
        advancePhase (engine.jetLfoPhase, lfoStep);
        lfo.advance();
    }
}

void GrimvaneProcessor::processFxPulse (juce::AudioBuffer<float>& chunk, const FxPreset& preset, float amount,
                                        const HostFrame& chunkFrame)
{
    const float depth = juce::jlimit (0.0f, 0.96f, amount * preset.pumpDepth);
    const double period = std::max ((double) preset.pumpBeats, 0.03125);
    const int n = chunk.getNumSamples();
    const double start = transitionFxEngine.pulseClock.chunkStart (chunkFrame.playing, chunkFrame.ppqPosition, n,
                                                                   chunkFrame.samplesPerBeat);

    std::array<float, performanceChunkLength> gains;
    forEachPerformanceChunk (n, [&] (int first, int length) {
        renderPulseGains (start + first / chunkFrame.samplesPerBeat, chunkFrame.samplesPerBeat, period, depth,
                          std::span (gains.data(), (size_t) length));
        for (int c = 0; c < chunk.getNumChannels(); ++c)
        {
            float* out = chunk.getWritePointer (c, first);
            for (int i = 0; i < length; ++i)
                out[i] *= gains[(size_t) i];
        }
    });
}
