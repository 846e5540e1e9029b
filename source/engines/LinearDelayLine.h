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
// Slot 0 is stored once more behind the ring's last slot, so the pair of
// slots a read interpolates between never straddles the ring's end; a second
// copy of every sample would double the stores and the memory the line
// walks through, which is what its loop waits on.
class LinearDelayLine
{
public:
    // A delay brought to 0..capacity and split into its whole samples and
    // the fraction towards the next older one; apart from the read, so a
    // loop can take a run's taps before it reads any.
    struct Tap
    {
        int whole;
        float fraction;
    };

    // The storage and write position as values. A loop over many samples
    // reads and writes through one: the line's own fields would be reloaded
    // after every store through a float pointer, which might have changed
    // them. Hand it back with `keep` when the loop is done.
    class Cursor
    {
    public:
        float read (int channel, Tap tap) const noexcept
        {
            const int older = writeIndex - tap.whole - 1; // the slot before the tapped one
            const float* pair = ring (channel) + (older < 0 ? older + length : older);
            const float value1 = pair[1];
            const float value2 = pair[0];
            return value1 + tap.fraction * (value2 - value1);
        }

        void write (int channel, float sample) noexcept
        {
            float* r = ring (channel);
            r[writeIndex] = sample;
            if (writeIndex == 0)
                r[length] = sample;
        }

        // Moves on to the next sample, after every channel was read and written.
        void advance() noexcept { writeIndex = writeIndex + 1 < length ? writeIndex + 1 : 0; }

    private:
        friend class LinearDelayLine;
        Cursor (float* d, int l, int w) noexcept : data (d), length (l), writeIndex (w) {}
        float* ring (int channel) const noexcept { return data + (size_t) ((length + 1) * channel); }

        float* data;
        int length, writeIndex;
    };

    // Allocates: call from prepareToPlay only.
    void prepare (int numChannels, int capacity)
    {
        maximumDelay = (float) capacity;
        length = capacity + 1;
        channels = numChannels;
        data.assign ((size_t) ((length + 1) * channels), 0.0f);
        writeIndex = 0;
    }

    void reset() noexcept
    {
        std::fill (data.begin(), data.end(), 0.0f);
        writeIndex = 0;
    }

    int getNumChannels() const noexcept { return channels; }
    float getMaximumDelay() const noexcept { return maximumDelay; }

    Tap tapAt (float delay) const noexcept
    {
        const float d = std::min (std::max (0.0f, delay), maximumDelay); // NaN reads as 0
        const int whole = (int) d; // non-negative: truncation is the floor
        return { whole, d - (float) whole };
    }

    Cursor cursor() noexcept { return { data.data(), length, writeIndex }; }
    void keep (const Cursor& c) noexcept { writeIndex = c.writeIndex; }

    // The sample `delay` samples back from the one about to be written; a
    // delay outside 0..capacity is brought to its nearer end.
    float read (int channel, float delay) noexcept { return cursor().read (channel, tapAt (delay)); }

    void write (int channel, float sample) noexcept { cursor().write (channel, sample); }

    void advance() noexcept
    {
        auto c = cursor();
        c.advance();
        keep (c);
    }

private:
    std::vector<float> data;
    float maximumDelay = 0.0f;
    int length = 1, channels = 0, writeIndex = 0;
};
