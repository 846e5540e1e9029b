/*
 * Checks how KeyTracker packs a key and its generation into one 64-bit word, and when a reader
 * accepts that word. The tests store generations and words straight into the tracker's atomics, so
 * no audio or analysis is involved. A word counts only while its generation equals the tracker's
 * current one; otherwise the reader gets root -1, mode -1 and confidence 0.
 */
#include "samples/KeyTracker.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
void expectNoKey (const KeyTracker::AcceptedState& state)
{
    EXPECT_EQ (state.root, -1);
    EXPECT_EQ (state.mode, -1);
    EXPECT_EQ (state.confidence, 0.0f);
}

TEST (KeyTracker, StartsIdleWithNoKey)
{
    const KeyTracker tracker;
    EXPECT_EQ (tracker.fft, nullptr);
    EXPECT_TRUE (tracker.fftData.empty() && tracker.window.empty() && tracker.magnitudes.empty());
    EXPECT_TRUE (tracker.inputRing.empty());
    EXPECT_EQ (tracker.fftOrder, 14);
    EXPECT_EQ (tracker.analysisBlockSize, 1 << tracker.fftOrder);
    EXPECT_EQ (tracker.sampleRate, 48000.0);
    EXPECT_EQ (tracker.generation.load(), 0u);
    EXPECT_EQ (tracker.publishedState.load(), 0u);
    EXPECT_FALSE (tracker.worker.joinable());
    expectNoKey (tracker.getAcceptedState());
}

TEST (KeyTracker, EachNewGenerationPublishesNoKeyTaggedWithIt)
{
    KeyTracker tracker;
    for (uint32_t n = 1; n <= 5; ++n)
    {
        tracker.startNewGeneration();
        EXPECT_EQ (tracker.generation.load(), n);
        EXPECT_EQ (tracker.publishedState.load(), (uint64_t) n << 22);
        expectNoKey (tracker.getAcceptedState (true));
    }
}

// The key read back has its own field because confidence is clamped and rounded on the way in, so
// it can differ from what was packed.
struct PackCase
{
    int32_t root, mode;
    float confidence;
    uint32_t generation;
    uint64_t word;
    KeyTracker::AcceptedState read;
};

TEST (KeyTracker, WordsPackAndUnpackByTheirBitFields)
{
    // Bits 0 to 3 hold root + 1, bits 4 and 5 mode + 1, bits 6 to 21 the confidence times 65535,
    // and bits 22 to 53 the generation. Storing -1 as 0 makes an all-zero word mean no key. A
    // confidence of 0.5 gives 32767.5, which is stored as 32768.
    const PackCase cases[] = {
        { -1, -1, 0.0f, 0, 0, { -1, -1, 0.0f } },
        { 0, 0, 1.0f, 0, 1u | (1u << 4) | (65535u << 6), { 0, 0, 1.0f } },
        { 11, 1, 0.5f, 7, 12u | (2u << 4) | (32768ull << 6) | (7ull << 22), { 11, 1, 32768.0f / 65535.0f } },
        { 9, 2, 2.0f, 0xffffffffu, 10u | (3u << 4) | (65535ull << 6) | (0xffffffffull << 22), { 9, 2, 1.0f } },
        { 4, -1, -0.5f, 1, 5u | (1ull << 22), { 4, -1, 0.0f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "root " << c.root << " generation " << c.generation);
        const auto word = KeyTracker::pack (c.root, c.mode, c.confidence, c.generation);
        EXPECT_EQ (word, c.word);
        EXPECT_EQ (word >> 54, 0u);
        const auto read = KeyTracker::unpack (c.word);
        EXPECT_EQ (read.root, c.read.root);
        EXPECT_EQ (read.mode, c.read.mode);
        EXPECT_FLOAT_EQ (read.confidence, c.read.confidence);
    }
}

TEST (KeyTracker, AcceptsOnlyAWordOfTheCurrentGeneration)
{
    KeyTracker tracker;
    tracker.generation.store (41);

    tracker.publishedState.store (KeyTracker::pack (7, 1, 0.9f, 41));
    const auto current = tracker.getAcceptedState();
    EXPECT_EQ (current.root, 7);
    EXPECT_EQ (current.mode, 1);
    EXPECT_NEAR (current.confidence, 0.9f, 1.0e-4f);

    // Older and newer generations are both refused. The last value differs from 41 in the top bit
    // alone, so all 32 bits must take part in the comparison.
    for (const uint32_t stale : { 40u, 42u, 41u + (1u << 31) })
    {
        tracker.publishedState.store (KeyTracker::pack (7, 1, 0.9f, stale));
        expectNoKey (tracker.getAcceptedState());
    }
}

TEST (KeyTracker, GenerationWrapsPastTheSigned32BitRange)
{
    KeyTracker tracker;
    // The first start steps to 0x80000000, where a sign extension would spill into the bits above
    // 53; the second wraps to 0.
    const uint32_t starts[] = { (uint32_t) std::numeric_limits<int32_t>::max(), std::numeric_limits<uint32_t>::max() };
    for (const auto start : starts)
    {
        tracker.generation.store (start);
        tracker.startNewGeneration();
        const uint32_t next = start + 1u;
        EXPECT_EQ (tracker.generation.load(), next);
        EXPECT_EQ (tracker.publishedState.load(), (uint64_t) next << 22);
        EXPECT_EQ (tracker.publishedState.load() >> 54, 0u);

        tracker.publishedState.store (KeyTracker::pack (2, 0, 1.0f, next));
        EXPECT_EQ (tracker.getAcceptedState().root, 2);
    }
}

TEST (KeyTracker, QueuedSamplesWithNoAnalysisDelayTheReadAtMostBriefly)
{
    KeyTracker tracker;
    // More than one analysis block of 16384 samples seems to be waiting, yet no worker runs to
    // take it. A read that waited for the analysis without a limit would hang here.
    tracker.samplesWritten.store (20000);
    tracker.publishedState.store (KeyTracker::pack (3, 0, 1.0f, 0));
    EXPECT_EQ (tracker.getAcceptedState().root, 3);

    tracker.stopRequested.store (true);
    EXPECT_EQ (tracker.getAcceptedState().root, 3);
}
} // namespace
