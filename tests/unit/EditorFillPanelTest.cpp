/*
 * Checks the fill panel in two stages: first the functions that turn plain facts into texts,
 * positions and colours, then the pixels painted from such values. The value tests are tables
 * whose rows pin down precedence, clamping and fallbacks. The painting tests set up a processor,
 * open the page, tick it and compare single pixels with colours blended here in the same way.
 * Pixel positions are design coordinates on the 860 x 600 canvas, so moving something in the panel
 * means moving its probe as well.
 */
#include "editor/EditorStyle.h"
#include "editor/FillPanelValues.h"
#include "support/EditorImages.h"
#include "support/EditorProbe.h"

#include <gtest/gtest.h>

#include <limits>

// The fill panel: its worked-out texts and colours, then renders of the page
// with probes on the pixels those values paint.

namespace
{
using namespace editorPalette;

TEST (FillPanelValues, TargetBarsJoinTheSelectedBars)
{
    // Bit 0 stands for bar 1, so 10 (binary 1010) gives bars 2 and 4. Just the low four bits
    // count: 16 has none of them set and falls back to bar 4 as 0 does, while -1 has all four.
    const std::vector<std::pair<int32_t, const char*>> cases { { 0, "4" },         { 16, "4" }, { 1, "1" },
                                                               { 10, "2+4" },      { 15, "1+2+3+4" },
                                                               { -1, "1+2+3+4" } };
    for (const auto& [mask, text] : cases)
        EXPECT_EQ (targetBarsText (mask), text) << mask;
}

TEST (FillPanelValues, PhrasePositionFindsTheNextSelectedBarAndTheBeatsToTheDrop)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        int32_t mask;
        int64_t bar;
        int32_t beat;
        float phase;
        uint8_t fillState;
        double liveToDrop;
        int nextBar, distance;
        int64_t dropBar;
        double beatsToDrop;
    };
    // The drop falls at the end of the next selected bar, with four beats to a bar. From bar 3,
    // beat 4, phase 0.5 with bar 1 selected, the distance is 2 bars, the drop bar is 3 + 2 = 5,
    // and the beats left are 2 * 4 + 4 - 3 - 0.5 = 8.5. Beat is held to 1 to 4 and phase to at
    // most 0.9999, so beat 9 with phase 1.7 leaves 0.0001. The last row needs a 64-bit drop bar,
    // as its sum no longer fits in 32 bits.
    const std::vector<Case> cases {
        { "every bar from bar 6", 15, 6, 1, 0.0f, 0, 0, 2, 0, 6, 4.0 },
        { "bar 1 alone from bar 3", 1, 3, 4, 0.5f, 0, 0, 1, 2, 5, 8.5 },
        { "no bar selected counts as bar 4", 0, 1, 1, 0.0f, 0, 0, 4, 3, 4, 16.0 },
        { "bar 0 counts as bar 1", 8, 0, 1, 0.0f, 0, 0, 4, 3, 4, 16.0 },
        { "beat and phase out of range", 8, 4, 9, 1.7f, 0, 0, 4, 0, 4, 1.0 - 0.9999 },
        { "beat 0 and a phase that is not a number", 8, 4, 0, nan, 0, 0, 4, 0, 4, 4.0 },
        { "a running fill's own count wins", 8, 4, 1, 0.0f, 1, 2.5, 4, 0, 4, 2.5 },
        { "an idle fill's count is ignored", 8, 4, 1, 0.0f, 0, 2.5, 4, 0, 4, 4.0 },
        { "the drop bar after the last bar a host can send", 1, std::numeric_limits<int32_t>::max(), 1, 0.0f, 0, 0, 1, 2,
          (int64_t) std::numeric_limits<int32_t>::max() + 2, 12.0 },
    };
    for (const auto& c : cases)
    {
        // phase is a float while the expected beats are doubles, so the beats get a tolerance and
        // the bar numbers must match exactly.
        const auto pos = phrasePosition (c.mask, c.bar, c.beat, c.phase, c.fillState, c.liveToDrop);
        EXPECT_EQ (pos.nextBar, c.nextBar) << c.name;
        EXPECT_EQ (pos.distance, c.distance) << c.name;
        EXPECT_EQ (pos.dropBar, c.dropBar) << c.name;
        EXPECT_NEAR (pos.beatsToDrop, c.beatsToDrop, 1e-6) << c.name;
    }
}

TEST (FillPanelValues, KeyDisplayTakesTheFirstRuleThatApplies)
{
    struct Case
    {
        KeyFacts facts;
        const char* text;
        juce::Colour colour;
    };
    // Row order follows precedence: a missing sample beats everything, then a non-tonal one (-1)
    // beats the mode, even Auto with a confident result. A manual root of 40 is clamped to 11 and
    // reads B; wrapping it round the octave would give E. Auto accepts a detected key from a
    // confidence of 0.65 upwards, so 0.64 still reads LISTENING, and a detected class of 14 prints
    // as dashes instead of a note name.
    const std::vector<Case> cases {
        { { false, 3, "Manual", 6, -1, 0, 2 }, "EMPTY / DRY", brass },
        { { true, -1, "Manual", 6, -1, 0, 2 }, "NON-TONAL / ORIGINAL", quiet },
        { { true, -1, "Auto", 6, 4, 0.9f, 0 }, "NON-TONAL / ORIGINAL", quiet },
        { { true, 3, "Off", 6, 4, 0.9f, 2 }, "ORIGINAL", quiet },
        { { true, 3, "Manual", 6, -1, 0, 2 }, "F# / +2 ST", voltage },
        { { true, 3, "Manual", 40, -1, 0, -3.4f }, "B / -3 ST", voltage },
        { { true, 3, "Auto", 0, 9, 0.65f, 0 }, "A / 0 ST", signalMint },
        { { true, 3, "Auto", 0, 14, 0.9f, 1 }, "-- / +1 ST", signalMint },
        { { true, 3, "Auto", 0, 9, 0.64f, 0 }, "LISTENING", voltage },
        { { true, 3, "Auto", 0, -1, 0, 0 }, "LISTENING", voltage },
    };
    for (const auto& c : cases)
    {
        const auto key = keyDisplay (c.facts);
        EXPECT_EQ (key.text, c.text);
        EXPECT_EQ (key.colour, c.colour) << c.text;
    }
}

TEST (FillPanelValues, StatusSentenceSaysWhatTheFillDoesNext)
{
    struct Case
    {
        StatusFacts facts;
        const char* text;
        juce::Colour colour;
    };
    // hasSample, kind, armed, positionValid, playing, fillState, fillBeat, fillStep, nextBar, fillBeats, beatsToDrop
    const std::vector<Case> cases {
        { { false, 4, true, true, true, 2, 0, 0, 1, 1, 4 }, "USER SLOT EMPTY / OUTPUT STAYS DRY - LOAD A SAMPLE.", brass },
        { { false, 2, true, true, true, 2, 0, 0, 1, 1, 4 }, "NO SAMPLE IN THIS FAMILY - INDEX A LIBRARY.", brass },
        { { true, 0, false, true, true, 2, 0, 0, 1, 1, 4 }, "OFF / TRACK PASSES DRY. CLICK THE KNOB TO ARM.", quiet },
        { { true, 0, true, false, true, 2, 0, 0, 1, 1, 4 }, "ON / WAITING FOR HOST BAR + BEAT POSITION.", quiet },
        { { true, 0, true, true, false, 0, 0, 0, 2, 1, 4 }, "ARMED / NEXT: PHRASE BAR 2 / LAST 1 BEAT.", quiet },
        { { true, 0, true, true, false, 0, 0, 0, 3, 4, 4 }, "ARMED / NEXT: PHRASE BAR 3 / LAST 4 BEATS.", quiet },
        { { true, 0, true, true, true, 2, 9, 40, 1, 1, 0.25 }, "FILL LIVE / BEAT 4 / STEP 16 OF 16. DROP IN 0.25 BEATS.",
          signalMint },
        { { true, 0, true, true, true, 2, -1, -5, 1, 1, 1 }, "FILL LIVE / BEAT 1 / STEP 1 OF 16. DROP IN 1 BEAT.", signalMint },
        { { true, 0, true, true, true, 1, 0, 0, 1, 1, 6 }, "ON / FILL IN 5 BEATS. DROP IN 6 BEATS.", signalMint },
        { { true, 0, true, true, true, 0, 0, 0, 1, 1, 0.75 }, "ON / FILL IN 0 BEATS. DROP IN 0.75 BEATS.", signalMint },
    };
    for (const auto& c : cases)
    {
        const auto status = fillStatus (c.facts);
        EXPECT_EQ (status.text, c.text);
        EXPECT_EQ (status.colour, c.colour) << c.text;
    }
}

// The panel alone (no controls on top), at the design size.
juce::Image paintPanel (GrimvaneEditor& editor)
{
    juce::Image image (juce::Image::RGB, 860, 600, true);
    juce::Graphics g (image);
    // Calling paint directly draws the editor without its child components, so no control can
    // cover a probed pixel.
    editor.paint (g);
    return image;
}

// Gives the colour a translucent fill leaves on an opaque base; alpha is a byte, so 0x33 is 51 /
// 255, or 20 %.
juce::Colour over (juce::Colour base, juce::Colour c, int alpha) { return base.overlaidWith (c.withAlpha ((juce::uint8) alpha)); }

// The pixel of the rectangle that stands out most from the background: the ink of a text.
juce::Colour ink (const juce::Image& image, juce::Rectangle<int> r, juce::Colour background)
{
    // Glyph edges are antialiased into the background, so the pixel furthest from it, by summed
    // channel differences, comes closest to the true text colour. An empty rectangle returns the
    // background itself.
    juce::Colour best = background;
    int bestDistance = -1;
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            const int d = std::abs (c.getRed() - background.getRed()) + std::abs (c.getGreen() - background.getGreen())
                          + std::abs (c.getBlue() - background.getBlue());
            if (d > bestDistance)
            {
                bestDistance = d;
                best = c;
            }
        }
    return best;
}

const juce::Rectangle<int> statusStripe { 240, 390, 3, 14 };
const juce::Rectangle<int> keyText { 476, 363, 144, 12 };
// Left edge of a step cell, with s counted from 0: step 9 is s = 8, at 38.5 + 388 = 426.5.
float cellX (int s) { return 38.5f + 48.5f * (float) s; }

// One page state to render: setUp goes to the page's constructor with the processor, adjust then
// works the open page's controls, and status and key are the colours expected in the panel.
struct Render
{
    const char* file;
    std::function<void (GrimvaneProcessor&)> setUp;
    std::function<void (EditorProbe&)> adjust;
    juce::Colour status, key;
};

TEST (FillPanelPainting, RendersThePageAndPaintsItsValues)
{
    const auto noAdjust = [] (EditorProbe&) {};
    const auto arm = [] (EditorProbe& e) { e.intensitySlider().setValue (100, juce::sendNotificationSync); };
    const auto host = [] (GrimvaneProcessor& p, bool playing) { PublishedHost { playing, 7, 4, 0.0f, 0.5f }.applyTo (p); };
    // Preset 0's own kick is factory sample 0; tonal on C when asked.
    const auto kick = [] (GrimvaneProcessor& p, bool tonal)
    {
        loadWholeFactoryBank (p);
        editFactoryBank (p, [tonal] (FactoryBank::Assets& bank) {
            bank[0].name = "KV Punch";
            bank[0].tonal = tonal;
            // A root of -1 marks the sample as non-tonal, which gives the quiet key colour in the
            // first two renders.
            bank[0].rootPitchClass = tonal ? 0 : -1;
        });
    };
    const std::vector<Render> renders {
        { "fill-page-idle.png", [&] (GrimvaneProcessor& p) { kick (p, false); }, noAdjust, quiet, quiet },
        { "fill-page-armed.png",
          [&] (GrimvaneProcessor& p)
          {
              kick (p, false);
              host (p, false);
          },
          arm, quiet, quiet },
        { "fill-page-playing.png",
          [&] (GrimvaneProcessor& p)
          {
              kick (p, true);
              host (p, true);
              // State 2 is a live fill. Beat and step count from 0, so this is the fourth beat and
              // step 9, the cell expected to be lit below.
              p.fillLiveState.store (2);
              p.fillLiveBeat.store (3);
              p.fillLiveStep.store (8);
              p.fillBeatsToDrop.store (0.5);
          },
          arm, signalMint, voltage },
        { "fill-page-user-empty.png",
          [&] (GrimvaneProcessor& p)
          {
              kick (p, true);
              p.buildSourceKind.store (4);
          },
          arm, brass, brass },
        { "fill-page-manual-key.png", [&] (GrimvaneProcessor& p) { kick (p, true); },
          [] (EditorProbe& e) { e.keyModeBox().setSelectedItemIndex (2, juce::sendNotificationSync); }, quiet, voltage },
    };

    for (const auto& r : renders)
    {
        SCOPED_TRACE (r.file);
        FillProgramEditor page (0, r.setUp);
        r.adjust (page.probe);
        // The tick must follow both the set-up and the control changes, so that they are in place
        // before anything is painted.
        page.probe.tick();
        // The saved picture includes the controls and is there to look at; the checks below read
        // the bare panel instead.
        writePng (page.editor->createComponentSnapshot (page.editor->getLocalBounds()), r.file);

        const auto panel = paintPanel (*page.editor);
        EXPECT_TRUE (near (panel.getPixelAt (statusStripe.getX() + 1, statusStripe.getCentreY()), r.status));
        // The key field is tinted with its own text colour at 0x17 (about 9 %), so the expected
        // background changes with each render.
        const auto keyBackground = over (plateDeep, r.key, 0x17);
        EXPECT_TRUE (near (panel.getPixelAt (473, 378), keyBackground, 3)) << panel.getPixelAt (473, 378).toString();
        // The tolerance is wide because thin antialiased letters may have no pixel of the full
        // text colour.
        EXPECT_TRUE (near (ink (panel, keyText, keyBackground), r.key, 24)) << ink (panel, keyText, keyBackground).toString();

        // Preset 0's last beat: a hit on step 9, an accent on step 13; the
        // default grid leaves the odd steps off the grid.
        const bool playing = page.processor.fillLiveState.load() == 2;
        // Samples 6 px in from the cell's left edge, near its top; for s = 8 that is x = 432.
        const auto cellFill = [&] (int s) { return panel.getPixelAt ((int) cellX (s) + 6, 465); };
        EXPECT_TRUE (near (cellFill (0), voidBlack, 3)) << "an off step on the grid";
        EXPECT_TRUE (near (cellFill (1), over (plateDeep, voidBlack, 0x9E), 3)) << "a step off the grid";
        EXPECT_TRUE (near (cellFill (8), over (plateDeep, voltage, playing ? 0x6B : 0x33), 3))
            << "the hit, lit while the fill plays it: " << cellFill (8).toString();
        // Stays at the unlit 0x33 in the playing render too, because just the cell of the current
        // step brightens to 0x6B.
        EXPECT_TRUE (near (cellFill (12), over (plateDeep, voltage, 0x33), 3)) << "the accent";
        EXPECT_TRUE (near (panel.getPixelAt ((int) cellX (12) + 20, 463), brass, 8)) << "the accent's bar";
    }
}

TEST (FillPanelPainting, TheDropCaptionClearsTheDropLineAndTheLastStepCell)
{
    FillProgramEditor page;
    // The explicit scale of 1 keeps one image pixel per editor pixel, so the rectangles below can
    // be used as they are.
    const auto image = page.editor->createComponentSnapshot (page.editor->getLocalBounds(), true, 1.0f);
    const juce::Rectangle<int> dropLine { 818, 458, 2, 56 }, lastCell { 766, 461, 44, 51 };

    // Mint ink left of the line, in the edit plate's corner: the caption's letters.
    juce::Rectangle<int> caption;
    for (int y = 440; y < 532; ++y)
        for (int x = 700; x < dropLine.getX(); ++x)
        {
            // Accepts pixels whose green clearly exceeds red and is at least as strong as blue,
            // which takes in the blended edges of mint letters too.
            const auto c = image.getPixelAt (x, y);
            if (c.getGreen() - c.getRed() > 25 && c.getGreen() >= c.getBlue())
                caption = caption.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : caption.getUnion ({ x, y, 1, 1 });
        }
    // Without this, a caption that was not drawn would leave an empty box, which intersects
    // nothing, and both checks below would pass.
    ASSERT_FALSE (caption.isEmpty());
    // Growing the line by a pixel demands a gap, not just the absence of overlap: the line starts
    // at x = 818, so a letter pixel at 817 already fails.
    EXPECT_FALSE (caption.intersects (dropLine.expanded (1))) << caption.toString();
    EXPECT_FALSE (caption.intersects (lastCell.expanded (1))) << caption.toString();
}
} // namespace
