#pragma once

#include "engines/PolynomialMath.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif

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

    // A run of samples' coefficients, one set per sample, for a filter swept
    // every sample: tuneRun() fills it, step() reads it.
    static constexpr int maximumRun = 16;
    struct Run
    {
        alignas (16) std::array<float, maximumRun> g, r2, h;
    };

    struct Taps
    {
        float high, band, low;
    };

    struct Integrators
    {
        float z1 = 0.0f, z2 = 0.0f;
    };

    SweepFilter() noexcept { update(); }

    void prepare (const juce::dsp::ProcessSpec& spec) noexcept
    {
        sampleRate = spec.sampleRate;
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
    // resonances[i]: the numbers tune() gives for each, two samples at a
    // time in the two lanes of a register, so the divisions and the root of
    // a whole run overlap instead of waiting on each other sample by sample.
    // The filter is left tuned to the last sample.
    void tuneRun (const float* hz, const float* resonances, int n, Run& run) const noexcept
    {
        for (int i = 0; i < n; i += 2)
        {
            const int next = std::min (i + 1, n - 1);
            const auto lanes = coefficients (polynomial::Double2 { (double) hz[i], (double) hz[next] },
                                             polynomial::Double2 { (double) resonances[i], (double) resonances[next] });
            for (int lane = 0; lane < 2 && i + lane < n; ++lane)
            {
                run.g[(size_t) (i + lane)] = lanes.g[lane];
                run.r2[(size_t) (i + lane)] = lanes.r2[lane];
                run.h[(size_t) (i + lane)] = lanes.h[lane];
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

    // A loop that runs many samples keeps a channel's integrators in
    // registers: it takes them, steps them, and puts them back.
    Integrators integrators (int channel) const noexcept { return state[(size_t) channel]; }
    void setIntegrators (int channel, Integrators s) noexcept { state[(size_t) channel] = s; }

    static Taps step (Integrators& s, float x, float g, float r2, float h) noexcept
    {
        const float high = h * (x - s.z1 * (g + r2) - s.z2);
        const float band = high * g + s.z1;
        s.z1 = high * g + band;
        const float low = band * g + s.z2;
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

    struct Lanes
    {
        Float2 g, r2, h;
    };

    void update() noexcept
    {
        const auto lanes = coefficients (Double2 { (double) cutoff, (double) cutoff },
                                         Double2 { (double) resonance, (double) resonance });
        g = lanes.g[0];
        r2 = lanes.r2[0];
        h = lanes.h[0];
    }

    // The coefficients of two tunings, lane by lane. Below half the sample
    // rate w lies in [0, pi/2): there polynomial::sine's range reduction
    // leaves w as it is, so the series alone gives its very sine, and the
    // cosine is the root of 1 - sin^2: one polynomial instead of two. Near
    // pi/2 the difference cancels to about 1e-15 relative, far below a
    // float's rounding of the tangent. Elsewhere a lane takes both
    // polynomials. Each lane does the operations of a scalar tuning in its
    // order, so the floats are the same.
    Lanes coefficients (Double2 hz, Double2 resonances) const noexcept
    {
        const Double2 w = juce::MathConstants<double>::pi * hz / sampleRate;
        Double2 sine = quarterTurnSines (w);
        Double2 cosine = squareRoots (1.0 - sine * sine);
        for (int lane = 0; lane < 2; ++lane)
            if (! (w[lane] >= 0.0 && w[lane] < 0.5 * juce::MathConstants<double>::pi))
            {
                sine[lane] = polynomial::sine (w[lane]);
                cosine[lane] = polynomial::cosine (w[lane]);
            }
        const auto gains = __builtin_convertvector (sine / cosine, Float2);
        const auto inverseQ = __builtin_convertvector (1.0 / resonances, Float2);
        const auto denominator = 1.0 + __builtin_convertvector (inverseQ * gains, Double2)
                                 + __builtin_convertvector (gains * gains, Double2);
        return { gains, inverseQ, __builtin_convertvector (1.0 / denominator, Float2) };
    }

    // polynomial::sine's series for x in [-pi/2, pi/2], operation for operation.
    static Double2 quarterTurnSines (Double2 x) noexcept
    {
        const Double2 y = x * x, y2 = y * y, y4 = y2 * y2, y8 = y4 * y4;
        const Double2 q0 = 1.0 - y * (1.0 / 6.0);
        const Double2 q1 = 1.0 / 120.0 - y * (1.0 / 5040.0);
        const Double2 q2 = 1.0 / 362880.0 - y * (1.0 / 39916800.0);
        const Double2 q3 = 1.0 / 6227020800.0 - y * (1.0 / 1307674368000.0);
        const Double2 q4 = 1.0 / 355687428096000.0 - y * (1.0 / 121645100408832000.0);
        return x * ((q0 + q1 * y2) + (q2 + q3 * y2) * y4 + q4 * y8);
    }

    // The roots of max (x, 0), correctly rounded as std::sqrt's.
    static Double2 squareRoots (Double2 x) noexcept
    {
        x = x < 0.0 ? 0.0 : x;
#if defined(__SSE2__)
        return (Double2) _mm_sqrt_pd ((__m128d) x);
#else
        return Double2 { std::sqrt (x[0]), std::sqrt (x[1]) };
#endif
    }

    std::array<Integrators, 2> state {};
    double sampleRate = 44100.0;
    Type type = Type::lowpass;
    float cutoff = 1000.0f, resonance = 0.70710678f;
    float g = 0.0f, h = 0.0f, r2 = 0.0f;
};
