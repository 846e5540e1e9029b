#include "RealTimeFactor.h"
#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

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

    // Four seconds of a kick over noise, played in a loop.
    juce::AudioBuffer<float> track (2, 4 * (int) sampleRate);
    juce::Random random (11);
    signals::track (track, sampleRate, 0, random);
    juce::AudioBuffer<float> buffer (2, blockSize);
    int position = 0;

    for (auto _ : state)
    {
        if (position + blockSize > track.getNumSamples())
            position = 0;
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, track, c, position, blockSize);
        position += blockSize;
        harness.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTimeFactor (state, blockSize, sampleRate);
}

BENCHMARK (processBlockOfProgram)
    ->ArgNames ({ "program", "block", "intensity", "allModules" })
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, 11, 1), { 64, 512 }, { 0, 1 }, { 0, 1 } });
} // namespace
