#include "TrackPlayback.h"

#include <cmath>

namespace
{
// CUT alone, called chunk by chunk as the filter-transition path calls it,
// its amount moving every chunk as it does while intensity moves, so the
// sweep is retuned every sample, or held at 0.75, so the filters keep their
// tuning. Arguments: program (its filter types and second-filter mode),
// sample rate; one iteration is 512 stereo samples.
void runCut (benchmark::State& state, bool moving)
{
    const auto program = (int) state.range (0);
    const auto sampleRate = (double) state.range (1);
    constexpr int blockSize = 512, chunkLength = 16;

    ProcessorHarness harness (sampleRate, blockSize);
    auto& processor = harness.processor;
    const FxPreset& preset = processor.fxPresets[(size_t) program];
    const auto track = benchmarkTrack (sampleRate);
    juce::AudioBuffer<float> chunk (2, chunkLength);
    int position = 0;
    int64_t chunks = 0;

    for (auto _ : state)
    {
        for (int start = 0; start < blockSize; start += chunkLength)
        {
            if (position + chunkLength > track.getNumSamples())
                position = 0;
            for (int ch = 0; ch < 2; ++ch)
                chunk.copyFrom (ch, 0, track, ch, position, chunkLength);
            position += chunkLength;
            // A triangle between 0.5 and 1 over two seconds.
            const double seconds = std::fmod ((double) (chunks++ * chunkLength) / sampleRate, 2.0);
            processor.processFxFilter (chunk, preset, moving ? (float) (0.5 + 0.5 * std::abs (seconds - 1.0)) : 0.75f);
            benchmark::DoNotOptimize (chunk.getReadPointer (0));
        }
    }
    reportRealTimeFactor (state, blockSize, sampleRate);
}

void cutSweep (benchmark::State& state) { runCut (state, true); }
void cutHeld (benchmark::State& state) { runCut (state, false); }

BENCHMARK (cutSweep)->ArgNames ({ "program", "rate" })->ArgsProduct ({ { 3, 5, 7, 10 }, { 44100, 96000 } });
BENCHMARK (cutHeld)->ArgNames ({ "program", "rate" })->ArgsProduct ({ { 3, 5, 7, 10 }, { 44100, 96000 } });
} // namespace
