#include "TrackPlayback.h"

namespace
{
constexpr double sampleRate = 48000.0;

// processBlock of one program on a moving transport, stereo at 48 kHz.
// Arguments: program, block size, intensity (0 idle or 1 full), all module
// switches on (1) or the program's own (0).
void processBlockOfProgram (benchmark::State& state)
{
    const auto program = (int) state.range (0);
    const auto blockSize = (int) state.range (1);

    ProcessorHarness harness (sampleRate, blockSize);
    harness.processor.setCurrentProgram (program);
    if (state.range (3) != 0)
        harness.setAllModules (true);
    harness.setParameter ("intensity", state.range (2) != 0 ? 100.0f : 0.0f);

    playTrackThrough (state, harness, blockSize, sampleRate);
}

BENCHMARK (processBlockOfProgram)
    ->ArgNames ({ "program", "block", "intensity", "allModules" })
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, 11, 1), { 64, 512 }, { 0, 1 }, { 0, 1 } });

// processBlock of exact silence on a stopped transport, stereo at 48 kHz: the
// silence test reads every sample, then the block passes untouched.
// Argument: block size.
void processStoppedSilence (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    ProcessorHarness harness (sampleRate, blockSize);
    harness.setTransport (false);
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    for (auto _ : state)
    {
        harness.process (buffer);
        benchmark::ClobberMemory();
    }
}

BENCHMARK (processStoppedSilence)->ArgName ("block")->Arg (64)->Arg (512);
} // namespace
