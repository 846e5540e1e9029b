/*
 * Checks when a fill is armed, where it starts and ends, which samples it changes and what status
 * it publishes. Most tests place a frame at a position in quarters, render a few samples to arm or
 * start the fill, then move or continue the frame and inspect the engine. Rendering advances the
 * frame it is given, so consecutive calls are continuous unless a test assigns a new one. At 150
 * BPM and 48 kHz a quarter is 19200 samples and a step 1200; the expected sample positions follow
 * from these.
 */
#include "support/FillFixtures.h"
#include "support/ParameterValues.h"

#include <gtest/gtest.h>

namespace
{
using fill::frameAt;


// A custom pattern with hits at the given (row, column) cells.
void setCustomCells (GrimvaneProcessor& p, const std::vector<std::pair<int, int>>& cells)
{
    // Stays open until the function returns, so a reader cannot accept a half-cleared grid or new
    // cells with the old custom flag.
    PatternEdit edit (p.patternRevision);
    for (auto& r : p.buildBeatSteps)
        for (auto& cell : r)
            cell.store (0);
    for (const auto& [row, column] : cells)
        p.buildBeatSteps[(size_t) row][(size_t) column].store (1);
    p.buildCustomPattern.store (true);
}

// A custom pattern with hits in the last beat row only.
void setCustomHits (GrimvaneProcessor& p, std::initializer_list<int> columns)
{
    std::vector<std::pair<int, int>> cells;
    // Row 3 is the last beat and its 16 columns divide it evenly: with a drop at 16, column 8
    // falls at 15.5.
    for (int c : columns)
        cells.emplace_back (3, c);
    setCustomCells (p, cells);
}

struct ScheduleCase
{
    const char* name;
    // Bit n selects phrase bar n + 1, so 8 is bar 4 and 3 is bars 1 and 2.
    int mask;
    // 0 is one beat, 1 two beats and 2 a whole bar.
    uint8_t duration;
    double ppq;
    // Taken modulo four for the phrase position: INT64_MAX - 1 leaves 2, phrase bar 3, so bar 4 is
    // the next one and ends at 8. INT64_MIN leaves 0, phrase bar 1.
    int64_t barCount;
    double barLength, beatLength;
    // Expected drop position and fill length, both in quarters.
    double end, length;
};

// At 150 BPM: bar 4 only, bars 1-2, a saved mask of 0, phrase positions near the int64 limits, 3/4 and tiny beats.
const ScheduleCase scheduleCases[] {
    { "bar 4 from phrase bar 1 ends four bars on", 8, 0, 0.5, 0, 4.0, 1.0, 16.0, 1.0 },
    { "bars 1 and 2 from phrase bar 2 end with the current bar", 3, 0, 4.5, 1, 4.0, 1.0, 8.0, 1.0 },
    { "a mask of 0 counts as bar 4", 0, 0, 0.5, 0, 4.0, 1.0, 16.0, 1.0 },
    { "the current bar at phrase bar 4 ends the fill with it", 8, 0, 12.25, 3, 4.0, 1.0, 16.0, 1.0 },
    { "a bar count near the int64 maximum keeps its phrase position", 8, 0, 0.5, INT64_MAX - 1, 4.0, 1.0, 8.0, 1.0 },
    { "a bar count at the int64 minimum keeps its phrase position", 8, 0, 0.5, INT64_MIN, 4.0, 1.0, 16.0, 1.0 },
    { "two beats in 3/4 last two quarters", 8, 1, 0.5, 0, 3.0, 1.0, 12.0, 2.0 },
    { "a bar in 3/4 lasts three quarters", 8, 2, 0.5, 0, 3.0, 1.0, 12.0, 3.0 },
    { "a beat of 0.0625 counts as 0.125", 8, 0, 0.5, 0, 4.0, 0.0625, 16.0, 0.125 },
    { "a length above 2 counts as one beat", 8, 7, 0.5, 0, 4.0, 1.0, 16.0, 1.0 },
};

class FillSchedule : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P (FillSchedule, EndsTheFillAtTheNearestSelectedBarEnd)
{
    const auto& c = GetParam();
    fill::Engine e;
    e.processor.buildTargetBarMask.store (c.mask);
    e.processor.buildDuration.store (c.duration);

    auto frame = frameAt (c.ppq);
    frame.barCount = c.barCount;
    frame.barStartPpq = c.barLength * std::floor (c.ppq / c.barLength);
    frame.barLengthQuarters = c.barLength;
    frame.beatLengthQuarters = c.beatLength;
    // One sample is enough to schedule the fill, and it keeps the published distance to the drop
    // measured from exactly c.ppq.
    e.render (frame, 1, 1);

    ASSERT_EQ (e.engine().fillState, SampleBuildEngine::armed);
    EXPECT_DOUBLE_EQ (e.engine().fillEndPpq, c.end);
    EXPECT_DOUBLE_EQ (e.engine().fillLengthQuarters, c.length);
    EXPECT_DOUBLE_EQ (e.engine().fillStartPpq, e.engine().fillEndPpq - c.length);
    EXPECT_DOUBLE_EQ (e.processor.fillBeatsToDrop.load(), e.engine().fillEndPpq - c.ppq);
    EXPECT_EQ (e.processor.fillLiveState.load(), 1);
}

INSTANTIATE_TEST_SUITE_P (Cases, FillSchedule, ::testing::ValuesIn (scheduleCases),
                          [] (const auto& info) { return fill::caseName (info.param.name); });

// Arms a one-beat fill ending at 16 with custom hits in row 3 and every step on the grid.
struct ArmedFill
{
    explicit ArmedFill (std::initializer_list<int> columns)
    {
        e.processor.buildGridDivision.store (3);
        setCustomHits (e.processor, columns);
        // One beat ahead of the window 15..16, so these 64 samples can arm the fill but not start
        // it.
        auto frame = frameAt (14.0);
        e.render (frame, 64, 64);
        // A fatal ASSERT returns from the function, which a constructor does not allow.
        EXPECT_EQ (e.engine().fillState, SampleBuildEngine::armed);
    }

    fill::Engine e;
};

TEST (FillStart, TheSearchBeginsAfterAStepAlreadyUnderWay)
{
    const std::pair<int, int> cases[] { { 0, 5 }, { 10, 9 } }; // samples after step 5 starts, first step
    for (const auto& [late, first] : cases)
    {
        ArmedFill armed ({ 5, 9 });
        // 5/16 of a beat past 15 is the exact start of step 5; ten samples later is still well
        // inside its 1200.
        auto frame = frameAt (15.0 + 5.0 / 16.0 + late / 19200.0);
        armed.e.render (frame, 1, 1);
        auto& engine = armed.e.engine();
        EXPECT_EQ (engine.fillState, SampleBuildEngine::playing) << late;
        EXPECT_EQ (engine.firstStep, first) << late;
        // At the exact start, step 5 fires in that very sample.
        EXPECT_EQ (engine.voicePools[0].voices[0].active, late == 0) << late;
        // The step under way is recorded even when it came too late to fire, so it is not taken
        // for a new one on the next sample.
        EXPECT_EQ (engine.lastStep, 5) << late;
    }
}

TEST (FillSchedule, AHitOffTheGridNeverArmsAFill)
{
    fill::Engine e;
    e.processor.buildGridDivision.store (0);
    setCustomHits (e.processor, { 2 });
    auto frame = frameAt (14.0);
    // Two beats from 14.0 cover the whole window up to the drop, so a fill would have had every
    // chance to start.
    const auto out = e.render (frame, 38400, 512);
    EXPECT_EQ (e.engine().fillState, SampleBuildEngine::idle);
    for (int i = 0; i < out.getNumSamples(); ++i)
        ASSERT_EQ (out.getSample (0, i), 0.1f);
}

TEST (FillSchedule, MovingTheGridReschedulesAnArmedFillButNotAPlayingOne)
{
    ArmedFill armed ({ 0, 8 });
    auto& engine = armed.e.engine();
    armed.e.processor.buildGridDivision.store (2);
    // Still before the window, so the new grid can be taken up by scheduling the fill again.
    auto frame = frameAt (14.5);
    armed.e.render (frame, 1, 1);
    EXPECT_EQ (engine.fillState, SampleBuildEngine::armed);
    EXPECT_EQ (engine.scheduledGrid, 2);

    // Column 0 begins here, so a single sample takes the fill from armed to playing.
    frame = frameAt (15.0);
    armed.e.render (frame, 1, 1);
    ASSERT_EQ (engine.fillState, SampleBuildEngine::playing);
    armed.e.processor.buildGridDivision.store (0);
    armed.e.render (frame, 512, 512);
    EXPECT_EQ (engine.fillState, SampleBuildEngine::playing);
    // A playing fill keeps the grid it was scheduled with, whatever the setting says now.
    EXPECT_EQ (engine.scheduledGrid, 2);
}

// Renders two beats from 14.0 with the fill's one-beat window 15..16.
juce::AudioBuffer<float> renderFill (fill::Engine& e, int block, juce::Random* random = nullptr)
{
    auto frame = frameAt (14.0);
    // 38400 samples reach the drop at 16; 2000 more let comparisons cover the output after it.
    juce::AudioBuffer<float> out (2, 38400 + 2000);
    for (int done = 0; done < out.getNumSamples();)
    {
        // With a random source the block argument is ignored and sizes run from 1 to 512, cut to
        // what remains.
        const int size = std::min (random != nullptr ? 1 + random->nextInt (512) : block, out.getNumSamples() - done);
        const auto part = e.render (frame, size, size);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, done, part, c, 0, size);
        done += size;
    }
    return out;
}

// Looks at channel 0 without tolerance and returns -1 when nothing differs; b must be at least as
// long as a.
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        if (a.getSample (0, i) != b.getSample (0, i))
            return i;
    return -1;
}

TEST (FillTiming, EveryBlockSizeRendersTheSameFill)
{
    fill::Engine reference;
    const auto expected = renderFill (reference, 512);
    // The reference must differ from the plain 0.1 input, or equal renders would prove nothing
    // about a fill.
    EXPECT_NE (firstDifference (expected, [] { juce::AudioBuffer<float> t (2, 40400); fill::fillConstant (t, 0.1f); return t; }()), -1);

    juce::Random random (12);
    for (const int block : { 1, 64, 0 })
    {
        fill::Engine e;
        const auto out = renderFill (e, block, block == 0 ? &random : nullptr);
        EXPECT_EQ (firstDifference (expected, out), -1) << block;
    }
}

TEST (FillTiming, EachHitFirstSoundsOnTheSampleAfterItsStepBegins)
{
    for (const int column : { 0, 8, 12 })
    {
        fill::Engine loud, silent;
        // A silent kick leaves the rest of the fill's processing the same in both renders, so
        // their first difference is the kick itself.
        silent.setKick (fill::makeAsset (4800, 48000.0, [] (int) { return 0.0f; }));
        for (auto* e : { &loud, &silent })
            setCustomHits (e->processor, { column });
        const auto a = renderFill (loud, 512);
        const auto b = renderFill (silent, 512);
        // Counted from 14.0, one beat before the window: column 8 gives 1.5 * 19200 = 28800, and
        // the first difference is expected at 28801.
        const int stepStart = (int) ((1.0 + column / 16.0) * 19200.0);
        EXPECT_EQ (firstDifference (a, b), stepStart + 1) << column;
    }
}

TEST (FillEnd, TheDropSampleAndTheRestOfTheBlockAreLeftUntouched)
{
    fill::Engine e;
    auto frame = frameAt (15.6);
    bool ended = false;
    // The drop is 0.4 beats or 7680 samples away; stopping 100 short puts it at index 100 of the
    // next block.
    e.render (frame, 7680 - 100, 512, 0.1f, 2, nullptr, &ended);
    ASSERT_FALSE (ended);
    ASSERT_EQ (e.engine().fillState, SampleBuildEngine::playing);

    const auto out = e.render (frame, 512, 512, 0.1f, 2, nullptr, &ended);
    EXPECT_TRUE (ended);
    const auto& gate = e.engine().outputStageGate;
    for (int i = 0; i < 512; ++i)
    {
        EXPECT_EQ (gate.getSample (0, i) == 1.0f, i < 100) << i;
        if (i >= 100)
        {
            ASSERT_EQ (out.getSample (0, i), 0.1f) << i;
        }
    }
    EXPECT_NE (out.getSample (0, 99), 0.1f);
    EXPECT_EQ (e.engine().fillState, SampleBuildEngine::armed); // the next fill is already waiting
}

TEST (FillEnd, IntensityBelowHalfStopsAPlayingFillAtOnce)
{
    fill::Engine e;
    auto frame = frameAt (15.6);
    e.render (frame, 64, 64);
    ASSERT_EQ (e.engine().fillState, SampleBuildEngine::playing);

    juce::AudioBuffer<float> block (2, 64);
    fill::fillConstant (block, 0.1f);
    // The position is still inside the window, so it is the intensity that ends the fill. The call
    // returns true because it stopped one, and the block must come back unchanged.
    EXPECT_TRUE (e.processor.processSampleBuild (block, e.processor.sampleBuildPresets[0], 0.49f, frame, false));
    EXPECT_EQ (e.engine().fillState, SampleBuildEngine::idle);
    EXPECT_EQ (e.processor.fillLiveState.load(), 0);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (block.getSample (1, i), 0.1f);
    // An idle engine stopped again reports nothing.
    EXPECT_FALSE (e.processor.processSampleBuild (block, e.processor.sampleBuildPresets[0], 0.49f, frame, false));
}

TEST (FillGate, CoversExactlyTheRenderedSamples)
{
    fill::Engine e;
    // Step 8 starts at 15.5; the block begins 300 samples before it.
    auto frame = frameAt (15.5 - 300.0 / 19200.0);
    e.render (frame, 1, 1);
    // One sample on from the previous render, leaving 299 samples before step 8, where the first
    // hit lies.
    frame = frameAt (15.5 - 299.0 / 19200.0);
    const auto out = e.render (frame, 512, 512);
    const auto& gate = e.engine().outputStageGate;
    ASSERT_EQ (e.engine().outputStageGateLength, 512);
    for (int i = 0; i < 512; ++i)
    {
        EXPECT_EQ (gate.getSample (0, i) == 1.0f, i >= 299) << i;
        // The track is already altered on the step's first sample, one sample before the kick
        // itself can be heard.
        EXPECT_EQ (out.getSample (0, i) != 0.1f, i >= 299) << i;
    }
}

TEST (FillStatus, PublishesStepBeatAndProgressWhilePlaying)
{
    fill::Engine e;
    e.processor.buildDuration.store (2); // the whole bar, rows 0..3
    // In the window 12..16 these hits fall at 12.0 and 14.5.
    setCustomCells (e.processor, { { 0, 0 }, { 2, 8 } });
    auto frame = frameAt (11.0);
    e.render (frame, 64, 64);
    ASSERT_EQ (e.engine().fillState, SampleBuildEngine::armed);
    // The distance is published for the block's last sample, 63 after its start.
    EXPECT_DOUBLE_EQ (e.processor.fillBeatsToDrop.load(), 16.0 - (11.0 + 63.0 / 19200.0));

    frame = frameAt (14.5);
    e.render (frame, 1, 1);
    EXPECT_EQ (e.engine().fillState, SampleBuildEngine::playing);
    EXPECT_EQ (e.processor.fillLiveState.load(), 2);
    EXPECT_EQ (e.processor.fillLiveBeat.load(), 2);
    EXPECT_EQ (e.processor.fillLiveStep.load(), 8);
    // 2.5 of the fill's 4 quarters have passed: 2.5 / 4 = 0.625.
    EXPECT_FLOAT_EQ (e.processor.fillLiveProgress.load(), 0.625f);
    EXPECT_DOUBLE_EQ (e.processor.fillBeatsToDrop.load(), 1.5);
}

TEST (FillStatus, APatternThatKeepsChangingLeavesAnIdleEngineIdle)
{
    fill::Engine e;
    // An odd revision that never turns even makes every attempt to read the pattern fail.
    e.processor.patternRevision.store (1); // an edit under way
    auto frame = frameAt (15.0);
    const auto out = e.render (frame, 512, 512);
    EXPECT_EQ (e.engine().fillState, SampleBuildEngine::idle);
    EXPECT_EQ (out.getSample (0, 511), 0.1f);
    // The input is still followed although no pattern could be read.
    EXPECT_GT (e.engine().inputFollower.recentInputSamples, 0);
}
} // namespace
