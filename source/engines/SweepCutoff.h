#pragma once

#include "engines/PolynomialMath.h"

#include <algorithm>
#include <cmath>

// CUT's cutoff along the sweep position s in [0, 1]: start (end / start)^s,
// held between 12 Hz and a ceiling. Taken as e^(s ln (end / start)) with the
// polynomial exponential, which inlines where powf is a library call for
// every sample of a moving sweep; the logarithm is taken only when the ends
// change. It rounds to the float powf gives but for about one position in
// 2000, where the two differ by a unit in the last place (a relative 6e-8 of
// the cutoff).
class SweepCutoff
{
public:
    SweepCutoff() noexcept = default;
    SweepCutoff (float startHz, float endHz, float ceilingHz) noexcept { setEnds (startHz, endHz, ceilingHz); }

    void setEnds (float startHz, float endHz, float ceilingHz) noexcept
    {
        if (startHz == start && endHz == end && ceilingHz == ceiling)
            return;
        start = startHz;
        end = endHz;
        ceiling = ceilingHz;
        logRatio = std::log ((double) (end / start));
    }

    float at (float s) const noexcept
    {
        return limit (start * (float) polynomial::exponential ((double) s * logRatio));
    }

    // at() for n positions, two exponentials at a time.
    void at (const float* s, float* hz, int n) const noexcept
    {
        for (int i = 0; i < n; i += 2)
        {
            const int next = std::min (i + 1, n - 1);
            const auto e = polynomial::exponentials (polynomial::Double2 { (double) s[i], (double) s[next] } * logRatio);
            hz[i] = limit (start * (float) e[0]);
            hz[next] = limit (start * (float) e[1]);
        }
    }

    float limit (float hz) const noexcept { return std::min (std::max (hz, 12.0f), ceiling); }

private:
    float start = 1.0f, end = 1.0f, ceiling = 1.0f;
    double logRatio = 0.0;
};
