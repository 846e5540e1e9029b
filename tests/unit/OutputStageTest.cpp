/*
 * Runs short hand-made buffers through the processor's output stage and checks the limiter, output
 * gain, clipping and clean-up of non-finite samples. Each test starts from a freshly prepared
 * processor with the limiter on, then changes parameters or samples and calls applyOutputStage
 * with a start and a count. The buffer is changed in place, while the limiter's gain and the ramps
 * carry over from call to call, which lets a test split a signal into several calls.
 */
#include "support/LimiterCeiling.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
struct OutputStage : ::testing::Test
{
    // The limiter is switched on here, before prepared() runs, so its blend starts fully on
    // instead of fading in during a test.
    OutputStage() { harness.setParameter ("limiter", 1.0f); }

    // Prepared after the parameters are set, so the ramps start settled.
    GrimvaneProcessor& prepared()
    {
        harness.processor.prepareToPlay (48000.0, 512);
        return harness.processor;
    }

    ProcessorHarness harness;
};

TEST_F (OutputStage, DetectsPeaksLinkedAcrossChannels)
{
    auto& p = prepared();
    juce::AudioBuffer<float> buffer (2, 1);
    buffer.setSample (0, 0, 2.0f);
    buffer.setSample (1, 0, 0.1f);
    p.applyOutputStage (buffer, 0, 1);

    EXPECT_FLOAT_EQ (buffer.getSample (0, 0), limiterCeiling);
    // The louder channel sets one gain for both: a peak of 2.0 needs ceiling / 2, and the quiet
    // channel is turned down by the same factor, which keeps the stereo balance.
    EXPECT_FLOAT_EQ (buffer.getSample (1, 0), 0.1f * limiterCeiling / 2.0f);
}

TEST_F (OutputStage, ReleasesWithASixtyMillisecondTimeConstant)
{
    auto& p = prepared();
    juce::AudioBuffer<float> buffer (1, 2880 + 1);
    buffer.clear();
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, 0.1f);
    buffer.setSample (0, 0, 3.0f);

    p.applyOutputStage (buffer, 0, 1);
    // Read straight after the peak, before any release. Comparing the later reduction with this
    // one makes the result independent of the ceiling.
    const float reductionAfterPeak = 1.0f - p.outputStageRamps.limiterGain;
    p.applyOutputStage (buffer, 1, 2880); // 60 ms at 48 kHz
    const float reductionLater = 1.0f - p.outputStageRamps.limiterGain;

    // After one time constant 1/e of the reduction, about 37 %, should remain.
    EXPECT_NEAR (reductionLater / reductionAfterPeak, std::exp (-1.0f), 1.0e-3f);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 2880), 0.1f * p.outputStageRamps.limiterGain);
}

TEST_F (OutputStage, SilencesNonFiniteSamplesWithoutTouchingTheirNeighbours)
{
    auto& p = prepared();
    juce::AudioBuffer<float> buffer (2, 4);
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, i, 0.25f);
    buffer.setSample (0, 1, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (1, 2, std::numeric_limits<float>::infinity());
    p.applyOutputStage (buffer, 0, 4);

    EXPECT_EQ (buffer.getSample (0, 1), 0.0f);
    EXPECT_EQ (buffer.getSample (1, 2), 0.0f);
    EXPECT_EQ (buffer.getSample (1, 1), 0.25f);
    EXPECT_EQ (buffer.getSample (0, 3), 0.25f);
    // An infinite sample that reached the peak detector would have pulled the gain down, so an
    // untouched gain shows that bad samples are silenced before detection.
    EXPECT_EQ (p.outputStageRamps.limiterGain, 1.0f);
}

TEST_F (OutputStage, SwitchingTheLimiterOffFadesItsReductionOut)
{
    auto& p = prepared();
    juce::AudioBuffer<float> buffer (1, 241);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, 2.0f);

    // Switched off only after preparing, so the blend has a fade to run: 5 ms, or 240 samples,
    // with half of it done at index 119.
    harness.setParameter ("limiter", 0.0f);
    p.applyOutputStage (buffer, 0, 241);

    // Halfway through the 5 ms fade half of the reduction is applied; at its end none.
    EXPECT_NEAR (buffer.getSample (0, 119), 2.0f * (1.0f + (limiterCeiling / 2.0f - 1.0f) * 0.5f), 1.0e-4f);
    EXPECT_EQ (buffer.getSample (0, 240), 2.0f);
    EXPECT_FLOAT_EQ (p.outputStageRamps.limiterGain, limiterCeiling / 2.0f) << "detection keeps running";
}

TEST_F (OutputStage, GlidesAGainChangeOverTenMilliseconds)
{
    auto& p = prepared();
    harness.setParameter ("output", -6.0f);
    juce::AudioBuffer<float> buffer (1, 480);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, 0.5f);
    p.applyOutputStage (buffer, 0, 480);

    const float target = 0.5f * juce::Decibels::decibelsToGain (-6.0f);
    // The first of 480 steps takes the gain only from 1 to about 0.999, giving 0.4995; a gain that
    // jumped would give about 0.25.
    EXPECT_GT (buffer.getSample (0, 0), 0.499f);
    // Halfway, the gain is the mean of 1 and about 0.501, so the sample is near 0.375.
    EXPECT_NEAR (buffer.getSample (0, 239), 0.5f * (0.5f + target / 0.5f * 0.5f) , 1.0e-4f);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 479), target);
}

TEST_F (OutputStage, IgnoresRangesOutsideTheBuffer)
{
    auto& p = prepared();
    juce::AudioBuffer<float> buffer (1, 8);
    for (int i = 0; i < 8; ++i)
        buffer.setSample (0, i, 3.0f);
    // A start beyond the end, a count of zero and a start exactly at the end must all leave the
    // samples alone.
    p.applyOutputStage (buffer, 9, 4);
    p.applyOutputStage (buffer, 2, 0);
    p.applyOutputStage (buffer, 8, 4);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (buffer.getSample (0, i), 3.0f);

    // A count that runs past the end is cut to the samples that exist, here 6 and 7.
    p.applyOutputStage (buffer, 6, 100);
    EXPECT_EQ (buffer.getSample (0, 5), 3.0f);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 6), limiterCeiling);
}

TEST_F (OutputStage, FillFormClipsOnlyWithTheLimiterOn)
{
    auto& p = prepared();
    p.programs[0].engine = EngineKind::sampleBuild;
    juce::AudioBuffer<float> buffer (2, 64);

    for (const bool limiterOn : { true, false })
    {
        harness.setParameter ("limiter", limiterOn ? 1.0f : 0.0f);
        // Refilled for each pass because the stage overwrites its input. Every eighth sample is a
        // peak far above full scale.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                buffer.setSample (c, i, i % 8 == 0 ? 3.0f : 0.2f);
        p.applyOutputStage (buffer, 0, 64);

        // With the limiter off the peaks must come through at exactly 3.0 within these 64 samples,
        // although the limiter's own fade lasts 240.
        const auto range = buffer.findMinMax (0, 0, 64);
        if (limiterOn)
            EXPECT_LE (range.getEnd(), 1.0f);
        else
            EXPECT_EQ (range.getEnd(), 3.0f);
    }
}
} // namespace
