#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

// Decides per sample whether the live track is audible: a smoothed mean
// square with hysteresis, plus a countdown of recent presence that lets the
// fill engine schedule a fill only while the track plays.
struct FillInputFollower
{
    int32_t recentInputSamples = 0;
    float inputEnvelope = 0.0f;
    bool inputActive = false;

    void reset() noexcept { *this = FillInputFollower {}; }

    // Follows sample j of the first one or two channels; true when the track is present.
    bool step (const juce::AudioBuffer<float>& buffer, int j) noexcept
    {
        const int channels = std::min (buffer.getNumChannels(), 2);
        float peak = 0.0f, sum = 0.0f;
        for (int c = 0; c < channels; ++c)
        {
            const float x = buffer.getReadPointer (c)[j];
            if (! std::isfinite (x))
                continue;
            peak = std::max (peak, std::abs (x));
            sum += x * x;
        }

        float m = channels >= 2 ? sum / (float) channels : sum;
        if (! std::isfinite (m) || m < 0.0f)
            m = 0.0f;
        const float c = m > inputEnvelope ? 0.99f : 0.999f;
        inputEnvelope = c * inputEnvelope + (1.0f - c) * m;

        const float rms = std::sqrt (std::max (inputEnvelope, 0.0f));
        if (inputActive)
            inputActive = rms >= 0.0001f || peak >= 0.00015f;
        else
            inputActive = peak >= 0.01f || (rms >= 0.0002f && peak >= 0.0003f);
        return inputActive && peak >= 0.0003f;
    }

    // Samples of recent presence granted by one present sample: one beat, at most 2 s.
    static int32_t reloadFor (double samplesPerBeat, double sampleRate) noexcept
    {
        const double beat = std::round (samplesPerBeat);
        if (! (beat > 0.0))
            return 1;
        const double samples = std::min (std::ceil (2.0 * sampleRate), beat);
        return (int32_t) std::clamp (samples, 1.0, (double) INT32_MAX);
    }
};
