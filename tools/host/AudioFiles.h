#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// The most samples, over all channels, that the host holds at once: 4 GiB of
// floats, an hour of stereo at 96 kHz with room to spare.
inline constexpr juce::int64 maxAudioSamples = juce::int64 (1) << 30;

struct AudioFileContents
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
};

// Reads a WAV, AIFF or FLAC file whole.
juce::Result readAudioFile (const juce::File& file, AudioFileContents& contents);

enum class WavEncoding
{
    pcm24,
    float32
};

// Writes the buffer as a WAV file, replacing any file of that name.
juce::Result writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, WavEncoding encoding);
