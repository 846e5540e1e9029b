#pragma once

#include "core/HostFrame.h"

#include <algorithm>

// The filter-transition and rhythmic-cut paths work in chunks of at most 16
// samples: per-chunk values (module amounts, intensity) change only at chunk
// boundaries.
inline constexpr int performanceChunkLength = 16;

template <typename ChunkFunction>
void forEachPerformanceChunk (int numSamples, ChunkFunction&& processChunk)
{
    for (int start = 0; start < numSamples; start += performanceChunkLength)
        processChunk (start, std::min (performanceChunkLength, numSamples - start));
}

// The S-curve both paths shape their intensity with.
inline float smoothstep (float t) noexcept { return t * t * (3.0f - 2.0f * t); }

// The block's timing as seen from a chunk that starts `start` samples in.
inline HostFrame chunkFrameAt (const HostFrame& frame, int start)
{
    HostFrame chunkFrame = frame;
    chunkFrame.ppqPosition += start / frame.samplesPerBeat;
    chunkFrame.timeInSamples = addSamples (frame.timeInSamples, start);
    return chunkFrame;
}
