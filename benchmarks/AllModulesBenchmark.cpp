#include "TrackPlayback.h"

#include <cmath>

namespace
{
constexpr int steady = 0, moving = 1, silentTail = 2;

// processBlock of one program with all eight modules switched on, stereo on a
// moving transport. Steady holds intensity 1; moving sweeps it between 50 and
// 100 % over two seconds with a new value every block; silent tail feeds
// zeros after four seconds of the track at intensity 1, so the tails decay
// into the flushed denormals. Arguments: program, block size, sample rate in
// Hz, case.
void processBlockWithAllModules (benchmark::State& state)
{
    const auto program = (int) state.range (0);
    const auto blockSize = (int) state.range (1);
    const auto sampleRate = (double) state.range (2);
    const auto kind = (int) state.range (3);

    ProcessorHarness harness (sampleRate, blockSize);
    harness.processor.setCurrentProgram (program);
    harness.setAllModules (true);
    harness.setParameter ("intensity", 100.0f);
    auto track = benchmarkTrack (sampleRate);

    if (kind == silentTail)
    {
        for (int start = 0; start + blockSize <= track.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> block (track.getArrayOfWritePointers(), 2, start, blockSize);
            harness.process (block);
        }
        track.clear();
    }

    const double blocksPerSecond = sampleRate / blockSize;
    playThrough (state, harness, track, blockSize, sampleRate, [&] (int64_t block) {
        if (kind != moving)
            return;
        const double seconds = std::fmod ((double) block / blocksPerSecond, 2.0);
        harness.setParameter ("intensity", (float) (50.0 + 50.0 * std::abs (seconds - 1.0)));
    });
}

BENCHMARK (processBlockWithAllModules)
    ->ArgNames ({ "program", "block", "rate", "case" })
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, 11, 1), { 64, 512 }, { 44100, 48000, 96000 }, { steady, moving, silentTail } });
} // namespace
