#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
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

    void pushSample (int channel, float sample) noexcept { pushRun (channel, &sample, 1); }

    float popSample (int channel, float delayInSamples) noexcept
    {
        float sample;
        popRun (channel, &delayInSamples, &sample, 1);
        return sample;
    }

    // The longest run popRun takes at once.
    static constexpr int longestRun = 16;

    // `count` samples, as `count` pushSample calls would write them: away from
    // the ring's start (its wrap and the mirrored samples) four at a time,
    // reversed, as the line is written backwards.
    void pushRun (int channel, const float* source, int count) noexcept
    {
        auto& w = writePos[(size_t) channel];
        float* samples = data[(size_t) channel];
        int i = 0;
        for (; i + 4 <= count && w - 3 >= mirrored; i += 4, w -= 4)
            store (samples + w - 3, reversed (load (source + i)));
        for (; i < count; ++i)
        {
            samples[w] = source[i];
            if (w < mirrored)
                samples[w + totalSize] = source[i];
            w = w > 0 ? w - 1 : totalSize - 1;
        }
    }

    // The samples of `count` (at most longestRun) popSample calls in a row,
    // one delay each, as they come out with no push between them. A run read
    // before its pushes gives what popSample and pushSample taking turns give
    // while no read reaches a sample the run itself writes: for a run of one,
    // or while every delay is at least `count` + 1 samples. Four samples at a
    // time in vector registers, each lane the same operations as one sample:
    // the coefficients (the divisions four in one instruction), then the taps.
    void popRun (int channel, const float* delays, float* destination, int count) noexcept
    {
        constexpr int groups = longestRun / 4;
        const int used = (count + 3) / 4;
        Float4 fraction[groups], c1[groups], c2[groups], c3[groups], c4[groups];
        Int4 whole[groups];
        // Lanes past the run repeat its last delay, unused.
        Float4 delay[groups];
        Int4 moves {};
        for (int g = 0; g < used; ++g)
        {
            for (int lane = 0; lane < 4; ++lane)
                delay[g][lane] = delays[std::min (4 * g + lane, count - 1)];
            moves |= delay[g] != delays[0];
        }
        // A delay held over the run (ECHO's, unless it wobbles or ramps) has
        // the same coefficients in every lane: the first group's serve all.
        const bool held = (moves[0] | moves[1] | moves[2] | moves[3]) == 0;
        const auto longest = (float) (totalSize - 1);
        for (int g = 0; g < (held ? 1 : used); ++g)
        {
            const Float4 d = delay[g] > 0.0f ? (longest < delay[g] ? longest : delay[g]) : 0.0f;
            // The whole part is taken one sample short so the fraction lies in
            // [1, 2) and the four taps sit around the delay, as JUCE does.
            const Int4 truncated = __builtin_convertvector (d, Int4);
            const Int4 shift = truncated >= 1; // -1 where true
            const Float4 delayFrac = shift ? d - __builtin_convertvector (truncated, Float4) + 1.0f
                                           : d - __builtin_convertvector (truncated, Float4);
            const Float4 d1 = delayFrac - 1.0f, d2 = delayFrac - 2.0f, d3 = delayFrac - 3.0f;
            whole[g] = truncated + shift;
            fraction[g] = delayFrac;
            c1[g] = -d1 * d2 * d3 / 6.0f;
            c2[g] = d2 * d3 * 0.5f;
            c3[g] = -d1 * d3 * 0.5f;
            c4[g] = d1 * d2 / 6.0f;
        }
        for (int g = 1; held && g < used; ++g)
        {
            whole[g] = whole[0];
            fraction[g] = fraction[0];
            c1[g] = c1[0];
            c2[g] = c2[0];
            c3[g] = c3[0];
            c4[g] = c4[0];
        }

        // The taps of four samples, lane by lane in the order of JUCE's interpolator.
        const auto interpolate = [&] (Float4 s0, Float4 s1, Float4 s2, Float4 s3, int g) {
            return s0 * c1[g] + fraction[g] * (s1 * c2[g] + s2 * c3[g] + s3 * c4[g]);
        };

        auto& r = readPos[(size_t) channel];
        const float* line = data[(size_t) channel];
        // Sample i reads from (r - i + whole) modulo the ring's length.
        const int first = r + whole[0][0] < totalSize ? r + whole[0][0] : r + whole[0][0] - totalSize;
        // The reads walk down the line one sample at a time, far behind the
        // writes, where the hardware does not fetch ahead of them: fetch the
        // cache line they reach 64 samples on (a hint, it changes no value).
        // A run of 16 walks one cache line, so one fetch a run keeps ahead.
        __builtin_prefetch (line + std::max (first - prefetchDistance, 0));

        Int4 differs {};
        for (int g = 0; g < used; ++g)
            differs |= whole[g] != whole[0][0];
        Float4 out[groups];
        if ((differs[0] | differs[1] | differs[2] | differs[3]) == 0 && first >= 4 * used - 1)
        {
            // One whole part and no wrap: the four taps of four samples are
            // four neighbouring samples of the line, read backwards.
            for (int g = 0; g < used; ++g)
            {
                const float* samples = line + first - 4 * g - 3;
                out[g] = interpolate (reversed (load (samples)), reversed (load (samples + 1)), reversed (load (samples + 2)),
                                      reversed (load (samples + 3)), g);
            }
            r = r >= count ? r - count : r - count + totalSize;
        }
        else
        {
            // Each sample's four neighbours from wherever its whole part puts
            // them, loaded as one vector per sample and transposed so that
            // each tap lines up across the lanes. The positions r - i are
            // wrapped into the ring four at a time (more than once only for a
            // ring shorter than a run); lanes past the run read from where
            // the run would go on, unused.
            const auto intoRing = [this] (auto position) {
                for (int wraps = 0; wraps * totalSize < longestRun; ++wraps)
                    position = position < 0 ? position + totalSize : position;
                return position;
            };
            const Int4 lanes { 0, 1, 2, 3 };
            int index[longestRun];
            for (int g = 0; g < used; ++g)
            {
                const Int4 at = intoRing (r - 4 * g - lanes) + whole[g];
                const Int4 wrapped = at < totalSize ? at : at - totalSize;
                std::memcpy (index + 4 * g, &wrapped, sizeof (wrapped));
            }
            r = intoRing (r - count);
            for (int g = 0; g < used; ++g)
            {
                const Float4 a = load (line + index[4 * g]), b = load (line + index[4 * g + 1]),
                             c = load (line + index[4 * g + 2]), d = load (line + index[4 * g + 3]);
                const Float4 ab01 = __builtin_shufflevector (a, b, 0, 4, 1, 5), ab23 = __builtin_shufflevector (a, b, 2, 6, 3, 7),
                             cd01 = __builtin_shufflevector (c, d, 0, 4, 1, 5), cd23 = __builtin_shufflevector (c, d, 2, 6, 3, 7);
                out[g] = interpolate (__builtin_shufflevector (ab01, cd01, 0, 1, 4, 5), __builtin_shufflevector (ab01, cd01, 2, 3, 6, 7),
                                      __builtin_shufflevector (ab23, cd23, 0, 1, 4, 5), __builtin_shufflevector (ab23, cd23, 2, 3, 6, 7), g);
            }
        }
        int i = 0;
        for (; i + 4 <= count; i += 4)
            store (destination + i, out[i / 4]);
        for (; i < count; ++i)
            destination[i] = out[i / 4][i % 4];
    }

private:
    using Float4 = float __attribute__ ((vector_size (16)));
    using Int4 = int __attribute__ ((vector_size (16)));

    static Float4 load (const float* source) noexcept
    {
        Float4 v;
        std::memcpy (&v, source, sizeof (v));
        return v;
    }

    static void store (float* destination, Float4 v) noexcept { std::memcpy (destination, &v, sizeof (v)); }

    static Float4 reversed (Float4 v) noexcept { return __builtin_shufflevector (v, v, 3, 2, 1, 0); }

    static constexpr size_t channels = 2;
    static constexpr int mirrored = 3;
    static constexpr int prefetchDistance = 64;

    std::vector<float> storage;
    std::array<float*, channels> data {};
    std::array<int, channels> writePos {}, readPos {};
    int totalSize;
};
