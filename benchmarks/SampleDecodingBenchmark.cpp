#include "core/PluginProcessor.h"
#include "samples/PitchDetector.h"
#include "support/AudioFileFixtures.h"

#include <benchmark/benchmark.h>

namespace
{
// The autocorrelation pitch detector on a one-second stereo tone.
// Arguments: sample rate in Hz, 1 for the kick range (35-220 Hz) or 0 (55-900 Hz).
void detectPitchOfATone (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    SampleAsset asset;
    asset.sampleRate = rate;
    asset.audio.setSize (2, (int) rate);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < asset.audio.getNumSamples(); ++i)
            asset.audio.setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 110.0 * i / rate));
    for (auto _ : state)
        benchmark::DoNotOptimize (detectPitchClass (asset, state.range (1) == 1));
}
BENCHMARK (detectPitchOfATone)->Args ({ 48000, 1 })->Args ({ 48000, 0 })->Args ({ 192000, 0 })->Unit (benchmark::kMillisecond);

// A full external decode of a 30-second 24-bit stereo WAV at 48 kHz for the
// roar family (read, name parsing and detection), the cache emptied each time.
void decodeThirtySecondWav (benchmark::State& state)
{
    TempFolder temp;
    const auto file = fixtures::writeFile (temp.root, "roar.wav",
                                           fixtures::wavBytes ({ 2, 48000.0, 24, false }, fixtures::sineFrames (2, 30 * 48000, 110.0, 48000.0)));
    GrimvaneProcessor processor;
    for (auto _ : state)
    {
        const SampleAsset* asset = nullptr;
        benchmark::DoNotOptimize (processor.getOrDecodeExternalSample (BuildSourceKind::roar, file, asset));
        processor.sampleCache.clear();
        processor.decodedSamples.clear();
        processor.sampleCacheBytes = 0;
    }
}
BENCHMARK (decodeThirtySecondWav)->Unit (benchmark::kMillisecond);
} // namespace
