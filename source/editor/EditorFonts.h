#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's three faces. Each asks for its macOS typeface first and falls
// back to a face that every build machine has installed, so the editor looks
// the same everywhere.
juce::Font displayFont (float height); // condensed bold
juce::Font uiFont (float height);      // bold sans
juce::Font monoFont (float height, bool bold);
