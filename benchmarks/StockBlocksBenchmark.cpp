#include "RealTimeFactor.h"
#include "support/TestSignals.h"

#include <juce_dsp/juce_dsp.h>

#include <cstring>

// The stock JUCE blocks the filter-transition path is built from, on the same
// stereo 48 kHz blocks, so the processor's cost reads as a ratio against them.
namespace
{
constexpr double sampleRate = 48000.0;

juce::AudioBuffer<float> noiseBlock (int blockSize)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (2);
    signals::noise (buffer, 0.5f, random);
    return buffer;
}

void stateVariableFilterWithCutoffPerSample (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const auto blockSize = (int) state.range (0);
    juce::dsp::StateVariableTPTFilter<float> filter;
    filter.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    filter.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    auto buffer = noiseBlock (blockSize);
    float sweep = 0.0f;

    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            sweep = sweep > 1.0f ? 0.0f : sweep + 1.0e-5f;
            filter.setCutoffFrequency (24.0f * std::pow (5000.0f / 24.0f, sweep));
            for (int c = 0; c < 2; ++c)
                buffer.getWritePointer (c)[i] = filter.processSample (c, buffer.getSample (c, i));
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTimeFactor (state, blockSize, sampleRate);
}

void reverb (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const auto blockSize = (int) state.range (0);
    juce::Reverb reverb;
    reverb.setSampleRate (sampleRate);
    auto buffer = noiseBlock (blockSize);

    for (auto _ : state)
    {
        reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTimeFactor (state, blockSize, sampleRate);
}

void limiter (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const auto blockSize = (int) state.range (0);
    juce::dsp::Limiter<float> limiter;
    limiter.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    limiter.setThreshold (-0.3f);
    limiter.setRelease (60.0f);
    auto buffer = noiseBlock (blockSize);

    for (auto _ : state)
    {
        juce::dsp::AudioBlock<float> block (buffer);
        limiter.process (juce::dsp::ProcessContextReplacing<float> (block));
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTimeFactor (state, blockSize, sampleRate);
}

void copyBlock (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const auto blockSize = (int) state.range (0);
    const auto source = noiseBlock (blockSize);
    juce::AudioBuffer<float> destination (2, blockSize);

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            std::memcpy (destination.getWritePointer (c), source.getReadPointer (c), sizeof (float) * (size_t) blockSize);
        benchmark::DoNotOptimize (destination.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    reportRealTimeFactor (state, blockSize, sampleRate);
}

BENCHMARK (stateVariableFilterWithCutoffPerSample)->ArgName ("block")->Arg (64)->Arg (512);
BENCHMARK (reverb)->ArgName ("block")->Arg (64)->Arg (512);
BENCHMARK (limiter)->ArgName ("block")->Arg (64)->Arg (512);
BENCHMARK (copyBlock)->ArgName ("block")->Arg (64)->Arg (512);
} // namespace
