#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

// A two-channel delay line with third-order Lagrange interpolation: the
// capacity, positions and arithmetic of
// juce::dsp::DelayLine<float, DelayLineInterpolationTypes::Lagrange3rd>, so it
// returns the same samples, but inline and without an integer % per push and
// pop. The line is written backwards; the first three samples are mirrored
// behind its end, so the interpolator's four neighbours are always contiguous
// and a read wraps with one comparison. The delay is given with every read;
// anything below 0 (or NaN) reads as 0.
class LagrangeDelayLine
{
public:
    explicit LagrangeDelayLine (int maximumDelayInSamples) noexcept
        : totalSize (std::max (4, maximumDelayInSamples + 1))
    {
    }

    // The channel pointers point into this object's own storage.
    LagrangeDelayLine (const LagrangeDelayLine&) = delete;
    LagrangeDelayLine& operator= (const LagrangeDelayLine&) = delete;

    // Allocates the buffer; call off the audio thread.
    void prepare (const juce::dsp::ProcessSpec&)
    {
        const auto stride = (size_t) (totalSize + mirrored);
        storage.assign (channels * stride, 0.0f);
        for (size_t c = 0; c < channels; ++c)
            data[c] = storage.data() + c * stride;
        reset();
    }

    void reset() noexcept
    {
        writePos.fill (0);
        readPos.fill (0);
        std::fill (storage.begin(), storage.end(), 0.0f);
    }

    int getMaximumDelayInSamples() const noexcept { return totalSize - 1; }

    void pushSample (int channel, float sample) noexcept
    {
        auto& w = writePos[(size_t) channel];
        float* samples = data[(size_t) channel];
        samples[w] = sample;
        if (w < mirrored)
            samples[w + totalSize] = sample;
        w = w > 0 ? w - 1 : totalSize - 1;
    }

    float popSample (int channel, float delayInSamples) noexcept
    {
        // The whole part is taken one sample short so the fraction lies in
        // [1, 2) and the four taps sit around the delay, as JUCE does.
        const float delay = delayInSamples > 0.0f ? std::min (delayInSamples, (float) (totalSize - 1)) : 0.0f;
        int delayInt = (int) delay;
        float delayFrac = delay - (float) delayInt;
        if (delayInt >= 1)
        {
            delayFrac += 1.0f;
            --delayInt;
        }

        auto& r = readPos[(size_t) channel];
        int index = r + delayInt;
        index = index < totalSize ? index : index - totalSize;
        const float* samples = data[(size_t) channel] + index;
        r = r > 0 ? r - 1 : totalSize - 1;
        // The reads walk down the line one sample at a time, far behind the
        // writes, where the hardware does not fetch ahead of them: fetch the
        // cache line they reach 64 samples on (a hint, it changes no value).
        __builtin_prefetch (data[(size_t) channel] + std::max (index - prefetchDistance, 0));

        const float d1 = delayFrac - 1.0f, d2 = delayFrac - 2.0f, d3 = delayFrac - 3.0f;
        const float c1 = -d1 * d2 * d3 / 6.0f;
        const float c2 = d2 * d3 * 0.5f;
        const float c3 = -d1 * d3 * 0.5f;
        const float c4 = d1 * d2 / 6.0f;
        return samples[0] * c1 + delayFrac * (samples[1] * c2 + samples[2] * c3 + samples[3] * c4);
    }

private:
    static constexpr size_t channels = 2;
    static constexpr int mirrored = 3;
    static constexpr int prefetchDistance = 64;

    std::vector<float> storage;
    std::array<float*, channels> data {};
    std::array<int, channels> writePos {}, readPos {};
    int totalSize;
};
