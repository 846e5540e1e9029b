#pragma once

#include "engines/PolynomialMath.h"

#include <algorithm>
#include <cmath>

// CUT's cutoff along the sweep position s in [0, 1]: start (end / start)^s,
// held between 12 Hz and a ceiling. Taken as e^(s ln (end / start)) with the
// polynomial exponential, which inlines where powf is a library call for
// every sample of a moving sweep; the logarithm is taken once per sweep. It
// rounds to the float powf gives but for about one position in 2000, where
// the two differ by a unit in the last place (a relative 6e-8 of the cutoff).
class SweepCutoff
{
public:
    SweepCutoff (float startHz, float endHz, float ceilingHz) noexcept
        : start (startHz), logRatio (std::log ((double) (endHz / startHz))), ceiling (ceilingHz)
    {
    }

    float at (float s) const noexcept
    {
        return limit (start * (float) polynomial::exponential ((double) s * logRatio));
    }

    float limit (float hz) const noexcept { return std::min (std::max (hz, 12.0f), ceiling); }

private:
    float start;
    double logRatio;
    float ceiling;
};
