#pragma once

#include "support/FillFixtures.h"
#include "support/TestSignals.h"

#include <cstdio>
#include <string>
#include <vector>

// Fixed renders of the eight fill presets, stored beside the program renders:
// the fill engine alone (processSampleBuild), from the last two beats before
// the drop to just after it, with one extra voice or a full pool of 64, in REPLACE
// and in DUCK. Block sizes change every block so that block edges fall
// everywhere within the fill's steps.
namespace fill_references
{
constexpr int presetCount = 8;
constexpr std::array<int, 2> voiceCounts { 1, 64 };
constexpr std::array<int, 5> blockSizes { 512, 64, 1, 333, 127 };
constexpr int windowLength = 64, windowPeriod = 1024;

// Voice k of the pool: positions, speeds, directions, envelopes and choke
// fades all differ, so that every path of a voice's rendering is played.
inline SampleVoice voiceFor (int k, const SampleAsset& asset)
{
    const int frames = asset.audio.getNumSamples();
    SampleVoice v;
    v.asset = &asset;
    v.increment = (0.5 + 0.023 * k) * (k % 5 == 0 ? -1.0 : 1.0);
    v.position = std::fmod (37.25 * k + 0.5 * frames, (double) (frames - 2));
    v.gain = 0.04f + 0.003f * (float) k;
    v.age = 7 * k;
    v.attackSamples = 1 + (k * 13) % 300;
    v.releaseLeft = k % 3 == 0 ? 200 + 5 * k : 0;
    v.releaseSamples = k % 3 == 0 ? 600 : 1;
    v.active = true;
    return v;
}

// The kept windows of one render, planar: the left channel's, then the right's.
inline std::vector<float> render (int preset, int voices, bool duck)
{
    constexpr double sampleRate = 48000.0;
    GrimvaneProcessor p;
    const int first = fill::appendFillPrograms (p);
    p.setCurrentProgram (first + preset);
    p.prepareToPlay (sampleRate, 512);
    p.buildBlendMode.store (duck);
    const auto& presetRecord = p.sampleBuildPresets[(size_t) preset];
    auto& engine = p.sampleBuildEngine;

    auto frame = fill::frameAt (13.9);
    const int total = (int) (2.2 * frame.samplesPerBeat);
    juce::AudioBuffer<float> audio (2, total);
    juce::Random random (7);
    signals::track (audio, sampleRate, 0, random);
    audio.applyGain (0.5f);

    bool voicesSet = false;
    for (int start = 0, b = 0; start < total; ++b)
    {
        const int size = std::min (blockSizes[(size_t) b % blockSizes.size()], total - start);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, size);
        p.processSampleBuild (block, presetRecord, 1.0f, frame, false);
        // Once the fill plays, its own sample also plays in the extra voices.
        if (! voicesSet && engine.fillAsset != nullptr && engine.fillAsset->audio.getNumSamples() > 2)
        {
            for (int k = 0; k < voices; ++k)
                engine.voicePools[0].voices[(size_t) k] = voiceFor (k + 1, *engine.fillAsset);
            voicesSet = true;
        }
        frame = fill::advanced (frame, size);
        start += size;
    }

    std::vector<float> kept;
    for (int ch = 0; ch < 2; ++ch)
        for (int start = 0; start + windowLength <= total; start += windowPeriod)
            kept.insert (kept.end(), audio.getReadPointer (ch, start), audio.getReadPointer (ch, start) + windowLength);
    return kept;
}

inline std::string fileName (int preset, int voices, bool duck)
{
    char name[64];
    std::snprintf (name, sizeof (name), "fill-%d-%02dvoices-%s.f32", preset, voices, duck ? "duck" : "replace");
    return name;
}
} // namespace fill_references
