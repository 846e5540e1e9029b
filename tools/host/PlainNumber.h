#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// A number in plain decimal notation ("-6", "42.5", "1e3"): the whole text,
// with no blanks, words or trailing characters. None when the text is
// anything else or out of the range of a double.
std::optional<double> parsePlainNumber (const juce::String& text);

// An index of decimal digits only, below count. None otherwise, however many
// digits the text has.
std::optional<int> parseIndex (const juce::String& text, int count);
