#pragma once

#include "RealTimeFactor.h"
#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

// Four seconds of a kick over noise.
inline juce::AudioBuffer<float> benchmarkTrack (double sampleRate)
{
    juce::AudioBuffer<float> track (2, 4 * (int) sampleRate);
    juce::Random random (11);
    signals::track (track, sampleRate, 0, random);
    return track;
}

// Plays `track` through the harness in a loop, one block per benchmark
// iteration, and reports the real-time factor. `beforeBlock` gets the block's
// index before each block is processed, to move parameters.
template <typename BeforeBlock>
void playThrough (benchmark::State& state, ProcessorHarness& harness, const juce::AudioBuffer<float>& track, int blockSize,
                  double sampleRate, BeforeBlock&& beforeBlock)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    int position = 0;
    int64_t block = 0;

    for (auto _ : state)
    {
        if (position + blockSize > track.getNumSamples())
            position = 0;
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, track, ch, position, blockSize);
        position += blockSize;
        beforeBlock (block++);
        harness.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTimeFactor (state, blockSize, sampleRate);
}

inline void playTrackThrough (benchmark::State& state, ProcessorHarness& harness, int blockSize, double sampleRate)
{
    playThrough (state, harness, benchmarkTrack (sampleRate), blockSize, sampleRate, [] (int64_t) {});
}
