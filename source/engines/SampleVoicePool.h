#pragma once

#include "samples/SampleAsset.h"

#include <array>
#include <cstdint>

// One playing sample. The initialisers are the free state.
struct SampleVoice
{
    const SampleAsset* asset = nullptr;
    double position = 0.0;  // in source samples
    double increment = 1.0; // source samples per output sample; negative plays backwards
    float gain = 0.0f;
    int32_t age = 0;           // output samples since the start
    int32_t attackSamples = 1; // attack, and the fade before the end of the data
    int32_t releaseLeft = 0;   // samples left of a choke fade, 0 when none runs
    int32_t releaseSamples = 1;
    bool active = false;
};

// What one trigger asks of a pool.
struct VoiceTrigger
{
    float gain = 1.0f;
    float semitones = 0.0f;
    bool reverse = false;
    float attackMs = 0.0f;
    float releaseMs = 0.0f;
    bool choke = false;
    double rate = 1.0;
};

// A fixed set of voices with a round-robin cursor; voices past the cursor are
// taken first, and a full pool steals the voice at the cursor.
struct SampleVoicePool
{
    static constexpr int size = 64;

    std::array<SampleVoice, size> voices {};
    int32_t next = 0;

    void trigger (const SampleAsset& asset, const VoiceTrigger& t, double sampleRate) noexcept;

    // Adds every voice's output for one sample to out[0 .. numChannels - 1].
    void render (float* out, int numChannels) const noexcept;

    // Moves every voice on by one output sample.
    void advance() noexcept;

    // `length` turns of render and advance, adding into out[c][0 .. length - 1]
    // for at most two channels.
    void renderRun (float* const* out, int numChannels, int length) noexcept;

    void freeAll() noexcept;
};

// A length in milliseconds as a whole number of samples, at least 1.
int32_t voiceSampleCount (double milliseconds, double sampleRate) noexcept;
