#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// One host parameter as the host sees it.
struct HostedParameterInfo
{
    int index = 0;
    juce::String name;
    juce::String id;         // the VST3 parameter id, in decimal
    juce::String textAtZero; // display text at normalised 0 and 1
    juce::String textAtOne;
    int steps = 0;           // juce::AudioProcessor::getDefaultNumParameterSteps() when continuous
    float defaultValue = 0.0f; // normalised
    juce::String defaultText;
    juce::String currentText;
};

// The VST3 id that JUCE's plug-in wrapper gives a parameter with this string id.
juce::String wrapperParameterId (const juce::String& stringId);

// A VST3 plug-in loaded from its bundle. Every call belongs on the message
// thread, which a juce::ScopedJuceInitialiser_GUI must have set up.
class HostedPlugin
{
public:
    // The bundle path must be absolute. Returns null with a message on failure.
    static std::unique_ptr<HostedPlugin> load (const juce::File& bundle, juce::String& error);

    ~HostedPlugin();

    juce::AudioPluginInstance& instance() noexcept { return *plugin; }

    std::vector<HostedParameterInfo> listParameters() const;
    juce::StringArray listPrograms() const;

    // Finds a parameter by display name (any case), by VST3 id, or by the
    // string id the plug-in declared it with.
    juce::AudioProcessorParameter* findParameter (const juce::String& key) const;

    // Sets a parameter from a plain value: a number in the parameter's own
    // units, a step index for stepped parameters, or one of its display texts.
    juce::Result setParameter (const juce::String& key, const juce::String& value);

    // Chooses a program by index or by display name.
    juce::Result selectProgram (const juce::String& indexOrName);

    // States are files of what the hosted instance's getStateInformation gives.
    juce::Result saveState (const juce::File& file) const;
    juce::Result loadState (const juce::File& file);

private:
    HostedPlugin() = default;

    juce::AudioPluginFormatManager formats;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

// The normalised value of a parameter at a plain value in its own units.
float normalisedFromPlain (const juce::AudioProcessorParameter& parameter, double plainValue);
