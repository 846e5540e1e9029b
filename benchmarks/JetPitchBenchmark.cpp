#include "RealTimeFactor.h"
#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

// JET and the pitch shifter on their own, chunk by chunk as the engine runs
// them, on the stereo noise blocks of the stock blocks they stand for
// (chorusAsFlanger, pitchShifterFromDelayLine). Arguments: block size,
// sample rate in Hz.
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

    for (auto _ : state)
    {
        for (int start = 0; start < blockSize; start += chunkLength)
        {
            juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), 2, start, std::min (chunkLength, blockSize - start));
            module (harness.processor, chunk);
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTimeFactor (state, blockSize, sampleRate);
}

void flangerJet (benchmark::State& state)
{
    FxPreset preset;
    preset.flangerDepth = 0.78f;
    preset.flangerFeedback = 0.68f;
    preset.flangerMix = 0.62f;
    timeInChunks (state, [&] (GrimvaneProcessor& processor, juce::AudioBuffer<float>& chunk) {
        processor.processFxJet (chunk, preset, 1.0f);
    });
}

void pitchShifter (benchmark::State& state)
{
    timeInChunks (state, [] (GrimvaneProcessor& processor, juce::AudioBuffer<float>& chunk) {
        processor.processPitch (chunk, -7.0f, 1.0f, processor.transitionFxEngine.globalPitch);
    });
}

void moduleArguments (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "block", "rate" })->ArgsProduct ({ { 64, 512 }, { 44100, 48000, 96000 } });
}

BENCHMARK (flangerJet)->Apply (moduleArguments);
BENCHMARK (pitchShifter)->Apply (moduleArguments);
} // namespace
