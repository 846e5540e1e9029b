#include "engines/InputFollower.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// Four and a half seconds of peaks that cross the level often: noise, decaying hits, a
// stretch of silence long enough to snap, and peaks just around the snap
// thresholds.
std::vector<float> variedPeaks (double sampleRate)
{
    std::vector<float> peaks;
    uint32_t noise = 12345;
    const auto nextNoise = [&noise] { noise = noise * 1664525u + 1013904223u; return (float) (noise >> 8) / 16777216.0f; };
    const int second = (int) sampleRate;
    for (int i = 0; i < second; ++i)
    {
        const float hit = std::exp (-(float) (i % 11025) / 1500.0f);
        peaks.push_back (std::max (hit, 0.3f * nextNoise()));
    }
    peaks.insert (peaks.end(), (size_t) second * 2, 0.0f);
    for (int i = 0; i < second / 2; ++i)
        peaks.push_back (nextNoise() < 0.5f ? 2.0e-8f * nextNoise() : 0.0f);
    return peaks;
}

TEST (InputFollower, RunsGiveTheLevelsOfTheSampleBySampleFollowerExactly)
{
    for (double sampleRate : { 44100.0, 96000.0 })
    {
        const InputFollowerCoefficients k (sampleRate);
        const auto peaks = variedPeaks (sampleRate);

        std::vector<float> expected (peaks.size());
        float level = 0.0f;
        for (size_t i = 0; i < peaks.size(); ++i)
            expected[i] = level = followInput (level, peaks[i], k);
        ASSERT_TRUE (std::find (expected.begin(), expected.end(), 0.0f) != expected.end()) << "the silence must snap";

        // Runs of every length up to a chunk's, in turn.
        std::vector<float> run (peaks);
        float runLevel = 0.0f;
        for (size_t start = 0, length = 1; start < run.size(); start += length, length = length % 16 + 1)
        {
            const int n = (int) std::min (length, run.size() - start);
            runLevel = followInputRun (runLevel, run.data() + start, n, k);
            ASSERT_EQ (runLevel, run[start + (size_t) n - 1]);
        }
        for (size_t i = 0; i < peaks.size(); ++i)
            ASSERT_EQ (run[i], expected[i]) << "sample " << i << " at " << sampleRate << " Hz";
    }
}
} // namespace
