#pragma once

// Small deterministic synthesis blocks for the factory sounds: no clock, no
// global state, every random stream from a fixed seed.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace samplegen
{
inline constexpr double sampleRate = 48000.0;
inline constexpr double twoPi = 2.0 * std::numbers::pi;

struct Stereo
{
    explicit Stereo (int frames) : left ((size_t) frames), right ((size_t) frames) {}
    int frames() const { return (int) left.size(); }
    std::vector<double> left, right;
};

inline double seconds (int frame) { return frame / sampleRate; }

// Equal-tempered frequency of a MIDI note.
inline double noteHz (int note) { return 440.0 * std::exp2 ((note - 69) / 12.0); }

// xorshift64*: white noise in -1..1.
class Noise
{
public:
    explicit Noise (uint64_t seed) : state (seed | 1) {}
    double next()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return (double) ((state * 2685821657736338717ull) >> 11) / 4503599627370496.0 - 1.0;
    }

private:
    uint64_t state;
};

// RBJ biquad, transposed direct form II; coefficients may change per sample.
class Biquad
{
public:
    enum class Shape
    {
        lowPass,
        highPass,
        bandPass
    };

    void set (Shape shape, double hz, double q)
    {
        const double w = twoPi * std::fmin (hz, 0.45 * sampleRate) / sampleRate;
        const double alpha = std::sin (w) / (2.0 * q), c = std::cos (w);
        const double a0 = 1.0 + alpha;
        switch (shape)
        {
            case Shape::lowPass: b0 = b2 = (1.0 - c) / 2.0; b1 = 1.0 - c; break;
            case Shape::highPass: b0 = b2 = (1.0 + c) / 2.0; b1 = -(1.0 + c); break;
            case Shape::bandPass: b0 = alpha; b1 = 0.0; b2 = -alpha; break;
        }
        b0 /= a0;
        b1 /= a0;
        b2 /= a0;
        a1 = -2.0 * c / a0;
        a2 = (1.0 - alpha) / a0;
    }

    double process (double x)
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

private:
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
};

inline Biquad makeFilter (Biquad::Shape shape, double hz, double q)
{
    Biquad filter;
    filter.set (shape, hz, q);
    return filter;
}

// A sine whose frequency may change every sample.
class SineOscillator
{
public:
    double next (double hz)
    {
        const double value = std::sin (phase);
        phase = std::fmod (phase + twoPi * hz / sampleRate, twoPi);
        return value;
    }

private:
    double phase = 0.0;
};

// A band-limited sawtooth at a fixed pitch: its harmonics up to maxHz.
inline double sawSample (double hz, double t, double maxHz = 9000.0)
{
    double sum = 0.0;
    for (int k = 1; k * hz < maxHz; ++k)
        sum += std::sin (twoPi * k * hz * t) / k;
    return sum * (2.0 / std::numbers::pi);
}

// 1 until hold, then an exponential decay with time constant tau.
inline double holdDecay (double t, double hold, double tau) { return t < hold ? 1.0 : std::exp (-(t - hold) / tau); }

// A square wave from a phase in radians.
inline double square (double phase) { return std::sin (phase) >= 0.0 ? 1.0 : -1.0; }
} // namespace samplegen
