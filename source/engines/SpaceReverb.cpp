#include "engines/SpaceReverb.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
// Freeverb's tunings at 44.1 kHz; the right channel's filters are longer by the spread.
constexpr int combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
constexpr int allPassTunings[] = { 556, 441, 341, 225 };
constexpr int stereoSpread = 23;

// The same integer arithmetic as juce::Reverb, in 64 bits so very high rates
// cannot overflow it; at least one sample, so no index can wrap past an
// empty buffer.
int filterLength (int sampleRate, int tuning) noexcept
{
    return std::max (1, (int) (((int64_t) sampleRate * tuning) / 44100));
}

// Adding and taking away 0.1 rounds a value too small to matter to 0, as
// JUCE_UNDENORMALISE does on x86.
template <typename Value>
inline void undenormalise (Value& value) noexcept
{
    value += 0.1f;
    value -= 0.1f;
}
} // namespace

SpaceReverb::SpaceReverb()
{
    applyParameters (Parameters());
    setSampleRate (44100.0);
}

void SpaceReverb::setParameters (const Parameters& newParameters) noexcept
{
    // Equal settings leave every target as it is, as they do in juce::Reverb.
    if (newParameters.roomSize == parameters.roomSize && newParameters.damping == parameters.damping
        && newParameters.wetLevel == parameters.wetLevel && newParameters.dryLevel == parameters.dryLevel
        && newParameters.width == parameters.width && newParameters.freezeMode == parameters.freezeMode)
        return;
    applyParameters (newParameters);
}

void SpaceReverb::applyParameters (const Parameters& newParameters) noexcept
{
    const float wet = newParameters.wetLevel * 3.0f;
    dryGain.setTargetValue (newParameters.dryLevel * 2.0f);
    wetGain1.setTargetValue (0.5f * wet * (1.0f + newParameters.width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - newParameters.width));

    const bool frozen = newParameters.freezeMode >= 0.5f;
    gain = frozen ? 0.0f : 0.015f;
    parameters = newParameters;
    damping.setTargetValue (frozen ? 0.0f : parameters.damping * 0.4f);
    feedback.setTargetValue (frozen ? 1.0f : parameters.roomSize * 0.28f + 0.7f);
}

void SpaceReverb::setSampleRate (double sampleRate)
{
    jassert (sampleRate > 0);
    const int rate = (int) sampleRate;

    std::array<std::array<int, numCombs>, 2> combLengths {};
    std::array<std::array<int, numAllPasses>, 2> allPassLengths {};
    size_t total = 0;
    runLength = longestRun;
    for (int c = 0; c < 2; ++c)
    {
        const int spread = c * stereoSpread;
        for (int j = 0; j < numCombs; ++j)
            combLengths[(size_t) c][(size_t) j] = filterLength (rate, combTunings[j] + spread);
        for (int j = 0; j < numAllPasses; ++j)
            allPassLengths[(size_t) c][(size_t) j] = filterLength (rate, allPassTunings[j] + spread);
        for (const int length : combLengths[(size_t) c])
            total += (size_t) length;
        for (const int length : allPassLengths[(size_t) c])
            total += (size_t) length;
        runLength = std::min ({ runLength,
                                *std::min_element (combLengths[(size_t) c].begin(), combLengths[(size_t) c].end()),
                                *std::min_element (allPassLengths[(size_t) c].begin(), allPassLengths[(size_t) c].end()) });
    }

    storage.assign (total, 0.0f);
    float* next = storage.data();
    for (size_t g = 0; g < combGroups.size(); ++g)
    {
        auto& group = combGroups[g];
        for (size_t k = 0; k < combsPerGroup; ++k)
        {
            const int length = combLengths[g / 2][(g % 2) * combsPerGroup + k];
            group.data[k] = next;
            group.size[k] = length;
            group.index[k] = 0;
            next += length;
        }
        group.last = Float4 {};
    }
    for (size_t c = 0; c < 2; ++c)
        for (size_t j = 0; j < numAllPasses; ++j)
        {
            auto& filter = allPasses[c][j];
            filter.data = next;
            filter.size = allPassLengths[c][j];
            filter.index = 0;
            next += filter.size;
        }

    for (auto* value : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        value->reset (sampleRate, 0.01);
}

void SpaceReverb::reset() noexcept
{
    std::fill (storage.begin(), storage.end(), 0.0f);
    for (auto& group : combGroups)
        group.last = Float4 {};
}

void SpaceReverb::processStereo (float* left, float* right, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += runLength)
        processRun (left + start, right + start, std::min (runLength, numSamples - start));
}

void SpaceReverb::fillSmoothed (juce::SmoothedValue<float>& value, float* out, int numSamples) noexcept
{
    if (! value.isSmoothing())
        std::fill (out, out + numSamples, value.getTargetValue());
    else
        for (int i = 0; i < numSamples; ++i)
            out[i] = value.getNextValue();
}

void SpaceReverb::processRun (float* left, float* right, int numSamples) noexcept
{
    float damp[longestRun], roomFeedback[longestRun];
    fillSmoothed (damping, damp, numSamples);
    fillSmoothed (feedback, roomFeedback, numSamples);

    RunValues values;
    for (int i = 0; i < numSamples; ++i)
    {
        const float input = (left[i] + right[i]) * gain;
        const float undamped = 1.0f - damp[i];
        values.input[i] = Float4 { input, input, input, input };
        values.damp[i] = Float4 { damp[i], damp[i], damp[i], damp[i] };
        values.undamped[i] = Float4 { undamped, undamped, undamped, undamped };
        values.feedback[i] = Float4 { roomFeedback[i], roomFeedback[i], roomFeedback[i], roomFeedback[i] };
    }

    float outLeft[longestRun], outRight[longestRun];
    runCombs (values, outLeft, outRight, numSamples);
    runAllPasses (outLeft, outRight, numSamples);

    float dry[longestRun], wet1[longestRun], wet2[longestRun];
    fillSmoothed (dryGain, dry, numSamples);
    fillSmoothed (wetGain1, wet1, numSamples);
    fillSmoothed (wetGain2, wet2, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        left[i] = outLeft[i] * wet1[i] + outRight[i] * wet2[i] + left[i] * dry[i];
        right[i] = outRight[i] * wet1[i] + outLeft[i] * wet2[i] + right[i] * dry[i];
    }
}

// Each comb's output is the sample it wrote its length ago, so within a run
// the outputs are all in the buffers before the run starts; only the damping
// state `last` runs from sample to sample, a chain of four dependent
// operations. Four samples of each comb are loaded at once and each group's
// four combs transposed so that one register holds one sample of all four;
// the four groups go through the chain together, so that each waits on its
// own result while the others compute. Where any comb is within four samples
// of its buffer's end, the lanes are filled one sample at a time.
void SpaceReverb::runCombs (const RunValues& values, float* sumLeft, float* sumRight, int numSamples) noexcept
{
    std::array<std::array<float*, combsPerGroup>, numCombGroups> data;
    std::array<std::array<int, combsPerGroup>, numCombGroups> size, index;
    std::array<Float4, numCombGroups> last;
    for (size_t g = 0; g < numCombGroups; ++g)
    {
        data[g] = combGroups[g].data;
        size[g] = combGroups[g].size;
        index[g] = combGroups[g].index;
        last[g] = combGroups[g].last;
    }

    const auto step = [&values] (Float4& state, Float4 output, int i) {
        state = output * values.undamped[i] + state * values.damp[i];
        undenormalise (state);
        Float4 written = values.input[i] + state * values.feedback[i];
        undenormalise (written);
        return written;
    };
    const auto transpose = [] (Float4 (&rows)[combsPerGroup]) {
        const Float4 low01 = __builtin_shufflevector (rows[0], rows[1], 0, 4, 1, 5);
        const Float4 high01 = __builtin_shufflevector (rows[0], rows[1], 2, 6, 3, 7);
        const Float4 low23 = __builtin_shufflevector (rows[2], rows[3], 0, 4, 1, 5);
        const Float4 high23 = __builtin_shufflevector (rows[2], rows[3], 2, 6, 3, 7);
        rows[0] = __builtin_shufflevector (low01, low23, 0, 1, 4, 5);
        rows[1] = __builtin_shufflevector (low01, low23, 2, 3, 6, 7);
        rows[2] = __builtin_shufflevector (high01, high23, 0, 1, 4, 5);
        rows[3] = __builtin_shufflevector (high01, high23, 2, 3, 6, 7);
    };

    int i = 0;
    while (i < numSamples)
    {
        // A stretch in which no comb reaches its buffer's end, all of them
        // read and written from `at`.
        int count = numSamples - i;
        std::array<std::array<float*, combsPerGroup>, numCombGroups> at;
        for (size_t g = 0; g < numCombGroups; ++g)
            for (size_t k = 0; k < combsPerGroup; ++k)
            {
                count = std::min (count, size[g][k] - index[g][k]);
                at[g][k] = data[g][k] + index[g][k];
            }

        int j = 0;
        for (; j + 4 <= count; j += 4)
        {
            Float4 rows[numCombGroups][combsPerGroup];
            for (size_t g = 0; g < numCombGroups; ++g)
                for (size_t k = 0; k < combsPerGroup; ++k)
                    std::memcpy (&rows[g][k], at[g][k] + j, sizeof (Float4));

            // The outputs are summed from 0 in comb order, as juce::Reverb adds them;
            // the first two groups are the left channel's combs.
            Float4 left {}, right {};
            for (size_t k = 0; k < combsPerGroup; ++k)
                left += rows[0][k];
            for (size_t k = 0; k < combsPerGroup; ++k)
                left += rows[1][k];
            for (size_t k = 0; k < combsPerGroup; ++k)
                right += rows[2][k];
            for (size_t k = 0; k < combsPerGroup; ++k)
                right += rows[3][k];
            std::memcpy (sumLeft + i + j, &left, sizeof (left));
            std::memcpy (sumRight + i + j, &right, sizeof (right));

            for (auto& group : rows)
                transpose (group);
            for (int t = 0; t < 4; ++t)
                for (size_t g = 0; g < numCombGroups; ++g)
                    rows[g][t] = step (last[g], rows[g][t], i + j + t);
            for (size_t g = 0; g < numCombGroups; ++g)
            {
                transpose (rows[g]);
                for (size_t k = 0; k < combsPerGroup; ++k)
                    std::memcpy (at[g][k] + j, &rows[g][k], sizeof (Float4));
            }
        }
        for (; j < count; ++j)
        {
            float sums[2] = {};
            for (size_t g = 0; g < numCombGroups; ++g)
            {
                auto& p = at[g];
                const Float4 output { p[0][j], p[1][j], p[2][j], p[3][j] };
                for (int k = 0; k < combsPerGroup; ++k)
                    sums[g / 2] += output[k];
                const Float4 written = step (last[g], output, i + j);
                for (size_t k = 0; k < combsPerGroup; ++k)
                    p[k][j] = written[k];
            }
            sumLeft[i + j] = sums[0];
            sumRight[i + j] = sums[1];
        }

        i += count;
        for (size_t g = 0; g < numCombGroups; ++g)
            for (size_t k = 0; k < combsPerGroup; ++k)
            {
                index[g][k] += count;
                if (index[g][k] == size[g][k])
                    index[g][k] = 0;
            }
    }

    for (size_t g = 0; g < numCombGroups; ++g)
    {
        combGroups[g].index = index[g];
        combGroups[g].last = last[g];
    }
}

// Within a run an all-pass reads only samples written before it, so four
// samples at a time go through a channel's four all-passes in turn, in a
// stretch where none of the eight reaches its buffer's end.
void SpaceReverb::runAllPasses (float* left, float* right, int numSamples) noexcept
{
    float* const channels[2] = { left, right };
    const auto pass = [] (auto& samples, float* buffer) {
        auto buffered = samples;
        std::memcpy (&buffered, buffer, sizeof (buffered));
        auto written = samples + buffered * 0.5f;
        undenormalise (written);
        std::memcpy (buffer, &written, sizeof (written));
        samples = buffered - samples;
    };

    int i = 0;
    while (i < numSamples)
    {
        int count = numSamples - i;
        float* at[2][numAllPasses];
        for (size_t c = 0; c < 2; ++c)
            for (size_t j = 0; j < numAllPasses; ++j)
            {
                const auto& filter = allPasses[c][j];
                count = std::min (count, filter.size - filter.index);
                at[c][j] = filter.data + filter.index;
            }

        int n = 0;
        for (; n + 4 <= count; n += 4)
            for (size_t c = 0; c < 2; ++c)
            {
                Float4 x;
                std::memcpy (&x, channels[c] + i + n, sizeof (x));
                for (size_t j = 0; j < numAllPasses; ++j)
                    pass (x, at[c][j] + n);
                std::memcpy (channels[c] + i + n, &x, sizeof (x));
            }
        for (; n < count; ++n)
            for (size_t c = 0; c < 2; ++c)
                for (size_t j = 0; j < numAllPasses; ++j)
                    pass (channels[c][i + n], at[c][j] + n);

        i += count;
        for (auto& channel : allPasses)
            for (auto& filter : channel)
            {
                filter.index += count;
                if (filter.index == filter.size)
                    filter.index = 0;
            }
    }
}
