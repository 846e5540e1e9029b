#include "TrackPlayback.h"

// The per-chunk steps around the modules, each on its own, chunk by chunk as
// the engine runs them over a 512-sample block of the benchmark track at
// 48 kHz: the output stage (with and without limiting), the input
// follower, and the eight module amounts with intensity held or moving.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int chunkLength = 16;

template <typename Step>
void timeChunks (benchmark::State& state, ProcessorHarness& harness, Step&& step, float trackGain = 1.0f)
{
    juce::ScopedNoDenormals noDenormals;
    auto track = benchmarkTrack (sampleRate);
    track.applyGain (trackGain);
    loopTrack (state, track, blockSize, sampleRate, [&] (juce::AudioBuffer<float>& buffer, int64_t block) {
        for (int start = 0; start < blockSize; start += chunkLength)
        {
            juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), 2, start, chunkLength);
            step (harness.processor, chunk, block * blockSize + start);
        }
    });
}

// Argument: 1 the track as it is, so the limiter reduces its kicks; 0 the
// track 12 dB down, below the ceiling throughout.
void outputStageInChunks (benchmark::State& state)
{
    ProcessorHarness harness (sampleRate, blockSize);
    timeChunks (
        state, harness,
        [] (GrimvaneProcessor& processor, juce::AudioBuffer<float>& chunk, int64_t) {
            processor.applyOutputStage (chunk, 0, chunk.getNumSamples());
        },
        state.range (0) != 0 ? 1.0f : 0.25f);
}

void inputFollowerInChunks (benchmark::State& state)
{
    ProcessorHarness harness (sampleRate, blockSize);
    timeChunks (state, harness, [] (GrimvaneProcessor& processor, juce::AudioBuffer<float>& chunk, int64_t) {
        processor.processInputFollower (chunk);
    });
}

// Argument: 0 intensity held at 1, 1 intensity sweeping between 0.5 and 1
// every second, as the all-modules benchmark moves it.
void moduleAmountsInChunks (benchmark::State& state)
{
    ProcessorHarness harness (sampleRate, blockSize);
    harness.processor.setCurrentProgram (10);
    harness.setAllModules (true);
    const bool moving = state.range (0) != 0;
    const auto& preset = harness.processor.fxPresets[10];
    timeChunks (state, harness, [&] (GrimvaneProcessor& processor, juce::AudioBuffer<float>& chunk, int64_t sample) {
        const double seconds = std::fmod ((double) sample / sampleRate, 2.0);
        const float intensity = moving ? (float) (0.5 + 0.5 * std::abs (seconds - 1.0)) : 1.0f;
        float sum = 0.0f;
        for (int m = 0; m < fxModuleCount; ++m)
            sum += processor.moduleAmount (m, preset, intensity, chunk.getNumSamples());
        benchmark::DoNotOptimize (sum);
    });
}

BENCHMARK (outputStageInChunks)->ArgName ("limiting")->DenseRange (0, 1);
BENCHMARK (inputFollowerInChunks);
BENCHMARK (moduleAmountsInChunks)->ArgName ("moving")->DenseRange (0, 1);
} // namespace
