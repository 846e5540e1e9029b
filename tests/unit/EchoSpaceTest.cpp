#include "engines/EchoTiming.h"
#include "engines/InputFollower.h"
#include "engines/RingIndex.h"
#include "engines/SpacePreDelay.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr double beatAt120 = 24000.0;

TEST (EchoTiming, BeatTimesFollowTheTempoAndClampToTheLine)
{
    struct Case
    {
        const char* what;
        float beatsLeft, beatsRight;
        double samplesPerBeat;
        float left, right;
    };
    const Case cases[] {
        { "dotted eighth at 120 BPM", 0.75f, 0.5f, beatAt120, 18000.0f, 12000.0f },
        { "sixteenth at 150 BPM", 0.25f, 0.75f, 19200.0, 4800.0f, 14400.0f },
        { "zero beats is one sample", 0.0f, 0.0f, beatAt120, 1.0f, 1.0f },
        { "far beyond the line's capacity", 16.0f, 64.0f, beatAt120, 383900.0f, 383900.0f },
    };
    for (const auto& c : cases)
    {
        const auto t = echoDelayTimes (EchoMode::plain, c.beatsLeft, c.beatsRight, c.samplesPerBeat, 7.5f, 1.0, 0.5f, rate);
        EXPECT_FLOAT_EQ (t.left, c.left) << c.what;
        EXPECT_FLOAT_EQ (t.right, c.right) << c.what;
    }
}

TEST (EchoTiming, DampedAndModulatedModesWobbleInQuadrature)
{
    // 2 ms of depth at 48 kHz is 96 samples; the right line runs a quarter turn ahead.
    for (auto mode : { EchoMode::damped, EchoMode::modulated })
    {
        const auto t = echoDelayTimes (mode, 0.5f, 0.5f, beatAt120, 2.0f, 0.5 * M_PI, 0.0f, rate);
        EXPECT_NEAR (t.left, 12096.0f, 1.0e-3f);
        EXPECT_NEAR (t.right, 12000.0f, 1.0e-3f);
    }
    const auto plain = echoDelayTimes (EchoMode::pingPong, 0.5f, 0.5f, beatAt120, 2.0f, 0.5 * M_PI, 0.0f, rate);
    EXPECT_FLOAT_EQ (plain.left, 12000.0f);
}

TEST (EchoTiming, TapeTimeShrinksFrom250To3MillisecondsAsTheAmountRises)
{
    const auto at = [] (float amount) { return echoDelayTimes (EchoMode::tape, 0.5f, 0.75f, beatAt120, 0.0f, 0.0, amount, rate); };

    EXPECT_FLOAT_EQ (at (0.0f).left, 0.25f * 48000.0f);
    EXPECT_FLOAT_EQ (at (1.0f).left, 0.003f * 48000.0f);
    EXPECT_FLOAT_EQ (at (1.5f).left, 0.003f * 48000.0f);

    const auto half = at (0.5f);
    EXPECT_NEAR (half.left, (0.003 + 0.247 * std::pow (0.5, 2.4)) * rate, 1.0e-2);
    EXPECT_NEAR (half.right, 1.31 * half.left, 1.0e-2);
}

TEST (EchoTiming, ALineIsSilentUntilItHoldsFreshSamplesForItsWholeDelay)
{
    EXPECT_FALSE (echoLineReady (18003, 18000.0f));
    EXPECT_TRUE (echoLineReady (18004, 18000.0f));
    EXPECT_FALSE (echoLineReady (18004, 18000.5f));
    EXPECT_FALSE (echoLineReady (0, 1.0f));
}

TEST (EchoTiming, UnknownModesArePlain)
{
    EXPECT_EQ (echoModeOf (4), EchoMode::tape);
    EXPECT_EQ (echoModeOf (5), EchoMode::plain);
    EXPECT_EQ (echoModeOf (255), EchoMode::plain);
}

TEST (SpacePreDelay, IsAtLeastOneSampleAndFitsTheRing)
{
    EXPECT_EQ (spacePreDelaySamples (0.0f, rate, 5760), 1);
    EXPECT_EQ (spacePreDelaySamples (-5.0f, rate, 5760), 1);
    EXPECT_EQ (spacePreDelaySamples (44.0f, rate, 5760), 2112);
    EXPECT_EQ (spacePreDelaySamples (500.0f, rate, 5760), 5759);
    // 0.01 ms at 44.1 kHz is 0.441 samples, rounded to 0: still one sample.
    EXPECT_EQ (spacePreDelaySamples (0.01f, 44100.0, 5292), 1);
}

TEST (RingIndex, WrapsNegativeOffsetsToTheRingsEnd)
{
    EXPECT_EQ (ringIndex (-1, 5760), 5759);
    EXPECT_EQ (ringIndex (-5760, 5760), 0);
    EXPECT_EQ (ringIndex (100 - 2112, 5760), 3748);
    EXPECT_EQ (ringIndex (5761, 5760), 1);
}

TEST (InputFollower, AttacksIn3MillisecondsAndReleasesIn70)
{
    const InputFollowerCoefficients k (rate);
    float level = 0.0f;
    for (int i = 0; i < 144; ++i) // 3 ms
        level = followInput (level, 1.0f, k);
    EXPECT_NEAR (level, 1.0f - std::exp (-1.0f), 1.0e-3f);

    level = 1.0f;
    for (int i = 0; i < 3360; ++i) // 70 ms
        level = followInput (level, 0.0f, k);
    EXPECT_NEAR (level, std::exp (-1.0f), 1.0e-3f);
}

TEST (InputFollower, ASilentInputSnapsToExactlyZero)
{
    const InputFollowerCoefficients k (rate);
    float level = 1.0f;
    int samples = 0;
    while (level > 0.0f && samples < 10 * 48000)
    {
        level = followInput (level, 0.0f, k);
        ++samples;
    }
    EXPECT_EQ (level, 0.0f);
    // ln(1e7) release time constants, and not much longer.
    EXPECT_NEAR (samples, 0.07 * rate * std::log (1.0e7), 10.0);
}
} // namespace
