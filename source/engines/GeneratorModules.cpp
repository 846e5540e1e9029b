#include "core/PluginProcessor.h"
#include "engines/AirRun.h"
#include "engines/JetSweep.h"
#include "engines/PerformanceChunks.h"
#include "engines/PulseClock.h"
#include "engines/ShepardGlide.h"
#include "engines/SwitchFade.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <span>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Generated sound follows the track: four times its level, saturating at 1,
// for a run of samples. Clamped as jlimit does (a NaN stays one), in a form
// the compiler takes four samples at a time.
void followTrack (const float* envelope, std::span<float> follow)
{
    for (size_t i = 0; i < follow.size(); ++i)
        follow[i] = std::min (std::max (4.0f * envelope[i], 0.0f), 1.0f);
}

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
    engine.airFilter.setType (juce::dsp::StateVariableTPTFilterType::bandpass);
    engine.airFilter.tune (engine.airCentre (preset.noiseStartHz, preset.noiseEndHz, amount, currentSampleRate),
                           std::min (amount, 1.0f) + 1.2f);
    const int channels = std::min (chunk.getNumChannels(), 2);
    if (channels <= 0)
        return;

    // The noise is drawn for the whole run first, one draw per channel each
    // sample in channel order; the filter's integrators then stay in
    // registers, both channels side by side.
    const air::BandPass bandPass (engine.airFilter);
    auto state = air::BandPass::packed (engine.airFilter.stereoIntegrators());
    const float level = preset.noiseLevel * amount * 0.25f;
    const float* envelope = engine.inputEnvelope.getReadPointer (0);
    float* const* data = chunk.getArrayOfWritePointers();
    const auto run = [&] (auto channelCount) {
        constexpr int count = decltype (channelCount)::value;
        air::NoiseRun noise;
        std::array<float, performanceChunkLength> gains;
        // The gained band of both channels, interleaved, added to the chunk
        // after the run so that the filter's loop stores whole registers.
        std::array<float, 2 * performanceChunkLength + 2> wet;
        forEachPerformanceChunk (chunk.getNumSamples(), [&] (int start, int length) {
            air::fillNoise (engine.noiseState, noise, (size_t) (count * length));
            followTrack (envelope + start, std::span (gains.data(), (size_t) length));
            for (int i = 0; i < length; ++i)
            {
                const float left = noise[(size_t) (count * i)], right = count == 2 ? noise[(size_t) (count * i + 1)] : 0.0f;
                const auto band = bandPass.step (state, SweepFilter::Stereo { left, right, left, right });
                const SweepFilter::Stereo gained = band * (level * gains[(size_t) i]);
                std::memcpy (wet.data() + 2 * i, &gained, sizeof (gained));
            }
            for (int c = 0; c < count; ++c)
            {
                float* out = data[c] + start;
                for (int i = 0; i < length; ++i)
                    out[i] += wet[(size_t) (2 * i + c)];
            }
        });
    };
    if (channels == 1)
        run (std::integral_constant<int, 1> {});
    else
        run (std::integral_constant<int, 2> {});
    engine.airFilter.setStereoIntegrators (air::BandPass::unpacked (state), channels);
}

void GrimvaneProcessor::processFxRise (juce::AudioBuffer<float>& chunk, const FxPreset& preset, float amount)
{
    auto& engine = transitionFxEngine;
    const float level = juce::jlimit (0.0f, 0.18f, amount * preset.shepardLevel);
    const double step = engine.shepardCarry.stepFor (preset.shepardSemitonesPerSecond, currentSampleRate);
    const float* envelope = engine.inputEnvelope.getReadPointer (0);

    std::array<float, performanceChunkLength> glide, follow;
    forEachPerformanceChunk (chunk.getNumSamples(), [&] (int start, int length) {
        renderShepardGlide (engine.shepardPosition, engine.shepardPhases, step, currentSampleRate,
                            std::span (glide.data(), (size_t) length), engine.shepardCarry);
        // Scaled once for all channels.
        followTrack (envelope + start, std::span (follow.data(), (size_t) length));
        for (int i = 0; i < length; ++i)
            glide[(size_t) i] = glide[(size_t) i] * level * follow[(size_t) i];
        for (int c = 0; c < chunk.getNumChannels(); ++c)
        {
            float* out = chunk.getWritePointer (c, start);
            for (int i = 0; i < length; ++i)
                out[i] += glide[(size_t) i];
        }
    });
}

void GrimvaneProcessor::processFxJet (juce::AudioBuffer<float>& chunk, const FxPreset& preset, float amount)
{
    auto& engine = transitionFxEngine;
    auto& line = engine.jetDelay;
    const float mix = juce::jlimit (0.0f, 0.82f, amount * preset.flangerMix);
    const float feedback = juce::jlimit (0.0f, 0.86f, (0.6f + 0.3f * amount) * preset.flangerFeedback);
    const float depth = preset.flangerDepth;
    const double sampleRate = currentSampleRate;
    const double lfoStep = twoPi * preset.flangerRateHz / sampleRate;
    const int fadeLength = SwitchFade::lengthFor (sampleRate);
    const int n = chunk.getNumSamples();
    const int channels = std::min (chunk.getNumChannels(), line.getNumChannels());
    if (channels <= 0)
        return;
    float* const* data = chunk.getArrayOfWritePointers();
    const int64_t chunkStart = engine.jetSamplesSinceReset;
    double phase = engine.jetLfoPhase;
    auto& lfo = engine.jetLfoSteps;
    static_assert (JetLfoSteps::length == (size_t) performanceChunkLength);
    if (! (lfo.step == lfoStep))
        lfo.prepare (lfoStep);
    auto cursor = line.cursor();

    // One copy of the loop for each channel count and for the samples after
    // an invalidation, so the steady stereo loop carries no test of either.
    // In runs, each in two passes: the LFO and every sample's taps, then the
    // line. Each sample's work from the LFO through its delay to the line's
    // output is a long chain of dependent steps; in one loop only two
    // samples' chains fit in the processor's window at once, while split,
    // both passes overlap many samples. The values are worked out by the
    // same operations as before, so the output is the same.
    const auto run = [&] (auto channelCount, auto warmingUp)
    {
        constexpr int count = decltype (channelCount)::value;
        forEachPerformanceChunk (n, [&] (int first, int length) {
            std::array<JetTaps, performanceChunkLength> taps;
            const auto turn = polynomial::sineAndCosine (phase);
            const double sine = turn[0], cosine = turn[1];
            for (size_t i = 0; i < (size_t) length; ++i)
            {
                jetTaps (lfo.waveAt (i, sine, cosine), depth, sampleRate, line, taps[i]);
                advancePhase (phase, lfoStep);
            }

            for (int i = 0; i < length; ++i)
            {
                for (int c = 0; c < count; ++c)
                {
                    float* out = data[c] + first;
                    const float y = cursor.read (c, taps[(size_t) i].tap[c]);
                    const float x = out[i];
                    float fade = 1.0f;
                    if constexpr (decltype (warmingUp)::value)
                    {
                        // Until the line holds fresh samples for the whole delay it passes
                        // the input dry, so nothing from before the last invalidation is heard.
                        const auto sinceReady = jetSamplesSinceReady (chunkStart + first + i, taps[(size_t) i].delay[c]);
                        if (sinceReady < 0)
                        {
                            cursor.write (c, x);
                            continue;
                        }
                        // The wet path fades in once the line is ready.
                        fade = SwitchFade::weightAt (sinceReady, fadeLength);
                    }
                    cursor.write (c, x + feedback * y);
                    out[i] = x + (y - x) * mix * fade;
                }
                cursor.advance();
            }
        });
    };

    // Once the line has been ready for a whole fade at the longest delay this
    // depth reaches, every sample of the chunk is wet at full weight.
    const bool settled = jetSamplesSinceReady (chunkStart, jetLongestDelayFor (depth, sampleRate)) >= fadeLength;
    using Stereo = std::integral_constant<int, 2>;
    using Mono = std::integral_constant<int, 1>;
    if (settled)
        channels == 1 ? run (Mono {}, std::false_type {}) : run (Stereo {}, std::false_type {});
    else
        channels == 1 ? run (Mono {}, std::true_type {}) : run (Stereo {}, std::true_type {});
    line.keep (cursor);
    engine.jetLfoPhase = phase;
    engine.jetSamplesSinceReset = chunkStart + n;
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
