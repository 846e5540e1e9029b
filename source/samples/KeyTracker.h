#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

// The fill engine's key tracker: its result is one packed word tagged with a
// generation, so a reader can tell a word that belongs to the current
// generation from a stale one without a lock. No analysis runs, so every
// published word says "no key".
struct KeyTracker
{
    struct AcceptedState
    {
        int32_t root = -1;       // pitch class 0..11, -1 none
        int32_t mode = -1;       // -1 none
        float confidence = 0.0f; // 0..1
    };

    struct RingSample
    {
        float sample = 0.0f;
        int32_t generation = 0;
    };

    static constexpr int generationShift = 22;

    // Bits 0-3 root + 1, 4-5 mode + 1, 6-21 confidence in 1/65535, 22-53 generation.
    static uint64_t pack (int32_t root, int32_t mode, float confidence, uint32_t generation) noexcept;
    static AcceptedState unpack (uint64_t word) noexcept;

    KeyTracker() = default;
    ~KeyTracker();

    // Starts a new generation whose result holds no root, no mode and no
    // confidence. Lock-free and allocation-free: the audio thread calls it.
    void startNewGeneration() noexcept;

    // The published result when its generation is current; no key after three
    // torn reads. The flag is accepted for callers that pass one and has no effect.
    AcceptedState getAcceptedState (bool waitForAnalysis = false) const;

    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> fftData, window, magnitudes;
    std::vector<RingSample> inputRing;
    int32_t fftOrder = 14;
    int32_t analysisBlockSize = 16384;
    double sampleRate = 48000.0;
    std::atomic<uint64_t> samplesWritten { 0 };
    std::atomic<uint64_t> samplesAnalysed { 0 };
    // Unsigned so that the count wraps instead of overflowing; the word keeps its low 32 bits.
    std::atomic<uint32_t> generation { 0 };
    std::atomic<uint64_t> publishedState { 0 };
    std::atomic<bool> stopRequested { false };
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE (KeyTracker)
};
