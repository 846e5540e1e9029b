#include "RealTimeFactor.h"
#include "support/TestSignals.h"

#include <juce_dsp/juce_dsp.h>

#include <cstring>
#include <memory>

// The stock JUCE blocks the engines are built from, on the same stereo blocks,
// so the processor's cost reads as a ratio against them.
// Arguments: block size, sample rate in Hz.
namespace
{

// The fixed seed gives each benchmark the same starting noise at a given block size, so results
// differ by the work done and not by the signal.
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
    const auto sampleRate = (double) state.range (1);
    juce::dsp::StateVariableTPTFilter<float> filter;
    filter.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    filter.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    auto buffer = noiseBlock (blockSize);
    float sweep = 0.0f;

    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            // Steps of 1e-5 take about 100000 samples from 0 to 1, roughly 2.1 s at 48 kHz. The
            // sweep lives outside the timed loop, so it runs on across blocks before it drops back
            // to 0.
            sweep = sweep > 1.0f ? 0.0f : sweep + 1.0e-5f;
            // Exponential in the sweep, so equal steps are equal musical intervals: 24 Hz at 0,
            // about 346 Hz at 0.5 and 5000 Hz at 1.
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
    const auto sampleRate = (double) state.range (1);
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

// Times a juce::dsp processor on stereo noise blocks; `setUp` sets it once prepared.
template <typename Processor, typename SetUp>
void timeDspProcessor (benchmark::State& state, SetUp&& setUp)
{
    juce::ScopedNoDenormals noDenormals;
    const auto blockSize = (int) state.range (0);
    const auto sampleRate = (double) state.range (1);
    Processor processor;
    processor.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    setUp (processor);
    auto buffer = noiseBlock (blockSize);

    for (auto _ : state)
    {
        juce::dsp::AudioBlock<float> block (buffer);
        processor.process (juce::dsp::ProcessContextReplacing<float> (block));
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTimeFactor (state, blockSize, sampleRate);
}

void limiter (benchmark::State& state)
{
    timeDspProcessor<juce::dsp::Limiter<float>> (state, [] (auto& limiter) {
        limiter.setThreshold (-0.3f);
        limiter.setRelease (60.0f);
    });
}

// The textbook delay-line pitch shifter: two taps on a sawtooth delay half a
// period apart, crossfaded by a raised cosine, a fifth down over a 55 ms window.
void pitchShifterFromDelayLine (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const auto blockSize = (int) state.range (0);
    const auto sampleRate = (double) state.range (1);
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> line (32768);
    line.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    const double window = 0.055 * sampleRate;
    // The delay grows by increment * window, about 0.333 samples per sample, so the taps read at
    // 0.667 of normal speed, seven semitones down. At 48 kHz the window is 2640 samples and the
    // phase takes about 7900 samples to run from 0 to 1.
    const double increment = std::abs (std::pow (2.0, -7.0 / 12.0) - 1.0) / window;
    double phase = 0.0;
    auto buffer = noiseBlock (blockSize);

    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const double pB = phase + 0.5 < 1.0 ? phase + 0.5 : phase - 0.5;
            // Each tap is silent as its delay jumps back: wA is 0 at phase 0, where tap A wraps,
            // and 1 at phase 0.5, where pB wraps to 0 and tap B has no weight.
            const auto wA = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * phase));
            const auto dA = (float) (phase * window + 32.0), dB = (float) (pB * window + 32.0);
            for (int c = 0; c < 2; ++c)
            {
                float& sample = buffer.getWritePointer (c)[i];
                line.pushSample (c, sample);
                // The first read leaves the read pointer in place so both taps measure from the
                // same sample; the second advances it, once for each push.
                const float a = line.popSample (c, dA, false);
                sample = a * wA + line.popSample (c, dB, true) * (1.0f - wA);
            }
            phase = phase + increment < 1.0 ? phase + increment : phase + increment - 1.0;
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTimeFactor (state, blockSize, sampleRate);
}

// A flanger the stock way: the chorus with a short centre delay and feedback.
void chorusAsFlanger (benchmark::State& state)
{
    timeDspProcessor<juce::dsp::Chorus<float>> (state, [] (auto& chorus) {
        chorus.setRate (0.25f);
        chorus.setDepth (0.8f);
        chorus.setCentreDelay (2.5f);
        chorus.setFeedback (0.7f);
        chorus.setMix (0.5f);
    });
}

// The rhythmic cut the stock way: every sample is recorded into an 8-second
// delay line and a 16th-note slice (at 120 BPM) is read back with linear
// interpolation, the read point jumping back at each slice start, and mixed
// over the ducked input.
void sliceReplayFromDelayLine (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const auto blockSize = (int) state.range (0);
    const auto sampleRate = (double) state.range (1);
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> line ((int) (8.0 * sampleRate));
    line.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    const int slice = (int) (0.125 * sampleRate);
    int inSlice = 0;
    auto buffer = noiseBlock (blockSize);

    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto delay = (float) (slice + inSlice) + 0.5f;
            for (int c = 0; c < 2; ++c)
            {
                float& sample = buffer.getWritePointer (c)[i];
                line.pushSample (c, sample);
                sample = sample * 0.12f + 0.96f * line.popSample (c, delay, true);
            }
            inSlice = inSlice + 1 < slice ? inSlice + 1 : 0;
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTimeFactor (state, blockSize, sampleRate);
}

void copyBlock (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const auto blockSize = (int) state.range (0);
    const auto sampleRate = (double) state.range (1);
    const auto source = noiseBlock (blockSize);
    juce::AudioBuffer<float> destination (2, blockSize);

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            std::memcpy (destination.getWritePointer (c), source.getReadPointer (c), sizeof (float) * (size_t) blockSize);
        benchmark::DoNotOptimize (destination.getReadPointer (0));
        // Makes the compiler treat the copied samples as observed, so the memcpy can't be dropped.
        benchmark::ClobberMemory();
    }
    reportRealTimeFactor (state, blockSize, sampleRate);
}

// A sample as JUCE's sampler takes it: through an audio format reader.
std::unique_ptr<juce::SamplerSound> samplerSound (double seconds, double sampleRate)
{
    const int frames = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> audio (2, frames);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample (c, i, std::sin (0.03f * (float) i + (float) c));

    juce::WavAudioFormat wav;
    juce::MemoryBlock data;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (data, false), sampleRate, 2, 32, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, frames);
    }
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (data, false), true));
    juce::BigInteger notes;
    notes.setRange (0, 128, true);
    return std::make_unique<juce::SamplerSound> ("fill", *reader, notes, 60, 0.0, 0.01, seconds);
}

// A fill the stock way, for the fill engine's cost: voices of juce::Synthesiser
// with juce::SamplerVoice, the voices' sum through a state-variable filter and
// std::tanh, the track through a second one, and the blend of the two.
// Arguments: block size, voices (each its own note, so none replaces another).
void fillFromStockBlocks (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const auto blockSize = (int) state.range (0);
    const auto voices = (int) state.range (1);
    constexpr double sampleRate = 48000.0;

    juce::Synthesiser synth;
    for (int v = 0; v < voices; ++v)
        synth.addVoice (new juce::SamplerVoice());
    synth.addSound (samplerSound (10.0, 44100.0).release());
    synth.setCurrentPlaybackSampleRate (sampleRate);
    // Sixteen channels of four notes near the root: 64 voices at rates close to
    // 1. A voice that reaches the end of the sample starts again.
    auto keepNotesOn = [&] {
        for (int v = 0; v < voices; ++v)
            if (! synth.getVoice (v)->isVoiceActive())
                synth.noteOn (1 + v % 16, 60 + v / 16, 1.0f);
    };

    using Type = juce::dsp::StateVariableTPTFilterType;
    juce::dsp::StateVariableTPTFilter<float> fillFilter, trackFilter;
    for (auto* f : { &fillFilter, &trackFilter })
        f->prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    fillFilter.setType (Type::lowpass);
    fillFilter.setCutoffFrequency (10500.0f);
    fillFilter.setResonance (1.1f);
    trackFilter.setType (Type::lowpass);
    trackFilter.setCutoffFrequency (520.0f);
    trackFilter.setResonance (0.72f);
    const float drive = 1.4f, normaliser = 1.0f / std::tanh (drive);
    const float dry = 0.3f, wetGain = 0.95f, t = 0.6f;

    // The same track every block, copied in as the fill benchmark does.
    const auto track = noiseBlock (blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize), wet (2, blockSize);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, track, c, 0, blockSize);
        keepNotesOn();
        wet.clear();
        synth.renderNextBlock (wet, midi, 0, blockSize);
        for (int c = 0; c < 2; ++c)
        {
            const float* w = wet.getReadPointer (c);
            float* out = buffer.getWritePointer (c);
            for (int i = 0; i < blockSize; ++i)
            {
                const float f = std::tanh (fillFilter.processSample (c, w[i]) * drive) * normaliser;
                const float x = out[i];
                const float y = trackFilter.processSample (c, x);
                out[i] = (x + (y - x) * t) * dry + f * wetGain;
            }
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTimeFactor (state, blockSize, sampleRate);
}

void stockBlockArguments (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "block", "rate" })->ArgsProduct ({ { 64, 512 }, { 44100, 48000, 96000 } });
}

BENCHMARK (stateVariableFilterWithCutoffPerSample)->Apply (stockBlockArguments);
BENCHMARK (reverb)->Apply (stockBlockArguments);
BENCHMARK (limiter)->Apply (stockBlockArguments);
BENCHMARK (pitchShifterFromDelayLine)->Apply (stockBlockArguments);
BENCHMARK (chorusAsFlanger)->Apply (stockBlockArguments);
BENCHMARK (sliceReplayFromDelayLine)->Apply (stockBlockArguments);
BENCHMARK (copyBlock)->Apply (stockBlockArguments);
BENCHMARK (fillFromStockBlocks)->ArgNames ({ "block", "voices" })->ArgsProduct ({ { 64, 512 }, { 1, 64 } });
} // namespace
