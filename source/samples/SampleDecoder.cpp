/*
 * Decodes a user's sample file, or WAV bytes already in memory, into a SampleAsset, then gives
 * file samples a root, tonal flag and tempo by family. File samples go through a cache: a lookup
 * under sampleMutex, the slow decode without it, then a second lookup and the insert under it
 * again. decodedSamples owns the assets, sampleCache points at them and sampleCacheBytes counts
 * their size, so the three must change together.
 */
#include "core/PluginProcessor.h"

#include "samples/AssetReading.h"
#include "samples/BuildSampleChoices.h"
#include "samples/PitchDetector.h"

#include <filesystem>

namespace
{
// The sample file fuzzer compares errors with both messages word for word, so a new wording has to
// change there too.
const juce::String undecodableMessage { "The audio file could not be decoded." };
const juce::String memoryLimitMessage { "Sample memory limit reached (256 MB). Reload the plugin to clear it." };
const juce::String externalExtensions { "wav;wave;aif;aiff;flac" };

// The library scan holds the same words for its own tonal flag. If the lists differ, a kick can be
// tonal in the library and not once decoded.
constexpr std::array<const char*, 6> transientWords { "punch", "attack", "transient", "click", "top kick", "topkick" };

// The family, a line feed and the canonical path (the full path when there is none).
std::string cacheKey (BuildSourceKind kind, const juce::File& file)
{
    // The family is part of the key because the analysis depends on it: one file used as kick and
    // as vocal needs two assets.
    const auto path = file.getFullPathName().toStdString();
    std::error_code error;
    // Resolves links, so two links to one file share a decode. The error_code overload reports a
    // missing file without throwing.
    const auto canonical = std::filesystem::canonical (path, error);
    return std::to_string ((int) kind) + "\n" + (error ? path : canonical.string());
}

// The first format that claims the file by its extension and opens it. No
// format claims ".wave", so the WAV format reads it. CoreAudio is macOS only
// and is not among the basic formats here.
std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const bool waveExtension = file.hasFileExtension ("wave");

    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        const bool claims = format->canHandleFile (file) || (waveExtension && dynamic_cast<juce::WavAudioFormat*> (format) != nullptr);
        if (! claims)
            continue;
        // The reader takes over the stream, and the true flag deletes it when opening fails, so
        // each format that claims the file needs a new one.
        if (auto stream = file.createInputStream())
            if (auto* reader = format->createReaderFor (stream.release(), true))
                return std::unique_ptr<juce::AudioFormatReader> (reader);
    }
    return nullptr;
}

bool isTransientName (const juce::String& baseName)
{
    const auto lower = baseName.toLowerCase();
    for (const auto* word : transientWords)
        if (lower.contains (word))
            return true;
    return false;
}

bool isTonalCandidate (BuildSourceKind kind, const juce::String& baseName)
{
    switch (kind)
    {
        case BuildSourceKind::roar:
        case BuildSourceKind::stab:
        case BuildSourceKind::gabber: return true;
        case BuildSourceKind::kick: return ! isTransientName (baseName);
        case BuildSourceKind::fx:
        case BuildSourceKind::user:
        case BuildSourceKind::scratch:
        case BuildSourceKind::vocal:
        case BuildSourceKind::buildFill: break;
    }
    return false;
}

// Root, tonal flag and tempo of a freshly decoded asset, by its family.
void analyseExternalSample (BuildSourceKind kind, const juce::String& baseName, SampleAsset& asset)
{
    int32_t root = GrimvaneProcessor::parseRootPitchClass (baseName);
    const bool candidate = isTonalCandidate (kind, baseName);
    // A root in the name wins; detection runs only for tonal families with more than 512 frames.
    if (root < 0 && candidate && asset.audio.getNumSamples() > 512)
        root = detectPitchClass (asset, kind == BuildSourceKind::kick || kind == BuildSourceKind::gabber);
    asset.sourceBpm = kind == BuildSourceKind::buildFill ? GrimvaneProcessor::parseSourceBpm (baseName) : 0.0;
    asset.rootPitchClass = root;
    asset.tonal = candidate && root >= 0;
}
} // namespace

juce::String GrimvaneProcessor::getOrDecodeExternalSample (BuildSourceKind kind, const juce::File& file, const SampleAsset*& out)
{
    out = nullptr;
    const auto key = cacheKey (kind, file);
    size_t heldBytes = 0;
    {
        const std::scoped_lock lock (sampleMutex);
        if (const auto hit = sampleCache.find (key); hit != sampleCache.end())
        {
            out = hit->second;
            return {};
        }
        heldBytes = sampleCacheBytes;
    }

    // Decoding runs without the mutex, so a long file does not hold up other users.
    if (! namesRegularFile (file.getFullPathName()) || ! file.hasFileExtension (externalExtensions))
        return undecodableMessage;
    const auto reader = openReader (file);
    if (reader == nullptr)
        return undecodableMessage;

    auto asset = std::make_unique<SampleAsset>();
    // Avoids the unsigned subtraction wrapping round when the cache is already full.
    const double remaining = heldBytes >= sampleCacheLimit ? 0.0 : (double) (sampleCacheLimit - heldBytes);
    switch (readAsset (*reader, *asset, remaining))
    {
        case AssetRead::decoded: break;
        case AssetRead::undecodable: return undecodableMessage;
        case AssetRead::overBudget: return memoryLimitMessage;
    }
    const auto baseName = file.getFileNameWithoutExtension();
    asset->name = baseName;
    analyseExternalSample (kind, baseName, *asset);

    const auto bytes = assetBytes (*asset);
    const std::scoped_lock lock (sampleMutex);
    if (const auto hit = sampleCache.find (key); hit != sampleCache.end())
    {
        out = hit->second; // another caller decoded the same file meanwhile
        return {};
    }
    // The earlier byte count may be stale. With 100 MB held, two parallel decodes of 100 MB both
    // fit the 256 MB limit at first; the second to arrive would make 300 and is refused. The first
    // test keeps the sum from wrapping.
    if (bytes > sampleCacheLimit || sampleCacheBytes + bytes > sampleCacheLimit)
        return memoryLimitMessage;

    // Taken before the move empties asset. The caller only borrows this pointer.
    out = asset.get();
    decodedSamples.push_back (std::move (asset));
    sampleCacheBytes += bytes;
    sampleCache.emplace (key, out);
    return {};
}

void GrimvaneProcessor::decodeWav (const void* data, size_t size, const juce::String& name, SampleAsset& asset)
{
    if (data == nullptr)
        return;
    juce::WavAudioFormat wav;
    // Reads data in place without a copy, so the bytes must stay valid until this call returns.
    const std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (data, size, false), true));
    if (reader != nullptr && readAsset (*reader, asset, (double) sampleCacheLimit) == AssetRead::decoded)
        asset.name = name;
}
