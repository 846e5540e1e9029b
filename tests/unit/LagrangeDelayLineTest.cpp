#include "engines/LagrangeDelayLine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Noise through both lines, popped before each push as ECHO does, with delays
// that sweep over the whole line, sit on whole samples, sit a fraction past
// them and reach the capacity, on two channels with different delays: the
// inline line returns JUCE's samples within -120 dBFS, across many wraps of a
// small line and past the wrap of ECHO's own.
TEST (LagrangeDelayLine, MatchesJucesLagrangeDelayLine)
{
    struct Case
    {
        const char* what;
        int capacity, length;
    };
    const Case cases[] {
        { "a short line wrapping many times", 1000, 60000 },
        { "ECHO's line past its first wrap", 384000, 400000 },
    };
    for (const auto& c : cases)
    {
        juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd> stock (c.capacity);
        LagrangeDelayLine ours (c.capacity);
        const juce::dsp::ProcessSpec spec { 48000.0, 512, 2 };
        stock.prepare (spec);
        ours.prepare (spec);
        ASSERT_EQ (ours.getMaximumDelayInSamples(), stock.getMaximumDelayInSamples()) << c.what;
        juce::Random random (11);

        const auto top = (float) c.capacity;
        const auto delayAt = [&] (int channel, int i) -> float {
            const double s = (double) i / c.length;
            switch ((i / 5000 + channel) % 4)
            {
                case 0: return (float) (1.0 + (top - 1.0) * (0.5 - 0.5 * std::cos (2.0 * M_PI * 7.0 * s)));
                case 1: return (float) (1 + (i * 37) % c.capacity);
                case 2: return (float) (1 + (i * 37) % c.capacity) + 0.25f;
                default: return i % 2 == 0 ? top : 1.0f;
            }
        };

        float worst = 0.0f;
        for (int i = 0; i < c.length; ++i)
            for (int channel = 0; channel < 2; ++channel)
            {
                const float delay = delayAt (channel, i);
                const float expected = stock.popSample (channel, delay);
                worst = std::max (worst, std::abs (ours.popSample (channel, delay) - expected));
                const float x = random.nextFloat() - 0.5f;
                stock.pushSample (channel, x);
                ours.pushSample (channel, x);
            }
        EXPECT_LE (worst, 1.0e-6f) << c.what;
    }
}

// Runs of 1 to 16 samples, each read before it is written, against the same
// noise read and written sample by sample: bit for bit the same samples,
// across many wraps of the ring, with delays that hold (whole, a fraction
// past whole, at the capacity), wobble so their whole part changes inside a
// run, jump every sample, and (in runs of one) reach back a single sample.
TEST (LagrangeDelayLine, RunsReadBeforeTheyAreWrittenGiveTheSamplesOfSampleBySample)
{
    constexpr int capacity = 1000, length = 120000;
    LagrangeDelayLine bySample (capacity), byRun (capacity);
    const juce::dsp::ProcessSpec spec { 48000.0, 512, 2 };
    bySample.prepare (spec);
    byRun.prepare (spec);
    juce::Random random (5);

    const auto delayAt = [] (int channel, int i, int segment) -> float {
        switch (segment)
        {
            case 0: return 17.0f + 13.0f * (float) channel;
            case 1: return 250.25f + 0.5f * (float) channel;
            case 2: return (float) capacity;
            case 3: return (float) (400.0 + 30.0 * std::sin (0.01 * i + channel)); // whole part moves within runs
            case 4: return (float) (17 + (i * 37 + channel * 11) % (capacity - 17)) + 0.75f; // a jump every sample
            default: return 1.0f + 0.125f * (float) (i % 9); // shorter than a run: runs of one
        }
    };

    int mismatches = 0, runs = 0;
    float worst = 0.0f;
    for (int start = 0; start < length; ++runs)
    {
        const int segment = (start / 7000) % 6;
        const int count = std::min (segment == 5 ? 1 : 1 + (runs * 7) % LagrangeDelayLine::longestRun, length - start);
        float delays[2][LagrangeDelayLine::longestRun], input[2][LagrangeDelayLine::longestRun], out[LagrangeDelayLine::longestRun];
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < count; ++i)
            {
                delays[channel][i] = delayAt (channel, start + i, segment);
                input[channel][i] = random.nextFloat() - 0.5f;
            }

        for (int channel = 0; channel < 2; ++channel)
        {
            byRun.popRun (channel, delays[channel], out, count);
            for (int i = 0; i < count; ++i)
            {
                const float expected = bySample.popSample (channel, delays[channel][i]);
                bySample.pushSample (channel, input[channel][i]);
                mismatches += out[i] != expected;
                worst = std::max (worst, std::abs (out[i] - expected));
            }
            byRun.pushRun (channel, input[channel], count);
        }
        start += count;
    }
    EXPECT_EQ (mismatches, 0) << "largest difference " << worst;
}

TEST (LagrangeDelayLine, ResetSilencesTheLineAndRestartsItsPositions)
{
    LagrangeDelayLine line (100);
    line.prepare ({ 48000.0, 512, 2 });
    for (int i = 0; i < 150; ++i)
        for (int c = 0; c < 2; ++c)
        {
            line.popSample (c, 10.0f);
            line.pushSample (c, 5.0f);
        }
    line.reset();

    // Only the impulse pushed after the reset comes back, 10 samples later.
    for (int i = 0; i <= 100; ++i)
    {
        const float y = line.popSample (0, 10.0f);
        ASSERT_EQ (y, i == 10 ? 1.0f : 0.0f) << "sample " << i;
        line.pushSample (0, i == 0 ? 1.0f : 0.0f);
    }
}
} // namespace
