#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// One delay-line pitch shifter: a history ring read by two crossfaded taps.
struct PitchState
{
    static constexpr int ringChannels = 2;
    static constexpr int ringLength = 32768;

    juce::AudioBuffer<float> ring;
    int writeIndex = 0;
    int filled = 0;
    double phase = 0.0;
    // 2^(semitones / 12) for the last shift asked for: pow costs as much as a
    // few samples of taps, and the shift rarely changes between chunks.
    float ratioSemitones = 0.0f;
    double ratio = 1.0;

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
