#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

// The 860 x 600 canvas on which the editor lays out and paints, scaled
// uniformly into the window and centred in it.
struct DesignCanvas
{
    static constexpr float width = 860.0f;
    static constexpr float height = 600.0f;

    explicit DesignCanvas (juce::Rectangle<int> window)
        : scale (std::min ((float) window.getWidth() / width, (float) window.getHeight() / height)),
          offsetX (((float) window.getWidth() - width * scale) * 0.5f),
          offsetY (((float) window.getHeight() - height * scale) * 0.5f)
    {
    }

    // Each edge is rounded on its own, halves to even.
    juce::Rectangle<int> toWindow (juce::Rectangle<float> design) const
    {
        return { roundHalfEven (offsetX + scale * design.getX()), roundHalfEven (offsetY + scale * design.getY()),
                 roundHalfEven (scale * design.getWidth()), roundHalfEven (scale * design.getHeight()) };
    }

    juce::AffineTransform transform() const
    {
        return juce::AffineTransform::scale (scale).translated (offsetX, offsetY);
    }

    static int roundHalfEven (float v) { return (int) std::nearbyint (v); }

    float scale, offsetX, offsetY;
};
