#pragma once

#include "RealTimeFactor.h"
#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

// One module on its own, chunk by chunk as the engine runs it, on stereo
// noise blocks; `module` gets the processor, the chunk and the chunk's host
// frame (120 BPM at the start of the benchmark, playing). Arguments of the
// benchmark: block size, sample rate in Hz.
template <typename Module>
void timeInChunks (benchmark::State& state, Module&& module)
{
    constexpr int chunkLength = 16;
    juce::ScopedNoDenormals noDenormals;
    const auto blockSize = (int) state.range (0);
    const auto sampleRate = (double) state.range (1);
    ProcessorHarness harness (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (2);
    signals::noise (buffer, 0.5f, random);
    HostFrame frame;
    frame.playing = true;
    frame.samplesPerBeat = sampleRate / 2.0;

    for (auto _ : state)
    {
        for (int start = 0; start < blockSize; start += chunkLength)
        {
            juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), 2, start, std::min (chunkLength, blockSize - start));
            module (harness.processor, chunk, frame);
            frame.ppqPosition += chunk.getNumSamples() / frame.samplesPerBeat;
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTimeFactor (state, blockSize, sampleRate);
}

// Block sizes 64 and 512 at 44.1, 48 and 96 kHz.
inline void chunkedModuleArguments (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "block", "rate" })->ArgsProduct ({ { 64, 512 }, { 44100, 48000, 96000 } });
}
