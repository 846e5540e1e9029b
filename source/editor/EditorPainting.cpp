/*
 * Paints everything behind the controls in design coordinates. paint clears the window, installs
 * the canvas transform and draws the shared frame and header, then hands over to the fill panel or
 * to paintPanels, with the module strip added on the filter page. On the cut page, one program
 * position selects both the descriptive texts and the bar pattern that cutCell describes cell by
 * cell. Slider values are read while painting, so captions and bars follow a slider only once the
 * editor repaints.
 */
#include "core/PluginProcessor.h"
#include "editor/DesignCanvas.h"
#include "editor/EditorFonts.h"
#include "editor/EditorStyle.h"
#include "editor/EditorText.h"
#include "editor/PanelDrawing.h"
#include "editor/PluginEditor.h"

using namespace editorPalette;

// Everything in the window that is not a control, painted on the design canvas.

using namespace panelDrawing;

namespace
{

const std::array<const char*, 3> engineTitles { "FILTER TRANSITION ENGINE", "HARD-DANCE FILL ENGINE",
                                                "RHYTHMIC CUT ENGINE" };
// The counts are fixed text, whereas the caption in paintPanels gets its number from
// countProgramsOf. Adding or removing a program means editing these strings by hand.
const std::array<const char*, 3> programCountTexts { "12 TRANSITION FILTER PROGRAMS", "8 HOST-SYNCED LAST-BEAT PROGRAMS",
                                                     "12 CAPTURE + RETRIGGER PROGRAMS" };

// What each rhythmic-cut program does, one row per program: repeat, gate, motion / zone.
const std::array<std::array<const char*, 3>, 12> characters { {
    { "1/16 GRID", "TIGHT", "FULL BAR" },
    { "1/32 NEEDLES", "MICRO", "LAST HALF" },
    { "TRIPLET GROUPS", "HOT", "LAST HALF" },
    { "DOTTED PULSES", "OPEN", "FINAL GAP" },
    { "RAMP UP", "CLOSING", "ACCELERATE" },
    { "RAMP DOWN", "WIDE", "BRAKE" },
    { "3 - 3 - 2", "HARD", "ACCENT CYCLE" },
    { "ALTERNATE", "TIGHT", "FWD / REV" },
    { "SWUNG PAIRS", "BOUNCE", "LONG / SHORT" },
    { "1/64 BURSTS", "4 WINDOWS", "QUARTER ENDS" },
    { "BROKEN", "VARIABLE", "LADDER" },
    { "FINAL BEAT", "HARD CUT", "DROP EDGE" },
} };
// In the same order as the three columns of characters, since paintCutCharacters uses one index
// for both.
const std::array<const char*, 3> characterHeadings { "REPEAT", "GATE", "MOTION / ZONE" };

// Lit cells of the broken-ladder pattern.
constexpr std::array<bool, 16> ladder { 1, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1 };

// Clamps the engine to a valid index: -1 reads the first text and 7 the last.
juce::String pageText (const std::array<const char*, 3>& texts, int engine)
{
    return texts[(size_t) juce::jlimit (0, 2, engine)];
}

int valueOf (const juce::Slider& slider) { return juce::roundToInt (slider.getValue()); }

// How one cell of the cut display is drawn.
struct CutCell
{
    // An unlit cell shows only its outline; its other fields are then ignored.
    bool lit = true;
    // Adds a thin brass bar at the top of the cell.
    bool accent = false;
    // Bar height in design units before the pressure slider scales it. A cell is 39 tall, so no
    // lit bar should exceed that.
    float height = 0;
    // Draws two narrow bars instead of one wide bar.
    bool split = false;
    // Hangs the bar from the top of the cell and strikes it with a slanted line. A split cell
    // takes precedence over this.
    bool reversed = false;
    // Moves the bar and its accent to the right, but not the cell's outline.
    float shift = 0;
};

// Describes cell j, 0 to 15, of one cut program. The pattern number is the same position that
// indexes characters, so the two must keep the same order. Numbers outside 0 to 10 get the last
// layout.
CutCell cutCell (int pattern, int j)
{
    const float t = (float) j / 15.0f;
    CutCell c;
    // The starting accent falls on each fourth cell. Cases that don't assign their own keep it.
    c.accent = j % 4 == 0;
    switch (pattern)
    {
        case 0: c.height = j % 4 == 0 ? 34.0f : 23.0f; break;
        case 1:
            c.lit = j >= 8;
            c.accent = j == 8 || j == 12;
            c.height = 31;
            c.split = true;
            break;
        case 2:
            c.lit = j >= 8 && j % 4 != 3;
            // Each group of three falls in height and its fourth cell is empty: cells 8, 9 and 10
            // are 30, 25 and 20 tall, and 11 is unlit.
            c.height = 20.0f + 5.0f * (float) (2 - j % 4);
            break;
        case 3:
            // Hits are three cells apart, at 0, 3, 6, 9, 12 and 15, with a taller accented one at
            // 0, 6 and 12.
            c.lit = j % 3 == 0;
            c.accent = j % 6 == 0;
            c.height = j % 6 == 0 ? 35.0f : 25.0f;
            break;
        case 4:
            c.accent = j == 15;
            // Rises from 9 at the first cell to the full 39 at the last. The next case mirrors it.
            c.height = 9.0f + 30.0f * t;
            break;
        case 5:
            c.accent = j == 0;
            c.height = 39.0f - 30.0f * t;
            break;
        case 6:
            // Within eight cells the hits start at 0, 3 and 6, giving groups of three, three and
            // two. The cells between them stay lit but only 13 tall.
            c.accent = j % 8 == 0 || j % 8 == 3 || j % 8 == 6;
            c.height = j % 8 == 0 || j % 8 == 3 ? 35.0f : j % 8 == 6 ? 26.0f : 13.0f;
            break;
        case 7:
            c.height = j % 2 == 0 ? 34.0f : 20.0f;
            c.reversed = j % 2 == 1;
            break;
        case 8:
            c.accent = j % 2 == 0;
            c.height = j % 2 == 0 ? 34.0f : 20.0f;
            // A shifted bar ends 44 units from its cell's left edge. With a pitch of 48.7 it still
            // clears the next cell.
            c.shift = j % 2 == 1 ? 5.0f : 0.0f;
            break;
        case 9:
            // Lights the last cell of each group of four: 3, 7, 11 and 15.
            c.lit = j % 4 == 3;
            c.accent = c.lit;
            c.height = 35;
            c.split = true;
            break;
        case 10:
            c.lit = ladder[(size_t) j];
            c.accent = j == 0 || j == 7 || j == 13;
            // The remainder gives uneven but repeatable heights: cell 1 gives 3 and is 24 tall,
            // cell 4 gives 5 and is 32 tall.
            c.height = 12.0f + 4.0f * (float) ((3 * j) % 7);
            break;
        default:
            c.lit = j >= 12 && j <= 14;
            c.accent = j == 12 || j == 14;
            // Gives 20, 27 and 34 for the three lit cells. It goes negative for early cells, which
            // are unlit and never drawn.
            c.height = 20.0f + 7.0f * (float) (j - 12);
            c.split = j == 14;
            break;
    }
    return c;
}
} // namespace

// Finds the current program's slot among those of engine 2. The clamp keeps it a valid row of
// characters even when the lookup returns something outside 0 to 11.
int GrimvaneEditor::cutPosition() const
{
    return juce::jlimit (0, 11, slotOfProgram (2, processorRef.currentProgram.load()));
}

void GrimvaneEditor::paint (juce::Graphics& g)
{
    // Runs before the transform is added, so it covers the whole component in window pixels,
    // including any area outside the scaled canvas.
    g.fillAll (voidBlack);
    g.addTransform (DesignCanvas (getLocalBounds()).transform());

    const auto accent = engineAccent (shownEngine);
    paintFrameAndHeader (g, accent);
    if (shownEngine == 1)
        paintFillPanel (g);
    else
    {
        paintPanels (g, accent);
        if (shownEngine == 0)
            paintModuleStrip (g, accent);
    }
}

void GrimvaneEditor::paintFrameAndHeader (juce::Graphics& g, juce::Colour accent) const
{
    drawPlate (g, { 10, 10, 840, 580 }, aubergine, brassDeep.withAlpha ((juce::uint8) 0xF2), 16);
    // Sixteen faint vertical lines, 51 apart. Each fourth one takes the accent colour and is more
    // opaque, marking groups of four.
    for (int j = 0; j < 16; ++j)
        fill (g, j % 4 == 0 ? accent.withAlpha ((juce::uint8) 0x29) : brassDeep.withAlpha ((juce::uint8) 0x14),
              { 29.0f + 51.0f * (float) j, 18, 1, 564 });

    drawPlate (g, { 24, 20, 812, 58 }, plateDeep, brassDeep.withAlpha ((juce::uint8) 0xAD), 8);

    g.setColour (voidBlack);
    g.fillEllipse ({ 36, 28, 42, 42 });
    g.setColour (brass.withAlpha ((juce::uint8) 0xB2));
    g.drawEllipse ({ 36, 28, 42, 42 }, 1.0f);
    g.setColour (brass);
    g.setFont (displayFont (14));
    text (g, "KV", { 36, 26, 42, 42 }, centre);
    fill (g, voltage, { 48, 59, 18, 2 });

    g.setColour (bone);
    g.setFont (displayFont (24));
    text (g, "Korvath FILTER", { 90, 27, 360, 28 }, left);

    // Shared by the small line under the product name and the banner below, so both name the same
    // engine.
    const auto title = pageText (engineTitles, shownEngine);
    g.setColour (accent);
    g.setFont (uiFont (8.5f));
    text (g, "Korvath PLUGINS  /  " + title, { 91, 54, 390, 13 }, left);

    g.setColour (quiet);
    g.setFont (uiFont (8));
    label (g, "OUT", { 493, 39, 30, 12 }, right);
    label (g, "DSP 1.0.2", { 748, 65, 76, 12 }, right);

    drawPlate (g, { 24, 88, 812, 48 }, plateDeep, accent.withAlpha ((juce::uint8) 0xB2), 7);
    g.setColour (accent);
    label (g, title, { 38, 105, 420, 12 }, left);
    g.setColour (quiet);
    label (g, pageText (programCountTexts, shownEngine), { 470, 105, 348, 12 }, right);
}

void GrimvaneEditor::paintPanels (juce::Graphics& g, juce::Colour accent) const
{
    const auto dimOutline = brassDeep.withAlpha ((juce::uint8) 0x8C);
    drawPlate (g, { 24, 148, 234, 292 }, plateDeep, dimOutline, 9);
    drawPlate (g, { 270, 148, 316, 292 }, plate.withAlpha ((juce::uint8) 0x70), accent.withAlpha ((juce::uint8) 0x47), 12);
    drawPlate (g, { 598, 148, 238, 292 }, plateDeep, dimOutline, 9);

    const bool cutPage = shownEngine == 2;
    const auto count = twoDigits (countProgramsOf (shownEngine));
    g.setColour (accent);
    g.setFont (uiFont (8));
    label (g, (cutPage ? "STUTTER PRESET  /  " : "PROGRAMS  /  ") + count, { 36, 157, 210, 12 }, left);

    // Computed once and passed to both cut painters, so the texts and the pattern describe the
    // same program.
    const int cut = cutPosition();
    if (cutPage)
        paintCutCharacters (g, cut);

    g.setColour (accent.withAlpha ((juce::uint8) 0x1A));
    g.fillEllipse ({ 301, 151, 254, 254 });
    g.setColour (bone);
    g.setFont (displayFont (12));
    text (g, "INTENSITY", { 318, 382, 220, 18 }, centre);
    g.setColour (quiet);
    g.setFont (uiFont (8));
    label (g, "AUTOMATE THIS", { 318, 405, 220, 12 }, centre);

    const auto* program = programAt (processorRef.currentProgram.load());
    // A missing program leaves the name empty, and the line under the knob stays blank.
    const juce::String name = program != nullptr ? juce::String (program->name).toUpperCase() : juce::String();
    g.setColour (accent.withAlpha ((juce::uint8) 0xBF));
    g.setFont (monoFont (7.5f, true));
    // Long names are squeezed to as little as 65 percent of their width to stay on one line.
    g.drawFittedText (name, { 298, 421, 260, 10 }, centre, 1, 0.65f);

    g.setFont (uiFont (8));
    if (cutPage)
    {
        // On this page the three sliders have no value box, so these captions are where their
        // percentages can be read.
        g.setColour (signalMint);
        label (g, "CUT MIX  " + juce::String (valueOf (stutterMixSlider)) + "%", { 610, 174, 214, 12 }, left);
        g.setColour (quiet);
        label (g, "CUT SPEED  " + juce::String (valueOf (pressureSlider)) + "%", { 610, 252, 214, 12 }, left);
        label (g, "TAIL GAP  " + juce::String (valueOf (voidSlider)) + "%", { 610, 330, 214, 12 }, left);
        g.setColour (signalMint.withAlpha ((juce::uint8) 0xC7));
        label (g, "LIVE INPUT ONLY", { 610, 414, 214, 12 }, centre);
    }
    else
    {
        g.setColour (accent);
        label (g, "CAPTURE LENGTH", { 610, 158, 214, 12 }, left);
        g.setColour (quiet);
        label (g, "LOOP PITCH", { 610, 218, 214, 12 }, left);
        label (g, "STEREO FOCUS", { 610, 278, 214, 12 }, left);
        g.setColour (brass.withAlpha ((juce::uint8) 0xB2));
        label (g, "MODULES FOLLOW INTENSITY", { 610, 405, 214, 12 }, left);
    }

    drawPlate (g, { 24, 452, 812, 70 }, plateDeep, dimOutline, 8);

    if (! cutPage)
    {
        g.setColour (accent);
        // In the strip between the module toggles and the plate's edge.
        label (g, "8-MODULE INTENSITY DECK", { 630, 509, 190, 12 }, right);
        // The filter page ends here. paint then draws the module strip in the band at y 532, which
        // the cut page fills with its footer below.
        return;
    }

    g.setColour (accent);
    label (g, "LIVE CUT GRID", { 36, 457, 220, 12 }, left);
    paintCutPattern (g, cut);
    // Colour and font are set again because paintCutPattern leaves its own behind.
    g.setColour (quiet);
    g.setFont (uiFont (8));
    label (g, "HOST SYNC  /  SILENT WHEN TRACK STOPS", { 546, 506, 272, 12 }, right);
    drawPlate (g, { 24, 532, 812, 44 }, voidBlack, brassDeep.withAlpha ((juce::uint8) 0x80), 6);
    g.setColour (signalMint);
    label (g, "LIVE CUTS FROM YOUR TRACK  /  NO GENERATED NOISE", { 36, 548, 430, 12 }, left);
    g.setColour (quiet);
    label (g, "INTENSITY 0 = DRY", { 650, 548, 168, 12 }, right);
}

void GrimvaneEditor::paintCutCharacters (juce::Graphics& g, int cutPosition) const
{
    // Stacks three cards on a 64 pitch, at y 228, 292 and 356. The last ends at 410, inside the
    // panel that ends at 440.
    for (int k = 0; k < 3; ++k)
    {
        const float y = 228.0f + 64.0f * (float) k;
        const int iy = (int) y;
        drawPlate (g, { 36, y, 210, 54 }, aubergine, signalMint.withAlpha ((juce::uint8) 0x47), 5);
        fill (g, signalMint.withAlpha ((juce::uint8) 0xBF), { 36, y + 8, 3, 38 });
        g.setColour (quiet);
        g.setFont (uiFont (8));
        label (g, characterHeadings[(size_t) k], { 48, iy + 8, 184, 12 }, left);
        g.setColour (bone);
        g.setFont (displayFont (15));
        g.drawFittedText (characters[(size_t) cutPosition][(size_t) k], { 48, iy + 24, 184, 20 }, left, 1, 0.72f);
    }
}

void GrimvaneEditor::paintCutPattern (juce::Graphics& g, int cutPosition) const
{
    const auto intensity = (float) intensitySlider.getValue() / 100.0f;
    // Pressure changes bar height only between 76 and 100 percent: a value of 50 gives 0.88, so a
    // 34 tall bar is drawn about 30 tall.
    const auto scale = 0.76f + 0.24f * ((float) pressureSlider.getValue() / 100.0f);

    for (int j = 0; j < 16; ++j)
    {
        const float x = 38.0f + 48.7f * (float) j;
        const float t = (float) j / 15.0f;
        const auto cell = cutCell (cutPosition, j);
        const float xs = x + cell.shift;

        // Drawn before the unlit test, so all sixteen positions stay visible even where nothing
        // plays.
        g.setColour (signalMint.withAlpha ((juce::uint8) 0x12));
        g.drawRoundedRectangle ({ x, 468, 39, 39 }, 2, 1);
        if (! cell.lit)
            continue;

        const float h = cell.height * scale;
        // Bars brighten from left to right as intensity rises. At 50 the cells 0 to 7 are bright,
        // since 7/15 is below 0.5 and 8/15 above it. The first cell is bright even at 0.
        g.setColour (intensity >= t ? signalMint : signalMint.withAlpha ((juce::uint8) 0x4C));
        if (cell.split)
        {
            // The vertical position is 507 - h because y grows downwards; it keeps the foot of the
            // bar on the cell's lower edge at any height.
            g.fillRoundedRectangle ({ xs + 1, 507 - h, 16, h }, 1.5f);
            g.fillRoundedRectangle ({ xs + 21, 507 - h, 16, h }, 1.5f);
        }
        else if (cell.reversed)
        {
            g.fillRoundedRectangle ({ xs, 468, 39, h }, 2);
            g.setColour (voidBlack.withAlpha ((juce::uint8) 0xC7));
            g.drawLine ({ xs + 28, 474, xs + 11, 486 }, 1.5f);
        }
        else
            g.fillRoundedRectangle ({ xs, 507 - h, 39, h }, 2);

        if (cell.accent)
            fill (g, brass, { xs + 4, 469, 31, 2 });
    }

    // The last program ends in silence, so its empty sixteenth cell is covered with a GAP label
    // and a bright line marks the drop to its right. This must follow the loop, or the cell's
    // outline would be drawn over the cover.
    if (cutPosition == 11)
    {
        fill (g, voidBlack.withAlpha ((juce::uint8) 0xE0), { 768, 467, 39, 41 });
        g.setColour (quiet);
        g.setFont (uiFont (8));
        label (g, "GAP", { 770, 482, 35, 12 }, centre);
        fill (g, signalMint, { 811, 466, 2, 44 });
    }
}

void GrimvaneEditor::paintModuleStrip (juce::Graphics& g, juce::Colour accent) const
{
    drawPlate (g, { 24, 532, 812, 44 }, voidBlack, brassDeep.withAlpha ((juce::uint8) 0x80), 6);
    g.setFont (uiFont (8));
    const auto strip = currentModuleStrip();
    for (int m = 0; m < fxModuleCount; ++m)
    {
        const int x = 36 + 98 * m;
        const auto fx = (float) x;
        // Each entry pairs a module's on state with its depth in percent. The state colours the
        // lamp, name and status text alike.
        const auto [on, depth] = strip[(size_t) m];

        // Dividers stand between modules, so the first one has none on its left.
        if (m >= 1)
            fill (g, brassDeep.withAlpha ((juce::uint8) 0x57), { fx, 538, 1, 31 });
        fill (g, on ? signalMint.withAlpha ((juce::uint8) 0xF2) : quiet.withAlpha ((juce::uint8) 0x6B), { fx + 7, 539, 3, 3 });

        g.setColour (on ? bone : quiet);
        label (g, fxNames[(size_t) m], { x + 14, 534, 79, 12 }, left);
        g.setColour (on ? accent : quiet);
        // The choice between "ON" and "OFF" yields a plain character pointer, so it is wrapped in
        // a juce::String before + can join text to it.
        label (g, juce::String (on ? "ON" : "OFF") + " / DEPTH " + juce::String (depth) + "%", { x + 7, 551, 86, 12 }, left);
    }
}
