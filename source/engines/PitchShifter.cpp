#include "core/PluginProcessor.h"
#include "engines/RotatingPhasor.h"
#include "engines/SwitchFade.h"

#include <cmath>

namespace
{
constexpr int minimumDelay = 32;

// The buffer goes through in passes of this many samples: a pass writes its
// input to the ring first, then works out every tap, then reads them channel
// by channel. A tap reads at least minimumDelay - 1 samples behind the sample
// it is for, never a sample written later in the same pass.
constexpr int passLength = 16;
static_assert (passLength < minimumDelay);

// For the non-negative positions and phases here (all below 2^31) the whole
// part is the truncation: one instruction, or one for two values where the
// loop is vectorised, where floor is a library call.
double wholePart (double x) { return (double) (int) x; }

// The fractional part of a value in [0, 2): the same as x - wholePart (x).
double belowOne (double x) { return x < 1.0 ? x : x - 1.0; }

// 55 ms of crossfade window, at least 768 samples and at most a third of the ring.
int pitchWindow (double sampleRate, int ringLength)
{
    const auto w = (int) std::round (0.055 * sampleRate);
    return w < 768 ? 768 : std::min (w, ringLength / 3);
}
} // namespace

void GrimvaneProcessor::processPitch (juce::AudioBuffer<float>& buffer, float semitones, float mix, PitchState& state)
{
    const float m = juce::jlimit (0.0f, 1.0f, mix);
    const int length = state.ring.getNumSamples();
    const int numSamples = buffer.getNumSamples();
    if (std::abs (semitones) <= 0.001f || m <= 0.0001f || length < 1024 || numSamples <= 0)
        return;

    const int window = pitchWindow (currentSampleRate, length);
    if (semitones != state.ratioSemitones)
    {
        state.ratioSemitones = semitones;
        state.ratio = std::pow (2.0, (double) semitones / 12.0);
    }
    const double ratio = state.ratio;
    const double increment = std::abs (ratio - 1.0) / window;
    const bool up = ratio >= 1.0;
    const int channels = std::min (buffer.getNumChannels(), state.ring.getNumChannels());
    const int minimumFill = window + minimumDelay;
    const int fadeLength = SwitchFade::lengthFor (currentSampleRate);

    int writeIndex = state.writeIndex;
    int filled = state.filled;
    double phase = state.phase;
    RotatingPhasor crossfade (juce::MathConstants<double>::twoPi * phase, juce::MathConstants<double>::twoPi * increment);

    for (int start = 0; start < numSamples; start += passLength)
    {
        const int n = std::min (passLength, numSamples - start);

        const int beforeWrap = std::min (n, length - writeIndex);
        for (int c = 0; c < channels; ++c)
        {
            const float* input = buffer.getReadPointer (c, start);
            float* ring = state.ring.getWritePointer (c);
            std::copy_n (input, beforeWrap, ring + writeIndex);
            std::copy_n (input + beforeWrap, n - beforeWrap, ring);
        }

        // The phase and the crossfade's cosine run on from sample to sample;
        // the rest of a tap depends on its own sample only.
        double phases[passLength], cosines[passLength];
        for (int i = 0; i < n; ++i)
        {
            phases[i] = phase;
            cosines[i] = crossfade.cosine;
            const double next = phase + increment;
            phase = increment < 1.0 ? belowOne (next) : next - wholePart (next);
            crossfade.advance();
        }

        // Until a full window of new samples is in the ring the output stays dry.
        const int firstWet = juce::jlimit (0, n, minimumFill - filled);
        if (firstWet < n)
        {
            // Each tap reads between `index` and `next` at `fraction`. Its
            // delay is at most a third of the ring plus 32 samples, so one
            // addition of the length brings the position into [0, length],
            // and one compare keeps the end safe.
            int indexA[passLength], nextA[passLength], indexB[passLength], nextB[passLength];
            float fractionA[passLength], fractionB[passLength], weightA[passLength], weightB[passLength];
            const auto tap = [&] (double tapPhase, int at, int& index, int& next, float& fraction)
            {
                const double delay = (up ? 1.0 - tapPhase : tapPhase) * window + minimumDelay;
                const double position = at - delay < 0.0 ? at - delay + length : at - delay;
                const double whole = wholePart (position);
                index = (int) whole < length ? (int) whole : (int) whole - length;
                next = index + 1 < length ? index + 1 : 0;
                fraction = (float) (position - whole);
            };
            for (int i = firstWet; i < n; ++i)
            {
                const int at = writeIndex + i < length ? writeIndex + i : writeIndex + i - length;
                tap (phases[i], at, indexA[i], nextA[i], fractionA[i]);
                tap (belowOne (phases[i] + 0.5), at, indexB[i], nextB[i], fractionB[i]);
                // The taps are half a period apart: cos 2pi pB = -cos 2pi pA, one cosine for both.
                weightA[i] = (float) (0.5 - 0.5 * cosines[i]);
                weightB[i] = (float) (0.5 + 0.5 * cosines[i]);
            }

            // The shifted sound fades in once the window is full.
            float mixAt[passLength];
            for (int i = firstWet; i < n; ++i)
            {
                const int sinceFull = std::min (filled + i, length) - minimumFill;
                mixAt[i] = sinceFull < fadeLength ? m * SwitchFade::weightAt (sinceFull, fadeLength) : m;
            }

            for (int c = 0; c < channels; ++c)
            {
                const float* ring = state.ring.getReadPointer (c);
                float* data = buffer.getWritePointer (c, start);
                for (int i = firstWet; i < n; ++i)
                {
                    const float tapA = ring[indexA[i]] + (ring[nextA[i]] - ring[indexA[i]]) * fractionA[i];
                    const float tapB = ring[indexB[i]] + (ring[nextB[i]] - ring[indexB[i]]) * fractionB[i];
                    const float wet = tapA * weightA[i] + tapB * weightB[i];
                    data[i] = data[i] + (wet - data[i]) * mixAt[i];
                }
            }
        }

        writeIndex = writeIndex + n < length ? writeIndex + n : writeIndex + n - length;
        filled = std::min (filled + n, length);
    }

    state.writeIndex = writeIndex;
    state.filled = filled;
    state.phase = phase;
}
