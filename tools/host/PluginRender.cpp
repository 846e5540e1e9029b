/*
 * Runs a buffer through a hosted plug-in in place. The settings, bus layout and intensity
 * parameter are checked before the plug-in is prepared, so these failures leave the audio
 * untouched. Each block then sets the ramp, processes a view of the buffer and advances the play
 * head, in that order; releasing the plug-in and detaching the play head come last.
 */
#include "PluginRender.h"

namespace
{
juce::Result applyLayout (juce::AudioPluginInstance& plugin, int channels)
{
    if (channels != 1 && channels != 2)
        return juce::Result::fail ("only mono and stereo can be rendered, not " + juce::String (channels) + " channels");

    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! plugin.setBusesLayout (layout))
        return juce::Result::fail ("the plug-in rejects " + set.getDescription() + " in and out");
    return juce::Result::ok();
}
} // namespace

juce::Result renderThrough (HostedPlugin& host, juce::AudioBuffer<float>& audio, const RenderSettings& settings,
                            const RenderProgress& progress)
{
    auto& plugin = host.instance();

    if (settings.blockSize < 1 || settings.sampleRate <= 0.0)
        return juce::Result::fail ("block size and sample rate must be positive");
    if (audio.getNumChannels() != settings.channels)
        return juce::Result::fail ("the audio has " + juce::String (audio.getNumChannels()) + " channels, the render "
                                   + juce::String (settings.channels));
    if (const auto layout = applyLayout (plugin, settings.channels); layout.failed())
        return layout;

    auto* intensity = settings.intensity.has_value() ? host.findParameter ("intensity") : nullptr;
    if (settings.intensity.has_value() && intensity == nullptr)
        return juce::Result::fail ("the plug-in has no \"intensity\" parameter");

    SimulatedPlayHead playHead (settings.transport, settings.sampleRate);
    const bool hasPlayHead = settings.transport.mode != TransportSettings::Mode::noPlayHead;
    // Given before prepareToPlay, so the plug-in can already ask for the position there.
    plugin.setPlayHead (hasPlayHead ? &playHead : nullptr);
    plugin.prepareToPlay (settings.sampleRate, settings.blockSize);

    const auto total = audio.getNumSamples();
    // Rounds up: 1000 samples in blocks of 512 make two blocks, the last of 488. No samples make
    // no blocks, so the division by total below is not reached.
    const auto blockCount = (total + settings.blockSize - 1) / settings.blockSize;
    juce::MidiBuffer midi;

    for (int block = 0; block < blockCount; ++block)
    {
        const auto start = block * settings.blockSize;
        const auto length = juce::jmin (settings.blockSize, total - start);

        if (intensity != nullptr)
        {
            // Five blocks give 0, 0.25, 0.5, 0.75 and 1; a single block goes straight to the end
            // value.
            const auto position = blockCount > 1 ? (double) block / (double) (blockCount - 1) : 1.0;
            const auto& ramp = *settings.intensity;
            intensity->setValueNotifyingHost (normalisedFromPlain (*intensity, ramp.from + (ramp.to - ramp.from) * position));
        }

        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), settings.channels, start, length);
        midi.clear();
        plugin.processBlock (view, midi);
        // Only after processBlock, so getPosition answers with the block's first sample.
        playHead.advance (length);

        if (progress)
            progress ((double) (start + length) / (double) total);
    }

    plugin.releaseResources();
    // playHead is local to this function and the plug-in outlives it, so the pointer must not
    // stay.
    plugin.setPlayHead (nullptr);
    return juce::Result::ok();
}
