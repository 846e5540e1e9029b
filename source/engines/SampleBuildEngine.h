#pragma once

#include "core/HostFrame.h"
#include "core/SampleBuildPreset.h"
#include "engines/FillInputFollower.h"
#include "engines/SampleVoicePool.h"
#include "samples/KeyTracker.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>

using FillPattern = std::array<std::array<BuildStep, fillPatternSteps>, fillPatternRows>;

// Semitones from a root to a target key, folded into -6..+6 (both ends kept).
int tuningInterval (int root, int target) noexcept;

// The hard-dance fill engine: schedules a fill on the phrase grid and plays
// its sample voices over or in place of the track.
class SampleBuildEngine
{
public:
    static constexpr int laneCount = 4;

    void prepare (double sampleRate, int maximumBlockSize);

    // Stops the fill; with `forgetKey` the input follower forgets the track
    // and the key tracker starts a new generation.
    void invalidateRealtime (bool forgetKey);

    // Sets both filters and the fade-in step for one block of a fill.
    void prepareMix (const SampleBuildPreset& preset, double sampleRate);

    // Starts a voice of the running fill for a cell that fires.
    void fireStep (const BuildStep& cell, const SampleBuildPreset& preset, const HostFrame& frame, double sampleRate);

    // Renders samples start .. start + length - 1 of a playing fill over the
    // track in place, moving the 12 ms fade-in on with each; no step fires
    // inside the run.
    void renderFillRun (juce::AudioBuffer<float>& buffer, int start, int length, const SampleBuildPreset& preset);

    // Ends the fill at the drop, sample j: the track passes on untouched from here.
    void endFill (int j);

    // The fill stops adding to the track at sample j of this block; when it
    // had rendered a sample, the stop is kept for processBlock to fade out.
    void stopSounding (int j) noexcept;

    void freeVoices (int firstLane);

    std::array<SampleVoicePool, laneCount> voicePools {};
    juce::dsp::StateVariableTPTFilter<float> fillFilter, trackFilter;
    KeyTracker keyTracker;

    // Per sample of the current block: 1 where the output stage applies.
    juce::AudioBuffer<float> outputStageGate;
    int outputStageGateLength = 0;

    int32_t lastStep = -1;
    int32_t firstStep = -1;
    uint8_t fillState = 0; // 0 idle, 1 armed, 2 playing
    double fillStartPpq = 0.0;
    double fillEndPpq = 0.0;
    double fillLengthQuarters = 0.0;
    double scheduledBarLength = 4.0;
    int32_t scheduledMask = -1;
    int32_t scheduledGrid = -1;
    uint8_t scheduledDuration = 0;
    FillInputFollower inputFollower;

    FillPattern patternSnapshot {};

    // Latched when the fill starts.
    const SampleAsset* fillAsset = nullptr;
    uint8_t fillKind = 0;
    uint8_t fillBlendMode = 0;
    int32_t fillSourceRoot = -1;
    float fillGain = 1.0f;
    float mixRamp = 0.0f;
    int32_t targetKey = -1;

    static constexpr uint8_t idle = 0, armed = 1, playing = 2;

    // Where the fill stopped in this block (-1: it did not) and the track
    // under its last rendered sample, the sample before.
    struct FillStop
    {
        int32_t sample = -1;
        std::array<float, 2> track {};
    };
    FillStop fillStop;
    // From the fill's first rendered sample to its stop; the track under the latest one.
    bool sounding = false;
    std::array<float, 2> lastTrack {};

private:
    struct BlendGains
    {
        float ramp = -1.0f;
        uint8_t mode = 0;
        float amount = 0.0f;
        float dry = 1.0f, wet = 0.0f, trackFilterMix = 0.0f;
    };
    static BlendGains blendFor (float ramp, uint8_t mode, float blendAmount);
    void renderFillChunk (juce::AudioBuffer<float>& buffer, int start, int length, const SampleBuildPreset& preset);

    // The voices' sum of a run, two channels, sized in prepare.
    juce::AudioBuffer<float> fillVoices;

    BlendGains blend;
    float fadeInStep = 1.0f;
    // 0 until the first fill block sets them.
    float drive = 0.0f, driveNormaliser = 1.0f;
};
