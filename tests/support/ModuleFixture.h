#pragma once

#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

#include <functional>

// A prepared processor whose filter-transition modules a test drives one at a
// time, chunk by chunk, as the engine does.
struct ModuleFixture
{
    using HostFrame = GrimvaneProcessor::HostFrame;

    explicit ModuleFixture (double sampleRate = 48000.0, int blockSize = 512)
        : harness (sampleRate, blockSize)
    {
        frame.bpm = 120.0;
        frame.samplesPerBeat = processor.currentSampleRate * 60.0 / frame.bpm;
    }

    // Runs `module` over `buffer` in place in chunks of 16, each with its own
    // frame position.
    void inChunks (juce::AudioBuffer<float>& buffer, const std::function<void (juce::AudioBuffer<float>&, const HostFrame&)>& module)
    {
        for (int start = 0; start < buffer.getNumSamples(); start += 16)
        {
            const int length = std::min (16, buffer.getNumSamples() - start);
            juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
            auto chunkFrame = frame;
            chunkFrame.ppqPosition += start / frame.samplesPerBeat;
            chunkFrame.timeInSamples += start;
            module (chunk, chunkFrame);
        }
    }

    // Runs a send module: the chunk goes into the send bus and the send bus
    // comes back, as the engine adds it to the chunk.
    void throughSend (juce::AudioBuffer<float>& buffer, const std::function<void (int, const HostFrame&)>& module)
    {
        auto& send = processor.transitionFxEngine.sendBus;
        inChunks (buffer, [&] (juce::AudioBuffer<float>& chunk, const HostFrame& chunkFrame) {
            const int n = chunk.getNumSamples();
            for (int c = 0; c < 2; ++c)
                send.copyFrom (c, 0, chunk, std::min (c, chunk.getNumChannels() - 1), 0, n);
            module (n, chunkFrame);
            for (int c = 0; c < chunk.getNumChannels(); ++c)
                chunk.copyFrom (c, 0, send, c, 0, n);
        });
    }

    ProcessorHarness harness;
    GrimvaneProcessor& processor = harness.processor;
    HostFrame frame;
};

inline juce::AudioBuffer<float> noise (int channels, int samples, float level, int seed = 7)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    juce::Random random (seed);
    signals::noise (buffer, level, random);
    return buffer;
}

inline juce::AudioBuffer<float> silence (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    buffer.clear();
    return buffer;
}
