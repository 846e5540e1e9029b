#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// One delay-line pitch shifter: a history ring read by two crossfaded taps.
struct PitchState
{
    static constexpr int ringChannels = 2;
    // The ring's last sample repeats its first, so that the two samples a tap
    // reads always lie side by side: positions run round the others.
    static constexpr int ringLength = 32768;
    // The shifter works through a buffer in passes of at most this many samples.
    static constexpr int passLength = 16;

    juce::AudioBuffer<float> ring;
    int writeIndex = 0;
    int filled = 0;
    double phase = 0.0;

    // What a shift makes of the taps at one sample rate, kept while neither
    // changes: the power and the sines here cost as much as many passes, and
    // the shift rarely changes between chunks.
    struct Shape
    {
        float semitones = 0.0f;
        double sampleRate = 0.0;
        bool up = true;
        int window = 0, fadeLength = 1;
        double increment = 0.0;
        // cos and sin of 2 pi i increment: the crossfade's turn from the
        // start of a pass to its i-th sample.
        std::array<double, passLength> stepCosines {}, stepSines {};
    } shape;

    // Forgets the history without clearing it: the output stays dry until a
    // full window of new samples has been written, so stale content is never read.
    void restart() noexcept
    {
        writeIndex = 0;
        filled = 0;
        phase = 0.0;
    }

    void clear() noexcept
    {
        ring.clear();
        restart();
    }
};
