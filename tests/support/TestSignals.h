#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// Small real signals for the engine tests, written into every channel.
namespace signals
{
inline void sine (juce::AudioBuffer<float>& buffer, double hz, float amplitude, double sampleRate, int64_t offset = 0)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) (offset + i) / sampleRate));
}

// A 909-style kick: a pitch sweep from 160 Hz down to 50 Hz under a fast decay,
// retriggered every `period` samples.
inline void kick (juce::AudioBuffer<float>& buffer, double sampleRate, int64_t offset = 0, int period = 24000)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double t = (double) ((offset + i) % period) / sampleRate;
        const double phase = juce::MathConstants<double>::twoPi * (50.0 * t + 110.0 * 0.03 * (1.0 - std::exp (-t / 0.03)));
        const auto value = (float) (0.9 * std::exp (-t / 0.18) * std::sin (phase));
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.setSample (c, i, value);
    }
}

inline void noise (juce::AudioBuffer<float>& buffer, float amplitude, juce::Random& random)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
}

// A kick over noise: something every filter type audibly changes.
inline void track (juce::AudioBuffer<float>& buffer, double sampleRate, int64_t offset, juce::Random& random)
{
    juce::AudioBuffer<float> hiss (buffer.getNumChannels(), buffer.getNumSamples());
    noise (hiss, 0.2f, random);
    kick (buffer, sampleRate, offset);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        buffer.addFrom (c, 0, hiss, c, 0, buffer.getNumSamples());
}

// The largest difference between neighbouring samples of one channel.
inline float largestStep (const juce::AudioBuffer<float>& buffer, int channel)
{
    float step = 0.0f;
    for (int i = 1; i < buffer.getNumSamples(); ++i)
        step = std::max (step, std::abs (buffer.getSample (channel, i) - buffer.getSample (channel, i - 1)));
    return step;
}
} // namespace signals
