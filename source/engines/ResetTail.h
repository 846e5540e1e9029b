#pragma once

#include "engines/FadingOffset.h"
#include "engines/InputBound.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// A full reset drops the engines' running state at once (a program change, a
// host reset, a DAW loop jumping back). What the engines added to the track at
// the end of the last block would then vanish in one sample and click; the
// tail fades that difference out over the reset block instead, leaving the
// track itself (and any discontinuity of its own) untouched.
class ResetTail
{
public:
    void prepare (double sampleRate)
    {
        tail.setLength (LinearRamp::stepsFor (5.0, sampleRate));
        clear();
    }

    void clear() noexcept
    {
        lastInput = lastOffset = lastOutput = {};
        tail.clear();
    }

    // Before the block is processed: remember the track's last sample.
    void noteInput (const juce::AudioBuffer<float>& buffer) noexcept
    {
        for (int c = 0; c < channelsOf (buffer); ++c)
            lastInput[(size_t) c] = buffer.getSample (c, buffer.getNumSamples() - 1);
    }

    // A full reset ran at the start of this block.
    void start() noexcept
    {
        std::array<float, 2> level {};
        for (size_t c = 0; c < level.size(); ++c)
            level[c] = std::abs (lastOutput[c]);
        tail.start (lastOffset, level);
    }

    // After the block is processed: add the fading tail and remember what the
    // engines added at the block's end.
    void finish (juce::AudioBuffer<float>& buffer) noexcept
    {
        tail.addTo (buffer, 0);

        const int n = buffer.getNumSamples();
        for (int c = 0; c < channelsOf (buffer); ++c)
        {
            // Bounded as the engines bound their input, so an absurd block
            // cannot leave an absurd tail.
            const float output = boundedInput (buffer.getSample (c, n - 1));
            lastOffset[(size_t) c] = output - boundedInput (lastInput[(size_t) c]);
            lastOutput[(size_t) c] = output;
        }
    }

private:
    static int channelsOf (const juce::AudioBuffer<float>& buffer) noexcept
    {
        return std::min (buffer.getNumChannels(), 2);
    }

    std::array<float, 2> lastInput {}, lastOffset {}, lastOutput {};
    FadingOffset tail;
};
