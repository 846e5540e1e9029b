#pragma once

#include "engines/PolynomialMath.h"

// The sine and cosine of a phase that advances by a fixed step every sample,
// by rotating the pair instead of evaluating both each sample. Start one from
// the exact phase for each chunk (at most 16 samples): over that many
// rotations the rounding grows to a few units in the last place of a double.
struct RotatingPhasor
{
    RotatingPhasor (double phase, double step) noexcept
        : sine (polynomial::sine (phase)), cosine (polynomial::cosine (phase)),
          stepSine (polynomial::sine (step)), stepCosine (polynomial::cosine (step))
    {
    }

    void advance() noexcept
    {
        const double nextSine = sine * stepCosine + cosine * stepSine;
        cosine = cosine * stepCosine - sine * stepSine;
        sine = nextSine;
    }

    double sine, cosine;

private:
    double stepSine, stepCosine;
};
