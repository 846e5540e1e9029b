// libFuzzer target: writes arbitrary bytes as a sample file and decodes it for
// a sample family. The first byte picks the extension and the family. A decode
// ends with one of the two messages and no asset, or with an asset within the
// limits: one or two channels, at most 30 seconds, finite samples, a valid
// root and tempo. The cache is emptied after every input.

#include "core/PluginProcessor.h"

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{
bool isValidAsset (const SampleAsset& asset)
{
    const auto& audio = asset.audio;
    const int channels = audio.getNumChannels(), frames = audio.getNumSamples();
    if (channels < 1 || channels > 2 || frames < 2 || ! (asset.sampleRate > 0.0) || frames > std::ceil (30.0 * asset.sampleRate))
        return false;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            if (! std::isfinite (audio.getSample (c, i)))
                return false;
    const bool bpmValid = asset.sourceBpm == 0.0 || (asset.sourceBpm >= 40.0 && asset.sourceBpm <= 400.0);
    return asset.rootPitchClass >= -1 && asset.rootPitchClass <= 11 && (! asset.tonal || asset.rootPitchClass >= 0) && bpmValid;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static auto* processor = new GrimvaneProcessor();
    static const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getChildFile ("korvath-sample-fuzz-" + juce::String ((int) getpid()));
    if (size < 1)
        return 0;

    static const char* const extensions[] = { "wav", "aiff", "flac", "wave" };
    folder.createDirectory();
    const auto file = folder.getChildFile (juce::String ("input.") + extensions[data[0] % 4]);
    file.replaceWithData (data + 1, size - 1);
    const auto kind = (BuildSourceKind) ((data[0] / 4) % 9);

    const SampleAsset* asset = nullptr;
    const auto error = processor->getOrDecodeExternalSample (kind, file, asset);
    const bool ok = error.isEmpty() ? asset != nullptr && isValidAsset (*asset)
                                    : asset == nullptr
                                          && (error == "The audio file could not be decoded."
                                              || error == "Sample memory limit reached (256 MB). Reload the plugin to clear it.");
    if (! ok)
        __builtin_trap();

    processor->sampleCache.clear();
    processor->decodedSamples.clear();
    processor->sampleCacheBytes = 0;
    return 0;
}
