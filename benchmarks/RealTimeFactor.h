#pragma once

#include <benchmark/benchmark.h>

// Seconds of audio processed per second of CPU time: above 1 the work keeps
// up with playback, and the figure compares directly across block sizes.
inline void reportRealTimeFactor (benchmark::State& state, int blockSize, double sampleRate)
{
    state.counters["realTimeFactor"] = benchmark::Counter (blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
    state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
}
