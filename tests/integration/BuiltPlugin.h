#pragma once

#include "HostedPlugin.h"

#include <gtest/gtest.h>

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
