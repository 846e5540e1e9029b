#pragma once

#include "engines/FadingOffset.h"
#include "engines/InputBound.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// A fill that reaches the drop or is stopped frees its voices, and the track
// would return at full level in one sample. What the fill added to the track
// at its last rendered sample (the heard output, after the output stage, less
// the track under it) fades out over 3 ms instead, from the sample where the
// fill stopped: the drop still lands on its sample, and the track itself
// passes as it comes.
class FillEndFade
{
public:
    void prepare (double sampleRate)
    {
        tail.setLength (LinearRamp::stepsFor (3.0, sampleRate));
        clear();
    }

    void clear() noexcept
    {
        lastOutput = {};
        from = 0;
        tail.clear();
    }

    // After the output stage: the fill stopped at `sample` of this block;
    // `track` is the track under its last rendered sample, the one before.
    void start (const juce::AudioBuffer<float>& buffer, int sample, const std::array<float, 2>& track) noexcept
    {
        from = std::clamp (sample, 0, buffer.getNumSamples());
        std::array<float, 2> offset {}, level {};
        for (int c = 0; c < channelsOf (buffer); ++c)
        {
            const float output = from > 0 ? boundedInput (buffer.getSample (c, from - 1)) : lastOutput[(size_t) c];
            offset[(size_t) c] = output - boundedInput (track[(size_t) c]);
            level[(size_t) c] = std::abs (output);
        }
        tail.start (offset, level);
    }

    // Adds the fading tail and remembers the block's last output.
    void finish (juce::AudioBuffer<float>& buffer) noexcept
    {
        tail.addTo (buffer, from);
        from = 0;
        for (int c = 0; c < channelsOf (buffer); ++c)
            lastOutput[(size_t) c] = boundedInput (buffer.getSample (c, buffer.getNumSamples() - 1));
    }

private:
    static int channelsOf (const juce::AudioBuffer<float>& buffer) noexcept
    {
        return std::min (buffer.getNumChannels(), 2);
    }

    std::array<float, 2> lastOutput {};
    int from = 0;
    FadingOffset tail;
};
