#include "samples/AssetReading.h"

#include <climits>
#include <cmath>

namespace
{
constexpr double maxSeconds = 30.0;
constexpr unsigned maxChannels = 64;

// JUCE's AIFF reader divides by the frame size (zero below 8 bits per frame)
// and its WAV and AIFF readers never finish frames wider than their 5,760-byte
// block, so such headers are refused before anything is read.
bool hasReadableLayout (const juce::AudioFormatReader& reader)
{
    if (reader.numChannels < 1 || reader.numChannels > maxChannels)
        return false;
    const auto& format = reader.getFormatName();
    if (format != "WAV file" && format != "AIFF file")
        return true;
    const auto bits = reader.bitsPerSample;
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// NaN or infinite samples of a float file would poison every filter they reach.
void zeroNonFinite (juce::AudioBuffer<float>& audio)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (auto* s = audio.getWritePointer (c), *end = s + audio.getNumSamples(); s != end; ++s)
            if (! std::isfinite (*s))
                *s = 0.0f;
}
} // namespace

size_t assetBytes (const SampleAsset& asset) noexcept
{
    return (size_t) asset.audio.getNumChannels() * (size_t) asset.audio.getNumSamples() * sizeof (float);
}

AssetRead readAsset (juce::AudioFormatReader& reader, SampleAsset& asset, double byteBudget)
{
    const double rate = reader.sampleRate;
    if (! hasReadableLayout (reader) || reader.lengthInSamples < 2 || ! (rate > 0.0) || ! std::isfinite (rate))
        return AssetRead::undecodable;

    // Headers may claim any length and rate: size the buffer in double first.
    const double frames = std::min ({ (double) reader.lengthInSamples, std::ceil (maxSeconds * rate), (double) INT_MAX });
    const int channels = reader.numChannels >= 2 ? 2 : 1;
    if ((double) channels * frames * sizeof (float) > byteBudget)
        return AssetRead::overBudget;

    asset.audio.setSize (channels, (int) frames);
    asset.audio.clear();
    if (! reader.read (&asset.audio, 0, (int) frames, 0, true, true))
    {
        asset.audio = juce::AudioBuffer<float>();
        return AssetRead::undecodable;
    }
    zeroNonFinite (asset.audio);
    asset.sampleRate = rate;
    return AssetRead::decoded;
}
