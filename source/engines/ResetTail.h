#pragma once

#include "engines/InputBound.h"
#include "engines/LinearRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// A full reset drops the engines' running state at once (a program change, a
// host reset, a DAW loop jumping back). What the engines added to the track at
// the end of the last block would then vanish in one sample and click; the
// tail fades that difference out over the reset block instead, leaving the
// track itself (and any discontinuity of its own) untouched. The fading
// output never leaves the larger of the last output before the reset and the
// current output, so a reset onto a loud track cannot pass the limiter's
// ceiling or peak above what the engines had made.
class ResetTail
{
public:
    void prepare (double sampleRate)
    {
        fade.setLength (LinearRamp::stepsFor (5.0, sampleRate));
        clear();
    }

    void clear() noexcept
    {
        lastInput = lastOffset = lastOutput = tail = bound = {};
        fade.setCurrentAndTarget (0.0f);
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
        tail = lastOffset;
        for (size_t c = 0; c < bound.size(); ++c)
            bound[c] = std::abs (lastOutput[c]);
        if (tail[0] != 0.0f || tail[1] != 0.0f)
        {
            fade.setCurrentAndTarget (1.0f);
            fade.setTarget (0.0f);
        }
    }

    // After the block is processed: add the fading tail and remember what the
    // engines added at the block's end.
    void finish (juce::AudioBuffer<float>& buffer) noexcept
    {
        const int n = buffer.getNumSamples();
        const int channels = channelsOf (buffer);
        if (fade.getCurrentValue() > 0.0f)
        {
            for (int i = 0; i < n; ++i)
            {
                const float gain = fade.getNextValue();
                for (int c = 0; c < channels; ++c)
                {
                    float& out = buffer.getWritePointer (c)[i];
                    const float limit = std::max (std::abs (out), bound[(size_t) c]);
                    out = juce::jlimit (-limit, limit, out + tail[(size_t) c] * gain);
                }
            }
        }

        for (int c = 0; c < channels; ++c)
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

    std::array<float, 2> lastInput {}, lastOffset {}, lastOutput {}, tail {}, bound {};
    LinearRamp fade;
};
