#include "editor/EditorFonts.h"

namespace
{
struct Face
{
    const char* typeface;
    const char* style;
};

bool isInstalled (const Face& face)
{
    return juce::Font::findAllTypefaceStyles (face.typeface).contains (face.style, true);
}

// The first installed face of the list. The DejaVu faces come with the font
// packages that scripts/setup.sh installs; on a machine with none of the
// faces the last entry is asked for anyway and JUCE substitutes its own.
template <size_t n>
Face firstInstalled (const std::array<Face, n>& faces)
{
    for (const auto& face : faces)
        if (isInstalled (face))
            return face;
    return faces.back();
}

juce::Font fontOf (const Face& face, float height)
{
    return juce::Font (face.typeface, face.style, height);
}
} // namespace

juce::Font displayFont (float height)
{
    static const auto face = firstInstalled (std::array<Face, 3> { { { "Avenir Next Condensed", "Bold" },
                                                                     { "DejaVu Sans Condensed", "Bold" },
                                                                     { "DejaVu Sans", "Condensed Bold" } } });
    return fontOf (face, height);
}

juce::Font uiFont (float height)
{
    static const auto face = firstInstalled (std::array<Face, 2> { { { "Helvetica Neue", "Bold" },
                                                                     { "DejaVu Sans", "Bold" } } });
    return fontOf (face, height);
}

juce::Font monoFont (float height, bool bold)
{
    static const auto boldFace = firstInstalled (std::array<Face, 2> { { { "Menlo", "Bold" },
                                                                         { "DejaVu Sans Mono", "Bold" } } });
    static const auto plainFace = firstInstalled (std::array<Face, 2> { { { "Menlo", "Regular" },
                                                                          { "DejaVu Sans Mono", "Book" } } });
    return fontOf (bold ? boldFace : plainFace, height);
}
