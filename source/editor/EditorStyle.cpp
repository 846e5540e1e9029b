/*
 * Supplies the accent colours and the plate shape the editor is painted with. A control's accent
 * travels as a component property: setAccent writes it and propertyColour reads it back.
 */
#include "editor/EditorStyle.h"

juce::Colour engineAccent (int engine)
{
    switch (engine)
    {
        case 1: return editorPalette::voltage;
        case 2: return editorPalette::signalMint;
        default: return editorPalette::brass;
    }
}

juce::Colour propertyColour (const juce::Component& component, juce::Colour fallback)
{
    const auto* value = component.getProperties().getVarPointer ("accent");
    if (value == nullptr)
        return fallback;
    // The property holds an int64 because an opaque ARGB value exceeds the positive range of a
    // 32-bit int; the mask takes the low 32 bits back out.
    return juce::Colour ((juce::uint32) ((juce::int64) *value & 0xFFFFFFFF));
}

void setAccent (juce::Component& component, juce::Colour colour)
{
    component.getProperties().set ("accent", (juce::int64) colour.getARGB());
}

void drawPlate (juce::Graphics& g, juce::Rectangle<float> rect, juce::Colour fill, juce::Colour outline, float cut)
{
    const auto x = rect.getX(), y = rect.getY(), w = rect.getWidth(), h = rect.getHeight();
    // A plate 44 high with a cut of 16 gets 0.25 x 44 = 11, so at least half of each side stays
    // straight.
    const auto c = std::min (cut, 0.25f * std::min (w, h));

    juce::Path path;
    path.startNewSubPath (x + c, y);
    path.lineTo (x + w - c, y);
    path.lineTo (x + w, y + c);
    path.lineTo (x + w, y + h - c);
    path.lineTo (x + w - c, y + h);
    path.lineTo (x + c, y + h);
    path.lineTo (x, y + h - c);
    path.lineTo (x, y + c);
    path.closeSubPath();

    g.setColour (fill);
    g.fillPath (path);
    g.setColour (outline);
    g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

bool hasFlag (const juce::Component& component, const juce::Identifier& key)
{
    return (bool) component.getProperties()[key];
}
