#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// A fractional delay line with linear interpolation for loops that read and
// write it every sample, inline where juce::dsp::DelayLine<float, Linear>
// costs an out-of-line call with an integer modulo per read and write.
//
// It keeps that class's behaviour when each sample reads every channel
// before writing it, then advances: a line of capacity N holds the last N + 1
// samples, a delay is limited to 0..N and split into its whole part k and
// fraction f, and the result is x[t-k] + f * (x[t-k-1] - x[t-k]) in float,
// the same values in the same operations, so the output is identical.
//
// Each sample is stored twice, one ring length apart, so a read needs no wrap.
class LinearDelayLine
{
public:
    // Allocates: call from prepareToPlay only.
    void prepare (int numChannels, int capacity)
    {
        maximumDelay = (float) capacity;
        length = capacity + 1;
        channels = numChannels;
        data.assign ((size_t) (2 * length * channels), 0.0f);
        writeIndex = 0;
    }

    void reset() noexcept
    {
        std::fill (data.begin(), data.end(), 0.0f);
        writeIndex = 0;
    }

    int getNumChannels() const noexcept { return channels; }

    // The sample `delay` samples back from the one about to be written; a
    // delay outside 0..capacity is brought to its nearer end.
    float read (int channel, float delay) const noexcept
    {
        const float d = std::min (std::max (0.0f, delay), maximumDelay); // NaN reads as 0
        const int whole = (int) d; // non-negative: truncation is the floor
        const float fraction = d - (float) whole;
        const float* newer = channelData (channel) + writeIndex + length - whole;
        const float value1 = newer[0];
        const float value2 = newer[-1];
        return value1 + fraction * (value2 - value1);
    }

    void write (int channel, float sample) noexcept
    {
        float* ring = channelData (channel);
        ring[writeIndex] = sample;
        ring[writeIndex + length] = sample;
    }

    // Moves on to the next sample, after every channel was read and written.
    void advance() noexcept { writeIndex = writeIndex + 1 < length ? writeIndex + 1 : 0; }

private:
    float* channelData (int channel) noexcept { return data.data() + (size_t) (2 * length * channel); }
    const float* channelData (int channel) const noexcept { return data.data() + (size_t) (2 * length * channel); }

    std::vector<float> data;
    float maximumDelay = 0.0f;
    int length = 1, channels = 0, writeIndex = 0;
};
