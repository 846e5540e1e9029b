#include "engines/InputBound.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>

namespace
{
// Every start alignment and length up to a few vectors, on samples that mix
// ordinary values, values beyond the bound, zeros of both signs, NaNs and
// infinities, copied and in place: each sample comes out exactly as
// boundedInput makes it, and nothing beside the run is touched.
TEST (InputBound, BoundingARunEqualsBoundingEachSample)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const std::array<float, 8> special { std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1.0e30f, -100.0f, -0.0f,
                                         64.0f, std::numeric_limits<float>::denorm_min() };
    juce::Random random (3);
    std::array<float, 64> in {};
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = i % 3 == 0 ? special[(i / 3) % special.size()] : (random.nextFloat() - 0.5f) * 160.0f;

    constexpr float untouched = 12345.0f;
    for (const bool inPlace : { false, true })
        for (int offset = 0; offset < 4; ++offset)
            for (int n = 0; n <= 40; ++n)
            {
                std::array<float, 64> out {};
                out.fill (untouched);
                if (inPlace)
                    std::copy_n (in.begin() + offset, n, out.begin() + offset);
                boundSamples (inPlace ? out.data() + offset : in.data() + offset, out.data() + offset, n);
                for (int i = 0; i < (int) out.size(); ++i)
                {
                    const bool inside = i >= offset && i < offset + n;
                    const float expected = inside ? boundedInput (in[(size_t) i]) : untouched;
                    ASSERT_EQ (std::bit_cast<uint32_t> (out[(size_t) i]), std::bit_cast<uint32_t> (expected))
                        << (inPlace ? "in place" : "copied") << ", offset " << offset << ", length " << n << ", sample " << i;
                }
            }
}
} // namespace
