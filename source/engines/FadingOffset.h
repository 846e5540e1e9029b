#pragma once

#include "engines/LinearRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// What an engine added to the track when it stopped adding it, faded linearly
// to zero on top of the output. The output never leaves the larger of the
// stop's own output level and the current output, so a fade onto a loud track
// cannot pass a ceiling or peak above what the engine had made.
class FadingOffset
{
public:
    void setLength (int steps) noexcept { fade.setLength (steps); }

    void clear() noexcept
    {
        offset = bound = {};
        fade.setCurrentAndTarget (0.0f);
    }

    // Per channel (at most two): the offset to fade, and the magnitude of the output it came from.
    void start (const std::array<float, 2>& newOffset, const std::array<float, 2>& outputLevel) noexcept
    {
        offset = newOffset;
        bound = outputLevel;
        if (offset[0] != 0.0f || offset[1] != 0.0f)
        {
            fade.setCurrentAndTarget (1.0f);
            fade.setTarget (0.0f);
        }
    }

    // Adds the fading offset to samples from..end of the buffer.
    void addTo (juce::AudioBuffer<float>& buffer, int from) noexcept
    {
        if (fade.getCurrentValue() <= 0.0f)
            return;
        const int channels = std::min (buffer.getNumChannels(), 2);
        float* const* data = buffer.getArrayOfWritePointers();
        for (int i = std::max (from, 0); i < buffer.getNumSamples(); ++i)
        {
            const float gain = fade.getNextValue();
            for (int c = 0; c < channels; ++c)
            {
                float& out = data[c][i];
                const float limit = std::max (std::abs (out), bound[(size_t) c]);
                out = juce::jlimit (-limit, limit, out + offset[(size_t) c] * gain);
            }
        }
    }

private:
    std::array<float, 2> offset {}, bound {};
    LinearRamp fade;
};
