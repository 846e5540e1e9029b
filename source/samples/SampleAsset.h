#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// Index into the factory bank, in bank order.
enum class BuildSampleId : uint8_t
{
    hardPunch = 0,
    gabberBody = 1,
    hardcoreTail = 2,
    subKickC = 3,
    steelSnare = 4,
    hardClap = 5,
    closedHat = 6,
    openHat = 7,
    raveRide = 8,
    industrialMetal = 9,
    lowTomC = 10,
    noiseFill = 11,
    voxRoarC = 12,
    raveStabC = 13
};

inline constexpr int factorySampleCount = 14;

// A decoded sample at its source's own rate: one or two channels.
struct SampleAsset
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 48000.0;
    double sourceBpm = 0.0; // 0 when no tempo is known
    juce::String name;
    int32_t rootPitchClass = -1; // 0 = C .. 11 = B, -1 none
    bool tonal = false;          // the root counts for tuning
};
