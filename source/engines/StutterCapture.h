#pragma once

#include "engines/LinearRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

// The rhythmic-cut engine's state: the capture ring of recorded input, the
// latched window and the slice being played.
struct StutterCapture
{
    juce::AudioBuffer<float> captureRing;
    int captureWrite = 0;
    int captureFilled = 0;
    int windowStart = 0, windowLength = 0;
    bool windowValid = false;
    bool stutterActive = false;
    bool captureResetRequest = false;
    int64_t sliceId = 0, windowEventId = 0;
    bool sliceLatched = false, windowLatched = false;
    std::array<float, 2> lastWet {};
    std::array<float, 2> fadeFrom {};
    int fadeLeft = 0, fadeLength = 0;
    float voidGain = 1.0f;
    LinearRamp stutterGateRamp;
    LinearRamp stutterMixRamp;

    // Forgets the window and the slice and asks for an empty ring before the
    // next recording.
    void resetCapture() noexcept
    {
        captureResetRequest = true;
        captureFilled = windowStart = windowLength = 0;
        sliceId = windowEventId = 0;
        lastWet.fill (0.0f);
        fadeFrom.fill (0.0f);
        fadeLeft = 0;
        windowValid = stutterActive = sliceLatched = windowLatched = false;
        voidGain = 1.0f;
    }
};
