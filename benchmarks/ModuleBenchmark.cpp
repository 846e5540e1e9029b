#include "TrackPlayback.h"

namespace
{
constexpr double sampleRate = 48000.0;

// Each module alone at full intensity, on the program that uses it with its
// most expensive settings (tape echo, shimmer reverb, and so on).
struct ModuleCase
{
    int module, program;
};

constexpr ModuleCase moduleCases[] {
    { 0, 0 },  // CUT: Razor Lift
    { 1, 4 },  // ECHO: Tape Ascension, damped and saturated
    { 2, 8 },  // SPACE: Shimmer Crown, with the octave-up shimmer
    { 3, 9 },  // AIR: Air Pressure
    { 4, 8 },  // BEND: Shimmer Crown
    { 5, 10 }, // RISE: Shepard Launch
    { 6, 3 },  // JET: Notch Orbit
    { 7, 10 }, // PULSE: Shepard Launch
};

// processBlock with one module switched on, stereo at 48 kHz on a moving
// transport. Arguments: module (0 CUT .. 7 PULSE), block size.
void processBlockWithOneModule (benchmark::State& state)
{
    const auto& c = moduleCases[state.range (0)];
    const auto blockSize = (int) state.range (1);

    ProcessorHarness harness (sampleRate, blockSize);
    harness.processor.setCurrentProgram (c.program);
    for (int m = 0; m < fxModuleCount; ++m)
        harness.setModule (m, m == c.module);
    harness.setParameter ("intensity", 100.0f);

    playTrackThrough (state, harness, blockSize, sampleRate);
}

BENCHMARK (processBlockWithOneModule)
    ->ArgNames ({ "module", "block" })
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, 7, 1), { 64, 512 } });
} // namespace
