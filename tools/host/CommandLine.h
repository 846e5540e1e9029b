/*
 * Holds everything the command line can choose: files, render settings, plug-in setup and listing
 * requests. The parser fills one such object, and untouched fields keep their defaults.
 */
#pragma once

#include "PluginRender.h"

#include <optional>
#include <utility>
#include <vector>

struct CommandLineOptions
{
    juce::String plugin;
    juce::String inFile;
    juce::String outFile;
    bool floatOutput = false;

    RenderSettings render;
    // Distinguishes a rate typed by the user from the default already in render.
    bool rateGiven = false;
    bool channelsGiven = false;
    // The parser never sets both lengths; neither is set when no length was given.
    std::optional<double> bars;
    std::optional<double> seconds;

    juce::String program;
    std::vector<std::pair<juce::String, juce::String>> parameters; // key, plain value
    juce::String loadState;
    juce::String saveState;

    bool listParameters = false;
    bool listPrograms = false;
    bool help = false;
};

// Fills the options from the arguments (without the program name).
juce::Result parseCommandLine (const juce::StringArray& arguments, CommandLineOptions& options);

juce::String usageText();
