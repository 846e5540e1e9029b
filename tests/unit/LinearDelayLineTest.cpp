#include "engines/LinearDelayLine.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Noise with feedback through both lines, each channel read at its own
// delay sweeping every sample from below 0 to beyond the capacity (so both
// ends are clamped, whole delays and fractions met) over several times the
// ring's length: the inline line stays within -120 dBFS of JUCE's.
TEST (LinearDelayLine, MatchesJucesLinearDelayLineWithMovingDelays)
{
    for (const int capacity : { 300, 16384 })
    {
        juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> stock (capacity);
        stock.prepare ({ 48000.0, 512, 2 });
        LinearDelayLine ours;
        ours.prepare (2, capacity);
        juce::Random random (11);

        float worst = 0.0f;
        const int length = 6 * capacity + 20000;
        for (int i = 0; i < length; ++i)
        {
            for (int c = 0; c < 2; ++c)
            {
                const double s = 0.5 - 0.5 * std::cos (2.0 * M_PI * (c + 2.0) * i / length + c);
                const auto delay = (float) (-3.0 + (capacity + 6.0) * s);
                const float x = random.nextFloat() - 0.5f;
                const float stockOut = stock.popSample (c, juce::jlimit (0.0f, (float) capacity, delay));
                const float ourOut = ours.read (c, delay);
                worst = std::max (worst, std::abs (ourOut - stockOut));
                stock.pushSample (c, x + 0.7f * stockOut);
                ours.write (c, x + 0.7f * ourOut);
            }
            ours.advance();
        }
        EXPECT_LE (worst, 1.0e-6f) << "capacity " << capacity;
    }
}

TEST (LinearDelayLine, ResetSilencesTheHistory)
{
    LinearDelayLine line;
    line.prepare (1, 64);
    for (int i = 0; i < 100; ++i)
    {
        line.write (0, 1.0f);
        line.advance();
    }
    ASSERT_EQ (line.read (0, 10.5f), 1.0f);
    line.reset();
    for (const float delay : { 0.0f, 10.5f, 64.0f })
        EXPECT_EQ (line.read (0, delay), 0.0f) << delay;
}
} // namespace
