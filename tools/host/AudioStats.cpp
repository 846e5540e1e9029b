/*
 * Reduces a buffer to a few level figures and formats them as text. One pass over all channels
 * gathers peak, clip count and sum of squares from the finite samples and counts the others apart.
 */
#include "AudioStats.h"

#include <cmath>

AudioStats measureAudio (const juce::AudioBuffer<float>& audio)
{
    AudioStats stats;
    double sumOfSquares = 0.0;
    int64_t finiteCount = 0;

    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        const auto* samples = audio.getReadPointer (channel);
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const auto sample = samples[i];
            // One NaN would turn the whole sum of squares into NaN, so non-finite samples are left
            // out of every other figure.
            if (! std::isfinite (sample))
            {
                ++stats.nonFinite;
                continue;
            }
            stats.peak = juce::jmax (stats.peak, std::abs (sample));
            // A sample at exactly 1.0 does not count as clipped.
            stats.clipped += std::abs (sample) > 1.0f ? 1 : 0;
            sumOfSquares += (double) sample * sample;
            ++finiteCount;
        }
    }

    // An empty buffer, or one without a finite sample, gives 0 rather than 0/0, and describe()
    // prints that as "-inf".
    stats.rms = finiteCount > 0 ? std::sqrt (sumOfSquares / (double) finiteCount) : 0.0;
    return stats;
}

namespace
{
juce::String decibels (double gain)
{
    // A gain of 0.5 gives "-6.02"; zero has no logarithm.
    return gain > 0.0 ? juce::String (20.0 * std::log10 (gain), 2) : juce::String ("-inf");
}
} // namespace

juce::String describe (const AudioStats& stats)
{
    return "peak " + decibels (stats.peak) + " dBFS, rms " + decibels (stats.rms) + " dBFS, non-finite "
           + juce::String (stats.nonFinite);
}
