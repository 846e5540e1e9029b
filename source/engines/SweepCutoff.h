#pragma once

#include "engines/PolynomialMath.h"

#include <algorithm>
#include <array>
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

    // at() for n <= 16 positions, two exponentials at a time; all of them
    // first, so that they overlap instead of each waiting on the stores of
    // the one before.
    void at (const float* s, float* hz, int n) const noexcept
    {
        std::array<polynomial::Double2, 8> e;
        const int pairs = (n + 1) / 2;
        for (int k = 0; k < pairs; ++k)
        {
            const int i = 2 * k, next = std::min (i + 1, n - 1);
            e[(size_t) k] = polynomial::exponentials (polynomial::Double2 { (double) s[i], (double) s[next] } * logRatio);
        }
        for (int i = 0; i < n; ++i)
            hz[i] = limit (start * (float) e[(size_t) i / 2][i % 2]);
    }

    float limit (float hz) const noexcept { return std::min (std::max (hz, 12.0f), ceiling); }

private:
    float start = 1.0f, end = 1.0f, ceiling = 1.0f;
    double logRatio = 0.0;
};
