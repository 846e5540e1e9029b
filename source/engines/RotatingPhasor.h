#pragma once

#include "engines/PolynomialMath.h"

// The sine and cosine of a phase that advances by a fixed step every sample,
// by rotating the pair instead of evaluating both each sample. Start one from
// the exact phase for each chunk (at most 16 samples): over that many
// rotations the rounding grows to a few units in the last place of a double.
struct RotatingPhasor
{
    RotatingPhasor (double phase, double step) noexcept : RotatingPhasor (polynomial::sineAndCosine (phase), polynomial::sineAndCosine (step)) {}

    void advance() noexcept
    {
        const double nextSine = sine * stepCosine + cosine * stepSine;
        cosine = cosine * stepCosine - sine * stepSine;
        sine = nextSine;
    }

    double sine, cosine;

private:
    RotatingPhasor (polynomial::Double2 start, polynomial::Double2 turn) noexcept
        : sine (start[0]), cosine (start[1]), stepSine (turn[0]), stepCosine (turn[1])
    {
    }

    double stepSine, stepCosine;
};
