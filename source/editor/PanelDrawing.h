#pragma once

#include <juce_graphics/juce_graphics.h>

// The painted panels' drawing words, in design units.
namespace panelDrawing
{
using Rect = juce::Rectangle<float>;

inline void text (juce::Graphics& g, const juce::String& s, Rect r, juce::Justification j) { g.drawText (s, r, j, true); }

// One line, squeezed down to 72 % before it is cut.
inline void label (juce::Graphics& g, const juce::String& s, juce::Rectangle<int> r, juce::Justification j)
{
    g.drawFittedText (s, r, j, 1, 0.72f);
}

inline void fill (juce::Graphics& g, juce::Colour c, Rect r)
{
    g.setColour (c);
    g.fillRect (r);
}

constexpr auto left = juce::Justification::centredLeft;
constexpr auto centre = juce::Justification::centred;
constexpr auto right = juce::Justification::centredRight;
} // namespace panelDrawing
