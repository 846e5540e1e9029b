#include "engines/EchoTiming.h"
#include "engines/InputFollower.h"
#include "engines/RingIndex.h"
#include "engines/SpacePreDelay.h"

#include "support/ModuleFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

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
        { "a tempo that is not a number is one sample", 0.5f, 0.5f, std::numeric_limits<double>::quiet_NaN(), 1.0f, 1.0f },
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

TEST (EchoTiming, TapeCurveAlongARampMatchesPowAndGivesTheSameDelays)
{
    // Chunks of 16 ramped amounts as the echo's ramp makes them (float steps
    // from fast jumps to slow glides, up and down, ending at and starting
    // from 1): the curve stays within a few units in the last place of pow,
    // and the delay times it gives are the same floats at every rate.
    juce::Random random (7);
    int checked = 0, fromSeries = 0;
    for (int chunk = 0; chunk < 40000; ++chunk)
    {
        float amount = chunk % 10 == 0 ? 1.0f : random.nextFloat();
        const float steps = chunk % 3 == 0 ? 40.0f : 882.0f * (float) (1 + chunk % 40);
        const float step = (2.0f * random.nextFloat() - 1.0f) / steps;
        const TapeCurve curve (tapeRest (amount));
        const double first = tapeRest (amount);
        for (int i = 0; i < 16; ++i, amount += step)
        {
            const double rest = tapeRest (amount);
            const double exact = std::pow (rest, 2.4), ours = curve.at (rest);
            const double ulp = std::nextafter (exact, std::numeric_limits<double>::infinity()) - exact;
            ASSERT_LE (std::abs (ours - exact), 6.0 * ulp) << "rest " << rest << " in a chunk from " << first;
            for (double sampleRate : { 44100.0, 48000.0, 96000.0 })
            {
                const auto direct = echoDelayTimes (EchoMode::tape, 0.5f, 0.75f, beatAt120, 0.0f, 0.0, amount, sampleRate);
                const auto viaCurve = tapeEchoTimes (ours, sampleRate);
                ASSERT_EQ (viaCurve.left, direct.left) << "amount " << amount << " at " << sampleRate;
                ASSERT_EQ (viaCurve.right, direct.right) << "amount " << amount << " at " << sampleRate;
            }
            fromSeries += std::abs ((first - rest) / first) <= 1.0 / 32.0;
            ++checked;
        }
    }
    // Most values come from the series, not from pow.
    EXPECT_GT (fromSeries, checked / 2);

    // A chunk from rest 0 and NaN take pow's values.
    const TapeCurve fromZero (0.0);
    EXPECT_EQ (fromZero.at (0.0), 0.0);
    EXPECT_EQ (fromZero.at (0.25), std::pow (0.25, 2.4));
    EXPECT_TRUE (std::isnan (TapeCurve (0.5).at (std::numeric_limits<double>::quiet_NaN())));
}

TEST (EchoTiming, TapeCurveCellsStayOnPowAndItsDelaysWhateverCameBefore)
{
    // Amounts walked in order as the echo's ramp makes them, from jumps that
    // cross a cell every few samples to glides that stay in one, up and
    // down, into rest 0 and out of it: every value stays within a few units
    // in the last place of pow, gives pow's delay times, and is the value a
    // fresh curve gives for the same rest.
    struct Case
    {
        const char* what;
        float start, step;
    };
    const Case cases[] {
        { "a jump down over 40 steps", 0.95f, -0.35f / 40.0f },
        { "a jump up over 40 steps", 0.1f, 0.85f / 40.0f },
        { "a jump into rest 0", 0.7f, 0.6f / 40.0f },
        { "a jump out of rest 0", 1.0f, -0.5f / 40.0f },
        { "a ramp of 20 ms at 44.1 kHz", 0.5f, 0.45f / 882.0f },
        { "a slow ramp near rest 0", 0.98f, 0.02f / 882.0f },
        { "a held amount", 0.37f, 0.0f },
    };
    for (const auto& c : cases)
    {
        float amount = c.start;
        TapeCurveCells curve;
        for (int i = 0; i < 64; ++i, amount += c.step)
        {
            const double rest = tapeRest (amount), exact = std::pow (rest, 2.4), ours = curve.at (rest);
            const double ulp = std::nextafter (exact, std::numeric_limits<double>::infinity()) - exact;
            ASSERT_LE (std::abs (ours - exact), 6.0 * ulp) << c.what << ", rest " << rest;
            ASSERT_EQ (ours, TapeCurveCells().at (rest)) << c.what << ", rest " << rest;
            for (double sampleRate : { 44100.0, 48000.0, 96000.0 })
            {
                const auto direct = echoDelayTimes (EchoMode::tape, 0.5f, 0.75f, beatAt120, 0.0f, 0.0, amount, sampleRate);
                const auto viaCurve = tapeEchoTimes (ours, sampleRate);
                ASSERT_EQ (viaCurve.left, direct.left) << c.what << ", amount " << amount << " at " << sampleRate;
                ASSERT_EQ (viaCurve.right, direct.right) << c.what << ", amount " << amount << " at " << sampleRate;
            }
        }
    }

    // The two ends and the middle of every cell of every octave that the
    // rests of float amounts reach: the same bound.
    TapeCurveCells curve;
    for (int octave = -24; octave <= 0; ++octave)
        for (int cell = 0; cell < 32; ++cell)
        {
            const double start = std::ldexp (1.0 + cell / 32.0, octave), end = std::ldexp (1.0 + (cell + 1) / 32.0, octave);
            for (double rest : { start, 0.5 * (start + end), std::nextafter (end, 0.0) })
            {
                const double exact = std::pow (rest, 2.4);
                const double ulp = std::nextafter (exact, std::numeric_limits<double>::infinity()) - exact;
                ASSERT_LE (std::abs (curve.at (rest) - exact), 6.0 * ulp) << "rest " << rest;
            }
        }

    EXPECT_TRUE (std::isnan (curve.at (std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ (curve.at (0.0), 0.0);
    EXPECT_EQ (curve.at (std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
    EXPECT_EQ (curve.at (0.25), TapeCurveCells().at (0.25));
}

TEST (EchoTiming, TapeTimesTwoAtATimeAreTheTimesOneAtATime)
{
    // Pairs of rests as a moving ramp gives them (both in one cell, across a
    // cell's edge, across an octave), and the ends: rest 0, NaN, infinity and
    // amounts far below 0 whose times reach the line's capacity. Each lane
    // is bit for bit what the one-sample curve and times give.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    std::vector<std::array<double, 2>> pairs {
        { 0.0, 0.0 }, { 0.0, 1.0e-7 }, { nan, 0.3 }, { 0.3, nan }, { inf, 0.5 }, { 0.5, 1.0 }, { 1.0, 1.0 + 1.0 / 64.0 },
        { 3.0, 2999.0 }, { 1.0e6, 1.0e7 },
    };
    juce::Random random (3);
    for (int i = 0; i < 20000; ++i)
    {
        const double rest = std::ldexp (1.0 + random.nextDouble(), -random.nextInt (25));
        const double step = rest * std::ldexp (random.nextDouble() - 0.5, -random.nextInt (12));
        pairs.push_back ({ rest, rest + step });
    }
    TapeCurveCells pairwise, single;
    for (const auto& pair : pairs)
    {
        const polynomial::Double2 curves = pairwise.at (polynomial::Double2 { pair[0], pair[1] });
        for (int lane = 0; lane < 2; ++lane)
        {
            const double alone = single.at (pair[(size_t) lane]);
            if (std::isnan (alone))
                EXPECT_TRUE (std::isnan (curves[lane])) << pair[0] << ", " << pair[1];
            else
                ASSERT_EQ (curves[lane], alone) << pair[0] << ", " << pair[1] << " lane " << lane;
        }
        for (double sampleRate : { 44100.0, 96000.0 })
        {
            const auto times = tapeEchoTimes (curves, sampleRate);
            for (int lane = 0; lane < 2; ++lane)
            {
                const auto alone = tapeEchoTimes (curves[lane], sampleRate);
                ASSERT_EQ (times[(size_t) lane].left, alone.left) << pair[(size_t) lane] << " at " << sampleRate;
                ASSERT_EQ (times[(size_t) lane].right, alone.right) << pair[(size_t) lane] << " at " << sampleRate;
            }
        }
    }
}

TEST (EchoTiming, ALineIsSilentUntilItHoldsFreshSamplesForItsWholeDelay)
{
    EXPECT_FALSE (echoLineReady (18003, 18000.0f));
    EXPECT_TRUE (echoLineReady (18004, 18000.0f));
    EXPECT_FALSE (echoLineReady (18004, 18000.5f));
    EXPECT_FALSE (echoLineReady (0, 1.0f));
}

// Held, changed, changed back, NaN (which matches nothing, itself included)
// and a finite value after it: each call returns e to the exponent it was
// given, never one it remembered from an earlier call.
TEST (EchoTiming, DampingCoefficientFollowsEveryChangeOfItsExponent)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EchoDampingCoefficient coefficient;
    for (const float exponent : { -0.5f, -0.5f, -0.25f, -0.5f, nan, nan, -0.25f, 0.0f, -0.0f, -3.0f })
    {
        const float value = coefficient (exponent);
        if (std::isnan (exponent))
            EXPECT_TRUE (std::isnan (value));
        else
            EXPECT_EQ (value, std::exp (exponent)) << exponent;
    }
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
// ECHO alone on a plain preset: 0.75 and 0.5 beats, no feedback, half return.
struct EchoRig
{
    EchoRig()
    {
        preset.delayMode = 0;
        preset.delayBeatsLeft = 0.75f;
        preset.delayBeatsRight = 0.5f;
        preset.delayFeedbackGain = 0.0f;
        preset.delayReturnLevel = 0.5f;
        preset.delayModDepthMs = 0.0f;
    }

    void echo (juce::AudioBuffer<float>& buffer, float amount)
    {
        fixture.throughSend (buffer, [&] (int n, const GrimvaneProcessor::HostFrame& chunkFrame) {
            fixture.processor.processFxEcho (preset, amount, chunkFrame, n);
        });
    }

    ModuleFixture fixture;
    FxPreset preset;
};

struct EchoModule : ::testing::Test, EchoRig
{
};

TEST_F (EchoModule, FirstEchoArrivesAfterTheBeatTimeAtTheReturnLevel)
{
    // 120 BPM at 48 kHz: 0.75 beats is 18000 samples, 0.5 beats 12000.
    auto buffer = silence (2, 20000);
    buffer.setSample (0, 100, 1.0f);
    buffer.setSample (1, 100, 1.0f);
    echo (buffer, 1.0f);

    EXPECT_FLOAT_EQ (buffer.getSample (0, 100), 1.0f);
    EXPECT_NEAR (buffer.getSample (0, 18100), 0.5f, 1.0e-6f);
    EXPECT_NEAR (buffer.getSample (1, 12100), 0.5f, 1.0e-6f);
    EXPECT_FLOAT_EQ (buffer.getMagnitude (0, 101, 17999), 0.0f);
    EXPECT_FLOAT_EQ (buffer.getMagnitude (1, 101, 11999), 0.0f);
}

TEST_F (EchoModule, NothingFromBeforeAnInvalidationIsHeard)
{
    preset.delayFeedbackGain = 0.8f;
    EchoRig control;
    control.preset = preset;

    for (EchoRig* module : { static_cast<EchoRig*> (this), &control })
    {
        auto loud = noise (2, 48000, 0.8f);
        module->echo (loud, 1.0f);
    }
    fixture.processor.transitionFxEngine.invalidateRealtime();

    auto after = silence (2, 48000);
    echo (after, 1.0f);
    EXPECT_EQ (after.getMagnitude (0, 0, 48000), 0.0f);
    EXPECT_EQ (after.getMagnitude (1, 0, 48000), 0.0f);

    // Without the invalidation the same line plays its content back.
    auto controlAfter = silence (2, 48000);
    control.echo (controlAfter, 1.0f);
    EXPECT_GT (controlAfter.getMagnitude (0, 0, 48000), 0.1f);
}

TEST_F (EchoModule, RepeatsLandOnTheDelayWhetherShorterOrLongerThanAPass)
{
    // Delays below, at and above a pass of 16 samples, so that short repeats
    // are read back from samples written within the same pass: each repeat
    // must come its delay after the one before, fed back.
    preset.delayFeedbackGain = 0.5f; // 0.425 at full amount
    for (const int delay : { 1, 2, 12, 16, 17, 18, 40 })
    {
        EchoRig rig;
        rig.preset = preset;
        rig.preset.delayBeatsLeft = rig.preset.delayBeatsRight = (float) delay / (float) beatAt120;
        auto buffer = silence (2, 200);
        buffer.setSample (0, 5, 1.0f);
        rig.echo (buffer, 1.0f);

        float expected = 0.5f;
        for (int repeat = 1; repeat <= 3; ++repeat, expected *= 0.425f)
            EXPECT_NEAR (buffer.getSample (0, 5 + repeat * delay), expected, 1.0e-4f) << delay << " samples, repeat " << repeat;
        // Nothing between the impulse and its first repeat.
        if (delay > 1)
        {
            EXPECT_LT (buffer.getMagnitude (0, 6, delay - 1), 1.0e-4f) << delay << " samples";
        }
    }
}

TEST_F (EchoModule, PingPongRepeatsAlternateBetweenTheSides)
{
    // 0.25 beats = 6000 samples; a centred impulse goes out on the left first.
    preset.delayMode = 1;
    preset.delayBeatsLeft = preset.delayBeatsRight = 0.25f;
    preset.delayFeedbackGain = 0.5f;
    auto buffer = silence (2, 26000);
    buffer.setSample (0, 10, 1.0f);
    buffer.setSample (1, 10, 1.0f);
    echo (buffer, 1.0f);

    const float w = 0.5f, g = 0.5f * 0.85f;
    const float expectedLeft[] { w, 0.0f, w * g * g, 0.0f };
    const float expectedRight[] { 0.0f, w * g, 0.0f, w * g * g * g };
    for (int repeat = 0; repeat < 4; ++repeat)
    {
        const int at = 10 + 6000 * (repeat + 1);
        EXPECT_NEAR (buffer.getSample (0, at), expectedLeft[repeat], 1.0e-5f) << "repeat " << repeat;
        EXPECT_NEAR (buffer.getSample (1, at), expectedRight[repeat], 1.0e-5f) << "repeat " << repeat;
    }
}

TEST_F (EchoModule, DampedRepeatIsTheLowPassedSaturationOfTheImpulse)
{
    // 0.25 beats = 6000 samples, no wobble and no feedback: the line holds
    // tanh (drive x) / drive, and the first repeat is its first low-pass step.
    preset.delayMode = 2;
    preset.delayBeatsLeft = preset.delayBeatsRight = 0.25f;
    preset.delayDrive = 1.55f;
    preset.delayDampingHz = 4800.0f;
    const double damping = std::exp ((double) (-juce::MathConstants<float>::twoPi * 4800.0f / 48000.0f));
    // Past 9 / drive the saturation is flat; a NaN-free huge value clamps too.
    for (const float impulse : { 0.01f, 0.3f, -1.0f, 2.5f, 8.0f, -1.0e6f })
    {
        EchoRig rig;
        rig.preset = preset;
        auto buffer = silence (2, 6200);
        buffer.setSample (0, 100, impulse);
        buffer.setSample (1, 100, impulse);
        rig.echo (buffer, 1.0f);

        const double expected = 0.5 * (1.0 - damping) * std::tanh (1.55 * (double) impulse) / 1.55;
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR (buffer.getSample (c, 6100), expected, 1.0e-6 * std::abs (expected)) << impulse << ", channel " << c;
    }
}

TEST (SpaceModule, ProcessesOnlyTheChunkWhateverTheLargestBlock)
{
    // The same chunks through engines prepared for 16- and 2048-sample blocks:
    // the shimmer and the reverb must not run over the unused part of the send buffers.
    FxPreset preset;
    preset.reverbMode = 3;
    preset.reverbSend = 0.72f;
    preset.reverbRoomSize = 0.96f;
    preset.reverbDamping = 0.24f;
    preset.reverbPreDelayMs = 26.0f;

    const auto render = [&] (int blockSize) {
        ModuleFixture fixture (48000.0, blockSize);
        auto buffer = noise (2, 9600, 0.5f);
        buffer.applyGain (2400, 7200, 0.0f);
        fixture.throughSend (buffer, [&] (int n, const GrimvaneProcessor::HostFrame&) {
            fixture.processor.processFxSpace (preset, 1.0f, n);
        });
        return buffer;
    };
    const auto small = render (16);
    const auto large = render (2048);
    float largestDifference = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < small.getNumSamples(); ++i)
            largestDifference = std::max (largestDifference, std::abs (small.getSample (c, i) - large.getSample (c, i)));
    EXPECT_EQ (largestDifference, 0.0f);
    // The reverb tail is there after the burst.
    EXPECT_GT (small.getRMSLevel (0, 4000, 5600), 1.0e-3f);
}

TEST (SpaceModule, SurvivesAZeroSampleRate)
{
    // A host that prepares with rate 0 gets rate 1; the reverb must still have
    // working comb buffers.
    FxPreset preset;
    ModuleFixture fixture (0.0, 0);
    auto buffer = noise (2, 64, 0.5f);
    fixture.throughSend (buffer, [&] (int n, const GrimvaneProcessor::HostFrame&) {
        fixture.processor.processFxSpace (preset, 1.0f, n);
    });
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
}

TEST (InputFollowerModule, TracksThePeakOfAllChannels)
{
    ModuleFixture fixture;
    auto buffer = silence (2, 16);
    buffer.setSample (1, 0, -0.8f);
    fixture.processor.processInputFollower (buffer);
    const float* envelope = fixture.processor.transitionFxEngine.inputEnvelope.getReadPointer (0);
    const float attack = std::exp (-1.0f / (0.003f * 48000.0f));
    EXPECT_NEAR (envelope[0], (1.0f - attack) * 0.8f, 1.0e-6f);
    EXPECT_LT (envelope[15], envelope[0]);
    EXPECT_EQ (fixture.processor.transitionFxEngine.inputEnvelopeLevel, envelope[15]);
}

} // namespace
