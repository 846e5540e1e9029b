#include "engines/SweepCutoff.h"
#include "engines/SweepFilter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Noise through both filters while the cutoff sweeps 12 Hz .. 0.45 fs and the
// resonance 0.71 .. 2.2 every sample, as CUT does, at three rates and for each
// tap: the inline filter stays within -120 dBFS of JUCE's.
TEST (SweepFilter, MatchesJucesStateVariableFilterWhileSweeping)
{
    using Type = juce::dsp::StateVariableTPTFilterType;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto type : { Type::lowpass, Type::bandpass, Type::highpass })
        {
            juce::dsp::StateVariableTPTFilter<float> stock;
            SweepFilter ours;
            const juce::dsp::ProcessSpec spec { rate, 512, 2 };
            stock.prepare (spec);
            ours.prepare (spec);
            stock.setType (type);
            ours.setType (type);
            juce::Random random (5);

            float worst = 0.0f;
            constexpr int length = 48000;
            for (int i = 0; i < length; ++i)
            {
                const double s = 0.5 - 0.5 * std::cos (2.0 * M_PI * 3.0 * i / length);
                const auto cutoff = (float) (12.0 * std::pow (0.45 * rate / 12.0, s));
                const auto resonance = (float) (0.71 + 1.49 * s);
                stock.setResonance (resonance);
                stock.setCutoffFrequency (cutoff);
                ours.tune (cutoff, resonance);
                for (int c = 0; c < 2; ++c)
                {
                    const float x = random.nextFloat() - 0.5f;
                    worst = std::max (worst, std::abs (ours.processSample (c, x) - stock.processSample (c, x)));
                }
            }
            EXPECT_LE (worst, 1.0e-6f) << rate << " Hz, type " << (int) type;
        }
}
} // namespace

namespace
{
// Sweeps up and down between the ends the presets use, at many positions and
// with the ceiling of each rate: the cutoff is within two units in the last
// place of start * powf (end / start, s) (one in the power, one more in the
// product), rarely differs at all, and is exact at the start.
TEST (SweepCutoff, MatchesThePowerWithinAUnitInTheLastPlace)
{
    const float ends[][2] { { 12.0f, 19000.0f }, { 19000.0f, 12.0f }, { 40.0f, 12000.0f }, { 8000.0f, 150.0f }, { 300.0f, 300.0f } };
    for (const float ceiling : { 19000.0f, 0.45f * 44100.0f })
        for (const auto& e : ends)
        {
            const SweepCutoff sweep (e[0], e[1], ceiling);
            int differing = 0;
            constexpr int positions = 200000;
            for (int i = 0; i <= positions; ++i)
            {
                const float s = (float) i / (float) positions;
                const float expected = std::min (std::max (e[0] * std::pow (e[1] / e[0], s), 12.0f), ceiling);
                const float cutoff = sweep.at (s);
                ASSERT_LE (std::abs (cutoff - expected), 2.4e-7f * expected)
                    << e[0] << " to " << e[1] << " Hz at " << s;
                differing += cutoff != expected ? 1 : 0;
            }
            EXPECT_LT (differing, positions / 500) << e[0] << " to " << e[1] << " Hz";
            EXPECT_EQ (sweep.at (0.0f), std::min (e[0], ceiling));
        }
}
} // namespace
