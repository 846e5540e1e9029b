#pragma once

#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <cstring>

// The bundle that this build produced.
inline juce::File builtBundle() { return juce::File (KORVATH_VST3_BUNDLE); }

// A fresh instance of the built plug-in; null (with a failure recorded) when it does not load.
inline std::unique_ptr<HostedPlugin> loadBuiltPlugin()
{
    juce::String error;
    auto host = HostedPlugin::load (builtBundle(), error);
    EXPECT_NE (host, nullptr) << error;
    return host;
}

// What the hosting code saves for an instance: XML that holds the component
// state as base64 under "IComponent". The component state is the plug-in's
// own block ("VC2!", a little-endian length, the XML text and a zero byte)
// followed by the plug-in wrapper's trailer.
struct HostedState
{
    std::unique_ptr<juce::XmlElement> wrapper;
    juce::MemoryBlock component;
    size_t blockSize = 0; // 0 when no plug-in block was found

    explicit HostedState (HostedPlugin& host)
    {
        juce::MemoryBlock saved;
        host.instance().getStateInformation (saved);
        wrapper = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        auto* encoded = wrapper != nullptr ? wrapper->getChildByName ("IComponent") : nullptr;
        if (encoded == nullptr || ! component.fromBase64Encoding (encoded->getAllSubText()) || component.getSize() < 9
            || std::memcmp (component.getData(), "VC2!", 4) != 0)
            return;
        const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes() + 4);
        if (9 + length <= component.getSize())
            blockSize = 9 + length;
    }

    const char* bytes() const { return static_cast<const char*> (component.getData()); }
};

// The plug-in's own saved XML, or null.
inline std::unique_ptr<juce::XmlElement> pluginStateOf (HostedPlugin& host)
{
    const HostedState state (host);
    if (state.blockSize == 0)
        return {};
    return juce::parseXML (juce::String::fromUTF8 (state.bytes() + 8, (int) state.blockSize - 9));
}

// Loads a plug-in block of this XML as a host loads a project: inside the
// hosting code's wrapper and behind the plug-in wrapper's trailer, both as the
// instance saves them now.
inline testing::AssertionResult loadPluginState (HostedPlugin& host, const juce::XmlElement& pluginState)
{
    const HostedState state (host);
    if (state.blockSize == 0)
        return testing::AssertionFailure() << "the instance saved no plug-in block";

    juce::MemoryBlock component;
    juce::AudioProcessor::copyXmlToBinary (pluginState, component);
    component.append (state.bytes() + state.blockSize, state.component.getSize() - state.blockSize);
    auto* encoded = state.wrapper->getChildByName ("IComponent");
    encoded->deleteAllTextElements();
    encoded->addTextElement (component.toBase64Encoding());

    juce::MemoryBlock saved;
    juce::AudioProcessor::copyXmlToBinary (*state.wrapper, saved);
    host.instance().setStateInformation (saved.getData(), (int) saved.getSize());
    return testing::AssertionSuccess();
}
