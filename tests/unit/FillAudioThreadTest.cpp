#include "support/AudioThreadGuard.h"
#include "support/FillFixtures.h"
#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
namespace guard = audio_thread_guard;

// The fill settings as the fill page edits them while the host plays.
void editFillSettings (GrimvaneProcessor& p, std::atomic<bool>& stop)
{
    juce::Random random (3);
    while (! stop.load())
    {
        {
            PatternEdit edit (p.patternRevision);
            p.buildBeatSteps[(size_t) random.nextInt (4)][(size_t) random.nextInt (16)].store (random.nextInt (3));
            p.buildCustomPattern.store (random.nextBool());
        }
        p.buildGridDivision.exchange (random.nextInt (4));
        p.buildDuration.exchange ((uint8_t) random.nextInt (3));
        p.buildBlendMode.exchange (random.nextBool());
        p.buildSourceKind.exchange ((uint8_t) random.nextInt (9));
        int mask = p.buildTargetBarMask.load();
        p.buildTargetBarMask.compare_exchange_strong (mask, 1 + random.nextInt (15));
        std::this_thread::yield();
    }
}

// Every fill program for 1200 blocks of random lengths, each block inside a
// guarded section; returns how many blocks were playing a fill.
int playEveryFillProgram (ProcessorHarness& harness, int firstFillProgram)
{
    auto& p = harness.processor;
    juce::Random random (19);
    juce::AudioBuffer<float> buffer (2, 512);
    int playingBlocks = 0;
    for (int program = firstFillProgram; program < p.programCount; ++program)
    {
        p.setCurrentProgram (program);
        for (int block = 0; block < 1200; ++block)
        {
            const int n = 1 + random.nextInt (512);
            buffer.setSize (2, n, false, false, true);
            signals::kick (buffer, harness.sampleRate, harness.time, 20571);
            harness.setParameter ("intensity", (float) (50.0 + 45.0 * std::sin (block * 0.01)));
            if (block % 300 == 299)
                harness.jumpTo (harness.ppq + 3.0);

            guard::AudioSection section;
            harness.process (buffer);
            playingBlocks += p.fillLiveState.load() == 2 ? 1 : 0;
        }
    }
    return playingBlocks;
}

int withFillPrograms (ProcessorHarness& harness)
{
    auto& p = harness.processor;
    const int first = fill::appendFillPrograms (p);
    editFactoryBank (p, [] (FactoryBank::Assets& bank) {
        for (const int id : { 0, 1, 2, 11, 12, 13 })
            bank[(size_t) id] = fill::makeAsset (6000, 44100.0, [] (int i) { return std::sin (0.05f * (float) i); }, 2);
    });
    return first;
}

// Every fill program for thousands of blocks while a second thread edits the
// fill settings, then again with the settings as they start. How many blocks
// of the first pass play depends on when the edits land, so only the second
// pass is held to playing.
TEST (FillAudioThread, PlaysFillsWithoutAllocatingOrLocking)
{
    guard::clearCounts();
    {
        ProcessorHarness harness (48000.0, 512);
        const int first = withFillPrograms (harness);
        std::atomic<bool> stop { false };
        std::thread editor (editFillSettings, std::ref (harness.processor), std::ref (stop));
        playEveryFillProgram (harness, first);
        stop.store (true);
        editor.join();
    }

    ProcessorHarness harness (48000.0, 512);
    const int playingBlocks = playEveryFillProgram (harness, withFillPrograms (harness));

    const auto c = guard::counts();
    EXPECT_EQ (c.allocations, 0) << "allocations on the audio thread";
    EXPECT_EQ (c.frees, 0) << "frees on the audio thread";
    EXPECT_EQ (c.locks, 0) << "locks on the audio thread";
    EXPECT_GT (playingBlocks, 100);
}
} // namespace
