#include "core/PluginProcessor.h"
#include "engines/InputBound.h"
#include "engines/PerformanceChunks.h"

namespace
{
constexpr int maxChunkChannels = 2;
// Intensities and module amounts at or below this do nothing.
constexpr float negligible = 1.0e-4f;

// Non-finite or absurd input would pass the activity crossfade unchanged and
// settle in the filters', delays' and reverb's state, so it is bounded where
// it enters.
void boundInput (juce::AudioBuffer<float>& chunk)
{
    for (int c = 0; c < chunk.getNumChannels(); ++c)
        boundSamples (chunk.getReadPointer (c), chunk.getWritePointer (c), chunk.getNumSamples());
}

using DryChunk = std::array<std::array<float, performanceChunkLength>, maxChunkChannels>;

void copyDry (const juce::AudioBuffer<float>& chunk, DryChunk& dry)
{
    for (int c = 0; c < chunk.getNumChannels(); ++c)
        std::copy_n (chunk.getReadPointer (c), chunk.getNumSamples(), dry[(size_t) c].begin());
}

// One module's amount for the next chunk from its switch and power values.
// Here, not only in the member, so the chunk's eight calls are inlined and
// overlap instead of running one call after another.
float nextModuleAmount (TransitionFxEngine& engine, size_t m, const FxPreset& preset, float chunkIntensity,
                        int chunkLength, const std::atomic<float>& on, const std::atomic<float>& power)
{
    float target = 0.0f;
    if (on.load (std::memory_order_relaxed) > 0.5f)
    {
        // A module switched on by hand but not part of the program rises
        // linearly from intensity 0.
        const auto& curve = preset.modules[m];
        target = engine.moduleCurves[m].targetFor ({ chunkIntensity, curve.enabled ? curve.start : 0.0f,
                                                     curve.enabled ? curve.power : 1.0f,
                                                     power.load (std::memory_order_relaxed) });
    }

    auto& ramp = engine.moduleRamps[m];
    // At rest on this target, as every module is while intensity holds, the
    // ramp would ignore the target and return the value it holds.
    if (ramp.getStepsLeft() == 0 && ramp.getCurrentValue() == target)
        return ramp.getCurrentValue();
    ramp.setTarget (target);
    return ramp.skip (chunkLength);
}
} // namespace

void GrimvaneProcessor::processPerformance (juce::AudioBuffer<float>& buffer, const ProgramDescriptor& program,
                                            float intensity, const HostFrame& frame)
{
    const bool engaged = intensity > negligible && bypassParam->load (std::memory_order_relaxed) <= 0.5f
                         && ! hostBypassActive;
    performanceActiveRamp.setTarget (engaged ? 1.0f : 0.0f);
    performanceIntensityRamp.setTarget (intensity);

    const int numSamples = buffer.getNumSamples();
    const int channels = std::min (buffer.getNumChannels(), maxChunkChannels);
    const bool stutter = program.engine == EngineKind::stutter;
    const auto presetIndex = (size_t) program.presetIndex;

    // At rest the filter-transition chunks would only record the loop history:
    // the block is recorded in one go, and the intensity ramp moves as it would
    // chunk by chunk.
    if (! engaged && ! stutter && performanceActiveRamp.getCurrentValue() == 0.0f)
    {
        forEachPerformanceChunk (numSamples, [this] (int, int length) { performanceIntensityRamp.skip (length); });
        captureFxLoopHistory (juce::AudioBuffer<float> (buffer.getArrayOfWritePointers(), channels, 0, numSamples));
        return;
    }

    forEachPerformanceChunk (numSamples, [&] (int start, int length)
    {
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), channels, start, length);
        const HostFrame chunkFrame = chunkFrameAt (frame, start);
        const float chunkIntensity = performanceIntensityRamp.skip (length);

        if (! engaged && performanceActiveRamp.getCurrentValue() == 0.0f)
        {
            if (stutter)
                processStutter (chunk, stutterPresets[presetIndex], 0.0f, chunkFrame);
            else
                captureFxLoopHistory (chunk);
            return;
        }

        boundInput (chunk);
        // Fully engaged, the crossfade below leaves the chunk as it is and needs no dry copy.
        const bool fullyEngaged = performanceActiveRamp.getStepsLeft() == 0 && performanceActiveRamp.getCurrentValue() == 1.0f;
        DryChunk dry;
        if (! fullyEngaged)
            copyDry (chunk, dry);

        if (stutter)
            processStutter (chunk, stutterPresets[presetIndex], chunkIntensity, chunkFrame);
        else
            processFx (chunk, fxPresets[presetIndex], chunkIntensity, chunkFrame);

        applyOutputStage (chunk, 0, length);
        if (stutter)
            applyPreDropVoid (chunk, chunkIntensity);

        // Engaging and disengaging crossfade against the untouched input; the
        // form is exact at both ends, so a fully engaged engine's limited
        // output is not nudged past the ceiling by a loud input.
        if (! fullyEngaged)
            for (int i = 0; i < length; ++i)
            {
                const float a = performanceActiveRamp.getNextValue();
                for (int c = 0; c < channels; ++c)
                {
                    float* data = chunk.getWritePointer (c);
                    const float x = dry[(size_t) c][(size_t) i];
                    data[i] = a == 0.0f ? x : x * (1.0f - a) + data[i] * a;
                }
            }

        // Faded out completely: the running state goes only now, so the fade
        // itself was still processed.
        if (! engaged && performanceActiveRamp.getCurrentValue() == 0.0f)
        {
            transitionFxEngine.invalidateRealtime();
            stutterCapture.resetCapture();
            outputStageRamps.limiterGain = 1.0f;
        }
    });
}

void GrimvaneProcessor::processFx (juce::AudioBuffer<float>& chunk, const FxPreset& preset, float chunkIntensity,
                                   const HostFrame& chunkFrame)
{
    auto& engine = transitionFxEngine;
    const int length = chunk.getNumSamples();
    processFxLoop (chunk, chunkFrame);

    std::array<float, fxModule::count> amount {};
    for (size_t m = 0; m < (size_t) fxModule::count; ++m)
        amount[m] = nextModuleAmount (engine, m, preset, chunkIntensity, length, *fxOnParams[m], *fxPowerParams[m]);

    if (amount[fxModule::dly] <= negligible && amount[fxModule::rvb] <= negligible)
    {
        processFxFilter (chunk, preset, amount[fxModule::hpf]);
    }
    else
    {
        // The sends take the chunk before the filter, so echoes and reverb
        // tails are not swept by it. They run first, on one copy of the
        // chunk (the filter and the sends share no state), and only their
        // wet part, the bus less the still unfiltered chunk, then joins the
        // filtered chunk: the same sum as from a second, dry copy.
        auto& bus = engine.sendBus;
        const int lastChannel = chunk.getNumChannels() - 1;
        for (int c = 0; c < 2; ++c)
            bus.copyFrom (c, 0, chunk, std::min (c, lastChannel), 0, length);

        const float echo = std::min (amount[fxModule::dly], 1.5f);
        const float space = std::min (amount[fxModule::rvb], 1.5f);
        if (echo > negligible)
            processFxEcho (preset, echo, chunkFrame, length);
        if (space > negligible)
            processFxSpace (preset, space, length);

        for (int c = 0; c <= lastChannel; ++c)
        {
            float* wet = bus.getWritePointer (c);
            const float* dry = chunk.getReadPointer (c);
            for (int i = 0; i < length; ++i)
                wet[i] -= dry[i];
        }

        processFxFilter (chunk, preset, amount[fxModule::hpf]);

        for (int c = 0; c <= lastChannel; ++c)
        {
            float* data = chunk.getWritePointer (c);
            const float* wet = bus.getReadPointer (c);
            for (int i = 0; i < length; ++i)
                data[i] += wet[i];
        }
    }

    processInputFollower (chunk);

    if (amount[fxModule::nse] > negligible)
        processFxAir (chunk, preset, amount[fxModule::nse]);
    if (amount[fxModule::ptc] > negligible)
        processPitch (chunk, preset.bendSemitones, juce::jlimit (0.0f, 1.0f, amount[fxModule::ptc] * preset.bendMix), engine.bendPitch);
    if (amount[fxModule::shp] > negligible)
        processFxRise (chunk, preset, amount[fxModule::shp]);
    if (amount[fxModule::flg] > negligible)
        processFxJet (chunk, preset, amount[fxModule::flg]);
    if (amount[fxModule::pmp] > negligible)
        processFxPulse (chunk, preset, amount[fxModule::pmp], chunkFrame);

    applyStereoFocus (chunk, preset, chunkIntensity);
    applyGlobalPitch (chunk);
}

float GrimvaneProcessor::moduleAmount (int module, const FxPreset& preset, float chunkIntensity, int chunkLength)
{
    const auto m = (size_t) module;
    return nextModuleAmount (transitionFxEngine, m, preset, chunkIntensity, chunkLength, *fxOnParams[m], *fxPowerParams[m]);
}

void GrimvaneProcessor::applyStereoFocus (juce::AudioBuffer<float>& chunk, const FxPreset& preset, float chunkIntensity)
{
    if (chunk.getNumChannels() < 2 || chunkIntensity <= 0.65f || preset.stereoNarrowing <= 0.0f)
        return;

    const float w = juce::jlimit (0.0f, 1.0f, (chunkIntensity - 0.65f) / 0.35f * preset.stereoNarrowing);
    const float sideGain = 1.0f - w * (1.0f - stereoMinParam->load (std::memory_order_relaxed) / 100.0f);
    float* left = chunk.getWritePointer (0);
    float* right = chunk.getWritePointer (1);
    for (int i = 0; i < chunk.getNumSamples(); ++i)
    {
        const float mid = (left[i] + right[i]) * 0.5f;
        const float side = (left[i] - right[i]) * 0.5f * sideGain;
        left[i] = mid + side;
        right[i] = mid - side;
    }
}

void GrimvaneProcessor::applyGlobalPitch (juce::AudioBuffer<float>& chunk)
{
    auto& engine = transitionFxEngine;
    const float shift = pitchShiftParam->load (std::memory_order_relaxed);
    const bool on = pitchOnParam->load (std::memory_order_relaxed) > 0.5f && std::abs (shift) > 0.001f;

    // Switched off: the shifted sound fades into the dry one before the
    // history goes; a switch back on waits for the fade.
    auto& fade = engine.globalPitchFade;
    if (engine.globalPitchActive && ! on && ! fade.active())
        fade.start();
    if (fade.active())
    {
        fadeOutGlobalPitch (chunk);
        if (! fade.active())
        {
            engine.globalPitch.restart();
            engine.globalPitchActive = false;
        }
        return;
    }

    if (on)
    {
        // Each switch-on starts from an empty history.
        if (! engine.globalPitchActive)
            engine.globalPitch.restart();
        engine.globalPitchActive = true;
        engine.globalPitchShift = shift;
        processPitch (chunk, shift, 1.0f, engine.globalPitch);
    }
}

void GrimvaneProcessor::fadeOutGlobalPitch (juce::AudioBuffer<float>& chunk)
{
    auto& engine = transitionFxEngine;
    auto& dry = engine.switchFadeBuffer;
    const int n = std::min (chunk.getNumSamples(), dry.getNumSamples());
    const int channels = std::min (chunk.getNumChannels(), dry.getNumChannels());
    for (int c = 0; c < channels; ++c)
        dry.copyFrom (c, 0, chunk, c, 0, n);
    processPitch (chunk, engine.globalPitchShift, 1.0f, engine.globalPitch);
    for (int c = 0; c < channels; ++c)
    {
        engine.globalPitchFade.mix (dry.getWritePointer (c), chunk.getReadPointer (c), n);
        chunk.copyFrom (c, 0, dry, c, 0, n);
    }
    engine.globalPitchFade.advance (n);
}

void GrimvaneProcessor::applyPreDropVoid (juce::AudioBuffer<float>& chunk, float chunkIntensity)
{
    const float s = juce::jlimit (0.0f, 1.0f, (chunkIntensity - 0.965f) / 0.035f);
    const float mix = juce::jlimit (0.0f, 1.0f, stutterMixParam->load (std::memory_order_relaxed) / 100.0f);
    const float depth = juce::jlimit (0.0f, 1.0f, buildVoidParam->load (std::memory_order_relaxed) / 100.0f);
    const bool fullVoid = chunkIntensity >= 0.999f && mix >= 0.999f && depth >= 0.999f;
    const float target = fullVoid ? 0.0f : 1.0f - depth * smoothstep (s) * mix;

    float& gain = stutterCapture.voidGain;
    // At rest on its target the gain stays put (|target - gain| is 0), so the
    // chunk takes one constant gain, and none at unity.
    if (gain == target)
    {
        if (gain != 1.0f)
            for (int c = 0; c < chunk.getNumChannels(); ++c)
                juce::FloatVectorOperations::multiply (chunk.getWritePointer (c), gain, chunk.getNumSamples());
        return;
    }

    const int n = (int) std::round (0.004 * currentSampleRate);
    const float step = 1.0f / (float) std::max (n, 1);
    for (int i = 0; i < chunk.getNumSamples(); ++i)
    {
        gain = std::abs (target - gain) <= step ? target : gain + (target > gain ? step : -step);
        for (int c = 0; c < chunk.getNumChannels(); ++c)
            chunk.getWritePointer (c)[i] *= gain;
    }
}
