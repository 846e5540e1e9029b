#include "engines/PerformanceChunks.h"
#include "engines/StutterPatterns.h"
#include "support/CutPrograms.h"
#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr double beatSamples = 24000.0; // 120 BPM
// At 120 BPM beat b therefore has sample index (b + 4) * 24000: the song start is sample 96000 and
// beat 5 is sample 216000.
constexpr double startBeat = -4.0;      // one bar of recording before the song

// Builds a frame whose fields agree with each other, for 4-quarter bars at the file's rate. A
// caller that wants another sample rate, bar length or a contradictory bar start must overwrite
// those fields afterwards.
HostFrame playingFrame (double ppq, double bpm = 120.0)
{
    HostFrame frame;
    frame.bpm = bpm;
    frame.samplesPerBeat = rate * 60.0 / bpm;
    frame.ppqPosition = ppq;
    // floor, not truncation, keeps positions before the song in the right bar: -3 gives a bar
    // start of -4, not 0.
    frame.barStartPpq = 4.0 * std::floor (ppq / 4.0);
    frame.playing = frame.hostPlaying = true;
    frame.positionValid = frame.bpmValid = frame.ppqValid = frame.barStartValid = true;
    return frame;
}

// A preset that makes the output the replayed window itself: no dry part,
// unit gain, no accents unless asked for, one-sample slice fades.
StutterPreset readBackPreset (const StutterPreset& factory, float accentDepth = 0.0f)
{
    // Everything not set below, such as captureBeats and the threshold, stays as in the factory
    // preset.
    StutterPreset preset = factory;
    preset.wetGain = 1.0f;
    preset.dryDuck = 1.0f;
    preset.fadeMs = 0.0f;
    preset.accentDepth = accentDepth;
    return preset;
}

// Drives processStutter directly in 16-sample chunks from one bar before the
// song start. The left input is each sample's own index since the start and
// the right input is 1, so the left output tells which recorded sample is
// replayed and the right output the slice's gain.
struct StutterRig
{
    // The frame member is built from the file's rate, not from this argument, so a rig at another
    // rate also needs its frame.samplesPerBeat set.
    explicit StutterRig (double sampleRate = rate) : harness (sampleRate) {}

    // Processes up to (not including) the beat; intensity 0 before the song start.
    void runTo (double beat, const StutterPreset& preset, float intensity = 1.0f)
    {
        const auto end = (int64_t) std::llround ((beat - startBeat) * frame.samplesPerBeat);
        while (written < end)
        {
            const int n = (int) std::min<int64_t> (16, end - written);
            juce::AudioBuffer<float> chunk (2, n);
            for (int i = 0; i < n; ++i)
            {
                chunk.setSample (0, i, (float) (written + i));
                chunk.setSample (1, i, 1.0f);
            }
            HostFrame chunkFrame = frame;
            chunkFrame.ppqPosition = startBeat + (double) written / frame.samplesPerBeat;
            chunkFrame.barLengthQuarters = barLength;
            chunkFrame.barStartPpq = barStart (chunkFrame.ppqPosition);
            const float chunkIntensity = chunkFrame.ppqPosition < 0.0 ? 0.0f : intensity;
            processor.processStutter (chunk, preset, chunkIntensity, chunkFrame);
            for (int i = 0; i < n; ++i)
            {
                left.push_back (chunk.getSample (0, i));
                right.push_back (chunk.getSample (1, i));
            }
            written += n;
            afterChunk();
        }
    }

    // Being static it cannot see the rig's frame, so a test at another tempo must pass its own
    // samplesPerBeat.
    static size_t indexAt (double beat, double samplesPerBeat = beatSamples)
    {
        return (size_t) std::llround ((beat - startBeat) * samplesPerBeat);
    }

    ProcessorHarness harness;
    GrimvaneProcessor& processor = harness.processor;
    HostFrame frame = playingFrame (startBeat);
    double barLength = 4.0;
    double barOffset = 0.0; // where a bar starts, modulo the bar
    double barStart (double beat) const { return barOffset + barLength * std::floor ((beat - barOffset) / barLength); }
    std::function<void()> afterChunk = [] {};
    int64_t written = 0;
    std::vector<float> left, right;
};

enum class Heard { replay, silence, input };

// The fields from eventBeat on are read for Heard::replay only; input and silence cases leave them
// at their defaults.
struct ReplayCase
{
    // Becomes part of the test's name, so it must be unique within its table and made of letters,
    // digits and underscores.
    const char* what;
    int pattern;
    double beat;
    Heard heard;
    // It can lie well before the probed beat: microgrid_second_half still replays at beat 6.3 the
    // window latched at beat 4.
    double eventBeat = 0.0;     // where the window was latched: it ends there
    double sliceBeats = 0.0;
    double phase = 0.0;         // through the slice
    double offsetSamples = 0.0; // into the window
    bool reverse = false;
    float accent = 1.0f;
};

class PatternReplay : public ::testing::TestWithParam<ReplayCase> {};

// 120 BPM at 48 kHz, "buildPressure" 100: duty cycles are the presets' level
// times 1.04 and slice edges 2 ms.
TEST_P (PatternReplay, ReplaysTheLatchedWindowAtTheSlicePosition)
{
    const auto c = GetParam();
    StutterRig rig;
    rig.harness.setParameter ("buildPressure", 100.0f);
    const auto preset = readBackPreset (rig.processor.stutterPresets[(size_t) c.pattern], 1.0f);
    // runTo stops before its beat, so it goes 0.01 beat, 240 samples, further to make sure the
    // probed sample exists.
    rig.runTo (c.beat + 0.01, preset);

    const size_t at = StutterRig::indexAt (c.beat);
    // Passed input is compared exactly, on both channels: even a tiny remainder of a slice or a
    // fade would fail here.
    if (c.heard == Heard::input)
    {
        EXPECT_EQ (rig.left[at], (float) at);
        EXPECT_EQ (rig.right[at], 1.0f);
        return;
    }
    if (c.heard == Heard::silence)
    {
        EXPECT_EQ (rig.left[at], 0.0f);
        EXPECT_EQ (rig.right[at], 0.0f);
        return;
    }

    // Worked example, razor_accented_16th: the window is 24000 samples and ends at beat 5, sample
    // 216000, so it starts at 192000. The slice is 6000 samples and phase 0.2 is 1200 into it, so
    // the output at sample 217200 must be the recorded sample 193200.
    const double window = preset.captureBeats * beatSamples;
    const double slice = c.sliceBeats * beatSamples;
    const double p = c.phase * slice;
    // Backwards, the first sample read is the slice's last one, hence the -1: 1200 samples into a
    // 6000-sample slice reads sample 4799.
    const double read = c.reverse ? slice - 1.0 - p : p;
    const double windowStart = (c.eventBeat - startBeat) * beatSamples - window;
    // An offset plus read position at or past the window's end wraps to its start, so the expected
    // sample stays inside the latched window.
    const double replayed = windowStart + std::fmod (c.offsetSamples + read, window);
    EXPECT_NEAR (rig.right[at], c.accent, 1.0e-4f);
    // Dividing by the accent undoes the gain and leaves a sample index, so the tolerance is 1.5
    // samples, not a level.
    EXPECT_NEAR (rig.left[at] / c.accent, replayed, 1.5);
}

// The phase is the fraction of the time a part sounds, which may differ from the length it reads.
// The shuffle's parts last 0.285 and 0.215 beat yet each reads 0.25 beat: at beat 5.4 the second
// part is 0.115 / 0.215 through, near sample 3209 of 6000.
INSTANTIATE_TEST_SUITE_P (
    StutterEngine, PatternReplay,
    ::testing::Values (
        ReplayCase { "razor_accented_16th", 0, 5.05, Heard::replay, 5.0, 0.25, 0.2, 0.0, false, 1.0f },
        ReplayCase { "razor_plain_16th", 0, 5.3, Heard::replay, 5.0, 0.25, 0.2, 0.0, false, 0.84f },
        ReplayCase { "razor_last_16th_replays_the_window_start", 0, 5.8, Heard::replay, 5.0, 0.25, 0.2, 0.0, false, 0.84f },
        ReplayCase { "microgrid_first_half_passes", 1, 5.5, Heard::input },
        ReplayCase { "microgrid_second_half", 1, 6.3, Heard::replay, 4.0, 0.125, 0.4, 0.0, false, 0.76f },
        ReplayCase { "triplet_second_half", 2, 6.25, Heard::replay, 6.0, 1.0 / 6.0, 0.5, 0.0, false, 0.8f },
        ReplayCase { "dotted_offset_by_its_step", 3, 5.0, Heard::replay, 4.0, 0.75, 2.0 / 3.0, 9000.0, false, 1.0f },
        ReplayCase { "dotted_last_16th_passes", 3, 7.9, Heard::input },
        ReplayCase { "pressure_stage_0_eighths", 4, 4.3, Heard::replay, 4.0, 0.5, 0.6, 0.0, false, 1.0f },
        ReplayCase { "pressure_stage_1_16ths", 4, 5.3, Heard::replay, 5.0, 0.25, 0.2, 6000.0, false, 0.93f },
        ReplayCase { "pressure_stage_2_32nds", 4, 6.3, Heard::replay, 6.0, 0.125, 0.4, 12000.0, false, 0.86f },
        ReplayCase { "pressure_stage_3_64ths", 4, 7.02, Heard::replay, 7.0, 0.0625, 0.32, 18000.0, false, 0.79f },
        ReplayCase { "pressure_stage_3_past_its_duty", 4, 7.1, Heard::silence },
        ReplayCase { "drag_stage_0_64ths", 5, 4.2, Heard::replay, 4.0, 0.0625, 0.2, 0.0, false, 0.78f },
        ReplayCase { "iron_second_group", 6, 5.3, Heard::replay, 4.75, 0.25, 0.2, 9000.0, false, 0.42f },
        ReplayCase { "reverse_odd_16th", 7, 5.3, Heard::replay, 5.0, 0.25, 0.2, 6000.0, true, 0.82f },
        ReplayCase { "shuffle_first_part", 8, 5.1, Heard::replay, 5.0, 0.25, 0.1 / 0.285, 0.0, false, 1.0f },
        ReplayCase { "shuffle_second_part", 8, 5.4, Heard::replay, 5.0, 0.25, 0.115 / 0.215, 0.0, false, 0.78f },
        ReplayCase { "burst_last_16th", 9, 5.83, Heard::replay, 5.0, 0.0625, 0.28, 0.0, false, 0.84f },
        ReplayCase { "burst_third_16th_passes", 9, 5.5, Heard::input },
        ReplayCase { "scatter_reversed_stage", 10, 5.14, Heard::replay, 5.0, 0.0625, 0.24, 12000.0, true, 0.92f },
        ReplayCase { "scatter_past_its_duty", 10, 5.1, Heard::silence },
        ReplayCase { "final_before_the_last_beat_passes", 11, 6.5, Heard::input },
        ReplayCase { "final_16ths", 11, 7.3, Heard::replay, 7.0, 0.25, 0.2, 0.0, false, 1.0f },
        ReplayCase { "final_32nds", 11, 7.55, Heard::replay, 7.5, 0.125, 0.4, 12000.0, false, 1.0f },
        ReplayCase { "final_reversed_64ths", 11, 7.77, Heard::replay, 7.75, 0.0625, 0.32, 24000.0, true, 1.0f },
        ReplayCase { "final_duck_mutes", 11, 7.95, Heard::silence }),
    [] (const auto& info) { return std::string (info.param.what); });

// Over its first 2 ms (the declick at full pressure) a slice blends in from
// its own tail, so each repeat joins the end of the one before.
TEST (StutterEngine, ASliceStartsFromItsOwnTail)
{
    StutterRig rig;
    rig.harness.setParameter ("buildPressure", 100.0f);
    const auto preset = readBackPreset (rig.processor.stutterPresets[0]);
    // In samples: 2 ms of edge, a 16th, and the start of the one-beat window that ends at beat 5.
    const double edge = 96.0, slice = 6000.0, windowStart = (5.0 - startBeat) * beatSamples - 24000.0;
    rig.runTo (5.01, preset);

    for (const double p : { 24.0, 48.0, 72.0 })
    {
        const double head = windowStart + p;
        const double tail = windowStart + slice - edge + p;
        // The weight moves linearly from all tail at p = 0 to all head at p = 96. At p = 24 the
        // head is sample 192024 and the tail 197928, so a quarter of the way between them gives
        // 196452.
        const double blended = tail + (head - tail) * p / edge;
        EXPECT_NEAR (rig.left[StutterRig::indexAt (5.0) + (size_t) p], blended, 1.5) << p;
    }
}

// At mix 50 and full intensity half the input remains: at beat 7.9, sample 285600, the left output
// is 142800. The final_duck_mutes case above leaves the mix at its default and expects silence.
TEST (StutterEngine, FinalMachineDucksTheTrackToOneMinusMixTimesDrive)
{
    StutterRig rig;
    rig.harness.setParameter ("stutterMix", 50.0f);
    const auto preset = readBackPreset (rig.processor.stutterPresets[11]);
    rig.runTo (8.0, preset);
    for (double beat : { 7.9, 7.95, 7.99 })
    {
        const size_t at = StutterRig::indexAt (beat);
        EXPECT_FLOAT_EQ (rig.left[at], 0.5f * (float) at) << beat;
        EXPECT_FLOAT_EQ (rig.right[at], 0.5f) << beat;
    }
}

TEST (StutterEngine, ArmsOnlyAboveTheThreshold)
{
    StutterRig rig;
    const auto& preset = rig.processor.stutterPresets[0];
    // An intensity equal to the threshold must not arm, and the output must then be the input
    // exactly, from the recording bar on.
    rig.runTo (1.0, preset, preset.threshold);
    EXPECT_FALSE (rig.processor.stutterCapture.stutterActive);
    for (size_t i = 0; i < rig.left.size(); ++i)
        ASSERT_EQ (rig.left[i], (float) i) << i;

    // Continues the same stream, so 2400 samples above the threshold are enough to arm from what
    // is already recorded.
    rig.runTo (1.1, preset, preset.threshold + 0.1f);
    EXPECT_TRUE (rig.processor.stutterCapture.stutterActive);
}

TEST (StutterEngine, StoppedHostRecordsOnlyWithoutAPosition)
{
    StutterRig rig;
    auto& capture = rig.processor.stutterCapture;
    const auto& preset = rig.processor.stutterPresets[0];
    juce::AudioBuffer<float> block (2, 256);
    signals::sine (block, 440.0, 0.5f, rate);
    // A copy taken before processing, which overwrites the block. The block goes through both
    // calls below, so the final comparison covers both.
    const juce::AudioBuffer<float> input (block);

    // Only the playing flags are cleared first; the position stays valid, and then nothing may be
    // recorded. Clearing positionValid as well makes the same block count as 256 recorded samples,
    // though even at intensity 1 it must not arm.
    HostFrame stopped = playingFrame (2.0);
    stopped.playing = stopped.hostPlaying = false;
    rig.processor.processStutter (block, preset, 1.0f, stopped);
    EXPECT_EQ (capture.captureFilled, 0);

    stopped.positionValid = false;
    rig.processor.processStutter (block, preset, 1.0f, stopped);
    EXPECT_EQ (capture.captureFilled, 256);
    EXPECT_FALSE (capture.stutterActive);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (block.getSample (c, i), input.getSample (c, i));
}

struct PressureCase
{
    float pressure;
    int fadeLength; // 4 ms base fade at 48 kHz
    int edge;       // the declick, shorter than a quarter of the slice
};

class BuildPressure : public ::testing::TestWithParam<PressureCase> {};

TEST_P (BuildPressure, SetsTheSliceFadeAndTheDeclick)
{
    const auto c = GetParam();
    StutterRig rig;
    rig.harness.setParameter ("buildPressure", c.pressure);
    auto preset = readBackPreset (rig.processor.stutterPresets[0]);
    preset.fadeMs = 4.0f;
    rig.runTo (1.0, preset);
    EXPECT_EQ (rig.processor.stutterCapture.fadeLength, c.fadeLength);

    // The right channel's slices rise over the fade and fall over the declick
    // at the end of the duty cycle.
    preset.fadeMs = 0.0f;
    // With the fade back at one sample, the gain's slow movement left to measure is the fall at
    // the end of the duty cycle.
    rig.runTo (2.0, preset);
    int falling = 0;
    // Spans the third 16th of beat 1 alone, samples 132000 to 138000, so just one fall is counted.
    // The strict comparison ignores stretches of steady gain.
    for (size_t i = StutterRig::indexAt (1.5); i < StutterRig::indexAt (1.75); ++i)
        if (rig.right[i] < rig.right[i - 1])
            ++falling;
    EXPECT_NEAR (falling, c.edge, 1);
}

// The fades are 192 samples times 1.8 and 0.55, rounded; the same factors turn 20 ms, 960 samples,
// into 1728 and 528 in the pressure-rise test below. The edges are 10 ms and 2 ms.
INSTANTIATE_TEST_SUITE_P (StutterEngine, BuildPressure,
                          ::testing::Values (PressureCase { 0.0f, 346, 480 }, PressureCase { 100.0f, 106, 96 }));

struct SliceLengthCase
{
    const char* what;
    int pattern;
    double bpm;
    float captureBeats;
    double beat;
    double slope; // replayed samples per output sample
};

class SliceLength : public ::testing::TestWithParam<SliceLengthCase> {};

TEST_P (SliceLength, StaysBetween32SamplesAndTheWindow)
{
    const auto c = GetParam();
    StutterRig rig;
    // Must be set before the first runTo, which converts between beats and samples with this
    // frame.
    rig.frame = playingFrame (startBeat, c.bpm);
    auto preset = readBackPreset (rig.processor.stutterPresets[(size_t) c.pattern]);
    preset.captureBeats = c.captureBeats;
    const double spb = rig.frame.samplesPerBeat;
    // At 24000 BPM a beat has 120 samples, so 0.2 beat still leaves 24 samples after the probe,
    // enough to read at + 4.
    rig.runTo (c.beat + 0.2, preset);

    const size_t at = StutterRig::indexAt (c.beat, spb);
    // The left output is a sample index, so its rise per output sample is the reading speed. Near
    // sample 190000 floats are 1/64 apart; spreading the difference over four samples keeps that
    // rounding to about 0.004, inside the tolerance.
    EXPECT_NEAR ((rig.left[at + 4] - rig.left[at]) / 4.0, c.slope, 0.01);
}

INSTANTIATE_TEST_SUITE_P (
    StutterEngine, SliceLength,
    ::testing::Values (
        // A 16th of 30 samples plays a 32-sample slice.
        SliceLengthCase { "lengthened_to_32", 0, 24000.0, 1.0f, 5.0 + 0.25 * 0.4, 32.0 / 30.0 },
        // An eighth of 12000 samples plays the whole 2400-sample window.
        SliceLengthCase { "cut_to_the_window", 4, 120.0, 0.1f, 4.2, 0.2 }),
    [] (const auto& info) { return std::string (info.param.what); });

// Every ramp moves a 0.5 sine by at most its full swing over its length:
// the slice fade, the declick edge and the 3 ms gate; the rest is the
// input's own movement, through the dry part and a slice read at most 1.2
// times faster than it was recorded (the shuffle's second part).
TEST (StutterEngine, NoPatternMovesFasterThanItsRamps)
{
    for (const float pressure : { 0.0f, 100.0f })
    {
        for (int pattern = 0; pattern < stutterPresetCount; ++pattern)
        {
            ProcessorHarness harness;
            auto& p = harness.processor;
            harness.setParameter ("buildPressure", pressure);
            const auto& preset = p.stutterPresets[(size_t) pattern];
            juce::AudioBuffer<float> block (2, 8 * 24000);
            signals::sine (block, 220.0, 0.5f, rate);
            // Measured before the loop, because processing overwrites the block.
            const float inputStep = signals::largestStep (block, 0);

            float previous = 0.0f, largest = 0.0f;
            for (int start = 0; start < block.getNumSamples(); start += 16)
            {
                // Refers to the block's own samples without copying them, so each chunk is
                // processed in place.
                juce::AudioBuffer<float> chunk (block.getArrayOfWritePointers(), 2, start, 16);
                p.processStutter (chunk, preset, start < 24000 ? 0.0f : 1.0f, playingFrame (start / beatSamples));
                for (int i = 0; i < 16; ++i)
                {
                    const float y = chunk.getSample (0, i);
                    if (start + i > 0)
                        largest = std::max (largest, std::abs (y - previous));
                    previous = y;
                }
            }

            const float fade = (float) p.stutterCapture.fadeLength;
            // At low pressure the edge is limited to a quarter of the slice: the shortest, a 64th
            // of 1500 samples, gives 375. Using it for all patterns allows for the steepest edge.
            const float edge = (float) (pressure > 50.0f ? 96 : 375);
            const float gate = (float) p.stutterCapture.stutterGateRamp.getLength();
            // The dry part moves by up to one input step and a slice by up to 1.2, together 2.2,
            // which the factor 2.5 covers.
            const float allowed = 2.5f * inputStep + 1.0f / fade + 2.0f / edge + 1.5f / gate;
            EXPECT_LT (largest, allowed) << "pattern " << pattern << " pressure " << pressure;
        }
    }
}

TEST (StutterEngine, APressureRiseDuringAFadeKeepsTheCrossfadeBetweenItsEnds)
{
    StutterRig rig;
    rig.harness.setParameter ("buildPressure", 0.0f);
    auto preset = readBackPreset (rig.processor.stutterPresets[0]);
    preset.fadeMs = 20.0f; // 1728 samples at pressure 0, 528 at 100
    rig.runTo (1.25, preset);
    ASSERT_EQ (rig.right.back(), 0.0f) << "the slice ends silent, so the fade starts at 0";
    rig.runTo (1.25 + 16.0 / beatSamples, preset);
    // Confirms that the long fade is still under way; otherwise the pressure change below would
    // test nothing.
    ASSERT_GT (rig.processor.stutterCapture.fadeLeft, 1600);

    // The new fade is 528 samples while more than 1600 are left of the old one. A weight of 1 -
    // left / length would then be below -2, which the range check on the gain would catch.
    rig.harness.setParameter ("buildPressure", 100.0f);
    // 4800 samples after the slice began, long past either fade length and before the slice falls
    // again, so the gain ends at 1.
    rig.runTo (1.45, preset);
    for (size_t i = StutterRig::indexAt (1.25); i < rig.right.size(); ++i)
        ASSERT_TRUE (rig.right[i] >= 0.0f && rig.right[i] <= 1.0f) << i << ": " << rig.right[i];
    EXPECT_FLOAT_EQ (rig.right.back(), 1.0f);
}

struct FrameCase
{
    const char* what;
    // The extremes give 2.88e15 samples per beat at 1e-9 BPM, far beyond an int, and 0.00288 at
    // 1e9 BPM, where many beats pass within one sample.
    double bpm;
    // At 1e15 neighbouring doubles are 0.125 beat apart, so the position stands still over many
    // chunks and then jumps.
    double ppq;
    double barStart;
    double barLength;
};

class ExtremeFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P (ExtremeFrames, KeepEveryPatternFinite)
{
    const auto c = GetParam();
    for (int pattern = 0; pattern < stutterPresetCount; ++pattern)
    {
        ProcessorHarness harness;
        auto& p = harness.processor;
        const auto& preset = p.stutterPresets[(size_t) pattern];
        // The helper's own bar start would agree with the position; the lines below replace it so
        // that the two can contradict each other.
        HostFrame frame = playingFrame (0.0, c.bpm);
        frame.ppqPosition = c.ppq;
        frame.barStartPpq = c.barStart;
        frame.barLengthQuarters = c.barLength;

        juce::AudioBuffer<float> chunk (2, 16);
        // Long enough to fill the whole ring, which the slowest tempo's window takes.
        for (int n = 0; n < 26000; ++n)
        {
            signals::sine (chunk, 300.0, 0.5f, rate, n * 16);
            // The first 208000 samples run at intensity 0 and the same number at full intensity.
            p.processStutter (chunk, preset, n < 13000 ? 0.0f : 1.0f, chunkFrameAt (frame, n * 16));
            for (int c2 = 0; c2 < 2; ++c2)
                for (int i = 0; i < 16; ++i)
                    ASSERT_TRUE (std::isfinite (chunk.getSample (c2, i))) << "pattern " << pattern;
        }
        // Without this, a pattern that never armed would pass the finiteness check on plain input.
        EXPECT_TRUE (p.stutterCapture.stutterActive) << "pattern " << pattern;
    }
}

INSTANTIATE_TEST_SUITE_P (
    StutterEngine, ExtremeFrames,
    ::testing::Values (FrameCase { "slowest_tempo", 1.0e-9, 0.0, 0.0, 4.0 },
                       FrameCase { "fastest_tempo", 1.0e9, 0.0, 0.0, 4.0 },
                       FrameCase { "far_into_the_song", 120.0, 1.0e15, 1.0e15, 4.0 },
                       FrameCase { "far_before_the_song", 120.0, -1.0e15, -1.0e15, 4.0 },
                       FrameCase { "before_the_song_start", 120.0, -3.0, -4.0, 4.0 },
                       FrameCase { "one_quarter_bars", 120.0, 3.0, 3.0, 1.0 },
                       FrameCase { "32_quarter_bars", 120.0, 40.0, 32.0, 32.0 },
                       FrameCase { "bar_start_that_does_not_fit", 120.0, 2.0, 1.0e300, 4.0 },
                       FrameCase { "position_beyond_any_key", 120.0, 1.0e300, -1.0e300, 4.0 }),
    [] (const auto& info) { return std::string (info.param.what); });

TEST (StutterEngine, NeverArmsOnARingShorterThanAWindow)
{
    ProcessorHarness harness (0.0, 64); // prepared at 1 Hz: an 8-sample ring
    auto& p = harness.processor;
    juce::AudioBuffer<float> chunk (1, 16);
    for (int n = 0; n < 64; ++n)
    {
        signals::sine (chunk, 0.1, 0.5f, 1.0, n * 16);
        const juce::AudioBuffer<float> input (chunk);
        HostFrame frame = playingFrame (n * 16 / 0.5);
        // At 1 Hz and 120 BPM a beat is half a sample, so the helper's value for 48 kHz has to be
        // replaced; the position above uses the same 0.5.
        frame.samplesPerBeat = 0.5;
        p.processStutter (chunk, p.stutterPresets[0], 1.0f, frame);
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ (chunk.getSample (0, i), input.getSample (0, i));
    }
    EXPECT_EQ (p.stutterCapture.captureRing.getNumSamples(), 8);
    EXPECT_FALSE (p.stutterCapture.stutterActive);
}

TEST (StutterEngine, IdleNaNInputIsRecordedAsSilenceAndNeverPlayed)
{
    ProcessorHarness harness;
    harness.bpm = 120.0;
    harness.setTransport (true);
    auto& p = harness.processor;
    const int first = appendCutPrograms (p);
    p.setCurrentProgram (first);
    harness.setParameter ("intensity", 0.0f);

    juce::AudioBuffer<float> block (2, 480);
    for (int b = 0; b < 120; ++b)
    {
        signals::sine (block, 200.0, 0.5f, rate, b * 480);
        if (b % 10 == 3)
            block.setSample (b % 2, 17, std::numeric_limits<float>::quiet_NaN());
        harness.process (block);
    }
    const auto& ring = p.stutterCapture.captureRing;
    // Reads the whole ring, not just the recorded part, since a later slice could carry a single
    // NaN into the output.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < ring.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (ring.getSample (c, i))) << i;

    harness.setParameter ("intensity", 100.0f);
    for (int b = 0; b < 200; ++b)
    {
        signals::sine (block, 200.0, 0.5f, rate, b * 480);
        harness.process (block);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 480; ++i)
                ASSERT_TRUE (std::isfinite (block.getSample (c, i)));
    }
    // Shows that the blocks above did replay the ring, so their finiteness says something about
    // the recorded NaNs.
    EXPECT_TRUE (p.stutterCapture.stutterActive);
}

TEST (StutterEngine, AHostFarIntoTheSongPlaysEveryPatternThroughProcessBlock)
{
    ProcessorHarness harness;
    auto& p = harness.processor;
    const int first = appendCutPrograms (p);
    harness.setParameter ("intensity", 100.0f);
    juce::AudioBuffer<float> block (2, 512);

    // The harness is shared, so each program starts with the state the previous one left behind.
    for (int program = first; program < p.getNumPrograms(); ++program)
    {
        p.setCurrentProgram (program);
        // Far into the song, yet near enough that a block still moves a
        // double-precision position; the bar start soon stops fitting.
        harness.ppq = 1.0e12;
        harness.setTransport (true);
        harness.head.info.setPpqPositionOfLastBarStart (1.0e12);
        // The largest value the type holds, so adding even one bar to it would overflow.
        harness.head.info.setBarCount (std::numeric_limits<int64_t>::max());

        int performing = 0;
        for (int b = 0; b < 400; ++b)
        {
            signals::sine (block, 250.0, 0.5f, rate, b * 512);
            harness.process (block);
            performing += p.stutterCapture.stutterActive ? 1 : 0;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    ASSERT_TRUE (std::isfinite (block.getSample (c, i))) << program;
        }
        // Requires more than a quarter of the 400 blocks to be performing, so the finite output is
        // not merely idle input.
        EXPECT_GT (performing, 100) << program;
    }
}

// Through processPerformance and through processBlock, each 16th of a beat
// replays the same stretch of the window while the track moves on.
TEST (StutterEngine, ConsecutiveSixteenthsReplayTheSameMaterial)
{
    for (const bool throughHost : { false, true })
    {
        ProcessorHarness harness;
        harness.bpm = 120.0;
        harness.setTransport (true);
        auto& p = harness.processor;
        harness.setParameter ("buildVoid", 0.0f);
        p.stutterPresets[0] = readBackPreset (p.stutterPresets[0]);
        const ProgramDescriptor program { "stutter.straight_razor_16", "Grid Hammer 16", EngineKind::stutter, 0 };
        if (throughHost)
        {
            p.setCurrentProgram (appendCutPrograms (p));
            harness.setParameter ("intensity", 100.0f);
        }

        std::vector<float> out;
        juce::AudioBuffer<float> block (1, 400);
        for (int b = 0; b < 4 * 60; ++b)
        {
            signals::sine (block, 170.0, 0.4f, rate, b * 400);
            if (throughHost)
                harness.process (block);
            else
                p.processPerformance (block, program, 1.0f, chunkFrameAt (playingFrame (0.0), b * 400));
            for (int i = 0; i < 400; ++i)
                out.push_back (block.getSample (0, i));
        }

        const size_t first = 3 * 24000 + 1200;
        const float reference = out[first];
        EXPECT_GT (std::abs (reference), 0.05f);
        for (size_t sixteenth = 1; sixteenth < 4; ++sixteenth)
            EXPECT_NEAR (out[first + sixteenth * 6000], reference, 1.0e-4f) << throughHost << " " << sixteenth;
    }
}

// Intensity 80, then 3 (below every threshold but the last pattern's) for
// half a beat, then 80 again: re-arming fades the slices in as the first
// arming does, so the step there is no larger than any step elsewhere.
class ReArming : public ::testing::TestWithParam<int> {};

TEST_P (ReArming, FadesTheSlicesInAsTheFirstArmingDoes)
{
    const int pattern = GetParam();
    ProcessorHarness harness;
    auto& p = harness.processor;
    const auto& preset = p.stutterPresets[(size_t) pattern];
    const ProgramDescriptor program { "stutter", "cut", EngineKind::stutter, pattern };
    const int block = 400, blocks = 10 * 24000 / block;
    juce::AudioBuffer<float> buffer (2, block);

    std::vector<float> out;
    int64_t reArmedAt = -1;
    bool wasActive = false, disarmed = false;
    for (int b = 0; b < blocks; ++b)
    {
        const double beat = b * block / beatSamples;
        const float intensity = beat >= 6.75 && beat < 7.25 ? 0.03f : 0.8f;
        signals::sine (buffer, 110.0, 0.5f, rate, b * block);
        p.processPerformance (buffer, program, intensity, chunkFrameAt (playingFrame (0.0), b * block));
        const bool active = p.stutterCapture.stutterActive;
        disarmed = disarmed || (wasActive && ! active);
        if (disarmed && active && reArmedAt < 0)
            reArmedAt = (int64_t) b * block;
        wasActive = active;
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
    }
    if (preset.threshold < 0.03f)
    {
        EXPECT_FALSE (disarmed) << "above its threshold the engine keeps playing";
        return;
    }
    ASSERT_GE (reArmedAt, 0);

    float atReArm = 0.0f, elsewhere = 0.0f;
    for (size_t i = 1; i < out.size(); ++i)
    {
        const float step = std::abs (out[i] - out[i - 1]);
        const bool near = (int64_t) i >= reArmedAt && (int64_t) i < reArmedAt + block;
        (near ? atReArm : elsewhere) = std::max (near ? atReArm : elsewhere, step);
    }
    EXPECT_LE (atReArm, elsewhere) << "pattern " << pattern;
}

INSTANTIATE_TEST_SUITE_P (StutterEngine, ReArming, ::testing::Range (0, stutterPresetCount));

struct LongBarCase
{
    const char* what;
    double bpm;
    double barLength;
    double barOffset;
};

class LongBars : public ::testing::TestWithParam<LongBarCase> {};

// Bars longer than the ring holds: recording overwrites a window while it
// plays, and what is overwritten is never heard. The left input is each
// sample's index, so the left output over the right (the slice's gain) is
// the index replayed: from the latched window, or the input itself once a
// slice's material is gone.
TEST_P (LongBars, NeverReplayASampleFromOutsideTheWindow)
{
    const auto c = GetParam();
    for (int pattern = 0; pattern < stutterPresetCount; ++pattern)
    {
        StutterRig rig;
        rig.frame = playingFrame (startBeat, c.bpm);
        rig.barLength = c.barLength;
        rig.barOffset = c.barOffset;
        const auto preset = readBackPreset (rig.processor.stutterPresets[(size_t) pattern]);
        const auto& capture = rig.processor.stutterCapture;
        const double spb = rig.frame.samplesPerBeat;
        const auto gateSamples = (size_t) capture.stutterGateRamp.getLength();

        // Each chunk's samples against the newest window latched by its end:
        // a window latched inside the chunk only ends later than the one before.
        // A bar of 16/4 at 120 BPM is as long as the ring, so its windows all
        // start at the same ring index: the window event tells them apart.
        int latchedStart = -1, latchedLength = 0;
        uint64_t latchedEvent = 0;
        double windowEnd = -1.0;
        size_t next = 0, checked = 0, fromWindow = 0, gateMoved = 0, wrong = 0;
        bool wasEngaged = false;
        rig.afterChunk = [&]
        {
            if (capture.windowValid
                && (capture.windowStart != latchedStart || capture.windowLength != latchedLength || capture.windowEventId != latchedEvent))
            {
                latchedEvent = capture.windowEventId;
                latchedStart = capture.windowStart;
                latchedLength = capture.windowLength;
                windowEnd = capture.captureRing.getSample (0, latchedStart) + latchedLength - 1.0;
            }
            for (; next < rig.left.size() && wrong == 0; ++next)
            {
                const double beat = startBeat + (double) next / spb;
                const auto at = stutterPatterns::positionAt (beat, rig.barStart (beat), c.barLength);
                const bool engages = beat >= 0.0 && stutterPatterns::stepAt (preset, at).engages;
                if (engages != wasEngaged)
                    gateMoved = next;
                wasEngaged = engages;
                // While the gate moves the output mixes input and slice; at a
                // low slice gain the division magnifies the float rounding of
                // indices near a million.
                if (! engages || next < gateMoved + gateSamples + 1 || rig.right[next] < 0.25f)
                    continue;
                const double replayed = rig.left[next] / rig.right[next];
                ++checked;
                if (replayed <= windowEnd + 2.5)
                    ++fromWindow;
                else if (replayed < (double) next - 2.5)
                {
                    ADD_FAILURE() << c.what << " pattern " << pattern << " at beat " << beat << " replays sample "
                                  << replayed << ", after the window's end " << windowEnd;
                    ++wrong;
                }
            }
        };
        rig.runTo (3.5 * c.barLength, preset);
        EXPECT_GT (fromWindow, checked / 4) << "pattern " << pattern << " plays its windows";
    }
}

INSTANTIATE_TEST_SUITE_P (StutterEngine, LongBars,
                          // In 7/4 at 60 BPM the dotted slices reach past the held
                          // part of a bar's window when bars start 2.4 beats off the grid.
                          ::testing::Values (LongBarCase { "seven_four_at_60", 60.0, 7.0, 2.4 },
                                             LongBarCase { "sixteen_four_at_120", 120.0, 16.0, 0.0 }),
                          [] (const auto& info) { return std::string (info.param.what); });
} // namespace

// Halves round away from zero, the largest double below one half rounds to
// zero (adding 0.5 would round it up), and beyond 2^52 every value is whole.
TEST (StutterPatterns, RoundsAsTheLibraryDoes)
{
    const double belowHalf = std::nextafter (0.5, 0.0);
    const double inf = std::numeric_limits<double>::infinity();
    for (const double x : { 0.0, 0.5, -0.5, 1.5, 2.5, -2.5, belowHalf, -belowHalf, 1.0 - belowHalf, 2399.5, 4503599627370495.5,
                            -4503599627370495.5, 4503599627370497.0, 9.0e18, -8.192e18, 1.0e300, inf, -inf })
        EXPECT_EQ (stutterPatterns::roundHalfAway (x), std::round (x)) << x;
    EXPECT_TRUE (std::isnan (stutterPatterns::roundHalfAway (std::numeric_limits<double>::quiet_NaN())));
}

// Frames still waiting to be recorded count as recorded: a window sample is
// held just when it still is once they are, near the overwritten start and
// with the ring recorded round.
TEST (StutterCapture, CountsFramesStillToBeRecordedAsRecorded)
{
    const std::vector<float> frames (2000, 0.5f);
    for (const int sinceLatch : { 80, 150, 790 })
    {
        StutterCapture waiting;
        waiting.prepareRing (100.0); // 800 samples
        waiting.recordFrames (frames.data(), frames.data(), 800);
        ASSERT_TRUE (waiting.latchWindow (700));
        waiting.recordFrames (frames.data(), frames.data(), sinceLatch);
        for (const int unrecorded : { 1, 15, 30 })
        {
            StutterCapture recorded = waiting;
            recorded.recordFrames (frames.data(), frames.data(), unrecorded);
            for (double position = 0.0; position < 700.0; position += 0.5)
                ASSERT_EQ (waiting.holds (position, unrecorded), recorded.holds (position, 0))
                    << sinceLatch << " since the latch, " << unrecorded << " waiting, at " << position;
        }
    }
}
