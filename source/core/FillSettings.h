#pragma once

#include "core/SampleBuildPreset.h"

#include <array>
#include <atomic>
#include <cstdint>

// The user's step pattern as shared between its writers (editor, program
// loading, state loading) and the fill engine. Cells are read and written with
// relaxed order; their consistency comes from the pattern revision:
// writers hold a PatternEdit while they touch the cells or the custom flag, so
// the revision is odd exactly while an edit is under way, and the reader only
// accepts a copy taken between two equal, even reads of it.
using FillPatternCells = std::array<std::array<std::atomic<int32_t>, fillPatternSteps>, fillPatternRows>;
using FillPatternValues = std::array<std::array<int32_t, fillPatternSteps>, fillPatternRows>;

static_assert (std::atomic<int32_t>::is_always_lock_free);
static_assert (std::atomic<uint8_t>::is_always_lock_free);
static_assert (std::atomic<bool>::is_always_lock_free);
static_assert (std::atomic<float>::is_always_lock_free);
static_assert (std::atomic<double>::is_always_lock_free);

// Brackets one edit of the pattern cells or the custom flag.
class PatternEdit
{
public:
    explicit PatternEdit (std::atomic<int32_t>& revision) noexcept;
    ~PatternEdit();

    PatternEdit (const PatternEdit&) = delete;
    PatternEdit& operator= (const PatternEdit&) = delete;

private:
    std::atomic<int32_t>& revision;
};

// One consistent view of the pattern: the user's cells and whether they are played.
struct FillPatternCopy
{
    FillPatternValues cells {};
    bool custom = false;
};

inline constexpr int patternCopyAttempts = 3;

// Copies the cells and the flag; makes up to patternCopyAttempts tries and
// returns false when none of them saw an unchanged, even revision, leaving out
// as it was. Lock-free and allocation-free, for the audio thread.
bool readFillPattern (const std::atomic<int32_t>& revision, const std::atomic<bool>& custom,
                      const FillPatternCells& cells, FillPatternCopy& out) noexcept;
