/*
 * Times the stutter engine through processPerformance, with the program row and the host transport
 * built by hand. The playBlock lambda copies in the next stretch of a generated track, moves the
 * musical position on and runs one block. The pre-roll and the timed loop both go through it, so
 * timing starts on an engine already in motion.
 */
#include "RealTimeFactor.h"
#include "core/FactoryPrograms.h"
#include "engines/PerformanceChunks.h"
#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

namespace
{
constexpr double sampleRate = 48000.0;

// processPerformance of one cut pattern, stereo at 48 kHz on a playing
// 120 BPM transport, after two seconds of pre-roll so a performing engine is
// armed before the timing starts. Arguments: pattern, block size, intensity
// (0 capture only or 1 performing).
void processPerformanceOfPattern (benchmark::State& state)
{
    const auto pattern = (int) state.range (0);
    const auto blockSize = (int) state.range (1);
    const float intensity = state.range (2) != 0 ? 1.0f : 0.0f;

    ProcessorHarness harness (sampleRate, blockSize);
    auto& processor = harness.processor;
    const auto& row = stutterFactoryPrograms[(size_t) pattern];
    const ProgramDescriptor program { row.id, row.name, EngineKind::stutter, pattern };

    HostFrame frame;
    frame.bpm = 120.0;
    frame.samplesPerBeat = sampleRate * 60.0 / frame.bpm;
    frame.playing = frame.hostPlaying = frame.positionValid = frame.bpmValid = frame.ppqValid = true;

    juce::AudioBuffer<float> track (2, 4 * (int) sampleRate);
    juce::Random random (11);
    signals::track (track, sampleRate, 0, random);
    juce::AudioBuffer<float> buffer (2, blockSize);
    int position = 0;
    int64_t played = 0;

    auto playBlock = [&]
    {
        // Only the track restarts when less than a block is left; played keeps counting, so the
        // transport never jumps back.
        if (position + blockSize > track.getNumSamples())
            position = 0;
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, track, ch, position, blockSize);
        position += blockSize;
        frame.ppqPosition = (double) played / frame.samplesPerBeat;
        // Bars are four beats long: at beat 5.3 the bar started at 4.0.
        frame.barStartPpq = 4.0 * std::floor (frame.ppqPosition / 4.0);
        played += blockSize;
        processor.processPerformance (buffer, program, intensity, frame);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    };

    // Two seconds are 96000 samples, or one four-beat bar at 24000 samples per beat; with blocks
    // of 512 this stops after 188 blocks.
    while (played < 2 * (int64_t) sampleRate)
        playBlock();
    for (auto _ : state)
        playBlock();
    reportRealTimeFactor (state, blockSize, sampleRate);
}

BENCHMARK (processPerformanceOfPattern)
    ->ArgNames ({ "pattern", "block", "intensity" })
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, stutterPresetCount - 1, 1), { 64, 512 }, { 0, 1 } });
} // namespace
