#include "RealTimeFactor.h"
#include "engines/InputBound.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int plainCopy = 0, bounded = 1;

// The floor of an idle block: stereo blocks written one after another into a
// 32 s stereo ring as large as the loop history (12 MB at 48 kHz), either as
// a plain memcpy or bounded as the history is recorded.
// Arguments: block size, how.
void writeLoopHistory (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const bool bounding = state.range (1) == bounded;
    juce::AudioBuffer<float> ring (2, (int) (32.25 * sampleRate));
    ring.clear();
    juce::AudioBuffer<float> block (2, blockSize);
    juce::Random random (4);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            block.setSample (c, i, random.nextFloat() - 0.5f);

    int write = 0;
    for (auto _ : state)
    {
        if (write + blockSize > ring.getNumSamples())
            write = 0;
        for (int c = 0; c < 2; ++c)
        {
            float* out = ring.getWritePointer (c) + write;
            if (bounding)
                boundSamples (block.getReadPointer (c), out, blockSize);
            else
                std::memcpy (out, block.getReadPointer (c), sizeof (float) * (size_t) blockSize);
        }
        write += blockSize;
        benchmark::ClobberMemory();
    }
    reportRealTimeFactor (state, blockSize, sampleRate);
}

BENCHMARK (writeLoopHistory)->ArgNames ({ "block", "how" })->ArgsProduct ({ { 64, 512 }, { plainCopy, bounded } });
} // namespace
