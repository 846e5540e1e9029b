/*
 * Paints the fill page in fixed design coordinates, working down from the preset strip to the
 * footer. paintFillPanel gathers its settings and sample facts at the top, turns them into plain
 * values through phrasePosition, keyDisplay and fillStatus, then draws each plate before the text
 * that sits on it. It calls paintFillHostBox and paintFillStepCells on the way; both draw with the
 * same Graphics, so a font they leave set carries into the labels that follow.
 */
#include "core/PluginProcessor.h"
#include "editor/EditorFonts.h"
#include "editor/EditorStyle.h"
#include "editor/FillGrid.h"
#include "editor/FillPageTables.h"
#include "editor/FillPanelValues.h"
#include "editor/PanelDrawing.h"
#include "editor/PluginEditor.h"

#include <cmath>

using namespace editorPalette;
using namespace panelDrawing;

// The fill page's panel, drawn under its controls from the editor's live
// snapshot and the processor's fill settings. Nothing is written.

namespace
{
// a runs from 0 to 255, so 0x80 is about half opaque. The cast picks JUCE's 8-bit overload; a
// plain int would be ambiguous with the float one.
juce::Colour alpha (juce::Colour c, int a) { return c.withAlpha ((juce::uint8) a); }
} // namespace

void GrimvaneEditor::paintFillPanel (juce::Graphics& g) const
{
    auto& p = processorRef;
    const int32_t mask = p.buildTargetBarMask.load();
    // Clamped because it indexes the four gridNames; a stored -1 cast to size_t would land far
    // outside the array.
    const int grid = juce::jlimit (0, 3, (int) p.buildGridDivision.load());
    const int kind = p.buildSourceKind.load();
    const int beats = fillBeats (p.buildDuration.load());
    const auto sample = currentSampleFacts();
    // False when there is no sample at all, so only a loaded sample without a root dims the family
    // caption.
    const bool nonTonal = sample.hasSample && sample.root < 0;
    const auto sampleName = sample.name.toUpperCase();

    // The braces fill KeyFacts by position, so its fields and these values must keep the same
    // order; the same goes for StatusFacts below.
    const auto key = keyDisplay ({ sample.hasSample, sample.root, keyModeBox.getText(), keyRootBox.getSelectedItemIndex(),
                                   liveKeyRoot, liveKeyConfidence, liveAutoTuneSemitones });
    // Has to precede the status, which takes nextBar and beatsToDrop from it.
    const auto pos = phrasePosition (mask, liveBarNumber, liveBeatNumber, liveBeatPhase, liveFillState, liveBeatsToDrop);
    const bool armed = intensitySlider.getValue() >= 50.0;
    const auto armColour = armed ? signalMint : voltage;
    const auto status = fillStatus ({ sample.hasSample, kind, armed, livePositionValid, livePlaying, liveFillState,
                                      liveFillBeat, liveFillStep, pos.nextBar, beats, pos.beatsToDrop });

    g.setFont (uiFont (8));
    drawPlate (g, { 24, 148, 812, 64 }, plateDeep, alpha (brassDeep, 0x94), 7);
    g.setColour (voltage);
    label (g, "FILL PRESET  /  08", { 36, 153, 250, 12 }, left);
    g.setColour (quiet);
    label (g, "SOURCE FAMILY  /  EXACT SAMPLE  /  SCAN", { 300, 153, 288, 12 }, left);
    label (g, "LENGTH TO DROP", { 600, 153, 224, 12 }, left);

    drawPlate (g, { 24, 222, 190, 188 }, alpha (plate, 0x7A), alpha (armColour, 0x5C), 11);
    g.setColour (alpha (armColour, 0x1A));
    g.fillEllipse ({ 35, 235, 168, 166 });
    g.setColour (armColour);
    label (g, "FILL ARM  /  CLICK ON-OFF", { 36, 230, 166, 12 }, centre);

    drawPlate (g, { 224, 222, 612, 188 }, plateDeep, alpha (voltage, 0x4C), 9);
    g.setColour (voltage);
    label (g, "PHRASE BARS  /  MULTI-SELECT", { 240, 230, 290, 12 }, left);

    // Switches to a larger font for its headline but ends on uiFont (8), which the captions below
    // rely on.
    paintFillHostBox (g, pos);

    g.setColour (quiet);
    label (g, "TIMING GRID / ACTIVE HITS PER BEAT", { 240, 291, 290, 12 }, left);
    label (g, "TRACK DURING FILL", { 544, 291, 276, 12 }, left);
    label (g, "PITCH MODE", { 240, 337, 76, 12 }, left);
    label (g, "ANALYSE", { 322, 337, 76, 12 }, left);
    label (g, "TARGET", { 404, 337, 58, 12 }, left);
    label (g, "PITCH RESULT", { 470, 337, 156, 12 }, left);

    drawPlate (g, { 470, 355, 156, 28 }, alpha (key.colour, 0x17), alpha (key.colour, 0x8F), 4);
    g.setColour (key.colour);
    label (g, key.text, { 476, 363, 144, 12 }, centre);

    // Kind 4, the last item of the family box, splits this corner into a root caption and a
    // separate name field; other kinds use the full 186 units for one line.
    if (kind == 4)
    {
        g.setColour (sample.root < 0 ? brass : signalMint);
        label (g, "SOURCE ROOT", { 634, 337, 84, 12 }, left);
        g.setColour (sample.hasSample ? signalMint : brass);
        label (g, sample.hasSample ? sampleName : "LOAD - NO FALLBACK", { 726, 337, 94, 12 }, centre);
    }
    else
    {
        g.setColour (nonTonal ? quiet : voltage);
        label (g, familyCaption (kind) + " / " + (sampleName.isEmpty() ? "EMPTY" : sampleName), { 634, 356, 186, 12 },
               centre);
    }

    drawPlate (g, { 240, 389, 580, 16 }, aubergine, alpha (status.colour, 0x6B), 3);
    fill (g, status.colour, { 240, 390, 3, 14 });
    // The sentence stays bone for readability while the border and left strip carry the status
    // colour; only a quiet status dims the words too.
    g.setColour (status.colour == quiet ? quiet : bone);
    label (g, status.text, { 250, 391, 562, 12 }, left);

    drawPlate (g, { 24, 420, 812, 102 }, plateDeep, alpha (voltage, 0x4C), 8);
    g.setColour (voltage);
    label (g, "EDIT FILL BEAT", { 36, 427, 132, 12 }, left);
    g.setColour (quiet);
    // Duration 1 with grid 1 gives 2 beats and reads "ACTIVE: LAST 2 BEATS  /  1/16 / 4".
    label (g, "ACTIVE: LAST " + juce::String (beats) + (beats == 1 ? " BEAT" : " BEATS") + "  /  " + gridNames[(size_t) grid],
           { 558, 427, 160, 12 }, right);

    paintFillStepCells (g);

    for (const float x : { 229.0f, 423.0f, 617.0f })
        fill (g, alpha (brassDeep, 0xD1), { x, 459, 2, 54 });
    fill (g, signalMint, { 818, 458, 2, 56 });
    g.setColour (signalMint);
    // The step cells leave a display font set, so the small one is chosen again.
    g.setFont (uiFont (8));
    // Below the last step cell, clear of the drop line it names.
    label (g, "DROP", { 770, 512, 44, 9 }, right);

    drawPlate (g, { 24, 532, 812, 44 }, voidBlack, alpha (brassDeep, 0x80), 6);
    g.setColour (voltage);
    label (g, "ON = " + familyCaption (kind) + " / " + (sampleName.isEmpty() ? "EMPTY" : sampleName) + " / BARS "
                  + targetBarsText (mask),
           { 36, 548, 490, 12 }, left);
    // State 2 means a fill is playing; it outranks the custom-pattern text, though both use the
    // same colour.
    const bool running = liveFillState == 2;
    g.setColour (running || customPatternShown ? signalMint : quiet);
    label (g, running              ? "RUNNING SNAPSHOT / EDITS = NEXT CYCLE"
              : customPatternShown ? "CUSTOM PATTERN / READY"
                                   : "FACTORY PATTERN / HOST SYNC",
           { 548, 548, 270, 12 }, right);
}

// Takes the position its caller has already worked out, so this box and the status line agree on
// the same bar.
void GrimvaneEditor::paintFillHostBox (juce::Graphics& g, const PhrasePosition& pos) const
{
    // livePlaying counts only with a valid position, which leaves three cases below: playing,
    // stopped, and no position yet.
    const bool playing = livePositionValid && livePlaying;
    drawPlate (g, { 544, 232, 276, 51 }, aubergine, alpha (playing ? signalMint : quiet, 0x6B), 5);

    g.setColour (playing ? bone : quiet);
    g.setFont (displayFont (15));
    label (g,
           livePositionValid ? "HOST  BAR " + juce::String (pos.bar) + "  /  BEAT " + juce::String (pos.beat)
                             : juce::String ("HOST  BAR --  /  BEAT --"),
           { 556, 238, 252, 20 }, left);

    g.setFont (uiFont (8));
    g.setColour (playing ? signalMint : quiet);
    // A NaN or infinite tempo reads "--"; otherwise one decimal is kept, so 150 shows as "150.0".
    const auto bpm = std::isfinite (liveBpm) ? juce::String (liveBpm, 1) : juce::String ("--");
    label (g,
           playing             ? bpm + " BPM  /  LIVE"
           : livePositionValid ? "TRANSPORT STOPPED"
                               : "WAITING FOR HOST POSITION",
           { 556, 259, 166, 12 }, left);
    g.setColour (voltage);
    label (g, "NEXT ABS BAR " + juce::String (pos.dropBar), { 698, 259, 110, 12 }, right);

    // The beat's progress: phase 0.5 fills 126 of 252 units. It drops to zero width when stopped
    // rather than freezing part way.
    fill (g, alpha (playing ? signalMint : quiet, 0xC2), { 556, 276, playing ? 252.0f * pos.phase : 0.0f, 2 });
}

// Draws the sixteen steps of the beat being edited. A cell is on the grid when its index divides
// by the divisor, so a divisor of 4 leaves cells 1, 5, 9 and 13 active.
void GrimvaneEditor::paintFillStepCells (juce::Graphics& g) const
{
    const int grid = juce::jlimit (0, 3, (int) processorRef.buildGridDivision.load());
    const int divisor = fillGridDivisor (grid);
    // Guards the row passed to shownCellValue; with any other beat, all cells read as OFF.
    const bool editable = editedBeat >= 0 && editedBeat <= 3;
    for (int s = 0; s < 16; ++s)
    {
        const float x = 38.5f + 48.5f * (float) s;
        const bool onGrid = s % divisor == 0;
        const int state = editable ? shownCellValue (editedBeat, s) : 0;
        // The playhead appears only when the running fill is on the edited beat: while beat 1
        // plays and beat 3 is shown, no cell lights up.
        const bool live = liveFillState == 2 && editedBeat == liveFillBeat && s == liveFillStep;

        // Off-grid cells ignore their value and get a faint stroke instead of a word, but still
        // show the playhead passing.
        if (! onGrid)
        {
            drawPlate (g, { x, 461, 43.5f, 50 }, alpha (voidBlack, 0x9E),
                       live ? alpha (signalMint, 0xF2) : alpha (quiet, 0x1A), 3);
            fill (g, alpha (quiet, 0x29), { x + 21.25f, 479, 1, 14 });
            continue;
        }

        // Hits and accents share one tint, which the playhead strengthens.
        const auto cellFill = state > 0 ? alpha (voltage, live ? 0x6B : 0x33) : voidBlack;
        // The playhead's outline wins over the accent's, so a playing accent is still told apart
        // by its word and top bar.
        const auto outline = live ? alpha (signalMint, 0xF2) : state == 2 ? alpha (brass, 0xE0) : alpha (voltage, 0xB8);
        drawPlate (g, { x, 461, 43.5f, 50 }, cellFill, outline, 3);

        const int xi = juce::roundToInt (x);
        g.setColour (quiet);
        g.setFont (uiFont (8));
        label (g, juce::String (s + 1), { xi, 468, 44, 12 }, centre);
        g.setFont (displayFont (state == 2 ? 7.5f : 9.0f));
        g.setColour (live ? signalMint : state == 1 ? bone : state == 2 ? brass : quiet);
        text (g, state == 1 ? "HIT" : state == 2 ? "ACCENT" : "OFF", { (float) xi, 481, 44, 30 }, centre);
        // Centred on the cell: (43.5 - 12) / 2 = 15.75.
        if (state == 2)
            fill (g, brass, { x + 15.75f, 463, 12, 2 });
    }
}
