#include "ChunkedModule.h"

// JET and the pitch shifter on their own, chunk by chunk as the engine runs
// them, on the stereo noise blocks of the stock blocks they stand for
// (chorusAsFlanger, pitchShifterFromDelayLine). Arguments: block size,
// sample rate in Hz.
namespace
{
void flangerJet (benchmark::State& state)
{
    FxPreset preset;
    preset.flangerDepth = 0.78f;
    preset.flangerFeedback = 0.68f;
    preset.flangerMix = 0.62f;
    timeInChunks (state, [&] (GrimvaneProcessor& processor, juce::AudioBuffer<float>& chunk, const HostFrame&) {
        processor.processFxJet (chunk, preset, 1.0f);
    });
}

void pitchShifter (benchmark::State& state)
{
    timeInChunks (state, [] (GrimvaneProcessor& processor, juce::AudioBuffer<float>& chunk, const HostFrame&) {
        processor.processPitch (chunk, -7.0f, 1.0f, processor.transitionFxEngine.globalPitch);
    });
}

BENCHMARK (flangerJet)->Apply (chunkedModuleArguments);
BENCHMARK (pitchShifter)->Apply (chunkedModuleArguments);
} // namespace
