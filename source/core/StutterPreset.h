#pragma once

#include <cstdint>

// The twelve cut patterns; a rhythmic-cut program's pattern is its preset index.
enum class StutterPattern : uint8_t
{
    straightRazor16 = 0,
    microgrid32 = 1,
    tripletJackhammer = 2,
    dottedSwitchback = 3,
    pressureRamp = 4,
    dragBrake = 5,
    ironCode332 = 6,
    reverseSliceRush = 7,
    gateShuffle = 8,
    burstTo32 = 9,
    scatterCircuit = 10,
    finalMachine = 11
};

// A rhythmic-cut program's settings. The initialisers are the values a
// program starts from before its own values are set.
struct StutterPreset
{
    StutterPattern pattern = StutterPattern::straightRazor16;
    float captureBeats = 1.0f; // capture window, beats
    float threshold = 0.05f;   // at or below this intensity the engine only captures
    float wetGain = 0.96f;
    float dryDuck = 0.88f;
    float fadeMs = 4.0f;       // slice fade base
    float accentDepth = 0.35f;
    float level = 0.9f;        // slice duty cycle unless the pattern gives its own
    float swing = 0.5f;        // split point of gateShuffle
};
