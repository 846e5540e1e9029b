#pragma once

#include "engines/AirBand.h"
#include "engines/SweepFilter.h"

#include <cstdint>
#include <cstring>
#include <array>

// What AIR runs per sample, shaped so that the samples do not wait on one
// long chain of operations each.
namespace air
{
inline constexpr size_t maximumNoiseRun = 32;
static_assert (maximumNoiseRun % 4 == 0, "runs are converted four draws at a time");

using Float4 = float __attribute__ ((vector_size (16)));

// airNoise::of for four draws' bits in the lanes of a register. SSE2
// converts only signed integers, so each 32-bit value is taken as its top and
// bottom 16 bits, each exact as a float, and their sum rounds once to the
// float nearest the whole value, as the conversion of the value itself does.
inline Float4 ofFour (const uint32_t* bits) noexcept
{
    using Bits4 = uint32_t __attribute__ ((vector_size (16)));
    using Int4 = int32_t __attribute__ ((vector_size (16)));
    Bits4 b;
    std::memcpy (&b, bits, sizeof (b));
    const Float4 high = __builtin_convertvector ((Int4) (b >> 16), Float4) * 65536.0f;
    const Float4 low = __builtin_convertvector ((Int4) (b & 0xffffu), Float4);
    const Float4 unit = (high + low) * 0x1p-32f;
    constexpr float top = 1.0f - 0x1p-23f;
    return 2.0f * (top < unit ? top : unit) - 1.0f;
}

// nextAirNoise for `count` draws in a row (at most maximumNoiseRun),
// moving the state on as many steps. The recurrence s' = a s + c (mod 2^48)
// taken four steps at once is s'''' = a^4 s + c (a^3 + a^2 + a + 1), so four
// chains, each four draws apart, run side by side instead of each draw
// waiting on the last multiply. The arithmetic is modulo 2^64 masked to 48
// bits, as that of one step, so the draws are the same bits.
using NoiseRun = std::array<float, maximumNoiseRun>;

inline void fillNoise (uint64_t& state, NoiseRun& out, size_t count) noexcept
{
    using namespace airNoise;
    constexpr uint64_t a = multiplier, c = increment;
    constexpr uint64_t a4 = (a * a * a * a) & mask, c4 = (c * (a * a * a + a * a + a + 1)) & mask;
    const size_t n = std::min (count, maximumNoiseRun);
    if (n == 0)
        return;
    std::array<uint64_t, 4> s;
    s[0] = (state * a + c) & mask;
    for (size_t k = 1; k < 4; ++k)
        s[k] = (s[k - 1] * a + c) & mask;
    // The loop leaves one to four draws, so every chain still holds the
    // state of its next draw and the last one drawn is the state to keep.
    // The states' bits are gathered first, so the conversion to floats runs
    // four draws to a register; up to three lanes past the last draw are
    // converted too and left in `out` past the run.
    std::array<uint32_t, maximumNoiseRun + 3> bits;
    size_t i = 0;
    for (; i + 4 < n; i += 4)
        for (size_t k = 0; k < 4; ++k)
        {
            bits[i + k] = topBits (s[k]);
            s[k] = (s[k] * a4 + c4) & mask;
        }
    const size_t left = n - i;
    for (size_t k = 0; k < 4; ++k)
        bits[i + k] = topBits (s[k]);
    for (size_t j = 0; j < n; j += 4)
    {
        const Float4 draws = ofFour (bits.data() + j);
        std::memcpy (out.data() + j, &draws, sizeof (draws));
    }
    state = s[left - 1];
}

// SweepFilter's band-pass tap, both channels in the lanes of one register, as
// a step of its integrators' state instead of the filter's own chain of
// operations. With k = g + r2, the filter's high = h (x - k z1 - z2), and
// D = g high = g h x - g h k z1 - g h z2:
//   band = z1 + D,  z1' = z1 + 2 D,
//   z2' = z2 + 2 g band = z2 + 2 g g h x + 2 g (1 - g h k) z1 - 2 g g h z2,
// each taken as (z + b x) + (p z1 + q z2), so a step waits on a multiply and
// two additions (about 9 cycles) instead of seven operations in a row (about
// 21). The map is the filter's own for its float g, r2 and h; the products
// of those are worked out in double and rounded once to float (half a unit in
// the last place), and each step rounds a few operations differently. The
// terms near 1 (1 - 2 g h k, 1 - 2 g g h) stay split into the state and a
// small correction, so low bands, where they are closest to 1, keep their
// relative precision. The filter is stable, so the rounding differences do
// not build up: over ten seconds of noise swept across bands, resonances and
// rates the band output stays within 2e-6 of JUCE's filter relative to its
// peak, and no further from the same filter in double precision than JUCE's
// own float filter is. AIR gains the band by at most 0.07, so the difference
// at the output stays below 1e-6.
class BandPass
{
public:
    using Stereo = SweepFilter::Stereo;

    explicit BandPass (const SweepFilter& filter) noexcept
    {
        SweepFilter::Run run;
        filter.fill (run, 1);
        const double g = run.g[0], gh = g * (double) run.h[0], ghk = gh * (g + (double) run.r2[0]);
        const auto pair = [] (double a, double b) {
            return Stereo { (float) a, (float) a, (float) b, (float) b };
        };
        bandX = pair (gh, gh);
        bandZ = pair (-ghk, -ghk);
        bandSwapped = pair (-gh, -gh);
        // z1's lanes take doubled band coefficients (exact in float).
        stateX = pair (2.0 * (double) (float) gh, 2.0 * g * gh);
        stateZ = pair (2.0 * (double) (float) -ghk, -2.0 * g * gh);
        stateSwapped = pair (2.0 * (double) (float) -gh, 2.0 * g * (1.0 - ghk));
    }

    // Both channels' integrators in one register: z1 left, z1 right, z2 left,
    // z2 right; each step then turns them all with one swap of the halves.
    static Stereo packed (const SweepFilter::Integrators<Stereo>& s) noexcept
    {
        return __builtin_shufflevector (s.z1, s.z2, 0, 1, 4, 5);
    }

    static SweepFilter::Integrators<Stereo> unpacked (Stereo z) noexcept
    {
        return { Stereo { z[0], z[1] }, Stereo { z[2], z[3] } };
    }

    // One sample of both channels, x holding left, right, left, right: the
    // band-pass output in the first two lanes; the packed state moved on.
    Stereo step (Stereo& z, Stereo x) const noexcept
    {
        const Stereo swapped = __builtin_shufflevector (z, z, 2, 3, 0, 1);
        const Stereo band = (z + bandX * x) + (bandZ * z + bandSwapped * swapped);
        z = (z + stateX * x) + (stateZ * z + stateSwapped * swapped);
        return band;
    }

private:
    Stereo bandX, bandZ, bandSwapped, stateX, stateZ, stateSwapped;
};
} // namespace air
