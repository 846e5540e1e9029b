/*
 * Feeds the processor made-up play head positions and checks both the frame it derives from them
 * and the values it publishes for other readers. A test sets a position on the fake head, runs one
 * timing block, then compares the returned frame with the atomics on the processor. The processor
 * remembers what the last block reported and predicts the next one from it, so the order and size
 * of the blocks within a test are part of its input. The fixture builds a new processor for each
 * test, so nothing carries over between them.
 */
#include "core/PluginProcessor.h"
#include "support/FakePlayHead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace
{
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

struct TimingFixture : ::testing::Test
{
    void SetUp() override
    {
        // At 48 kHz the default 120 bpm gives 24000 samples per quarter note, the figure the tests
        // below divide by.
        processor.prepareToPlay (48000.0, 512);
        processor.setPlayHead (&head);
    }

    // The processor keeps a pointer to the head, and head is declared after it and so destroyed
    // first. Detaching here leaves no dangling pointer for the processor's destructor.
    void TearDown() override { processor.setPlayHead (nullptr); }

    // The timing half of a block, in the order the block runs it.
    GrimvaneProcessor::HostFrame block (int n = 512)
    {
        auto frame = processor.readHostFrame (n);
        processor.trackPlayState (frame);
        return frame;
    }

    void setPosition (std::optional<double> bpm, std::optional<double> ppq, std::optional<double> barStart,
                      std::optional<juce::int64> barCount, std::optional<std::pair<int, int>> signature,
                      std::optional<juce::int64> time, bool playing)
    {
        // Starts from an empty info on each call, so an argument of nullopt means the host does
        // not report that field, not that the last value stays.
        juce::AudioPlayHead::PositionInfo info;
        if (bpm) info.setBpm (*bpm);
        if (ppq) info.setPpqPosition (*ppq);
        if (barStart) info.setPpqPositionOfLastBarStart (*barStart);
        if (barCount) info.setBarCount (*barCount);
        if (signature) info.setTimeSignature (juce::AudioPlayHead::TimeSignature { signature->first, signature->second });
        if (time) info.setTimeInSamples (*time);
        info.setIsPlaying (playing);
        head.info = info;
    }

    GrimvaneProcessor processor;
    FakePlayHead head;
};

struct PositionCase
{
    const char* what;
    // An empty optional is a field the host leaves out; a NaN or infinity is one it sends with an
    // unusable value.
    std::optional<double> bpm, ppq, barStart;
    std::optional<juce::int64> barCount;
    std::optional<std::pair<int, int>> signature;
    // Expected frame and published fields.
    double bpmOut, barLength, beatLength, barStartOut;
    bool bpmValid, ppqValid, barStartValid;
    // Both count from 1. A 0 means that no position is published, and the test also derives the
    // expected hostPositionValid from it.
    int barNumber, beatNumber;
    float beatPhase, barPhase;
};

// In the first row, position 9.5 is 1.5 quarters past the bar start at 8: beat 2 with phase 0.5,
// and bar phase 1.5 / 4 = 0.375. The host's bar count is zero-based, so 2 shows as bar 3. In 6/8 a
// bar is 6 * 4 / 8 = 3 quarters and a beat 0.5. Bar lengths stay within 1 to 32 quarters. With no
// usable bar start the grid gives it: position 13 in 4/4 falls in the bar from 12, bar 12 / 4 + 1
// = 4, and -3.5 rounds down to -4.
const PositionCase positionCases[] = {
    { "4/4 at 120", 120.0, 9.5, 8.0, 2, std::pair { 4, 4 }, 120.0, 4, 1, 8, true, true, true, 3, 2, 0.5f, 0.375f },
    { "exactly on a bar line", 120.0, 8.0, 8.0, 2, std::pair { 4, 4 }, 120.0, 4, 1, 8, true, true, true, 3, 1, 0.0f, 0.0f },
    { "6/8", 140.0, 4.25, 3.0, 1, std::pair { 6, 8 }, 140.0, 3, 0.5, 3, true, true, true, 2, 3, 0.5f, 1.25f / 3.0f },
    { "7/4", 150.0, 10.0, 7.0, 1, std::pair { 7, 4 }, 150.0, 7, 1, 7, true, true, true, 2, 4, 0.0f, 3.0f / 7.0f },
    { "64/4 clamps the bar", 150.0, 40.0, 32.0, 1, std::pair { 64, 4 }, 150.0, 32, 1, 32, true, true, true, 2, 9, 0.0f, 0.25f },
    { "3/32 clamps the bar to a quarter", 150.0, 2.0625, 2.0, 2, std::pair { 3, 32 }, 150.0, 1, 0.125, 2, true, true, true, 3, 1, 0.5f, 0.0625f },
    { "bar start after the position is rebuilt", 120.0, 9.5, 10.0, std::nullopt, std::pair { 4, 4 }, 120.0, 4, 1, 8, true, true, false, 3, 2, 0.5f, 0.375f },
    { "no bar start, derived from the grid", 120.0, 13.0, std::nullopt, std::nullopt, std::nullopt, 120.0, 4, 1, 12, true, true, false, 4, 2, 0.0f, 0.25f },
    { "time signature 0/0 ignored", 120.0, 1.0, 0.0, 0, std::pair { 0, 0 }, 120.0, 4, 1, 0, true, true, true, 1, 2, 0.0f, 0.25f },
    { "negative position shows bar 1", 120.0, -3.5, std::nullopt, std::nullopt, std::pair { 4, 4 }, 120.0, 4, 1, -4, true, true, false, 1, 1, 0.5f, 0.125f },
    { "NaN tempo keeps 120 and hides the position", nan, 9.5, 8.0, 2, std::pair { 4, 4 }, 120.0, 4, 1, 8, false, true, true, 0, 0, 0.0f, 0.0f },
    { "negative tempo keeps 120", -90.0, 9.5, 8.0, 2, std::pair { 4, 4 }, 120.0, 4, 1, 8, false, true, true, 0, 0, 0.0f, 0.0f },
    { "infinite position is ignored", 120.0, inf, nan, std::nullopt, std::pair { 4, 4 }, 120.0, 4, 1, 0, true, false, false, 0, 0, 0.0f, 0.0f },
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PositionCase.
void PrintTo (const PositionCase& c, std::ostream* os) { *os << c.what; }

class PositionTable : public TimingFixture, public ::testing::WithParamInterface<PositionCase> {};

TEST_P (PositionTable, FrameAndPublishedFields)
{
    const auto& c = GetParam();
    setPosition (c.bpm, c.ppq, c.barStart, c.barCount, c.signature, 1000, true);
    const auto frame = block();

    // Holds in every row, even with a NaN tempo or an infinite position: it says that the head
    // answered, while hostPositionValid further down also needs a usable tempo and position.
    EXPECT_TRUE (frame.positionValid);
    EXPECT_DOUBLE_EQ (frame.bpm, c.bpmOut);
    EXPECT_DOUBLE_EQ (frame.samplesPerBeat, 48000.0 * 60.0 / c.bpmOut);
    EXPECT_DOUBLE_EQ (frame.barLengthQuarters, c.barLength);
    EXPECT_DOUBLE_EQ (frame.beatLengthQuarters, c.beatLength);
    EXPECT_DOUBLE_EQ (frame.barStartPpq, c.barStartOut);
    EXPECT_EQ (frame.bpmValid, c.bpmValid);
    EXPECT_EQ (frame.ppqValid, c.ppqValid);
    EXPECT_EQ (frame.barStartValid, c.barStartValid);
    // Expected even in the rows where the host sends no bar count.
    EXPECT_TRUE (frame.barCountValid);
    EXPECT_TRUE (std::isfinite (frame.ppqPosition));

    EXPECT_EQ (processor.hostPositionValid.load(), c.barNumber != 0);
    EXPECT_EQ (processor.hostBarNumber.load(), c.barNumber);
    EXPECT_EQ (processor.hostBeatNumber.load(), c.beatNumber);
    EXPECT_FLOAT_EQ (processor.hostBeatPhase.load(), c.beatPhase);
    EXPECT_FLOAT_EQ (processor.hostBarPhase.load(), c.barPhase);
    EXPECT_DOUBLE_EQ (processor.hostBpm.load(), c.bpmOut);
}

INSTANTIATE_TEST_SUITE_P (HostTiming, PositionTable, ::testing::ValuesIn (positionCases),
                          [] (const auto& info)
                          {
                              // GoogleTest accepts only letters, digits and underscores in a test
                              // name, so "6/8" becomes "68". Two rows must not shrink to the same
                              // name, as duplicates are rejected.
                              juce::String name (info.param.what);
                              return name.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").toStdString();
                          });

TEST_F (TimingFixture, ExtremeHostValuesStayFiniteAndCapTheBarNumber)
{
    // A position of 1e300 lies some 2.5e299 bars in, far beyond an int, so the published number
    // stops at the largest int.
    setPosition (120.0, 1.0e300, std::nullopt, std::nullopt, std::pair { 4, 4 }, std::numeric_limits<juce::int64>::max(), true);
    const auto frame = block();
    EXPECT_TRUE (std::isfinite (frame.barStartPpq));
    EXPECT_EQ (processor.hostBarNumber.load(), 2147483647);

    // The other end: the smallest bar count still shows as bar 1.
    setPosition (120.0, 4.0, 4.0, std::numeric_limits<juce::int64>::min(), std::pair { 4, 4 }, 0, true);
    block();
    EXPECT_EQ (processor.hostBarNumber.load(), 1);
}

TEST_F (TimingFixture, NoPlayHeadRunsOnAtTheDefaultTempo)
{
    processor.setPlayHead (nullptr);
    juce::AudioBuffer<float> buffer (2, 480);
    buffer.clear();
    juce::MidiBuffer midi;
    for (int i = 0; i < 3; ++i)
        processor.processBlock (buffer, midi);

    // 120 bpm at 48 kHz: 480 samples are 0.02 quarter notes.
    EXPECT_NEAR (processor.nextBlockPpq, 0.06, 1e-12);
    // Reads a fourth block without processing it: with no host position, the frame starts where
    // the three processed blocks ended, 3 * 0.02 = 0.06.
    const auto frame = processor.readHostFrame (480);
    EXPECT_FALSE (frame.positionValid);
    EXPECT_DOUBLE_EQ (frame.bpm, 120.0);
    EXPECT_NEAR (frame.ppqPosition, 0.06, 1e-12);
    EXPECT_FALSE (processor.hostPositionValid.load());
    EXPECT_EQ (processor.hostBarNumber.load(), 0);
}

TEST_F (TimingFixture, HeadWithoutPositionIsLikeNoHead)
{
    // The head stays attached but has no position to give, which is a different path from a null
    // play head.
    head.present = false;
    const auto frame = block();
    EXPECT_FALSE (frame.positionValid);
    EXPECT_FALSE (frame.playing);
    EXPECT_DOUBLE_EQ (frame.samplesPerBeat, 24000.0);
}

TEST_F (TimingFixture, PlayIsInferredOnTheThirdAdvancingBlock)
{
    const int n = 512;
    const double step = n / 24000.0;
    double ppq = 4.0;
    std::vector<bool> played;
    // ppq outlives the loop on purpose: afterwards it holds the position predicted for a fifth
    // block, and the miss below is measured from there.
    for (int i = 0; i < 4; ++i, ppq += step)
    {
        setPosition (120.0, ppq, std::nullopt, std::nullopt, std::pair { 4, 4 }, std::nullopt, false);
        const auto frame = block (n);
        played.push_back (frame.playing);
        EXPECT_EQ (frame.playingInferred, frame.playing);
    }
    // The first block has nothing to be compared with, the second matches its prediction once, and
    // the third matches a second time in a row, which is what turns play on.
    EXPECT_EQ (played, (std::vector<bool> { false, false, true, true }));
    EXPECT_TRUE (processor.hostPlaying.load());

    // A block that misses its prediction starts the count again.
    setPosition (120.0, ppq + 0.5, std::nullopt, std::nullopt, std::pair { 4, 4 }, std::nullopt, false);
    // Half a quarter note is 12000 samples off the prediction, so the matches collected so far are
    // dropped.
    EXPECT_FALSE (block (n).playing);
    setPosition (120.0, ppq + 0.5 + step, std::nullopt, std::nullopt, std::pair { 4, 4 }, std::nullopt, false);
    EXPECT_FALSE (block (n).playing);
    setPosition (120.0, ppq + 0.5 + 2 * step, std::nullopt, std::nullopt, std::pair { 4, 4 }, std::nullopt, false);
    EXPECT_TRUE (block (n).playing);
}

TEST_F (TimingFixture, InferenceStaysOffOnceTheHostReportedPlayingUntilPrepare)
{
    const double step = 512 / 24000.0;
    setPosition (120.0, 0.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
    block();
    // Five blocks that each advance by exactly one step would be enough to infer play, but a host
    // that has once reported playing is taken at its word when it says stopped.
    for (int i = 1; i < 6; ++i)
    {
        setPosition (120.0, i * step, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
        EXPECT_FALSE (block().playing);
    }

    // Preparing forgets that the host ever reported playing, so the same steps lead to inferred
    // play again on the third block.
    processor.prepareToPlay (48000.0, 512);
    for (int i = 0; i < 3; ++i)
    {
        setPosition (120.0, i * step, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
        EXPECT_EQ (block().playing, i == 2);
    }
}

TEST_F (TimingFixture, SampleTimeAloneCanInferPlay)
{
    for (int i = 0; i < 3; ++i)
    {
        // With no position in quarter notes, the times 5000, 5512 and 6024 alone show the
        // transport moving.
        setPosition (std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 5000 + i * 512, false);
        EXPECT_EQ (block().playing, i == 2);
    }
}

TEST_F (TimingFixture, JumpAgainstThePredictedPosition)
{
    const double step = 512 / 24000.0;
    // The jump tolerance is 16 samples, written in quarter notes at 120 bpm.
    const double tol = 16.0 / 24000.0;
    setPosition (120.0, 0.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
    EXPECT_FALSE (block().jumped) << "the first playing block never jumps";
    setPosition (120.0, step + 0.9 * tol, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
    EXPECT_FALSE (block().jumped);
    // The prediction starts from the last reported position, not from the start of play: step +
    // 0.9 tol leads to 2 * step + 0.9 tol. This block is therefore 1.1 tol off, about 17.6
    // samples, and earlier small errors do not add up.
    setPosition (120.0, 2 * step + 0.9 * tol + 1.1 * tol, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
    EXPECT_TRUE (block().jumped);

    // Stop, then start somewhere else: not a jump.
    setPosition (120.0, 40.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
    EXPECT_FALSE (block().jumped);
    setPosition (120.0, 80.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
    EXPECT_FALSE (block().jumped);
}

TEST_F (TimingFixture, SampleTimeJumpNeedsMoreThanTwoBlocks)
{
    const int n = 64;
    setPosition (std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, true);
    block (n);
    // Block one predicts 64 and the host reports 192. The difference of 128 is exactly the limit,
    // which still passes.
    setPosition (std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, n + 128, true);
    EXPECT_FALSE (block (n).jumped) << "128 samples off is within max(32, 2n)";
    // Now 192 + 64 = 256 is predicted and 385 reported, one sample over the limit.
    setPosition (std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 2 * n + 128 + 129, true);
    EXPECT_TRUE (block (n).jumped);
}

TEST_F (TimingFixture, PositionWithoutTempoIsJudgedBySampleTime)
{
    // A host at 150 bpm that sends positions and sample times but no tempo:
    // predicting positions at the default 120 would call every block a jump.
    const int n = 512;
    // A quarter note lasts 19200 samples at 150 bpm. Predicted at 120, each block would seem 128
    // samples off, well above the 16 allowed.
    const double step = n / (48000.0 * 60.0 / 150.0);
    for (int i = 0; i < 8; ++i)
    {
        setPosition (std::nullopt, i * step, std::nullopt, std::nullopt, std::pair { 4, 4 }, (juce::int64) i * n, true);
        EXPECT_FALSE (block (n).jumped) << "block " << i;
    }
    // The position moves on by one normal step while the time lands 48512 samples past its
    // prediction, so the jump can come from the sample time alone.
    setPosition (std::nullopt, 8 * step, std::nullopt, std::nullopt, std::pair { 4, 4 }, 9 * n + 48000, true);
    EXPECT_TRUE (block (n).jumped);

    // Once the tempo turns up, the first block has no position prediction to fail.
    setPosition (150.0, 9 * step, std::nullopt, std::nullopt, std::pair { 4, 4 }, 10 * n + 48000, true);
    EXPECT_FALSE (block (n).jumped);
}

TEST_F (TimingFixture, PublishedPositionClearsAfterPrepare)
{
    setPosition (120.0, 9.5, 8.0, 2, std::pair { 4, 4 }, 0, true);
    block();
    // Stops the test if nothing was published, since the checks for cleared values would then pass
    // without proving anything.
    ASSERT_EQ (processor.hostBarNumber.load(), 3);
    processor.releaseResources();
    EXPECT_EQ (processor.hostBarNumber.load(), 0);
    EXPECT_FALSE (processor.hostPositionValid.load());
    EXPECT_FALSE (processor.hostBpmValid.load());
    // The tempo reads 120 with its valid flag off: a default to fall back on, not a report from
    // the host.
    EXPECT_DOUBLE_EQ (processor.hostBpm.load(), 120.0);
}
} // namespace
