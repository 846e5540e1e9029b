#include "engines/LoopSlice.h"

#include "support/ModuleFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr int historyAt48k = 1548000;

TEST (LoopSlice, EveryDivisionAt150BpmAnd48kHz)
{
    // 150 BPM at 48 kHz: 19200 samples per beat.
    const int expected[] { 2400, 3600, 4800, 7200, 9600, 14400, 19200, 28800, 38400, 57600, 76800, 153600, 230400, 307200 };
    for (int index = 0; index < 14; ++index)
        EXPECT_EQ (loopSliceLength (index, 19200.0, historyAt48k), expected[index]) << "choice " << index;
}

TEST (LoopSlice, IsAtLeast32SamplesAndAtMostTheHistory)
{
    // A 1/32 note at 6000 BPM and 48 kHz is 60 samples; at 20000 BPM, 18.
    EXPECT_EQ (loopSliceLength (0, 480.0, historyAt48k), 60);
    EXPECT_EQ (loopSliceLength (0, 144.0, historyAt48k), 32);
    // Four bars at 20 BPM would be 2304000 samples.
    EXPECT_EQ (loopSliceLength (13, 144000.0, historyAt48k), historyAt48k);
    // A tempo so slow that the length overflows an int, or no tempo at all.
    EXPECT_EQ (loopSliceLength (13, 1.0e300, historyAt48k), historyAt48k);
    EXPECT_EQ (loopSliceLength (13, std::numeric_limits<double>::infinity(), historyAt48k), historyAt48k);
    EXPECT_EQ (loopSliceLength (6, std::numeric_limits<double>::quiet_NaN(), historyAt48k), 32);
}

TEST (LoopSlice, RoundsHalfSamplesAwayFromZero)
{
    // 1/32D at 44.1 kHz and 128 BPM: 20671.875 × 0.1875 = 3875.98...; 1/32 at 22050.5: 2756.3125.
    EXPECT_EQ (loopSliceLength (1, 20671.875, historyAt48k), 3876);
    EXPECT_EQ (loopSliceLength (0, 260.0, historyAt48k), 33); // 32.5
}

TEST (LoopSlice, ChoiceValuesRoundToTheNearestDivision)
{
    EXPECT_EQ (loopDivisionIndex (6.0f), 6);
    EXPECT_EQ (loopDivisionIndex (6.49f), 6);
    EXPECT_EQ (loopDivisionIndex (6.5f), 7);
    EXPECT_EQ (loopDivisionIndex (-3.0f), 0);
    EXPECT_EQ (loopDivisionIndex (40.0f), 13);
}

// The value that says when a sample was recorded: exact in a float, and within
// the engines' input bound for the longest slices.
float tag (int sample) { return (float) sample / 32768.0f; }

// A ramp whose every sample says when it was recorded.
// The lead-in before a slice that the wraps blend, and the length of the
// fades: 3 ms at 48 kHz.
constexpr int leadIn = 144;

juce::AudioBuffer<float> timeRamp (int samples)
{
    juce::AudioBuffer<float> buffer (2, samples);
    for (int i = 0; i < samples; ++i)
    {
        buffer.setSample (0, i, tag (i));
        buffer.setSample (1, i, -tag (i));
    }
    return buffer;
}

struct LoopModule : ::testing::Test
{
    void SetUp() override
    {
        // 150 BPM at 48 kHz: 19200 samples per beat.
        fixture.frame.bpm = 150.0;
        fixture.frame.samplesPerBeat = 19200.0;
        fixture.harness.setParameter ("loopOn", 1.0f);
    }

    void loop (juce::AudioBuffer<float>& buffer)
    {
        fixture.inChunks (buffer, [&] (juce::AudioBuffer<float>& chunk, const GrimvaneProcessor::HostFrame& chunkFrame) {
            fixture.processor.processFxLoop (chunk, chunkFrame);
        });
    }

    ModuleFixture fixture;
};

TEST_F (LoopModule, EachDivisionReplaysItsSliceAndWrapsAt150Bpm)
{
    for (int choice = 0; choice < 14; ++choice)
    {
        const int length = (int) (19200.0 * loopDivisionBeats[(size_t) choice]);
        fixture.processor.transitionFxEngine.resetFull();
        fixture.harness.setParameter ("loopLength", (float) choice);

        // Live until a whole slice and the lead-in that its wraps blend are
        // recorded, then that slice over and over: exact outside the fades
        // into the first pass and into each wrap.
        const int engage = length + leadIn;
        auto buffer = timeRamp (engage + 3 * length);
        loop (buffer);
        bool matches = true;
        for (int i = 0; i < buffer.getNumSamples() && matches; ++i)
        {
            const int position = (i - engage) % length;
            if (i >= engage && (i - engage < leadIn || position >= length - leadIn))
                continue;
            const float expected = tag (i < engage ? i : engage - length + position);
            matches = buffer.getSample (0, i) == expected && buffer.getSample (1, i) == -expected;
            EXPECT_TRUE (matches) << "choice " << choice << " sample " << i << ": " << buffer.getSample (0, i);
        }
        EXPECT_EQ (fixture.processor.transitionFxEngine.loopLengthSamples, length) << "choice " << choice;
    }
}

TEST_F (LoopModule, AShorterDivisionReplaysTheEndOfTheRecording)
{
    // From 1/4 (19200) to 1/8 (9600) while looping: the new loop is the second
    // half of the old one (which engaged at 19200 + 144), from its start.
    fixture.harness.setParameter ("loopLength", 6.0f);
    auto first = timeRamp (19200 + 320);
    loop (first);
    fixture.harness.setParameter ("loopLength", 4.0f);
    auto second = timeRamp (9600 + 16);
    loop (second);
    EXPECT_EQ (second.getSample (0, leadIn), tag (9744 + leadIn));
    EXPECT_EQ (second.getSample (0, 9600 - leadIn - 1), tag (19343 - leadIn));
    EXPECT_EQ (second.getSample (0, 9600), tag (9744));
}

TEST_F (LoopModule, NonFiniteInputIsRecordedAsSilenceAndAbsurdInputWithinTheBound)
{
    // 1/32: 2400 samples from 144 on, replayed exactly from the second pass.
    fixture.harness.setParameter ("loopLength", 0.0f);
    auto buffer = timeRamp (3 * 2400);
    buffer.setSample (0, 205, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (1, 206, std::numeric_limits<float>::infinity());
    buffer.setSample (0, 208, -1.0e30f);
    loop (buffer);
    const int secondPass = 2544 + 2400 - leadIn;
    EXPECT_EQ (buffer.getSample (0, secondPass + 205), 0.0f);
    EXPECT_EQ (buffer.getSample (1, secondPass + 206), 0.0f);
    EXPECT_EQ (buffer.getSample (0, secondPass + 207), tag (207));
    EXPECT_EQ (buffer.getSample (0, secondPass + 208), -64.0f);
}

TEST_F (LoopModule, NonFiniteInputRecordedWhileIdleReplaysAsSilenceAndAbsurdInputWithinTheBound)
{
    // The idle recording takes the block as the host sent it. The 1/32 slice
    // is 144..2543; sample 100 lies in the lead-in that each wrap blends.
    fixture.harness.setParameter ("loopLength", 0.0f);
    auto idle = timeRamp (2400 + leadIn);
    idle.setSample (0, 205, std::numeric_limits<float>::quiet_NaN());
    idle.setSample (1, 206, -std::numeric_limits<float>::infinity());
    idle.setSample (0, 208, 1.0e30f);
    idle.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    idle.setSample (1, 100, std::numeric_limits<float>::infinity());
    fixture.processor.captureFxLoopHistory (idle);

    auto buffer = silence (2, 3 * 2400);
    loop (buffer);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_LE (std::abs (buffer.getSample (c, i)), 64.0f) << "channel " << c << " sample " << i;
    const int secondPass = 2400 - leadIn;
    EXPECT_EQ (buffer.getSample (0, secondPass + 205), 0.0f);
    EXPECT_EQ (buffer.getSample (1, secondPass + 206), 0.0f);
    EXPECT_EQ (buffer.getSample (0, secondPass + 207), tag (207));
    EXPECT_EQ (buffer.getSample (0, secondPass + 208), 64.0f);
}

TEST_F (LoopModule, SwitchingTheLoopOffPassesLiveAndEmptiesTheHistory)
{
    fixture.harness.setParameter ("loopLength", 0.0f);
    auto looping = timeRamp (2400 + 160);
    loop (looping);
    fixture.harness.setParameter ("loopOn", 0.0f);
    auto live = timeRamp (160);
    loop (live);
    EXPECT_EQ (live.getSample (0, leadIn), tag (leadIn)) << "live once the loop has faded out";
    EXPECT_EQ (fixture.processor.transitionFxEngine.historyFilled, 160);
}

TEST_F (LoopModule, ASliceAcrossTheRingsEndReplaysInOrder)
{
    // The history wraps and 10000 samples are written past the ring's start,
    // so the last 1/4 (19200 samples) straddles the ring's end.
    const int ring = fixture.processor.transitionFxEngine.fxLoopHistory.getNumSamples();
    const int recorded = ring + 10000;
    fixture.harness.setParameter ("loopLength", 6.0f);
    fixture.processor.captureFxLoopHistory (timeRamp (recorded));
    ASSERT_EQ (fixture.processor.transitionFxEngine.historyWrite, 10000);

    constexpr int length = 19200;
    auto buffer = silence (2, 3 * length);
    loop (buffer);
    int compared = 0;
    for (int i = leadIn; i < buffer.getNumSamples(); ++i)
    {
        const int position = i % length;
        if (position >= length - leadIn)
            continue;
        const float expected = tag (recorded - length + position);
        ASSERT_EQ (buffer.getSample (0, i), expected) << "sample " << i;
        ASSERT_EQ (buffer.getSample (1, i), -expected) << "sample " << i;
        ++compared;
    }
    EXPECT_EQ (compared, 3 * (length - leadIn) - leadIn);
}

TEST_F (LoopModule, IdleCaptureFeedsTheLoopThatFollows)
{
    // A mono block recorded while the engine idles is there to loop at once.
    fixture.harness.setParameter ("loopLength", 0.0f);
    juce::AudioBuffer<float> idle (1, 2400 + leadIn);
    for (int i = 0; i < idle.getNumSamples(); ++i)
        idle.setSample (0, i, tag (i));
    fixture.processor.captureFxLoopHistory (idle);
    auto buffer = silence (2, 160);
    loop (buffer);
    EXPECT_EQ (buffer.getSample (0, 150), tag (leadIn + 150));
    EXPECT_EQ (buffer.getSample (1, 150), tag (leadIn + 150));
}

} // namespace
