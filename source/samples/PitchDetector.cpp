#include "samples/PitchDetector.h"

#include <cmath>
#include <vector>

namespace
{
// Above this rate the lag search would take seconds; such files get no root.
constexpr double maxAnalysedRate = 384000.0;
constexpr float minScore = 0.58f;
// A shorter lag this close to the best score is the period; the best itself
// is often a multiple of it (a 110 Hz tone scores highest at three periods).
constexpr float periodTolerance = 0.01f;

// Normalised correlation of the signal with itself L frames later, over every third frame.
float lagScore (const std::vector<float>& signal, int lag)
{
    double cross = 0.0, energyA = 0.0, energyB = 0.0;
    for (size_t i = 0; i + (size_t) lag < signal.size(); i += 3)
    {
        const double a = signal[i + (size_t) lag], b = signal[i];
        cross += a * b;
        energyA += a * a;
        energyB += b * b;
    }
    return (float) (cross / std::sqrt (std::max (energyA * energyB, 1e-12)));
}

bool isLocalPeak (const std::vector<float>& scores, size_t lag, size_t minLag)
{
    return lag > minLag && lag + 1 < scores.size() && scores[lag] >= scores[lag - 1] && scores[lag] >= scores[lag + 1];
}
} // namespace

int32_t detectPitchClass (const SampleAsset& asset, bool kickLike)
{
    const double sr = asset.sampleRate;
    const int frames = asset.audio.getNumSamples();
    const int channels = asset.audio.getNumChannels();
    if (! (sr > 0.0) || sr > maxAnalysedRate || channels == 0 || frames < 2)
        return -1;

    const int start = juce::jlimit (0, frames - 2, (int) std::round (sr * 0.025));
    const int end = (int) std::min ((double) frames, start + std::round (sr * 0.45));
    const int minLag = std::max (2, (int) std::floor (sr / (kickLike ? 220.0 : 900.0)));
    const int maxLag = std::min ((int) std::ceil (sr / (kickLike ? 35.0 : 55.0)), end - start - 2);
    if (minLag > maxLag)
        return -1;

    std::vector<float> signal ((size_t) (end - start));
    for (int i = start; i < end; ++i)
    {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
            sum += asset.audio.getSample (c, i);
        signal[(size_t) (i - start)] = sum / (float) channels;
    }

    std::vector<float> scores ((size_t) maxLag + 1, 0.0f);
    float bestScore = 0.0f;
    size_t bestLag = 0;
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        scores[(size_t) lag] = lagScore (signal, lag);
        if (scores[(size_t) lag] > bestScore)
        {
            bestScore = scores[(size_t) lag];
            bestLag = (size_t) lag;
        }
    }
    if (bestLag == 0 || bestScore < minScore)
        return -1;

    size_t periodLag = bestLag;
    for (size_t lag = (size_t) minLag; lag < bestLag; ++lag)
        if (scores[lag] >= bestScore * (1.0f - periodTolerance) && isLocalPeak (scores, lag, (size_t) minLag))
        {
            periodLag = lag;
            break;
        }

    const double hz = sr / (double) periodLag;
    const auto note = (int) std::nearbyint (std::log2 (hz / 440.0) * 12.0 + 69.0); // ties to even
    return ((note % 12) + 12) % 12;
}
