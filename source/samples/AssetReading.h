#pragma once

#include "samples/SampleAsset.h"

#include <juce_audio_formats/juce_audio_formats.h>

enum class AssetRead
{
    decoded,
    undecodable,
    overBudget
};

// Bytes of decoded audio an asset holds: 4 per sample.
size_t assetBytes (const SampleAsset& asset) noexcept;

// Reads at most 30 seconds of the reader's first one or two channels into the
// asset's audio at the file's own rate, refusing before it allocates more than
// byteBudget. On success only the audio and the sample rate change; on failure
// the audio is left empty.
AssetRead readAsset (juce::AudioFormatReader& reader, SampleAsset& asset, double byteBudget);
