#pragma once

#include "engines/LinearRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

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

    // Appends n stereo frames; no reset is served here.
    void recordFrames (const float* left, const float* right, int n) noexcept;

    // Latches the `length` samples recorded last; false while fewer are recorded.
    bool latchWindow (int length) noexcept;

    // Both ring channels' samples at a fractional window position,
    // interpolated linearly and wrapping at the window's end.
    std::array<float, 2> windowFrame (double position) const noexcept
    {
        const auto at = readAt (position);
        std::array<float, 2> frame {};
        for (int c = 0; c < 2; ++c)
        {
            const float* ring = captureRing.getReadPointer (std::min (c, captureRing.getNumChannels() - 1));
            const float a = ring[at.first];
            frame[(size_t) c] = a + (ring[at.second] - a) * at.t;
        }
        return frame;
    }

    // Whether the ring still holds both samples windowFrame reads at this
    // position: in long bars at slow tempos recording overwrites the window's
    // oldest samples while it plays.
    // `unrecorded` frames are still to be appended, and count as recorded.
    bool holds (double position, int unrecorded) const noexcept
    {
        // The ring overwrites the window from its start, one sample per sample recorded.
        const int ringLength = captureRing.getNumSamples();
        const int firstHeld = std::min (recordedSinceLatch + unrecorded, ringLength) + windowLength - ringLength;
        if (firstHeld <= 0)
            return true;
        const auto [i0, i1] = windowIndices (position);
        return std::min (i0, i1) >= firstHeld;
    }

private:
    // A sample that is not a finite number would come back from every window
    // that holds it.
    static float recordable (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

    // Reads lie in [0, W): truncation is the floor there, without the call.
    static double floorOf (double position) noexcept
    {
        return position >= 0.0 && position < 2.0e9 ? (double) (int) position : std::floor (position);
    }

    // The two window indices a read at this position interpolates between.
    std::pair<int, int> windowIndices (double position) const noexcept
    {
        const int i0 = std::clamp ((int) floorOf (position), 0, windowLength - 1);
        return { i0, i0 + 1 < windowLength ? i0 + 1 : 0 };
    }

    struct RingRead
    {
        int first, second;
        float t;
    };

    // The ring indices and the weight of a read at this window position.
    RingRead readAt (double position) const noexcept
    {
        const auto [i0, i1] = windowIndices (position);
        const int ringLength = captureRing.getNumSamples();
        auto ringIndex = [&] (int i) { return windowStart + i < ringLength ? windowStart + i : windowStart + i - ringLength; };
        return { ringIndex (i0), ringIndex (i1), (float) (position - floorOf (position)) };
    }
};
