/*
 * Loads a VST3 plug-in through JUCE and gives text-based access to its parameters, programs and
 * state. A successful load() returns an object that owns both the format manager and the instance,
 * and the other methods work on that instance. Setting a parameter first finds it by key, then
 * converts the text to the normalised 0 to 1 range, and only then changes the plug-in. Errors are
 * returned as messages.
 */
#include "HostedPlugin.h"
#include "PlainNumber.h"

#include <cmath>

namespace
{
// Parameters that carry no hosted id give an empty string.
juce::String idOf (const juce::AudioProcessorParameter& parameter)
{
    if (const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        return hosted->getParameterID();
    return {};
}

// A stepped parameter's value from its step index, a continuous one's from a
// number in its own units; either may also be given as one of its texts.
juce::Result normalisedFromText (const juce::AudioProcessorParameter& parameter, const juce::String& text, float& normalised)
{
    const auto name = parameter.getName (128);

    // Digits alone always mean a step index for a stepped parameter, even if one of its display
    // texts is also a number.
    if (parameter.isDiscrete() && text.containsOnly ("0123456789") && text.isNotEmpty())
    {
        const auto steps = parameter.getNumSteps();
        const auto index = parseIndex (text, steps);
        if (! index.has_value())
            return juce::Result::fail (name + " has steps 0 to " + juce::String (steps - 1));
        // The first step maps to 0 and the last to 1: with 5 steps, index 2 gives 2 / 4 = 0.5.
        normalised = (float) *index / (float) (steps - 1);
        return juce::Result::ok();
    }

    if (const auto number = parsePlainNumber (text); number.has_value() && ! parameter.isDiscrete())
    {
        const auto value = *number;
        // The limits are known only as display text. getDoubleValue reads the leading number and
        // ignores a unit after it, so "20 Hz" gives 20. The comparison below sorts the two because
        // a range may run downwards.
        const auto lowest = parameter.getText (0.0f, 128).getDoubleValue();
        const auto highest = parameter.getText (1.0f, 128).getDoubleValue();
        if (value < juce::jmin (lowest, highest) || value > juce::jmax (lowest, highest))
            return juce::Result::fail (name + " ranges from " + parameter.getText (0.0f, 128) + " to " + parameter.getText (1.0f, 128));
        normalised = normalisedFromPlain (parameter, value);
        return juce::Result::ok();
    }

    // The parser returns some value for any text, so the result is turned back into text and must
    // match the input exactly, including case. That catches words the parser did not really
    // understand.
    normalised = parameter.getValueForText (text);
    if (parameter.getText (normalised, 128) != text)
        return juce::Result::fail ("\"" + text + "\" is not a value of " + name);
    return juce::Result::ok();
}
} // namespace

juce::String wrapperParameterId (const juce::String& stringId)
{
    // JUCE's VST3 wrapper hashes the string id and clears the top bit.
    return juce::String ((juce::uint32) stringId.hashCode() & 0x7fffffffu);
}

float normalisedFromPlain (const juce::AudioProcessorParameter& parameter, double plainValue)
{
    // The conversion goes through the parameter's own text parser, so it follows whatever curve
    // the plug-in uses. Six decimals are kept: 0.5 is passed as "0.500000".
    return parameter.getValueForText (juce::String (plainValue, 6));
}

std::unique_ptr<HostedPlugin> HostedPlugin::load (const juce::File& bundle, juce::String& error)
{
    if (! bundle.exists())
    {
        error = "no plug-in at " + bundle.getFullPathName();
        return nullptr;
    }

    // The constructor is private, which rules out std::make_unique here.
    std::unique_ptr<HostedPlugin> host (new HostedPlugin());
    host->formats.addFormat (new juce::VST3PluginFormat());

    juce::OwnedArray<juce::PluginDescription> types;
    host->formats.getFormat (0)->findAllTypesForFile (types, bundle.getFullPathName());
    if (types.isEmpty())
    {
        error = "no VST3 plug-in class in " + bundle.getFullPathName();
        return nullptr;
    }

    // Only the first plug-in class found in the bundle is used. The rate and block size are
    // starting values for creating the instance, and JUCE fills in the error if that fails.
    host->plugin = host->formats.createPluginInstance (*types.getFirst(), 48000.0, 512, error);
    if (host->plugin == nullptr)
        return nullptr;
    return host;
}

HostedPlugin::~HostedPlugin()
{
    // The instance must go before the format that loaded its module.
    plugin.reset();
}

std::vector<HostedParameterInfo> HostedPlugin::listParameters() const
{
    std::vector<HostedParameterInfo> list;
    for (const auto* parameter : plugin->getParameters())
    {
        const auto defaultValue = parameter->getDefaultValue();
        // The values fill HostedParameterInfo by position, so their order must follow its field
        // order. The texts at 0, 1 and the default are queried without moving the parameter.
        list.push_back ({ parameter->getParameterIndex(), parameter->getName (128), idOf (*parameter),
                          parameter->getText (0.0f, 128), parameter->getText (1.0f, 128), parameter->getNumSteps(),
                          defaultValue, parameter->getText (defaultValue, 128), parameter->getCurrentValueAsText() });
    }
    return list;
}

juce::StringArray HostedPlugin::listPrograms() const
{
    juce::StringArray names;
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        names.add (plugin->getProgramName (i));
    return names;
}

juce::AudioProcessorParameter* HostedPlugin::findParameter (const juce::String& key) const
{
    // Covers a key that is the plug-in's own string id: the host sees only the hashed number, so
    // the key is hashed the same way before comparing.
    const auto wrapperId = wrapperParameterId (key);
    for (auto* parameter : plugin->getParameters())
    {
        const auto id = idOf (*parameter);
        // The first parameter that matches in any of the three ways wins, so with duplicate names
        // the later ones are reachable only by id.
        if (parameter->getName (128).equalsIgnoreCase (key) || id == key || id == wrapperId)
            return parameter;
    }
    return nullptr;
}

juce::Result HostedPlugin::setParameter (const juce::String& key, const juce::String& value)
{
    auto* parameter = findParameter (key);
    if (parameter == nullptr)
        return juce::Result::fail ("no parameter \"" + key + "\"");

    float normalised = 0.0f;
    if (auto result = normalisedFromText (*parameter, value.trim(), normalised); result.failed())
        return result;
    // The parameter's own text parser reads words such as "nan" as numbers.
    if (! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
        return juce::Result::fail ("\"" + value + "\" is not a value of " + parameter->getName (128));
    // Reached only with a finite value from 0 to 1; every failure above leaves the plug-in
    // unchanged.
    parameter->setValueNotifyingHost (normalised);
    return juce::Result::ok();
}

juce::Result HostedPlugin::selectProgram (const juce::String& indexOrName)
{
    const auto names = listPrograms();
    // Names are tried before indices, ignoring case, so a program called "3" is chosen over the
    // one at index 3.
    auto index = names.indexOf (indexOrName, true);
    if (index < 0)
        index = parseIndex (indexOrName, names.size()).value_or (-1);

    if (index < 0)
        return juce::Result::fail ("no program \"" + indexOrName + "\" (the plug-in has " + juce::String (names.size()) + ")");

    plugin->setCurrentProgram (index);
    return juce::Result::ok();
}

juce::Result HostedPlugin::saveState (const juce::File& file) const
{
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    // Checked before the file is touched, because replaceWithData deletes the target when given no
    // bytes.
    if (state.isEmpty())
        return juce::Result::fail ("the plug-in gave no state");
    if (! file.replaceWithData (state.getData(), state.getSize()))
        return juce::Result::fail ("cannot write " + file.getFullPathName());
    return juce::Result::ok();
}

juce::Result HostedPlugin::loadState (const juce::File& file)
{
    juce::MemoryBlock state;
    if (! file.loadFileAsData (state) || state.isEmpty())
        return juce::Result::fail ("cannot read a state from " + file.getFullPathName());

    // JUCE's VST3 hosting wraps the component and controller states in this XML.
    const auto wrapped = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    // setStateInformation reports no result, so a foreign file has to be caught here, before the
    // plug-in receives it.
    if (wrapped == nullptr || ! wrapped->hasTagName ("VST3PluginState"))
        return juce::Result::fail (file.getFullPathName() + " is not a plug-in state saved by this host");
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    return juce::Result::ok();
}
