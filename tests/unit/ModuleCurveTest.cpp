/*
 * Holds the module curve to a plain reference formula, and its cache to the curve itself. The
 * first test sweeps a grid of intensities, starts, powers and gains and wants identical floats, so
 * a shortcut in the curve may not alter even the last bit. The second feeds one cache a run of
 * inputs and compares each answer with a fresh calculation.
 */
#include "engines/ModuleCurve.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
// The curve as it reads with the power always taken between the ends.
float curveWithPowerCall (const ModuleCurveInputs& in)
{
    // Intensity is rescaled to the part above the start: 0.75 with a start of 0.2 gives 0.55 / 0.8
    // = 0.6875. The 0.001 floor keeps a start at or near 1 from dividing by zero.
    const float t = juce::jlimit (0.0f, 1.0f, (in.intensity - in.start) / std::max (1.0f - in.start, 0.001f));
    const float p = in.power < 0.2f ? 0.2f : std::min (in.power, 3.0f);
    const float gain = juce::jlimit (0.0f, 2.0f, in.gainPercent / 100.0f);
    const float shaped = smoothstep (t);
    return gain * (shaped == 0.0f || shaped == 1.0f ? shaped : std::pow (shaped, p));
}

TEST (ModuleCurve, EqualsThePowerCallBitForBitOverIntensitiesStartsAndPowers)
{
    // The factory curves' powers, a power of 1 (a module switched on by hand),
    // and powers outside the clamp.
    const std::array<float, 9> powers { 1.0f, 0.25f, 0.43f, 0.62f, 1.2f, 1.65f, 3.0f, 0.05f, 4.0f };
    // With a start of 0.999 only the top five of the 4097 intensities, from 4092 / 4096 up, lie
    // above it.
    const std::array<float, 4> starts { 0.0f, 0.06f, 0.18f, 0.999f };
    const std::array<float, 4> gains { 100.0f, 0.0f, 37.5f, 200.0f };
    int compared = 0;
    for (float power : powers)
        for (float start : starts)
            for (float gain : gains)
                for (int i = 0; i <= 4096; ++i)
                {
                    // Dividing by a power of two makes each intensity exact in a float, and both 0
                    // and 1 are reached.
                    const ModuleCurveInputs in { (float) i / 4096.0f, start, power, gain };
                    ASSERT_EQ (moduleCurveTarget (in), curveWithPowerCall (in))
                        << "intensity " << in.intensity << " start " << start << " power " << power << " gain " << gain;
                    ++compared;
                }
    EXPECT_EQ (compared, 9 * 4 * 4 * 4097);
}

TEST (ModuleCurve, CacheGivesTheCurvesTargetWheneverAnyInputChanges)
{
    // Each input changes in turn and changes back; repeats in between.
    const std::vector<ModuleCurveInputs> sequence {
        { 0.5f, 0.0f, 0.62f, 100.0f }, { 0.5f, 0.0f, 0.62f, 100.0f },  { 0.75f, 0.0f, 0.62f, 100.0f },
        { 0.75f, 0.2f, 0.62f, 100.0f }, { 0.75f, 0.2f, 1.65f, 100.0f }, { 0.75f, 0.2f, 1.65f, 150.0f },
        { 0.75f, 0.2f, 1.65f, 150.0f }, { 0.5f, 0.0f, 0.62f, 100.0f },  { 0.0f, 0.0f, 1.0f, 100.0f },
        { -0.0f, 0.0f, 1.0f, 100.0f },  { 1.0f, 0.0f, 1.0f, 100.0f },
    };
    // One cache serves the whole sequence, since a stale result can only show if earlier inputs
    // are still remembered.
    ModuleCurveCache cache;
    // The targets here are never negative, so the first one always counts as a change.
    float previous = -1.0f;
    int changes = 0;
    for (const auto& in : sequence)
    {
        const float target = cache.targetFor (in);
        EXPECT_EQ (target, moduleCurveTarget (in)) << "intensity " << in.intensity << " start " << in.start;
        changes += target != previous;
        previous = target;
    }
    EXPECT_GE (changes, 7) << "the sequence must move the target for the test to see a stale cache";
}
} // namespace
