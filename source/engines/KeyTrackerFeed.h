#pragma once

#include "samples/KeyTracker.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// The fill engine offers the track to the key tracker's input ring while the
// key mode is Auto and no confident key is known. A ring without storage, a
// stopping tracker or a full ring drops the sample: the audio thread never waits.
namespace key_tracker_feed
{
inline constexpr int autoKeyMode = 1;
inline constexpr float confidentKey = 0.65f;

inline bool wanted (const KeyTracker& tracker, int keyMode) noexcept
{
    return keyMode == autoKeyMode && tracker.readPublished().confidence < confidentKey;
}

inline void offer (KeyTracker& tracker, const juce::AudioBuffer<float>& buffer, int j) noexcept
{
    const auto finiteOrZero = [] (float x) { return std::isfinite (x) ? x : 0.0f; };
    const float left = finiteOrZero (buffer.getReadPointer (0)[j]);
    const float mono = buffer.getNumChannels() >= 2 ? 0.75f * left + 0.25f * finiteOrZero (buffer.getReadPointer (1)[j]) : left;

    const auto capacity = (uint64_t) tracker.inputRing.size();
    const uint64_t written = tracker.samplesWritten.load();
    if (capacity == 0 || tracker.stopRequested.load() || written - tracker.samplesAnalysed.load() >= capacity)
        return;
    tracker.inputRing[(size_t) (written % capacity)] = { finiteOrZero (mono), (int32_t) tracker.generation.load() };
    tracker.samplesWritten.store (written + 1);
}
} // namespace key_tracker_feed
