#include "RealTimeFactor.h"
#include "engines/SpaceReverb.h"
#include "support/TestSignals.h"

// SPACE's reverb on the same stereo noise blocks, at the same settings and
// arguments (block size, sample rate in Hz) as the stock `reverb` benchmark
// it stands beside.
namespace
{
void spaceReverb (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const auto blockSize = (int) state.range (0);
    const auto sampleRate = (double) state.range (1);
    SpaceReverb reverb;
    reverb.setSampleRate (sampleRate);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (2);
    signals::noise (buffer, 0.5f, random);

    for (auto _ : state)
    {
        reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTimeFactor (state, blockSize, sampleRate);
}

BENCHMARK (spaceReverb)->ArgNames ({ "block", "rate" })->ArgsProduct ({ { 64, 512 }, { 44100, 48000, 96000 } });
} // namespace
