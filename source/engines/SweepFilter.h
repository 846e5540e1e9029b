#pragma once

#include "engines/PolynomialMath.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

// The topology-preserving state-variable filter (two integrators, high-, band-
// and low-pass taps) with the interface and arithmetic of
// juce::dsp::StateVariableTPTFilter<float>, for the filters that are tuned
// and run every sample: its per-sample call stays inline, and a cutoff and a
// resonance set together cost one tangent (a rational function within about
// 1e-15 relative of the library's) instead of one per setter. Two channels.
class SweepFilter
{
public:
    using Type = juce::dsp::StateVariableTPTFilterType;

    // A run of samples' coefficients, one set per sample, for a filter swept
    // every sample: tuneRun() fills it, step() reads it.
    static constexpr int maximumRun = 16;
    struct Run
    {
        alignas (16) std::array<float, maximumRun> g, r2, h;
    };

    // Both channels side by side in the lanes of one register (the last two
    // lanes unused), for the loops that run them together: each lane takes
    // the operations of one channel, so the samples are the same.
    using Stereo = float __attribute__ ((vector_size (16)));

    template <typename Sample>
    struct Taps
    {
        Sample high, band, low;
    };

    template <typename Sample>
    struct Integrators
    {
        Sample z1 {}, z2 {};
    };

    SweepFilter() noexcept { update(); }

    void prepare (const juce::dsp::ProcessSpec& spec) noexcept
    {
        radiansPerHz = juce::MathConstants<double>::pi / spec.sampleRate;
        reset();
        update();
    }

    void reset() noexcept { state.fill ({}); }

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

    // Coefficients for n <= maximumRun samples, sample i tuned to hz[i] and
    // resonances[i], two samples at a time in the two lanes of a register and
    // stage by stage over the whole run, so that the divisions of all its
    // samples overlap instead of each sample waiting on its own chain of them.
    //
    // JUCE's filter takes g = tan (pi hz / fs), R2 = 1 / Q and
    // h = 1 / (1 + R2 g + g^2), in double, rounded to floats. Here:
    // - w = hz (pi / fs), one product instead of a division: within two units
    //   in the last place of a double of the quotient;
    // - below half the sample rate w lies in [0, pi/2), where
    //   polynomial::quarterTurnTangent needs no range reduction: within about
    //   1e-15 relative of the library's tangent up to 0.45 fs, far below a
    //   float's rounding of it, so g rounds to the same float but for a few
    //   tunings in 10^8, by one unit (none in 10^8 random ones here). A run
    //   with a lane past it takes the range-reduced sine over cosine there;
    // - R2 as a float division: the double quotient rounded to a float is the
    //   float quotient (53 bits are more than 2 x 24 + 2, so rounding twice
    //   lands where rounding once does), four lanes at a time.
    // tune() takes the same numbers for a single sample.
    void tuneRun (const float* hz, const float* resonances, int n, Run& run) const noexcept
    {
        constexpr double halfPi = 0.5 * juce::MathConstants<double>::pi;
        for (int i = 0; i < n; ++i)
            run.r2[(size_t) i] = 1.0f / resonances[i];

        const int pairs = (n + 1) / 2;
        std::array<Double2, maximumRun / 2> w, gains;
        // The run's lowest and highest angle, and their sum, which is not a
        // number if any angle is not.
        Double2 lowest { halfPi, halfPi }, highest {}, sum {};
        for (int k = 0; k < pairs; ++k)
        {
            const int i = 2 * k, next = std::min (i + 1, n - 1);
            const auto x = Double2 { (double) hz[i], (double) hz[next] } * radiansPerHz;
            w[(size_t) k] = x;
            lowest = x < lowest ? x : lowest;
            highest = x > highest ? x : highest;
            sum += x;
            gains[(size_t) k] = polynomial::quarterTurnTangent (x);
        }
        const double least = std::min (lowest[0], lowest[1]), most = std::max (highest[0], highest[1]);
        if (! (least >= 0.0 && most < halfPi && sum[0] + sum[1] == sum[0] + sum[1]))
            for (int k = 0; k < pairs; ++k)
                for (int lane = 0; lane < 2; ++lane)
                    if (const double x = w[(size_t) k][lane]; ! (x >= 0.0 && x < halfPi))
                        gains[(size_t) k][lane] = polynomial::sine (x) / polynomial::cosine (x);

        for (int k = 0; k < pairs; ++k)
        {
            const int i = 2 * k, next = std::min (i + 1, n - 1);
            const auto g2 = __builtin_convertvector (gains[(size_t) k], Float2);
            const Float2 r2s { run.r2[(size_t) i], run.r2[(size_t) next] };
            const auto denominator = 1.0 + __builtin_convertvector (r2s * g2, Double2)
                                     + __builtin_convertvector (g2 * g2, Double2);
            const auto hs = __builtin_convertvector (1.0 / denominator, Float2);
            for (int lane = 0; lane < 2; ++lane)
            {
                const auto index = (size_t) (i + lane);
                run.g[index] = g2[lane];
                run.h[index] = hs[lane];
            }
        }
    }

    // Leaves the filter tuned as tuneRun() left sample `last` of `run`, for
    // the cutoff and resonance it was given there.
    void tunedAs (const Run& run, int last, float hz, float newResonance) noexcept
    {
        cutoff = hz;
        resonance = newResonance;
        g = run.g[(size_t) last];
        r2 = run.r2[(size_t) last];
        h = run.h[(size_t) last];
    }

    // Fills a run with the current coefficients.
    void fill (Run& run, int n) const noexcept
    {
        std::fill_n (run.g.begin(), n, g);
        std::fill_n (run.r2.begin(), n, r2);
        std::fill_n (run.h.begin(), n, h);
    }

    float getCutoffFrequency() const noexcept { return cutoff; }
    float getResonance() const noexcept { return resonance; }

    // A loop that runs many samples keeps the integrators in registers: it
    // takes both channels', steps them, and puts back those of its channels.
    Integrators<Stereo> stereoIntegrators() const noexcept
    {
        return { Stereo { state[0].z1, state[1].z1, 0.0f, 0.0f }, Stereo { state[0].z2, state[1].z2, 0.0f, 0.0f } };
    }

    void setStereoIntegrators (const Integrators<Stereo>& s, int channels) noexcept
    {
        for (int c = 0; c < std::min (channels, 2); ++c)
            state[(size_t) c] = { s.z1[c], s.z2[c] };
    }

    template <typename Sample>
    static Taps<Sample> step (Integrators<Sample>& s, Sample x, float g, float r2, float h) noexcept
    {
        const Sample high = h * (x - s.z1 * (g + r2) - s.z2);
        const Sample band = high * g + s.z1;
        s.z1 = high * g + band;
        const Sample low = band * g + s.z2;
        s.z2 = band * g + low;
        return { high, band, low };
    }

    float processSample (int channel, float x) noexcept
    {
        const auto taps = step (state[(size_t) channel], x, g, r2, h);
        return type == Type::highpass ? taps.high : (type == Type::bandpass ? taps.band : taps.low);
    }

private:
    using Double2 = polynomial::Double2;
    using Float2 = float __attribute__ ((vector_size (8)));

    void update() noexcept
    {
        Run run;
        tuneRun (&cutoff, &resonance, 1, run);
        tunedAs (run, 0, cutoff, resonance);
    }

    std::array<Integrators<float>, 2> state {};
    double radiansPerHz = juce::MathConstants<double>::pi / 44100.0;
    Type type = Type::lowpass;
    float cutoff = 1000.0f, resonance = 0.70710678f;
    float g = 0.0f, h = 0.0f, r2 = 0.0f;
};
