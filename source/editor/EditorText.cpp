/*
 * Turns counts, program slots and beat distances into the captions the editor shows.
 */
#include "editor/EditorText.h"

#include <cmath>

juce::String twoDigits (int n) { return juce::String (n).paddedLeft ('0', 2); }

juce::String slotCaption (int slot, const juce::String& displayName)
{
    return twoDigits (slot + 1) + "  " + displayName.toUpperCase();
}

juce::String beatsToDropText (double beats)
{
    // A negative distance counts as 0. 1.4 beats becomes 5.6, rounds to 6 and gives 1.5, shown
    // without its trailing zero.
    const auto q = std::round (4.0 * std::max (beats, 0.0)) / 4.0;
    if (std::abs (q - std::round (q)) < 0.001)
    {
        const auto n = juce::roundToInt (q);
        return juce::String (n) + (n == 1 ? " BEAT" : " BEATS");
    }

    auto text = juce::String (q, 2);
    while (text.endsWith ("0"))
        text = text.dropLastCharacters (1);
    if (text.endsWith ("."))
        text = text.dropLastCharacters (1);
    return text + " BEATS";
}
