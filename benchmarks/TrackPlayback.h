#pragma once

#include "RealTimeFactor.h"
#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

// Plays four seconds of a kick over noise through the harness in a loop, one
// block per benchmark iteration, and reports the real-time factor.
inline void playTrackThrough (benchmark::State& state, ProcessorHarness& harness, int blockSize, double sampleRate)
{
    juce::AudioBuffer<float> track (2, 4 * (int) sampleRate);
    juce::Random random (11);
    signals::track (track, sampleRate, 0, random);
    juce::AudioBuffer<float> buffer (2, blockSize);
    int position = 0;

    for (auto _ : state)
    {
        if (position + blockSize > track.getNumSamples())
            position = 0;
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, track, ch, position, blockSize);
        position += blockSize;
        harness.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTimeFactor (state, blockSize, sampleRate);
}
