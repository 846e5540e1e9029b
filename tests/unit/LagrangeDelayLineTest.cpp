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
