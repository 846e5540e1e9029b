/*
 * Drives whole plugin blocks inside a guarded section and fails when the guard counted an
 * allocation, a free or a lock there. The fixture clears the counters before a test and checks
 * them after it, so the test bodies only have to open an AudioSection around the processing call.
 * Parameter changes, locates and signal generation happen before the section opens and do not
 * count. The first test proves that the guard notices such operations at all, without which zero
 * counts would mean nothing.
 */
#include "support/AudioThreadGuard.h"
#include "support/CutPrograms.h"
#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <mutex>

namespace
{
namespace guard = audio_thread_guard;

// Keeps the compiler from eliding the test's own new/delete pair.
int* volatile escaped = nullptr;

// Fails the test when anything inside an audio section allocated, freed or locked.
struct AudioThreadTest : ::testing::Test
{
    void SetUp() override { guard::clearCounts(); }

    // The counts cover the whole test, so a failure tells that some block broke the rule but not
    // which one.
    void TearDown() override
    {
        const auto c = guard::counts();
        EXPECT_EQ (c.allocations, 0) << "allocations on the audio thread";
        EXPECT_EQ (c.frees, 0) << "frees on the audio thread";
        EXPECT_EQ (c.locks, 0) << "locks on the audio thread";
    }
};

// A plain TEST, not the fixture, since its TearDown would fail on the counts provoked here.
TEST (AudioThreadGuard, SeesAllocationsFreesAndLocksInsideTheSection)
{
    guard::clearCounts();
    std::mutex mutex;
    {
        guard::AudioSection section;
        escaped = new int (3);
        delete escaped;
        const std::lock_guard<std::mutex> lock (mutex);
    }
    escaped = new int (4);
    delete escaped;

    const auto c = guard::counts();
    EXPECT_GE (c.allocations, 1);
    EXPECT_GE (c.frees, 1);
    EXPECT_EQ (c.locks, 1);
    guard::clearCounts();
}

struct SweepSettings
{
    bool allModules;
    int maximumBlock;
};

class EveryProgram : public AudioThreadTest, public ::testing::WithParamInterface<SweepSettings> {};

// Every program for thousands of blocks with a moving transport, random block
// sizes and sweeps of intensity and switches, as a session would drive it.
TEST_P (EveryProgram, ProcessesWithoutAllocatingOrLocking)
{
    const auto settings = GetParam();
    ProcessorHarness harness (48000.0, settings.maximumBlock);
    juce::Random random (17);
    juce::AudioBuffer<float> buffer (2, settings.maximumBlock);

    for (int program = 0; program < harness.processor.getNumPrograms(); ++program)
    {
        harness.processor.setCurrentProgram (program);
        if (settings.allModules)
            harness.setAllModules (true);
        harness.setParameter ("pitchOn", program % 2 == 0 ? 1.0f : 0.0f);
        harness.setParameter ("pitchShift", 7.0f);

        for (int block = 0; block < 1500; ++block)
        {
            const int n = 1 + random.nextInt (settings.maximumBlock);
            // Lengths run from 1 to the prepared maximum; the buffer was built at that maximum, so
            // the resize keeps its memory.
            buffer.setSize (2, n, false, false, true);
            if (block % 3 == 0)
                signals::kick (buffer, harness.sampleRate, harness.time);
            else
                signals::noise (buffer, 0.5f, random);

            harness.setParameter ("intensity", (float) (50.0 + 50.0 * std::sin (block * 0.02)));
            // Switches at blocks 390, 790 and 1190: 390 / 400 % 2 = 0 turns the limiter off, 790 /
            // 400 = 1 turns it on, 1190 / 400 = 2 turns it off again.
            if (block % 400 == 390)
                harness.setParameter ("limiter", (float) (block / 400 % 2));
            // Blocks 250, 750 and 1250, which are also the first of five bypassed blocks, so a
            // locate and a host bypass meet in one call.
            if (block % 500 == 250)
                harness.jumpTo (harness.ppq + 7.25);
            if (block % 700 == 600)
                harness.processor.reset();

            // Opened last and held to the end of the iteration, so it also covers the harness
            // moving its transport after the block.
            guard::AudioSection section;
            if (block % 250 < 5)
                harness.processBypassed (buffer);
            else
                harness.process (buffer);
        }
    }
}

// The cut programs, appended to the table, through arming, slicing, stops,
// locates and parameter sweeps.
TEST_F (AudioThreadTest, CutProgramsProcessWithoutAllocatingOrLocking)
{
    constexpr int maximumBlock = 512;
    ProcessorHarness harness (48000.0, maximumBlock);
    const int first = appendCutPrograms (harness.processor);
    juce::Random random (23);
    juce::AudioBuffer<float> buffer (2, maximumBlock);

    for (int program = first; program < harness.processor.getNumPrograms(); ++program)
    {
        harness.processor.setCurrentProgram (program);
        int performing = 0;
        for (int block = 0; block < 2000; ++block)
        {
            const int n = 1 + random.nextInt (maximumBlock);
            buffer.setSize (2, n, false, false, true);
            signals::kick (buffer, harness.sampleRate, harness.time);

            harness.setParameter ("intensity", (float) (50.0 + 50.0 * std::sin (block * 0.013)));
            harness.setParameter ("stutterMix", (float) (50.0 + 50.0 * std::sin (block * 0.031)));
            harness.setParameter ("buildPressure", (float) (50.0 + 50.0 * std::sin (block * 0.007)));
            if (block % 600 == 300)
                harness.jumpTo (harness.ppq + 3.5);
            // Stopped for 20 blocks, 800 to 819 and 1700 to 1719; the harness position stands
            // still meanwhile.
            if (block % 900 == 800)
                harness.setTransport (false);
            if (block % 900 == 820)
                harness.setTransport (true);

            {
                guard::AudioSection section;
                harness.process (buffer);
            }
            performing += harness.processor.stutterCapture.stutterActive ? 1 : 0;
        }
        EXPECT_GT (performing, 200) << "program " << program; // the sweep reaches the slices
    }
}

INSTANTIATE_TEST_SUITE_P (AudioThread, EveryProgram,
                          ::testing::Values (SweepSettings { false, 512 }, SweepSettings { true, 512 },
                                             SweepSettings { true, 8 }));
} // namespace
