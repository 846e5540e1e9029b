/*
 * Turns plain numbers and flags into the words, colours and phrase position that the fill panel
 * shows. The functions keep no state and touch no control, so equal input gives equal output.
 * targetBarsText and phrasePosition read the bar mask by the same rule and must change together.
 * keyDisplay and fillStatus test their facts in order of precedence, and the first that applies
 * decides the text, so moving a test changes what is shown.
 */
#include "editor/FillPanelValues.h"

#include "editor/EditorStyle.h"
#include "editor/EditorText.h"
#include "editor/FillPageTables.h"

#include <cmath>

using namespace editorPalette;

juce::String targetBarsText (int32_t mask)
{
    const int m = (mask & 15) != 0 ? mask & 15 : 8;
    juce::StringArray bars;
    for (int b = 0; b < 4; ++b)
        if ((m >> b) & 1)
            bars.add (juce::String (b + 1));
    return bars.joinIntoString ("+");
}

int fillBeats (int duration) { return duration == 2 ? 4 : duration == 1 ? 2 : 1; }

juce::String familyCaption (int kind)
{
    constexpr std::array<const char*, 9> captions { "KICK",    "ROAR",    "STAB",  "NOISE FX",    "USER",
                                                    "GABBER",  "SCRATCH", "VOCAL", "BUILD / FILL" };
    return kind >= 0 && kind < (int) captions.size() ? captions[(size_t) kind] : "KICK";
}

juce::String tuneText (float semitones)
{
    // Rounding comes before the sign is chosen, so 0.4 and -0.4 both read 0; a non-finite value
    // counts as 0 too.
    const int n = juce::roundToInt (std::isfinite (semitones) ? semitones : 0.0f);
    return n >= 1 ? "+" + juce::String (n) : juce::String (n);
}

PhrasePosition phrasePosition (int32_t mask, int64_t hostBar, int32_t hostBeat, float beatPhase, uint8_t fillState,
                               double liveBeatsToDrop)
{
    PhrasePosition pos;
    pos.bar = std::max<int64_t> (hostBar, 1);
    const int m = (mask & 15) != 0 ? mask & 15 : 8;
    // Real distances are 0 to 3, so 4 lets the first selected bar win. With mask 10 (bars 2 and 4)
    // and host bar 7, bar 2 is 3 away and bar 4 is 1 away, giving nextBar 4 and dropBar 8.
    int best = 4;
    for (int b = 1; b <= 4; ++b)
    {
        if (((m >> (b - 1)) & 1) == 0)
            continue;
        // (b - bar) mod 4 in 0..3, without forming b - bar for a huge bar.
        const int distance = (int) (((b - 1) - ((pos.bar - 1) & 3) + 4) & 3);
        if (distance < best)
        {
            best = distance;
            pos.nextBar = b;
        }
    }
    pos.distance = best;
    pos.dropBar = pos.bar + pos.distance;
    pos.beat = juce::jlimit (1, 4, (int) hostBeat);
    pos.phase = std::isfinite (beatPhase) ? juce::jlimit (0.0f, 0.9999f, beatPhase) : 0.0f;
    // The drop falls at the end of the target bar, so the current beat still counts: one bar away,
    // beat 3, phase 0.5 gives 4 + 2 - 0.5 = 5.5.
    pos.beatsToDrop = 4.0 * pos.distance + (5 - pos.beat) - pos.phase;
    if (fillState != 0 && liveBeatsToDrop > 0 && std::isfinite (liveBeatsToDrop))
        pos.beatsToDrop = liveBeatsToDrop;
    return pos;
}

ColouredText keyDisplay (const KeyFacts& k)
{
    if (! k.hasSample)
        return { "EMPTY / DRY", brass };
    if (k.root < 0)
        return { "NON-TONAL / ORIGINAL", quiet };
    if (k.keyModeText.containsIgnoreCase ("off"))
        return { "ORIGINAL", quiet };
    const auto tune = " / " + tuneText (k.autoTuneSemitones) + " ST";
    if (k.keyModeText.containsIgnoreCase ("manual"))
        return { noteNames[(size_t) juce::jlimit (0, 11, k.manualRootIndex)] + tune, voltage };
    // Below 0.65 confidence the tracked key is withheld and the box reads LISTENING.
    if (k.liveKeyRoot >= 0 && k.liveKeyConfidence >= 0.65f)
        return { juce::String (k.liveKeyRoot <= 11 ? noteNames[(size_t) k.liveKeyRoot] : "--") + tune, signalMint };
    return { "LISTENING", voltage };
}

ColouredText fillStatus (const StatusFacts& s)
{
    if (! s.hasSample)
        return s.kind == 4 ? ColouredText { "USER SLOT EMPTY / OUTPUT STAYS DRY - LOAD A SAMPLE.", brass }
                           : ColouredText { "NO SAMPLE IN THIS FAMILY - INDEX A LIBRARY.", brass };
    if (! s.armed)
        return { "OFF / TRACK PASSES DRY. CLICK THE KNOB TO ARM.", quiet };
    if (! s.positionValid)
        return { "ON / WAITING FOR HOST BAR + BEAT POSITION.", quiet };
    if (! s.playing)
        return { "ARMED / NEXT: PHRASE BAR " + juce::String (s.nextBar) + " / LAST " + juce::String (s.fillBeats)
                     + (s.fillBeats == 1 ? " BEAT." : " BEATS."),
                 quiet };
    const auto drop = ". DROP IN " + beatsToDropText (s.beatsToDrop) + ".";
    if (s.fillState == 2)
        return { "FILL LIVE / BEAT " + juce::String (juce::jlimit (0, 3, s.fillBeat) + 1) + " / STEP "
                     + juce::String (juce::jlimit (0, 15, s.fillStep) + 1) + " OF 16" + drop,
                 signalMint };
    // The fill starts its own length before the drop: 5.5 beats to go with a 2-beat fill gives
    // 3.5, held at 0 once that point has passed.
    return { "ON / FILL IN " + beatsToDropText (std::max (s.beatsToDrop - s.fillBeats, 0.0)) + drop, signalMint };
}
