/*
 * Tests how one editor and one reader share a fill pattern without a lock. An edit makes the
 * revision odd while it is open and even again when it closes; a read that cannot get a consistent
 * pattern returns false. Two tests step through this on a single thread, and the last races a
 * writer against a reader.
 */
#include "core/FillSettings.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
struct SharedPattern
{
    FillPatternCells cells {};
    std::atomic<bool> custom { false };
    std::atomic<int32_t> revision { 0 };

    bool read (FillPatternCopy& out) const { return readFillPattern (revision, custom, cells, out); }

    // Call this inside an open PatternEdit: the relaxed stores give a reader no ordering of their
    // own.
    void fill (int32_t value)
    {
        for (auto& row : cells)
            for (auto& cell : row)
                cell.store (value, std::memory_order_relaxed);
    }
};

TEST (FillPattern, CopiesCellsAndFlagWhenNoEditIsUnderWay)
{
    SharedPattern pattern;
    {
        // The inner scope closes the edit before the read, taking the revision from 0 through 1 to
        // 2.
        const PatternEdit edit (pattern.revision);
        pattern.cells[3][12] = 2;
        pattern.cells[0][0] = -1;
        pattern.custom = true;
    }
    EXPECT_EQ (pattern.revision.load(), 2);

    FillPatternCopy copy;
    ASSERT_TRUE (pattern.read (copy));
    EXPECT_TRUE (copy.custom);
    EXPECT_EQ (copy.cells[3][12], 2);
    EXPECT_EQ (copy.cells[0][0], -1);
    EXPECT_EQ (copy.cells[1][5], 0);
}

TEST (FillPattern, ReaderKeepsItsPreviousCopyWhileAnEditIsOpen)
{
    SharedPattern pattern;
    FillPatternCopy copy;
    // A marker that differs from the 1 written below, so any overwriting of the copy shows.
    copy.cells[2][2] = 7;

    const PatternEdit edit (pattern.revision);
    pattern.fill (1);
    EXPECT_EQ (pattern.revision.load() % 2, 1);
    EXPECT_FALSE (pattern.read (copy));
    EXPECT_EQ (copy.cells[2][2], 7);
    EXPECT_EQ (copy.cells[0][0], 0);
}

// A writer thread writes every cell with the same value per edit, so any copy
// that mixes two edits shows two values. The reader must never accept one,
// and what it accepts never goes back to an older edit.
TEST (FillPattern, ConcurrentEditsNeverYieldATornCopy)
{
    SharedPattern pattern;
    constexpr int32_t edits = 200000;
    std::atomic<bool> readerStarted { false }, done { false };

    std::thread writer ([&] {
        // Under a loaded scheduler the edits could all finish before the reader runs.
        while (! readerStarted.load())
            std::this_thread::yield();
        for (int32_t value = 1; value <= edits; ++value)
        {
            {
                const PatternEdit edit (pattern.revision);
                pattern.fill (value);
                // The flag follows the value's parity, so a flag taken from a neighbouring edit is
                // noticed.
                pattern.custom.store ((value & 1) != 0, std::memory_order_relaxed);
            }
            if (value % 64 == 0)
                std::this_thread::yield();
        }
        done = true;
    });

    int accepted = 0, torn = 0, backwards = 0, flagMismatch = 0;
    int32_t newest = 0;
    FillPatternCopy copy;
    readerStarted = true;
    while (! done.load())
    {
        // A refused read is simply tried again and does not count as accepted.
        if (! pattern.read (copy))
            continue;
        ++accepted;
        const int32_t value = copy.cells[0][0];
        for (const auto& row : copy.cells)
            for (const int32_t cell : row)
                torn += cell != value ? 1 : 0;
        // Equal values are fine, since the same edit may be read several times.
        backwards += value < newest ? 1 : 0;
        flagMismatch += value != 0 && copy.custom != ((value & 1) != 0) ? 1 : 0;
        newest = std::max (newest, value);
    }
    writer.join();

    // Without an accepted copy the zero counts below would mean nothing.
    EXPECT_GT (accepted, 0);
    EXPECT_EQ (torn, 0);
    EXPECT_EQ (backwards, 0);
    EXPECT_EQ (flagMismatch, 0);

    // With the writer joined no edit is open, so this read must succeed and show the last edit.
    ASSERT_TRUE (pattern.read (copy));
    EXPECT_EQ (copy.cells[3][15], edits);
    EXPECT_EQ (pattern.revision.load(), 2 * edits);
}
} // namespace
