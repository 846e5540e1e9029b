#include "TrackPlayback.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>

namespace
{
constexpr double sampleRate = 48000.0;

// A 32 s stereo ring as large as the loop history (12 MB at 48 kHz), written
// one block after another as the history is recorded. The ring is far larger
// than the caches, so each block's lines come fresh from memory, as the
// history's do.
struct HistoryRing
{
    juce::AudioBuffer<float> samples { 2, (int) (32.25 * sampleRate) };
    int write = 0;

    HistoryRing() { samples.clear(); }

    void append (const juce::AudioBuffer<float>& block)
    {
        const int n = block.getNumSamples();
        if (write + n > samples.getNumSamples())
            write = 0;
        for (int c = 0; c < 2; ++c)
            std::memcpy (samples.getWritePointer (c) + write, block.getReadPointer (c), sizeof (float) * (size_t) n);
        write += n;
        benchmark::ClobberMemory();
    }
};

// The history write alone, on a block that stays in cache.
// Arguments: block size.
void writeLoopHistory (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    HistoryRing ring;
    juce::AudioBuffer<float> block (2, blockSize);
    juce::Random random (4);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            block.setSample (c, i, random.nextFloat() - 0.5f);

    for (auto _ : state)
        ring.append (block);
    reportRealTimeFactor (state, blockSize, sampleRate);
}

// The least an idle block of processBlockOfProgram can cost: the benchmark's
// own work around each block (the track copied in, the transport moved on)
// and what any block of ours must do however idle it is: flush denormals,
// read the play head, and write the block into the history ring.
// Arguments: block size.
void idleFloor (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    ProcessorHarness harness (sampleRate, blockSize);
    auto* head = harness.processor.getPlayHead();
    HistoryRing ring;
    loopTrack (state, benchmarkTrack (sampleRate), blockSize, sampleRate, [&] (juce::AudioBuffer<float>& buffer, int64_t) {
        juce::ScopedNoDenormals noDenormals;
        benchmark::DoNotOptimize (head->getPosition());
        ring.append (buffer);
        harness.advance (buffer.getNumSamples());
    });
}

BENCHMARK (writeLoopHistory)->ArgName ("block")->Arg (64)->Arg (512);
BENCHMARK (idleFloor)->ArgName ("block")->Arg (64)->Arg (512);
} // namespace
