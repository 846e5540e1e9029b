#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>

// The editor's colours, accents and the plate shape that controls and panels share.
namespace editorPalette
{
inline const juce::Colour voidBlack { 0xFF09070Du };
inline const juce::Colour aubergine { 0xFF171220u };
inline const juce::Colour plate { 0xFF211A2Cu };
inline const juce::Colour plateDeep { 0xFF100C17u };
inline const juce::Colour bone { 0xFFE7E3F0u };
inline const juce::Colour quiet { 0xFF817991u };
inline const juce::Colour brass { 0xFFD7B86Eu };
inline const juce::Colour brassDeep { 0xFF75552Au };
inline const juce::Colour voltage { 0xFF5A86FFu };
inline const juce::Colour signalMint { 0xFF5EEDC8u };
} // namespace editorPalette

// brass for the filter engine, voltage for the fill engine, signalMint for
// the rhythmic cut; anything else falls back to brass.
juce::Colour engineAccent (int engine);

inline const std::array<const char*, 6> visibleKickSourceNames { "SCENE KICK", "KV PUNCH", "KV GABBER",
                                                                 "KV HARDCORE", "KV SUB C", "USER WAV" };

// The component's "accent" property as a colour, or the fallback when it has none.
juce::Colour propertyColour (const juce::Component&, juce::Colour fallback);
void setAccent (juce::Component&, juce::Colour);

// Fills and outlines an eight-sided plate whose corners are cut by `cut`
// (at most a quarter of the smaller side).
void drawPlate (juce::Graphics&, juce::Rectangle<float> rect, juce::Colour fill, juce::Colour outline, float cut);

// A bool component property; a missing one reads as false.
bool hasFlag (const juce::Component&, const juce::Identifier& key);
