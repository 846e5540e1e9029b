#include "RealTimeFactor.h"
#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

// The generated modules (RISE, AIR, PULSE) on their own, in the engine's
// 16-sample chunks, with the settings of the programs that use them (Shepard
// Launch, Air Pressure) at full amount. Arguments: block size, sample rate.
namespace
{
constexpr int chunkLength = 16;

template <typename Module>
void timeInChunks (benchmark::State& state, Module&& module)
{
    juce::ScopedNoDenormals noDenormals;
    const auto blockSize = (int) state.range (0);
    const auto sampleRate = (double) state.range (1);
    ProcessorHarness harness (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (2);
    signals::noise (buffer, 0.5f, random);
    GrimvaneProcessor::HostFrame frame;
    frame.playing = true;
    frame.samplesPerBeat = sampleRate / 2.4;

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

FxPreset generatorPreset()
{
    FxPreset p;
    p.shepardSemitonesPerSecond = 10.0f;
    p.shepardLevel = 0.11f;
    p.pumpBeats = 0.5f;
    p.pumpDepth = 0.78f;
    p.noiseStartHz = 900.0f;
    p.noiseEndHz = 12000.0f;
    p.noiseLevel = 0.17f;
    return p;
}

void shepardRise (benchmark::State& state)
{
    const auto preset = generatorPreset();
    timeInChunks (state, [&] (GrimvaneProcessor& processor, juce::AudioBuffer<float>& chunk, const HostFrame&) {
        processor.processFxRise (chunk, preset, 1.0f);
    });
}

void airNoise (benchmark::State& state)
{
    const auto preset = generatorPreset();
    timeInChunks (state, [&] (GrimvaneProcessor& processor, juce::AudioBuffer<float>& chunk, const HostFrame&) {
        processor.processFxAir (chunk, preset, 1.0f);
    });
}

void pumpPulse (benchmark::State& state)
{
    const auto preset = generatorPreset();
    timeInChunks (state, [&] (GrimvaneProcessor& processor, juce::AudioBuffer<float>& chunk, const HostFrame& frame) {
        processor.processFxPulse (chunk, preset, 1.0f, frame);
    });
}

void generatorArguments (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "block", "rate" })->ArgsProduct ({ { 64, 512 }, { 44100, 48000, 96000 } });
}

BENCHMARK (shepardRise)->Apply (generatorArguments);
BENCHMARK (airNoise)->Apply (generatorArguments);
BENCHMARK (pumpPulse)->Apply (generatorArguments);
} // namespace
