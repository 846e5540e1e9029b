#pragma once

#include "core/ExactDivisor.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <bit>
#include <cstdint>

// Host timing that stays the same from block to block while its inputs do:
// each is worked out again only when an input changes, and so holds exactly
// what working it out every block would give.

// A time signature's beat and bar in quarter notes.
class MeterLengths
{
public:
    MeterLengths() noexcept { compute (4, 4); }

    void update (int numerator, int denominator) noexcept
    {
        if (numerator != keyNumerator || denominator != keyDenominator)
            compute (numerator, denominator);
    }

    double beat() const noexcept { return beatDivisor.value(); }
    double bar() const noexcept { return barDivisor.value(); }
    const ExactDivisor& perBeat() const noexcept { return beatDivisor; }
    const ExactDivisor& perBar() const noexcept { return barDivisor; }

private:
    void compute (int numerator, int denominator) noexcept
    {
        keyNumerator = numerator;
        keyDenominator = denominator;
        const double beatQuarters = juce::jlimit (0.125, 4.0, 4.0 / denominator);
        beatDivisor = ExactDivisor (beatQuarters);
        barDivisor = ExactDivisor (juce::jlimit (1.0, 32.0, numerator * beatQuarters));
    }

    int keyNumerator = 0, keyDenominator = 0;
    ExactDivisor beatDivisor { 1.0 }, barDivisor { 4.0 };
};

// What a tempo makes of a block of a given length at a given sample rate.
class BlockTempo
{
public:
    BlockTempo() noexcept { compute (120.0, 44100.0, 0); }

    void update (double bpm, double sampleRate, int numSamples) noexcept
    {
        if (std::bit_cast<uint64_t> (bpm) != keyBpm || std::bit_cast<uint64_t> (sampleRate) != keyRate
            || numSamples != keySamples)
            compute (bpm, sampleRate, numSamples);
    }

    double samplesPerBeat() const noexcept { return beatSamples; }
    // Quarter notes that a position may miss its prediction by and still count as on time.
    double tolerance() const noexcept { return toleranceQuarters; }
    // Quarter notes the block spans.
    double quarters() const noexcept { return blockQuarters; }

private:
    void compute (double bpm, double sampleRate, int numSamples) noexcept
    {
        keyBpm = std::bit_cast<uint64_t> (bpm);
        keyRate = std::bit_cast<uint64_t> (sampleRate);
        keySamples = numSamples;
        beatSamples = sampleRate * 60.0 / bpm;
        const double S = std::max (beatSamples, 1.0);
        toleranceQuarters = std::max (16.0 / S, 1.0e-7);
        blockQuarters = numSamples / S;
    }

    uint64_t keyBpm = 0, keyRate = 0;
    int keySamples = 0;
    double beatSamples = 0.0, toleranceQuarters = 0.0, blockQuarters = 0.0;
};
