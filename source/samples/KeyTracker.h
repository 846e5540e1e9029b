#pragma once

#include <atomic>
#include <cstdint>

// The fill engine's key tracker: its result is one packed word tagged with a
// generation, so a reader can tell a word that belongs to the current
// generation from a stale one without a lock.
struct KeyTracker
{
    static constexpr int generationShift = 22;

    std::atomic<int32_t> generation { 0 };
    std::atomic<uint64_t> publishedState { 0 };

    // Starts a new generation whose result holds no root, no mode and no confidence.
    void startNewGeneration() noexcept
    {
        const auto g = (uint32_t) (generation.fetch_add (1) + 1);
        publishedState.store ((uint64_t) g << generationShift);
    }
};
