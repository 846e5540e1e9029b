#include "core/FillSettings.h"

// A sequence lock: the release fence after the first increment orders it
// before the cell stores, and the reader's acquire fence after its cell loads
// makes any cell it saw from an edit also show that edit's increment.

PatternEdit::PatternEdit (std::atomic<int32_t>& revisionToBracket) noexcept
    : revision (revisionToBracket)
{
    revision.fetch_add (1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
}

PatternEdit::~PatternEdit()
{
    revision.fetch_add (1, std::memory_order_release);
}

bool readFillPattern (const std::atomic<int32_t>& revision, const std::atomic<bool>& custom,
                      const FillPatternCells& cells, FillPatternCopy& out) noexcept
{
    FillPatternCopy copy;
    for (int attempt = 0; attempt < patternCopyAttempts; ++attempt)
    {
        const int32_t before = revision.load (std::memory_order_acquire);
        copy.custom = custom.load (std::memory_order_relaxed);
        for (size_t row = 0; row < cells.size(); ++row)
            for (size_t step = 0; step < cells[row].size(); ++step)
                copy.cells[row][step] = cells[row][step].load (std::memory_order_relaxed);

        std::atomic_thread_fence (std::memory_order_acquire);
        const int32_t after = revision.load (std::memory_order_relaxed);
        const bool customAfter = custom.load (std::memory_order_relaxed);

        if ((before & 1) == 0 && before == after && copy.custom == customAfter)
        {
            out = copy;
            return true;
        }
    }
    return false;
}
