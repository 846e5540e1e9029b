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
    // Samples recorded since the window was latched: once the ring wraps, each
    // one overwrites the window's oldest sample still held.
    int recordedSinceLatch = 0;
    bool windowValid = false;
    bool stutterActive = false;
    bool captureResetRequest = false;
    uint64_t sliceId = 0, windowEventId = 0;
    bool sliceLatched = false, windowLatched = false;
    // The slice needs window samples the ring no longer holds, so it passes the input.
    bool sliceGone = false;
    std::array<float, 2> lastWet {};
    std::array<float, 2> fadeFrom {};
    int fadeLeft = 0, fadeLength = 0;
    float voidGain = 1.0f;
    LinearRamp stutterGateRamp;
    LinearRamp stutterMixRamp;

    // Sizes the ring for the longest window plus the wait for the next window
    // event at the slowest tempo played.
    void prepareRing (double sampleRate);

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
        windowValid = stutterActive = sliceLatched = windowLatched = sliceGone = false;
        voidGain = 1.0f;
    }

    // Stops performing and empties the ring at once.
    void stop() noexcept;

    // Appends a buffer to the ring, first emptying it when a reset asked for that.
    void record (const juce::AudioBuffer<float>& buffer) noexcept;
    // Appends one stereo frame.
    void recordFrame (float left, float right) noexcept;

    // Latches the `length` samples recorded last; false while fewer are recorded.
    bool latchWindow (int length) noexcept;

    // The window's sample at a fractional window position, interpolated
    // linearly and wrapping at the window's end.
    float windowSample (int channel, double position) const noexcept;
    // Whether the ring still holds both samples windowSample reads at this
    // position: in long bars at slow tempos recording overwrites the window's
    // oldest samples while it plays.
    bool holds (double position) const noexcept;
};
