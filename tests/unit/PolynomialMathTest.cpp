#include "engines/PolynomialMath.h"

#include <gtest/gtest.h>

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
