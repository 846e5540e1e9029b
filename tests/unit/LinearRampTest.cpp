/*
 * Checks how a linear glide steps, skips, restarts and fills a block, then checks the lengths the
 * processor gives its own ramps. The first tests drive a bare ramp in its usual order: length,
 * then starting value, then target, then reads. The block fill is judged against a copy of the
 * same ramp stepped one value at a time. The last, parameterised test builds a processor at
 * several sample rates and compares ramp lengths in whole samples.
 */
#include "engines/LinearRamp.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
TEST (LinearRamp, GlidesInEqualStepsAndHoldsTheTarget)
{
    LinearRamp ramp;
    ramp.setLength (4);
    ramp.setCurrentAndTarget (0.0f);
    ramp.setTarget (1.0f);
    EXPECT_FLOAT_EQ (ramp.getNextValue(), 0.25f);
    EXPECT_FLOAT_EQ (ramp.getNextValue(), 0.5f);
    EXPECT_FLOAT_EQ (ramp.getNextValue(), 0.75f);
    // The last step is compared exactly, not within rounding, so the glide has to end on the
    // target itself and not on a sum of four steps.
    EXPECT_EQ (ramp.getNextValue(), 1.0f);
    EXPECT_EQ (ramp.getNextValue(), 1.0f);
    EXPECT_EQ (ramp.getStepsLeft(), 0);
}

TEST (LinearRamp, SkipsAtOnceAndLandsExactlyOnTheTarget)
{
    LinearRamp ramp;
    ramp.setLength (10);
    ramp.setCurrentAndTarget (1.0f);
    ramp.setTarget (0.0f);
    // Four of ten steps from 1 down to 0 leave 1 - 4 × 0.1 = 0.6, with six steps still to go.
    EXPECT_FLOAT_EQ (ramp.skip (4), 0.6f);
    EXPECT_EQ (ramp.getStepsLeft(), 6);
    EXPECT_EQ (ramp.skip (6), 0.0f);
    EXPECT_EQ (ramp.getStepsLeft(), 0);
}

TEST (LinearRamp, IgnoresATargetEqualWithinRoundingAndJumpsWithoutLength)
{
    LinearRamp ramp;
    ramp.setLength (100);
    ramp.setCurrentAndTarget (0.0f);
    ramp.setTarget (0.5f);
    ramp.skip (50);
    ramp.setTarget (0.5f + 1.0e-8f);
    // Half of the 100 steps are used up, so a restarted glide would show here as 100 instead of
    // 50.
    EXPECT_EQ (ramp.getStepsLeft(), 50) << "a rounding-level change must not restart the glide";
    // A real change takes the full length again from wherever the glide stands, not just the 50
    // steps that were left.
    ramp.setTarget (0.6f);
    EXPECT_EQ (ramp.getStepsLeft(), 100);

    LinearRamp instant;
    instant.setLength (0);
    // With a length of 0 the target becomes the current value inside setTarget, before any value
    // is read.
    instant.setTarget (0.8f);
    EXPECT_EQ (instant.getCurrentValue(), 0.8f);
    EXPECT_EQ (instant.getStepsLeft(), 0);
}

TEST (LinearRamp, FillsTheValuesThatGetNextValueWouldGive)
{
    struct Case
    {
        const char* what;
        int length;
        float from, to;
        int skipped, filled;
    };
    const Case cases[] {
        { "at_rest", 10, 0.3f, 0.3f, 0, 16 },
        { "glide_past_the_run", 100, 0.0f, 1.0f, 7, 16 },
        { "glide_ending_inside", 10, 1.0f, 0.25f, 3, 16 },
        { "glide_ending_on_the_last", 16, 0.0f, 0.7f, 0, 16 },
        { "no_length", 0, 0.2f, 0.9f, 0, 5 },
    };
    for (const auto& c : cases)
    {
        LinearRamp ramp;
        ramp.setLength (c.length);
        ramp.setCurrentAndTarget (c.from);
        ramp.setTarget (c.to);
        ramp.skip (c.skipped);
        // Copied after the skip and before the fill, so both ramps start from the same state and
        // any difference comes from fillNext alone.
        LinearRamp stepped = ramp;

        std::array<float, 16> filled {};
        ramp.fillNext (filled.data(), c.filled);
        for (int i = 0; i < c.filled; ++i)
            EXPECT_EQ (filled[(size_t) i], stepped.getNextValue()) << c.what << " value " << i;
        EXPECT_EQ (ramp.getCurrentValue(), stepped.getCurrentValue()) << c.what;
        EXPECT_EQ (ramp.getStepsLeft(), stepped.getStepsLeft()) << c.what;
        // The last value is the target when the steps left fit in the run: 10 - 3 = 7 of 16 do,
        // while 100 - 7 = 93 do not and leave the ramp mid-glide.
        EXPECT_EQ (filled[(size_t) c.filled - 1], c.length - c.skipped <= c.filled ? c.to : stepped.getCurrentValue()) << c.what;
    }
}

// Expected lengths in samples at one sample rate. The fields are not in order of duration, so the
// rows below must list 5, 10, 3, 15 and 20 ms in that order.
struct RampLengths
{
    double sampleRate;
    int fiveMs, tenMs, threeMs, fifteenMs, twentyMs;
};

class PreparedRamps : public ::testing::TestWithParam<RampLengths> {};

TEST_P (PreparedRamps, HaveTheirLengthInWholeSamples)
{
    const auto c = GetParam();
    ProcessorHarness harness (c.sampleRate, 512);
    const auto& p = harness.processor;
    const auto& engine = p.transitionFxEngine;

    EXPECT_EQ (p.performanceActiveRamp.getLength(), c.fiveMs);
    EXPECT_EQ (p.performanceIntensityRamp.getLength(), c.tenMs);
    EXPECT_EQ (p.outputStageRamps.outputGainRamp.getLength(), c.tenMs);
    EXPECT_EQ (p.outputStageRamps.limiterBlendRamp.getLength(), c.fiveMs);
    for (const auto& ramp : engine.moduleRamps)
        EXPECT_EQ (ramp.getLength(), c.tenMs);
    EXPECT_EQ (engine.cutMixRamp.getLength(), c.fiveMs);
    EXPECT_EQ (engine.cutSweepRamp.getLength(), c.fifteenMs);
    EXPECT_EQ (engine.echoAmountRamp.getLength(), c.twentyMs);
    EXPECT_EQ (p.stutterCapture.stutterGateRamp.getLength(), c.threeMs);
    EXPECT_EQ (p.stutterCapture.stutterMixRamp.getLength(), c.fiveMs);
}

// Lengths are cut to whole samples: 15 ms at 44.1 kHz is 661.5 and gives 661. A rate of 0 gives
// lengths of 0, with which a ramp jumps to its target.
INSTANTIATE_TEST_SUITE_P (LinearRamp, PreparedRamps,
                          ::testing::Values (RampLengths { 48000.0, 240, 480, 144, 720, 960 },
                                             // 5 ms at 44.1 kHz is 220.5 samples: floored.
                                             RampLengths { 44100.0, 220, 441, 132, 661, 882 },
                                             RampLengths { 0.0, 0, 0, 0, 0, 0 }));
} // namespace
