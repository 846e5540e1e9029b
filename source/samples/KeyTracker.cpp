/*
 * Publishes and reads the tracker's result as one 64-bit atomic word, so root, mode and confidence
 * cannot come from different results. The generation stored in the word must match the counter for
 * a reader to accept it.
 */
#include "samples/KeyTracker.h"

#include <chrono>

uint64_t KeyTracker::pack (int32_t root, int32_t mode, float confidence, uint32_t generationOfWord) noexcept
{
    // Adding one lets -1 be stored as 0, so the initial word 0 reads as no key in generation 0.
    const auto rootBits = (uint64_t) juce::jlimit (0, 15, root + 1);
    const auto modeBits = (uint64_t) juce::jlimit (0, 3, mode + 1);
    const auto scaled = std::isfinite (confidence) ? juce::jlimit (0.0f, 65535.0f, std::round (confidence * 65535.0f)) : 0.0f;
    return rootBits | (modeBits << 4) | ((uint64_t) scaled << 6) | ((uint64_t) generationOfWord << generationShift);
}

KeyTracker::AcceptedState KeyTracker::unpack (uint64_t word) noexcept
{
    return { (int32_t) (word & 15u) - 1, (int32_t) ((word >> 4) & 3u) - 1, (float) ((word >> 6) & 65535u) / 65535.0f };
}

KeyTracker::~KeyTracker()
{
    // The stop flag must be set before the join, which waits for the worker to end.
    stopRequested.store (true);
    if (worker.joinable())
        worker.join();
}

void KeyTracker::startNewGeneration() noexcept
{
    // Raising the counter first makes the old word stale at once; a reader arriving before the
    // store sees a mismatch and retries.
    const uint32_t g = generation.fetch_add (1u) + 1u;
    publishedState.store (pack (-1, -1, 0.0f, g));
}

KeyTracker::AcceptedState KeyTracker::getAcceptedState (bool) const
{
    const auto written = samplesWritten.load();
    // Waits only when at least half a block is pending, 8192 samples at the default size.
    if (written > samplesAnalysed.load() && written - samplesAnalysed.load() >= (uint64_t) analysisBlockSize / 2)
    {
        // Give a running analysis up to 50 ms to catch up; yield rather than block.
        const auto start = std::chrono::steady_clock::now();
        while (samplesAnalysed.load() < written && ! stopRequested.load()
               && std::chrono::steady_clock::now() - start < std::chrono::milliseconds (50))
            std::this_thread::yield();
    }

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const uint32_t before = generation.load();
        const uint64_t word = publishedState.load();
        const uint32_t after = generation.load();
        if ((uint32_t) (word >> generationShift) == before && after == before)
            return unpack (word);
    }
    return {};
}
