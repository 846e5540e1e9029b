#include "core/PluginProcessor.h"
#include "engines/RotatingPhasor.h"
#include "engines/SwitchFade.h"

#include <cmath>

namespace
{
constexpr int minimumDelay = 32;

// For the non-negative positions and phases here the whole part is the
// truncation, one instruction where floor is a library call.
double wholePart (double x) { return (double) (int64_t) x; }
double fractionalPart (double x) { return x - wholePart (x); }

float readInterpolated (const float* ring, int length, double position)
{
    // Callers keep the position inside [0, length), where the modulo of the
    // whole part is a no-op; one compare keeps it safe at the end.
    const double whole = wholePart (position);
    const int index = (int) whole < length ? (int) whole : (int) whole - length;
    const int next = index + 1 < length ? index + 1 : 0;
    const auto fraction = (float) (position - whole);
    return ring[index] + (ring[next] - ring[index]) * fraction;
}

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
    const double ratio = std::pow (2.0, (double) semitones / 12.0);
    const double increment = std::abs (ratio - 1.0) / window;
    const bool up = ratio >= 1.0;
    const int channels = std::min (buffer.getNumChannels(), state.ring.getNumChannels());
    const int minimumFill = window + minimumDelay;
    const int fadeLength = SwitchFade::lengthFor (currentSampleRate);

    int writeIndex = state.writeIndex;
    int filled = state.filled;
    double phase = state.phase;
    RotatingPhasor crossfade (juce::MathConstants<double>::twoPi * phase, juce::MathConstants<double>::twoPi * increment);

    for (int i = 0; i < numSamples; ++i)
    {
        for (int c = 0; c < channels; ++c)
            state.ring.setSample (c, writeIndex, buffer.getSample (c, i));

        const double pA = phase;
        const double pB = fractionalPart (phase + 0.5);

        if (filled >= minimumFill)
        {
            // The taps are half a period apart: cos 2pi pB = -cos 2pi pA, one cosine for both.
            const auto wA = (float) (0.5 - 0.5 * crossfade.cosine);
            const auto wB = (float) (0.5 + 0.5 * crossfade.cosine);
            const double dA = (up ? 1.0 - pA : pA) * window + minimumDelay;
            const double dB = (up ? 1.0 - pB : pB) * window + minimumDelay;
            double positionA = writeIndex - dA;
            double positionB = writeIndex - dB;
            while (positionA < 0.0)
                positionA += length;
            while (positionB < 0.0)
                positionB += length;

            // The shifted sound fades in once the window is full.
            const float mixNow = m * SwitchFade::weightAt (filled - minimumFill, fadeLength);
            for (int c = 0; c < channels; ++c)
            {
                const float* ring = state.ring.getReadPointer (c);
                const float wet = readInterpolated (ring, length, positionA) * wA + readInterpolated (ring, length, positionB) * wB;
                const float x = buffer.getSample (c, i);
                buffer.setSample (c, i, x + (wet - x) * mixNow);
            }
        }

        writeIndex = writeIndex + 1 < length ? writeIndex + 1 : 0;
        filled = std::min (filled + 1, length);
        phase = fractionalPart (phase + increment);
        crossfade.advance();
    }

    state.writeIndex = writeIndex;
    state.filled = filled;
    state.phase = phase;
}
