/*
 * Sends blocks of known signals through a prepared processor and checks what happens around the
 * engines: when a full reset runs, how the engine's sound fades out, and when silence, bypass, a
 * relearn request or the fill gate changes the path. ProcessorHarness moves the transport on after
 * each block, so harness.time read before process() is that block's position, and an event caused
 * between two calls is seen by the second. Processing is in place, so tests copy or note the input
 * first. Several tests read and set processor and engine members directly, and ResetTail is also
 * driven on its own.
 */
#include "support/LimiterCeiling.h"
#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// Every full reset starts a new key-tracker generation, which nothing else
// does on a filter-transition program: the generation counts the resets.
int fullResets (const GrimvaneProcessor& p) { return p.sampleBuildEngine.keyTracker.generation.load(); }

// One event that must lead to a full reset. The text also becomes the test's name, with spaces
// turned into underscores because gtest accepts no spaces there.
struct ResetCase
{
    const char* what;
    std::function<void (ProcessorHarness&)> cause;
};

class ResetDecision : public ::testing::TestWithParam<ResetCase> {};

// Counts are taken relative to a starting value, since the harness has already run prepareToPlay
// by the time the first one is read.
TEST_P (ResetDecision, ResetsOnceOnTheBlockThatSeesTheEvent)
{
    ProcessorHarness harness;
    auto& p = harness.processor;
    juce::AudioBuffer<float> buffer (2, 512);
    auto block = [&]
    {
        signals::kick (buffer, harness.sampleRate, harness.time);
        harness.process (buffer);
    };

    const int prepared = fullResets (p);
    block();
    EXPECT_EQ (fullResets (p), prepared + 1) << "the first block after prepareToPlay resets";
    // Steady playback must not look like a jump: at 140 BPM each block of 512 moves the position
    // by 512 * 140 / (60 * 48000), about 0.025 beats.
    for (int i = 0; i < 4; ++i)
        block();
    EXPECT_EQ (fullResets (p), prepared + 1);

    GetParam().cause (harness);
    block();
    EXPECT_EQ (fullResets (p), prepared + 2);
    // A stopped transport or a missing position lasts beyond the block that first sees it, so two
    // more blocks show that the change triggers the reset and not the condition itself.
    block();
    block();
    EXPECT_EQ (fullResets (p), prepared + 2) << "the event must not reset again";
}

// The program change stores the index directly instead of calling setCurrentProgram, which leaves
// it to the block to notice the difference. The jump of 3 beats is far more than the 0.025 beats a
// block normally covers.
INSTANTIATE_TEST_SUITE_P (
    BlockDispatch, ResetDecision,
    ::testing::Values (ResetCase { "host reset", [] (ProcessorHarness& h) { h.processor.reset(); } },
                       ResetCase { "program change", [] (ProcessorHarness& h) { h.processor.currentProgram.store (3); } },
                       ResetCase { "jump", [] (ProcessorHarness& h) { h.jumpTo (h.ppq + 3.0); } },
                       ResetCase { "stop", [] (ProcessorHarness& h) { h.setTransport (false); } },
                       ResetCase { "lost position", [] (ProcessorHarness& h) { h.head.present = false; } }),
    [] (const auto& info) { return juce::String (info.param.what).replaceCharacter (' ', '_').toStdString(); });

TEST (BlockDispatch, AJumpedBlockPassesUntouchedOnceTheEnginesTailHasFaded)
{
    ProcessorHarness harness;
    harness.setParameter ("intensity", 100.0f);
    harness.setModule (0, true);
    juce::AudioBuffer<float> buffer (2, 512);
    float lastIn = 0.0f;
    for (int i = 0; i < 10; ++i)
    {
        signals::kick (buffer, harness.sampleRate, harness.time);
        // Must be read before process() overwrites the buffer; output minus input at this last
        // sample is what the engine was adding just before the jump.
        lastIn = buffer.getSample (0, 511);
        harness.process (buffer);
    }
    const float lastOut = buffer.getSample (0, 511);

    harness.jumpTo (harness.ppq + 8.0);
    signals::kick (buffer, harness.sampleRate, harness.time);
    // A deep copy, so it keeps the dry track while the buffer is processed in place.
    const juce::AudioBuffer<float> input (buffer);
    harness.process (buffer);

    // 5 ms at 48 kHz: what the engine added fades out, no faster than
    // linearly where the track leaves room, then the track is untouched.
    const int fade = 240;
    for (int i = fade; i < 512; ++i)
        ASSERT_EQ (buffer.getSample (0, i), input.getSample (0, i)) << i;
    const float addedBefore = lastOut - lastIn;
    ASSERT_GT (std::abs (addedBefore), 1.0e-3f) << "the fixture must leave the engine audible";
    // The bound shrinks by 1/240 per sample: if the engine added 0.24 before the jump, at most
    // 0.12 may be left at i = 119 and nothing but the tolerance at i = 239. It is an upper bound,
    // so a tail held down further still passes.
    for (int i = 0; i < fade; ++i)
    {
        const float added = buffer.getSample (0, i) - input.getSample (0, i);
        EXPECT_LE (std::abs (added), std::abs (addedBefore) * (1.0f - (float) (i + 1) / fade) + 1.0e-5f) << i;
        // A negative product would mean the tail had crossed the track and come out on its other
        // side.
        EXPECT_GE (added * addedBefore, 0.0f) << i;
    }
    // Across the block border the output may move by as much as the track itself moves, plus one
    // fade step of 1/240 of the added part. The largestStep check below puts the same kind of
    // limit on the steps inside the block, which this one does not cover.
    EXPECT_LE (std::abs (buffer.getSample (0, 0) - lastOut),
               std::abs (input.getSample (0, 0) - lastIn) + std::abs (addedBefore) / fade + 1.0e-5f)
        << "no step at the reset";
    EXPECT_LE (signals::largestStep (buffer, 0), signals::largestStep (input, 0) + std::abs (addedBefore) / fade + 1.0e-5f);
}

TEST (BlockDispatch, ResetsWhileTheEngineIsAudibleDoNotStepTheOutput)
{
    // A program change and a DAW loop jump, each while the engine colours a
    // steady sine: the output moves no further between two samples than it does
    // anyway while the engine runs.
    for (const bool jump : { false, true })
    {
        ProcessorHarness harness;
        harness.setParameter ("intensity", 70.0f);
        harness.processor.setCurrentProgram (1);
        const int n = 256;
        juce::AudioBuffer<float> buffer (2, n);
        float previous = 0.0f, largestRunning = 0.0f, largestAtReset = 0.0f;
        // The sine keeps its own clock. Taken from harness.time, it would break at the jump, and
        // the input's own step would be measured as if the reset had caused it.
        int64_t sineTime = 0;
        for (int block = 0; block < 60; ++block)
        {
            if (block == 40)
            {
                if (jump)
                    harness.jumpTo (harness.ppq + 16.0);
                else
                    harness.processor.setCurrentProgram (2);
            }
            signals::sine (buffer, 220.0, 0.5f, harness.sampleRate, sineTime);
            sineTime += n;
            harness.process (buffer);
            for (int i = 0; i < n; ++i)
            {
                // The previous sample is carried over from block to block, so the step at the
                // border into block 40, where the reset happens, is measured too.
                const float step = std::abs (buffer.getSample (0, i) - previous);
                previous = buffer.getSample (0, i);
                // The first 20 blocks let the engine settle; the next 20 give the reference. For
                // scale, the dry sine's steepest step is about 0.5 * 2 * pi * 220 / 48000 =
                // 0.0144.
                if (block >= 20 && block < 40)
                    largestRunning = std::max (largestRunning, step);
                // One block is enough, as its 256 samples contain the whole fade of 240.
                if (block == 40)
                    largestAtReset = std::max (largestAtReset, step);
            }
        }
        ASSERT_GT (largestRunning, 0.0f);
        EXPECT_LT (largestAtReset, 1.5f * largestRunning) << (jump ? "jump" : "program change");
    }
}

// A wet program and the event that cuts it off while it is loud.
struct CeilingCase
{
    const char* what;
    int program;
    std::function<void (ProcessorHarness&)> reset;
};

class ResetCeiling : public ::testing::TestWithParam<CeilingCase> {};

// The wet programs at full intensity over a loud track, then resets at many
// points onto a kick of either polarity that peaks at 0.9: the fading tail
// never lifts the output over the ceiling.
TEST_P (ResetCeiling, NoSampleExceedsTheLimiterCeilingThroughTheReset)
{
    const auto& param = GetParam();
    ProcessorHarness harness;
    harness.processor.setCurrentProgram (param.program);
    harness.setParameter ("intensity", 100.0f);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::Random random (3);
    float peak = 0.0f;
    // The gain repeats every 5 trials, the kick's shift every 3 and its polarity every 2. These
    // have no common factor, so the combination would repeat after 30 trials and all 24 here
    // differ.
    for (int trial = 0; trial < 24; ++trial)
    {
        for (int block = 0; block < 24; ++block)
        {
            // The program change case leaves another program behind, so each trial selects its own
            // again. The 16 blocks of track that follow build the wet sound up anew.
            if (block == 0)
                harness.processor.currentProgram.store (param.program);
            // Blocks 0 to 15 play the loud track; the reset comes before block 16, so the tail
            // fades over the start of the kick.
            if (block == 16)
                param.reset (harness);
            if (block < 16)
            {
                signals::track (buffer, harness.sampleRate, harness.time, random);
                buffer.applyGain (0.7f + 0.05f * (float) (trial % 5));
            }
            else
            {
                signals::kick (buffer, harness.sampleRate, (block - 16) * 256 + (trial % 3) * 7);
                buffer.applyGain (trial % 2 == 0 ? 1.0f : -1.0f);
            }
            harness.process (buffer);
            peak = std::max (peak, buffer.getMagnitude (0, buffer.getNumSamples()));
        }
    }
    // Without this a quiet render would pass the ceiling check and prove nothing.
    EXPECT_GT (peak, 0.85f) << "the fixture must play loud";
    // The relative tolerance of one millionth allows for float rounding at the ceiling.
    EXPECT_LE (peak, limiterCeiling * (1.0f + 1.0e-6f));
}

INSTANTIATE_TEST_SUITE_P (
    BlockDispatch, ResetCeiling,
    ::testing::Values (CeilingCase { "Shimmer Crown jump", 8, [] (ProcessorHarness& h) { h.jumpTo (h.ppq + 8.0); } },
                       CeilingCase { "Plate Bloom jump", 6, [] (ProcessorHarness& h) { h.jumpTo (h.ppq + 8.0); } },
                       CeilingCase { "Cathedral Vacuum jump", 7, [] (ProcessorHarness& h) { h.jumpTo (h.ppq + 8.0); } },
                       CeilingCase { "program change", 8, [] (ProcessorHarness& h) { h.processor.currentProgram.store (6); } }),
    [] (const auto& info) { return juce::String (info.param.what).replaceCharacter (' ', '_').toStdString(); });

TEST (ResetTail, FadesTowardsTheTrackWithoutLeavingTheLargerOfTheTwoOutputs)
{
    // Before the reset the engines lifted a 0.1 track to 0.5.
    ResetTail tail;
    // At 48 kHz the fade lasts 240 samples, so it is still running at the end of the 64-sample
    // buffer.
    tail.prepare (48000.0);
    juce::AudioBuffer<float> buffer (1, 64);
    // Follows the order of a processed block: noteInput sees the track, the second fill stands in
    // for the engines' output, and finish can then take the difference, 0.5 - 0.1 = 0.4, as the
    // lift to hold.
    for (int block = 0; block < 2; ++block)
    {
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.1f, 64);
        tail.noteInput (buffer);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.5f, 64);
        tail.finish (buffer);
    }

    struct Case
    {
        float track;
        float first;
    };
    // A quiet track fades down from 0.5 by the held 0.4; a loud one meets
    // the 0.4 lift and is held at its own level instead of 1.3.
    for (const auto [track, first] : { Case { 0.1f, 0.1f + 0.4f * (1.0f - 1.0f / 240.0f) }, Case { 0.9f, 0.9f } })
    {
        // Each case works on a copy, because start and finish change the state and the second case
        // needs the same held lift as the first.
        ResetTail copy = tail;
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), track, 64);
        copy.noteInput (buffer);
        // Between noteInput and finish, where a reset falls within a block. Nothing refills the
        // buffer this time, so finish gets the bare track.
        copy.start();
        copy.finish (buffer);
        SCOPED_TRACE (track);
        EXPECT_NEAR (buffer.getSample (0, 0), first, 1.0e-6f);
        EXPECT_LE (buffer.getMagnitude (0, 0, 64), std::max (track, 0.5f));
    }
}

// Tape Ascension over a loud kick with the transport stopped; the input then
// fades to silence.
struct StoppedEcho
{
    StoppedEcho()
    {
        // A stopped harness does not advance its time, which is why the kick below is placed by
        // block * 256.
        harness.setTransport (false);
        harness.processor.setCurrentProgram (4);
        harness.setParameter ("intensity", 100.0f);
        for (int block = 0; block < 40; ++block)
        {
            signals::kick (buffer, harness.sampleRate, block * 256, 4000);
            // Lifts the kick's peak to well over 2, far above the ceiling, so that the limiter has
            // to turn it down.
            buffer.applyGain (3.0f);
            // Ramps the last input block to zero, so the input ends without a click of its own.
            if (block == 39)
                buffer.applyGainRamp (0, 256, 1.0f, 0.0f);
            harness.process (buffer);
        }
    }

    // Exact zeros with the transport stopped are what closes the silence gate.
    void processSilence()
    {
        buffer.clear();
        harness.process (buffer);
    }

    ProcessorHarness harness;
    juce::AudioBuffer<float> buffer { 2, 256 };
};

TEST (BlockDispatch, SilenceWhileStoppedFadesTheEchoTail)
{
    StoppedEcho echo;
    // A near-silent input keeps the engine running until an echo sounds.
    auto& buffer = echo.buffer;
    // The value 1.0e-7 is inaudible but not zero, so the gate stays open while the echo comes
    // round. The loop stops at a block whose last sample is at least 0.05, because the fade has to
    // continue from that sample; 400 blocks, about 2.1 seconds, is the limit.
    for (int block = 0; block < 400 && std::abs (buffer.getSample (0, 255)) < 0.05f; ++block)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0e-7f, 256);
        echo.harness.process (buffer);
    }
    const float last = buffer.getSample (0, 255);
    ASSERT_GT (std::abs (last), 0.05f) << "the fixture must leave a tail sounding";

    echo.processSilence();
    EXPECT_LT (std::abs (buffer.getSample (0, 0) - last), 0.01f) << "no step at the gate";
    // A linear fade over 240 samples moves by |last| / 240 per sample, and dividing by 200 leaves
    // some margin: for 0.24 that is 0.001 against a limit of 0.0012.
    EXPECT_LE (signals::largestStep (buffer, 0), std::abs (last) / 200.0f);
    for (int i = 240; i < 256; ++i)
        EXPECT_EQ (buffer.getSample (0, i), 0.0f) << "silent once 5 ms have passed";
}

TEST (BlockDispatch, SilenceWhileStoppedReturnsTheLimiterToUnity)
{
    StoppedEcho echo;
    auto& stage = echo.harness.processor.outputStageRamps;
    ASSERT_LT (stage.limiterGain, 0.9f) << "the fixture must drive the limiter";
    // One silent block must bring the gain back to exactly 1, with no gradual release left over.
    echo.processSilence();
    EXPECT_EQ (stage.limiterGain, 1.0f);
}

TEST (BlockDispatch, SilenceWhileStoppedResetsTheEngineOncePerRun)
{
    ProcessorHarness harness;
    harness.setTransport (false);
    auto& p = harness.processor;
    auto& engine = p.transitionFxEngine;
    juce::AudioBuffer<float> silent (2, 256);
    silent.clear();
    juce::AudioBuffer<float> sound (2, 256);
    sound.clear();
    // A single sample late in the second channel: a check that looked at the first channel or the
    // block's start alone would miss it.
    sound.setSample (1, 200, 0.1f);

    // The first block after prepareToPlay does a full reset. The latch has to be set on that path
    // too, or the next silent block would count as the start of a new run.
    harness.process (silent);
    EXPECT_TRUE (p.silenceResetDone) << "the latch is set even when the full reset ran instead";

    // Lowered by hand, so that finding it raised after the next block can only mean a new request.
    engine.historyResetRequest = false;
    harness.process (silent);
    EXPECT_FALSE (engine.historyResetRequest) << "no second reset in the same run of silence";

    harness.process (sound);
    EXPECT_FALSE (p.silenceResetDone);
    EXPECT_EQ (sound.getSample (1, 200), 0.1f);

    engine.historyResetRequest = false;
    harness.process (silent);
    EXPECT_TRUE (engine.historyResetRequest) << "a new run of silence resets again";
    EXPECT_EQ (silent.findMinMax (0, 0, 256), juce::Range<float>());
}

// A sample value and whether a block of zeros containing it still counts as silent.
struct SilenceCase
{
    const char* what;
    float value;
    bool silent;
};

// Found by gtest through the type's namespace; without it a failure would print the struct as raw
// bytes.
void PrintTo (const SilenceCase& c, std::ostream* os) { *os << c.what; }

class SilenceGate : public ::testing::TestWithParam<SilenceCase> {};

// The block runs under flush-to-zero, where a denormal equals 0: only the
// bits tell it from silence. One sample, first or last, decides.
TEST_P (SilenceGate, TakesOnlyExactZerosWhileStopped)
{
    const auto c = GetParam();
    ProcessorHarness harness;
    harness.setTransport (false);
    auto& p = harness.processor;
    // 77 is no multiple of 4, 8 or 16, so the last sample falls into the remainder of a scan that
    // works in groups of those sizes.
    juce::AudioBuffer<float> buffer (2, 77);
    for (const int channel : { 0, 1 })
    {
        const int index = channel == 0 ? 0 : buffer.getNumSamples() - 1;
        // Starts from a set latch, so a value that is not silence has to clear it and one that is
        // has to leave it alone.
        buffer.clear();
        harness.process (buffer);
        ASSERT_TRUE (p.silenceResetDone);

        buffer.clear();
        buffer.setSample (channel, index, c.value);
        harness.process (buffer);
        EXPECT_EQ (p.silenceResetDone, c.silent) << "sample " << index << " of channel " << channel;
    }
}

// Minus zero has its sign bit set and still counts as silence, while the smallest denormal, with
// just its lowest bit set, does not.
INSTANTIATE_TEST_SUITE_P (
    BlockDispatch, SilenceGate,
    ::testing::Values (SilenceCase { "plus_zero", 0.0f, true }, SilenceCase { "minus_zero", -0.0f, true },
                       SilenceCase { "smallest_denormal", std::numeric_limits<float>::denorm_min(), false },
                       SilenceCase { "negative_denormal", -1.0e-40f, false },
                       SilenceCase { "largest_denormal", std::nextafter (std::numeric_limits<float>::min(), 0.0f), false },
                       SilenceCase { "smallest_normal", std::numeric_limits<float>::min(), false },
                       SilenceCase { "negative_smallest_normal", -std::numeric_limits<float>::min(), false }),
    [] (const auto& info) { return std::string (info.param.what); });

// The two ways into bypass: the plug-in's own parameter, still going through processBlock, or the
// host calling processBlockBypassed.
struct BypassCase
{
    const char* what;
    bool hostBypass;
};

class Bypass : public ::testing::TestWithParam<BypassCase> {};

TEST_P (Bypass, ReachesTheDryInputWithinFiveMillisecondsAtFullIntensity)
{
    ProcessorHarness harness;
    harness.setParameter ("intensity", 100.0f);
    harness.setModule (0, true);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::Random random (5);
    auto block = [&] (bool bypassed)
    {
        signals::track (buffer, harness.sampleRate, harness.time, random);
        const juce::AudioBuffer<float> input (buffer);
        if (bypassed && GetParam().hostBypass)
            harness.processBypassed (buffer);
        else
            harness.process (buffer);
        // Turns the buffer into output minus input. The lambda returns the peak of that difference
        // in channel 0, and the checks after the first bypassed block read the same difference
        // from the buffer.
        buffer.addFrom (0, 0, input, 0, 0, 512, -1.0f);
        return buffer.getMagnitude (0, 0, 512);
    };

    float processedDifference = 0.0f;
    for (int i = 0; i < 20; ++i)
        processedDifference = std::max (processedDifference, block (false));
    ASSERT_GT (processedDifference, 0.1f) << "the engine must change the sound before the bypass";

    if (! GetParam().hostBypass)
        harness.setParameter ("bypass", 1.0f);
    block (true);
    // Samples 240 to 511 must match the input exactly, and the line below makes sure the change
    // was not immediate.
    EXPECT_EQ (buffer.getMagnitude (0, 240, 272), 0.0f) << "dry after 240 samples (5 ms)";
    EXPECT_GT (buffer.getMagnitude (0, 0, 240), 0.0f) << "the fade takes the 5 ms";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (block (true), 0.0f);
    EXPECT_FALSE (harness.processor.hostBypassActive);
}

INSTANTIATE_TEST_SUITE_P (BlockDispatch, Bypass,
                          ::testing::Values (BypassCase { "parameter", false }, BypassCase { "host", true }),
                          [] (const auto& info) { return std::string (info.param.what); });

TEST (BlockDispatch, RelearnWaitsForAFillProgram)
{
    ProcessorHarness harness;
    auto& p = harness.processor;
    juce::AudioBuffer<float> buffer (2, 128);
    buffer.clear();
    harness.process (buffer);
    const int generation = fullResets (p);

    p.keyRelearnRequested = true;
    harness.process (buffer);
    // On a filter-transition program the request stays pending: it is neither dropped nor answered
    // with a new key-tracker generation.
    EXPECT_TRUE (p.keyRelearnRequested.load());
    EXPECT_EQ (fullResets (p), generation);

    // Turns the program in use into a fill program without changing its index; the request still
    // pending from before is then taken up by the next block.
    p.programs[0].engine = EngineKind::sampleBuild;
    harness.process (buffer);
    EXPECT_FALSE (p.keyRelearnRequested.load());
    // The generation sits above the low 22 bits, and those must be zero after the restart. From
    // generation 1 the expected value is 2 << 22 = 8388608. The cast comes before the shift, so
    // the shift is done in 64 bits.
    EXPECT_EQ (p.sampleBuildEngine.keyTracker.publishedState.load(), (uint64_t) (generation + 1) << 22);
}
} // namespace

struct GateCase
{
    const char* what;
    // Samples from here on count as closed whatever the gate buffer holds: in short_gate the run
    // 200 to 511 is cut at 256, leaving 200 to 255 open.
    int gateLength;
    std::vector<std::pair<int, int>> openRuns; // [start, end)
};

class FillOutputStage : public ::testing::TestWithParam<GateCase> {};

TEST_P (FillOutputStage, RunsOnlyWhereTheFillGateIsOpen)
{
    const auto c = GetParam();
    ProcessorHarness harness;
    auto& p = harness.processor;
    p.programs[0].engine = EngineKind::sampleBuild;
    harness.setParameter ("intensity", 50.0f);
    // With the limiter off, an open sample is a plain gain: 6 dB is a factor of about 1.995, which
    // takes 0.1 to about 0.1995.
    harness.setParameter ("limiter", 0.0f);
    harness.setParameter ("output", 6.0f);

    // The gate is written by hand instead of by a playing fill, and it is read again after
    // process() to work out the expected output.
    auto& gate = p.sampleBuildEngine.outputStageGate;
    gate.clear();
    for (const auto& [start, end] : c.openRuns)
        for (int i = start; i < end; ++i)
            gate.setSample (0, i, 1.0f);
    p.sampleBuildEngine.outputStageGateLength = c.gateLength;

    juce::AudioBuffer<float> buffer (2, 512);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.1f, 512);
    harness.process (buffer);

    const float boosted = 0.1f * juce::Decibels::decibelsToGain (6.0f);
    for (int i = 0; i < 512; ++i)
    {
        // The gate's channel 0 decides for the audio in channel 1, as one gate serves both
        // channels. Closed samples must keep the input's 0.1.
        const bool open = i < c.gateLength && gate.getSample (0, i) >= 0.5f;
        ASSERT_FLOAT_EQ (buffer.getSample (1, i), open ? boosted : 0.1f) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (BlockDispatch, FillOutputStage,
                          ::testing::Values (GateCase { "two_runs", 512, { { 0, 100 }, { 300, 512 } } },
                                             GateCase { "short_gate", 256, { { 200, 512 } } }),
                          [] (const auto& info) { return std::string (info.param.what); });
