/*
 * Synthesises a drum loop sample by sample from the position within the beat. The kick is a swept
 * sine through a tanh, and the hat is differenced noise that starts half a beat later.
 */
#include "HardKickLoop.h"

#include <cmath>

namespace
{
constexpr double kickBaseHz = 50.0;
// Added to the base at the start, so the pitch falls from 300 Hz towards 50 Hz.
constexpr double kickSweepHz = 250.0;
constexpr double kickSweepSeconds = 0.03;
constexpr double kickDecaySeconds = 0.22;
constexpr double kickDrive = 4.0;
constexpr double kickLevel = 0.7;
constexpr double hatDecaySeconds = 0.02;
constexpr float hatLevel[2] { 0.18f, 0.12f }; // left, right: the hat sits a little off centre

// The kick's phase in radians, the integral of its exponential pitch sweep.
double kickPhase (double t)
{
    return juce::MathConstants<double>::twoPi
           * (kickBaseHz * t + kickSweepHz * kickSweepSeconds * (1.0 - std::exp (-t / kickSweepSeconds)));
}

double kickSample (double t)
{
    // The second factor ramps from 0 to 1 over the first 0.5 ms, 24 samples at 48 kHz, to soften
    // the attack.
    const auto envelope = std::exp (-t / kickDecaySeconds) * juce::jmin (1.0, t * 2000.0);
    // Since tanh stays within 1, kickLevel bounds the kick at 0.7 whatever the drive. With the
    // louder hat at 0.18 the sum stays below full scale.
    return kickLevel * std::tanh (kickDrive * envelope * std::sin (kickPhase (t)));
}
} // namespace

juce::AudioBuffer<float> makeHardKickLoop (double sampleRate, int channels, double bpm, int numSamples)
{
    juce::AudioBuffer<float> loop (channels, numSamples);
    juce::Random noise (0x4b767278);
    const auto samplesPerBeat = sampleRate * 60.0 / bpm;
    float previousNoise = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        // The beat length may be fractional, as with 20671.875 samples at 44100 Hz and 128 BPM.
        // Taking the remainder of the absolute index keeps rounding from adding up over beats.
        const auto inBeat = std::fmod ((double) i, samplesPerBeat);
        const auto kick = (float) kickSample (inBeat / sampleRate);

        // A first difference of white noise gives the hat its bright edge.
        const auto white = noise.nextFloat() * 2.0f - 1.0f;
        const auto sinceOffbeat = inBeat - samplesPerBeat * 0.5;
        const auto hatEnvelope = sinceOffbeat >= 0.0 ? (float) std::exp (-sinceOffbeat / sampleRate / hatDecaySeconds) : 0.0f;
        const auto hat = (white - previousNoise) * 0.5f * hatEnvelope;
        previousNoise = white;

        // All channels share the same noise and differ only in hat level; mono uses the left
        // level.
        for (int channel = 0; channel < channels; ++channel)
            loop.setSample (channel, i, kick + hat * hatLevel[juce::jmin (channel, 1)]);
    }
    return loop;
}
