#include "ChunkedModule.h"
#include "core/FactoryPrograms.h"

// ECHO on its own, chunk by chunk as the engine runs it, with the settings of
// a program: 0 plain (the defaults every program without ECHO of its own
// runs with all modules on), 2 modulated, 4 damped, 5 ping-pong, 11 tape.
// The amount holds at 1 or moves every block, as intensity does in the
// all-modules benchmark. Arguments: block size, sample rate in Hz, program,
// moving.
namespace
{
void echoModule (benchmark::State& state)
{
    FxPreset preset;
    fxFactoryPrograms[(size_t) state.range (2)].setOwnValues (preset);
    const bool moving = state.range (3) != 0;
    const int chunksPerBlock = std::max (1, (int) state.range (0) / 16);
    int chunks = 0;
    timeInChunks (state, [&] (GrimvaneProcessor& processor, juce::AudioBuffer<float>& chunk, const HostFrame& frame) {
        const int length = chunk.getNumSamples();
        auto& send = processor.transitionFxEngine.sendBus;
        for (int c = 0; c < 2; ++c)
            send.copyFrom (c, 0, chunk, c, 0, length);
        const int block = chunks++ / chunksPerBlock;
        const float amount = moving ? 0.6f + 0.05f * (float) (block % 8) : 1.0f;
        processor.processFxEcho (preset, amount, frame, length);
    });
}

BENCHMARK (echoModule)
    ->ArgNames ({ "block", "rate", "program", "moving" })
    ->ArgsProduct ({ { 64, 512 }, { 48000 }, { 0, 2, 4, 5, 11 }, { 0, 1 } });
} // namespace
