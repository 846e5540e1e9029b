#pragma once

#include "engines/PolynomialMath.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

// The topology-preserving state-variable filter (two integrators, high-, band-
// and low-pass taps) with the interface and arithmetic of
// juce::dsp::StateVariableTPTFilter<float>, for the filters that are tuned
// and run every sample: its per-sample call stays inline, and a cutoff and a
// resonance set together cost one tangent (the polynomial sine over cosine, a
// unit in the last place of a double from the library's) instead of one per
// setter. Two channels.
class SweepFilter
{
public:
    using Type = juce::dsp::StateVariableTPTFilterType;

    SweepFilter() noexcept { update(); }

    void prepare (const juce::dsp::ProcessSpec& spec) noexcept
    {
        sampleRate = spec.sampleRate;
        reset();
        update();
    }

    void reset() noexcept
    {
        s1.fill (0.0f);
        s2.fill (0.0f);
    }

    void setType (Type newType) noexcept { type = newType; }
    void setCutoffFrequency (float hz) noexcept { tune (hz, resonance); }
    void setResonance (float newResonance) noexcept { tune (cutoff, newResonance); }

    // Retunes only if either value changed.
    void tune (float hz, float newResonance) noexcept
    {
        if (hz == cutoff && newResonance == resonance)
            return;
        cutoff = hz;
        resonance = newResonance;
        update();
    }

    float getCutoffFrequency() const noexcept { return cutoff; }
    float getResonance() const noexcept { return resonance; }

    float processSample (int channel, float x) noexcept
    {
        float& z1 = s1[(size_t) channel];
        float& z2 = s2[(size_t) channel];
        const float high = h * (x - z1 * (g + r2) - z2);
        const float band = high * g + z1;
        z1 = high * g + band;
        const float low = band * g + z2;
        z2 = band * g + low;
        return type == Type::highpass ? high : (type == Type::bandpass ? band : low);
    }

private:
    void update() noexcept
    {
        // Below half the sample rate w lies in [0, pi/2), where the cosine is
        // the root of 1 - sin^2: one polynomial instead of two. Near pi/2 the
        // difference cancels to about 1e-15 relative, far below a float's
        // rounding of the tangent.
        const double w = juce::MathConstants<double>::pi * cutoff / sampleRate;
        const double sine = polynomial::sine (w);
        const bool quarterTurn = w >= 0.0 && w < 0.5 * juce::MathConstants<double>::pi;
        g = (float) (sine / (quarterTurn ? std::sqrt (std::max (1.0 - sine * sine, 0.0)) : polynomial::cosine (w)));
        r2 = (float) (1.0 / resonance);
        h = (float) (1.0 / (1.0 + r2 * g + g * g));
    }

    std::array<float, 2> s1 {}, s2 {};
    double sampleRate = 44100.0;
    Type type = Type::lowpass;
    float cutoff = 1000.0f, resonance = 0.70710678f;
    float g = 0.0f, h = 0.0f, r2 = 0.0f;
};
