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

// Feeds `track` in a loop, one block per benchmark iteration, to
// `processBlock` (the block and its index), and reports the real-time factor.
template <typename ProcessBlock>
void loopTrack (benchmark::State& state, const juce::AudioBuffer<float>& track, int blockSize, double sampleRate,
                ProcessBlock&& processBlock)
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
        processBlock (buffer, block++);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTimeFactor (state, blockSize, sampleRate);
}

// Plays `track` through the harness in a loop. `beforeBlock` gets the block's
// index before each block is processed, to move parameters.
template <typename BeforeBlock>
void playThrough (benchmark::State& state, ProcessorHarness& harness, const juce::AudioBuffer<float>& track, int blockSize,
                  double sampleRate, BeforeBlock&& beforeBlock)
{
    loopTrack (state, track, blockSize, sampleRate, [&] (juce::AudioBuffer<float>& buffer, int64_t block) {
        beforeBlock (block);
        harness.process (buffer);
    });
}

inline void playTrackThrough (benchmark::State& state, ProcessorHarness& harness, int blockSize, double sampleRate)
{
    playThrough (state, harness, benchmarkTrack (sampleRate), blockSize, sampleRate, [] (int64_t) {});
}
