#pragma once

#include "HostedPlugin.h"
#include "SimulatedPlayHead.h"

#include <functional>
#include <optional>

// The "intensity" parameter moves from one plain value to another over a
// render, one step per block, reaching the end value on the last block.
struct IntensityRamp
{
    double from = 0.0;
    double to = 0.0;
};

struct RenderSettings
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    int channels = 2; // 1 or 2, the same on input and output
    TransportSettings transport;
    std::optional<IntensityRamp> intensity;
};

using RenderProgress = std::function<void (double fractionDone)>;

// Processes the audio in place through the plug-in, block by block, with the
// bus layout, transport and sample rate of the settings. The plug-in is
// prepared for the block size and released afterwards.
juce::Result renderThrough (HostedPlugin& host, juce::AudioBuffer<float>& audio, const RenderSettings& settings,
                            const RenderProgress& progress = {});
