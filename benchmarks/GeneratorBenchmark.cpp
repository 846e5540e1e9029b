#include "ChunkedModule.h"

// The generated modules (RISE, AIR, PULSE) on their own, in the engine's
// 16-sample chunks, with the settings of the programs that use them (Shepard
// Launch, Air Pressure) at full amount. Arguments: block size, sample rate.
namespace
{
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

BENCHMARK (shepardRise)->Apply (chunkedModuleArguments);
BENCHMARK (airNoise)->Apply (chunkedModuleArguments);
BENCHMARK (pumpPulse)->Apply (chunkedModuleArguments);
} // namespace
