#include "engines/JetSweep.h"
#include "engines/PolynomialMath.h"
#include "engines/RotatingPhasor.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>
#include <cmath>
#include <functional>

namespace
{
struct MathCase
{
    const char* name;
    std::function<double (double)> ours, library;
    double from, to, tolerance; // absolute, over the range
};

// Dense sweeps of each range the audio loops use (phases past a turn for the
// offset LFO channels, the bell's and the pump's exponents, tanh's knee and
// tails), against the maths library.
TEST (PolynomialMath, MatchesTheLibraryToAFewUnitsInTheLastPlace)
{
    const MathCase cases[] {
        { "sine", polynomial::sine, [] (double x) { return std::sin (x); }, -20.0, 20.0, 1.0e-15 },
        { "cosine", polynomial::cosine, [] (double x) { return std::cos (x); }, 0.0, 2.0 * M_PI, 1.0e-15 },
        { "exponential", polynomial::exponential, [] (double x) { return std::exp (x); }, -8.0, 1.0, 1.0e-15 },
        { "large exponential", [] (double x) { return polynomial::exponential (x) / std::exp (x); }, [] (double) { return 1.0; },
          -690.0, 690.0, 2.0e-15 },
        { "hyperbolic tangent", [] (double x) { return (double) polynomial::hyperbolicTangent ((float) x); },
          [] (double x) { return (double) std::tanh ((float) x); }, -30.0, 30.0, 1.2e-7 },
    };

    for (const auto& c : cases)
    {
        double worst = 0.0, worstAt = c.from;
        constexpr int steps = 200001;
        for (int i = 0; i < steps; ++i)
        {
            const double x = c.from + (c.to - c.from) * i / (steps - 1);
            const double error = std::abs (c.ours (x) - c.library (x));
            if (! (error <= worst))
            {
                worst = error;
                worstAt = x;
            }
        }
        EXPECT_LE (worst, c.tolerance) << c.name << " at " << worstAt;
    }
}

// Both lanes of sines() are sine() bit for bit, over the reduction's whole
// range, across its turns and quarter turns, and for what it reads as 0.
TEST (PolynomialMath, SinesAreTheSineInEachLane)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    std::vector<double> values { 0.0, -0.0, 0.5 * M_PI, -0.5 * M_PI, M_PI, 2.0 * M_PI, -3.0 * M_PI, 0.999e9, -1.0e9, 2.0e9, nan, inf, -inf };
    std::mt19937 random (5);
    std::uniform_real_distribution<double> unit (-0.5, 0.5);
    for (int i = 0; i < 100000; ++i)
        values.push_back (unit (random) * std::ldexp (1.0, (int) (random() % 32) - 8));
    for (size_t i = 0; i + 1 < values.size(); ++i)
    {
        const auto pair = polynomial::sines (polynomial::Double2 { values[i], values[i + 1] });
        for (int lane = 0; lane < 2; ++lane)
            ASSERT_EQ (std::bit_cast<uint64_t> (pair[lane]), std::bit_cast<uint64_t> (polynomial::sine (values[i + (size_t) lane])))
                << values[i + (size_t) lane];
        const auto both = polynomial::sineAndCosine (values[i]);
        ASSERT_EQ (std::bit_cast<uint64_t> (both[1]), std::bit_cast<uint64_t> (polynomial::cosine (values[i]))) << values[i];
    }
}

// The tangent relative to the library's, densely up to 0.45 pi (a sweep
// filter's 0.45 fs), and within 1e-13 on to 0.499 pi, where its
// denominator cancels.
TEST (PolynomialMath, TangentBelowAQuarterTurnMatchesTheLibrary)
{
    const std::array<std::array<double, 3>, 2> ranges { { { 1.0e-9, 0.45 * M_PI, 1.5e-15 }, { 0.45 * M_PI, 0.499 * M_PI, 1.0e-13 } } };
    for (const auto& [from, to, tolerance] : ranges)
    {
        double worst = 0.0;
        constexpr int steps = 200001;
        for (int i = 0; i < steps; ++i)
        {
            const double x = from + (to - from) * i / (steps - 1);
            const double error = std::abs (polynomial::quarterTurnTangent (x) / std::tan (x) - 1.0);
            worst = error <= worst ? worst : error;
        }
        EXPECT_LE (worst, tolerance) << from << " to " << to;
    }
}

TEST (PolynomialMath, EndsAndNonFiniteInputStayBounded)
{
    EXPECT_EQ (polynomial::hyperbolicTangent (50.0f), 1.0f);
    EXPECT_EQ (polynomial::hyperbolicTangent (-50.0f), -1.0f);
    EXPECT_EQ (polynomial::hyperbolicTangent (0.0f), 0.0f);
    EXPECT_EQ (polynomial::exponential (-1000.0), polynomial::exponential (-700.0));
    EXPECT_EQ (polynomial::exponential (std::nan ("")), polynomial::exponential (-700.0));
    EXPECT_TRUE (std::isfinite (polynomial::exponential (1000.0)));
    EXPECT_EQ (polynomial::sine (std::nan ("")), 0.0);
    EXPECT_EQ (polynomial::sine (INFINITY), 0.0);
}
} // namespace

namespace
{
// Over a chunk's 16 rotations, at LFO and pitch-window rates and at the top of
// the audio band, the phasor stays on the sine and cosine of the summed phase;
// the flanger's offset channel from it matches the one from the phase. (The
// summed phase itself rounds to a few 1e-15 by the end.)
TEST (RotatingPhasor, StaysOnThePhaseOverAChunk)
{
    for (const double step : { 1.0e-5, 2.0e-3, 0.3, 2.9 })
        for (const double start : { 0.0, 1.0, 4.0, 6.2 })
        {
            RotatingPhasor phasor (start, step);
            double phase = start;
            for (int i = 0; i < 16; ++i)
            {
                EXPECT_NEAR (phasor.sine, std::sin (phase), 5.0e-14) << step << " from " << start << " after " << i;
                EXPECT_NEAR (phasor.cosine, std::cos (phase), 5.0e-14) << step << " from " << start << " after " << i;
                EXPECT_NEAR (jetLfo (phasor.sine, phasor.cosine, 1), jetLfo (phase, 1), 5.0e-14) << step << " after " << i;
                phasor.advance();
                phase += step;
            }
        }
}
} // namespace
