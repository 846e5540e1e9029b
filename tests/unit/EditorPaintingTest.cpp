/*
 * Renders the editor and single controls off screen and compares chosen pixels, or the bounding
 * boxes of coloured areas, with the editor's palette. Tests of the whole window open an
 * OpenEditor, drive its controls through the probe and then take a snapshot with render, so a
 * control has to be set before the image is made. Look and feel tests draw plain JUCE buttons with
 * a ValtorenLook and need a live JUCE GUI, which they declare first. Text, font and accent helpers
 * are checked by their return values. Fixed pixel positions assume the 860 x 600 design at scale
 * 1; for other sizes they are scaled by hand or through DesignCanvas.
 */
#include "editor/DesignCanvas.h"
#include "editor/EditorFonts.h"
#include "editor/EditorStyle.h"
#include "editor/EditorText.h"
#include "support/EditorImages.h"
#include "support/EditorProbe.h"

#include <gtest/gtest.h>

namespace
{
// The scale factor of 1.0 makes one image pixel equal one editor pixel, so component coordinates
// can be used directly in getPixelAt.
juce::Image render (GrimvaneEditor& editor) { return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f); }

TEST (EditorPainting, RendersTheFilterPageForSeveralPrograms)
{
    OpenEditor open;
    // The first, a middle and the last row, so that both ends of the list are covered.
    for (const int program : { 0, 5, 11 })
    {
        open.probe.programRows()[(size_t) program].onClick();
        // Gives each picture its own slider position: 35, 60 and 90 for programs 0, 5 and 11.
        open.probe.intensitySlider().setValue (35 + 5 * program, juce::sendNotificationSync);
        const auto image = render (*open.editor);
        writePng (image, "editor-program-" + juce::String (program) + ".png");

        EXPECT_TRUE (near (image.getPixelAt (3, 3), editorPalette::voidBlack)) << "window background";
        EXPECT_TRUE (near (image.getPixelAt (15, 300), editorPalette::aubergine)) << "frame plate";
        // The lit program row carries a solid accent bar on its left edge.
        EXPECT_TRUE (near (image.getPixelAt (37, 214 + 18 * program + 8), editorPalette::brass)) << program;
        // The row below must be dark. The remainder wraps the last row round to the first: program
        // 5 is sampled at y 312 and its neighbour at y 330, while program 11 is sampled at y 420
        // and row 0 at y 222.
        EXPECT_FALSE (near (image.getPixelAt (37, 214 + 18 * ((program + 1) % 12) + 8), editorPalette::brass)) << program;
    }
}

TEST (EditorPainting, ModuleStripLampsFollowTheModuleSwitches)
{
    OpenEditor open;
    auto& toggles = open.probe.fxToggles();
    // Even modules go on and odd ones off, so a lamp drawn from a neighbour's switch would show
    // the wrong state.
    for (int m = 0; m < 8; ++m)
        toggles[(size_t) m].setToggleState (m % 2 == 0, juce::sendNotificationSync);

    const auto image = render (*open.editor);
    for (int m = 0; m < 8; ++m)
    {
        // Modules are 98 pixels apart, which puts the sampled lamps at x 44 for module 0 up to x
        // 730 for module 7.
        const auto lamp = image.getPixelAt (36 + 98 * m + 8, 540);
        // Comparing two booleans checks both directions: a lit lamp must be mint and an unlit one
        // must not be.
        EXPECT_EQ (near (lamp, editorPalette::signalMint, 24), m % 2 == 0) << "module " << m;
    }
}

TEST (EditorPainting, ScalesTheCanvasIntoLargerWindows)
{
    // 1204 / 860 and 840 / 600 are both 1.4, so the design fills the window at one scale.
    OpenEditor open (1204, 840);
    const auto image = render (*open.editor);
    writePng (image, "editor-1204x840.png");
    // The frame plate starts at design x 10, which is 14 pixels at scale 1.4.
    EXPECT_TRUE (near (image.getPixelAt (12, 420), editorPalette::voidBlack));
    // Together the two samples bracket the scaled edge at x 14. On an unscaled canvas the plate
    // would begin at x 10 and x 12 would already show it.
    EXPECT_TRUE (near (image.getPixelAt (16, 420), editorPalette::aubergine));
}

TEST (EditorText, BeatsToDropRoundsToQuarterBeats)
{
    // The value is rounded to the nearest quarter: 0.124 is 0.496 quarters and gives 0, 0.13 is
    // 0.52 quarters and gives 0.25, and the tie at 0.875, or 3.5 quarters, goes up to 1. Trailing
    // zeros are dropped, only exactly 1 takes the singular, and negative input shows as 0.
    const std::vector<std::pair<double, const char*>> cases {
        { 0, "0 BEATS" },       { 1, "1 BEAT" },       { 2.1, "2 BEATS" }, { 1.5, "1.5 BEATS" },
        { 0.25, "0.25 BEATS" }, { 0.124, "0 BEATS" },  { 0.13, "0.25 BEATS" }, { -3, "0 BEATS" },
        { 2.75, "2.75 BEATS" }, { 0.875, "1 BEAT" },
    };
    for (const auto& [beats, text] : cases)
        EXPECT_EQ (beatsToDropText (beats), text) << beats;
}

TEST (EditorText, SlotCaptionsAndCountsArePaddedToTwoDigits)
{
    EXPECT_EQ (twoDigits (5), "05");
    EXPECT_EQ (twoDigits (12), "12");
    // The slot index counts from 0 but the caption from 1. Two spaces separate the number from the
    // name, which is put in capitals.
    EXPECT_EQ (slotCaption (0, "Razor Lift"), "01  RAZOR LIFT");
    EXPECT_EQ (slotCaption (10, "Broken Ladder"), "11  BROKEN LADDER");
}

TEST (EditorFonts, RenderWithTheFacesTheyAskFor)
{
    // Declared before any font is made, so that JUCE's GUI services exist while typefaces are
    // looked up and outlast the fonts.
    juce::ScopedJuceInitialiser_GUI gui;
    for (const auto& font : { displayFont (12), uiFont (12), monoFont (12, true), monoFont (12, false) })
    {
        // JUCE quietly swaps in another face when the one asked for is missing.
        const auto typeface = font.getTypefacePtr();
        // The name of the typeface actually resolved is compared with the name requested, so a
        // substituted face fails here even though the font object still reports the requested one.
        EXPECT_EQ (typeface->getName(), font.getTypefaceName());
        EXPECT_EQ (typeface->getStyle(), font.getTypefaceStyle()) << font.getTypefaceName();
        EXPECT_FLOAT_EQ (font.getHeight(), 12.0f);
    }
    const auto display = displayFont (12);
    // Name and style are joined because the width may be part of either, depending on how the face
    // is registered.
    EXPECT_TRUE ((display.getTypefaceName() + " " + display.getTypefaceStyle()).contains ("Condensed"));
    EXPECT_TRUE (display.getTypefaceStyle().contains ("Bold"));
}

TEST (EditorLook, AccentPropertyRoundTripsAndFallsBack)
{
    juce::Component c;
    // With no accent set, the second argument comes back. The same fallback is passed again below,
    // where the stored accent must win over it.
    EXPECT_EQ (propertyColour (c, editorPalette::voltage), editorPalette::voltage);
    setAccent (c, editorPalette::signalMint);
    EXPECT_EQ (propertyColour (c, editorPalette::voltage), editorPalette::signalMint);
    EXPECT_EQ (engineAccent (1), editorPalette::voltage);
    EXPECT_EQ (engineAccent (7), editorPalette::brass);
}

TEST (EditorLook, ToggleDrawsItsLampOnlyWhenOn)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // The look is declared before the toggle and so is destroyed after it.
    GrimvaneEditor::ValtorenLook look;
    juce::ToggleButton toggle ("LOOP");
    toggle.setLookAndFeel (&look);
    toggle.setBounds (0, 0, 66, 28);

    for (const bool on : { false, true })
    {
        toggle.setToggleState (on, juce::dontSendNotification);
        const auto image = toggle.createComponentSnapshot (toggle.getLocalBounds(), true, 1.0f);
        // The same pixel is read in both states, so the lamp must appear when on and leave no mint
        // behind when off.
        EXPECT_EQ (near (image.getPixelAt (9, 8), editorPalette::signalMint), on);
    }
    // JUCE components do not own their look, so the toggle lets go of it before the look is
    // destroyed.
    toggle.setLookAndFeel (nullptr);
}

// A panel of the editor's colour for a control to be drawn on.
struct Backdrop : juce::Component
{
    // An opaque fill in the colour that the contrast is measured against, so a pixel the control
    // leaves alone counts as zero.
    void paint (juce::Graphics& g) override { g.fillAll (editorPalette::plateDeep); }
};

// Draws each button style twice on the same backdrop, enabled and then disabled, and compares the
// two pictures pixel by pixel as well as in total.
TEST (EditorLook, DisabledButtonsAreDrawnDimmedInEveryPart)
{
    juce::ScopedJuceInitialiser_GUI gui;
    GrimvaneEditor::ValtorenLook look;
    // The distance from the backdrop colour, summed over red, green and blue: 0 for an untouched
    // pixel, 765 at the very most.
    const auto contrast = [] (juce::Colour c)
    {
        const auto b = editorPalette::plateDeep;
        return std::abs (c.getRed() - b.getRed()) + std::abs (c.getGreen() - b.getGreen()) + std::abs (c.getBlue() - b.getBlue());
    };
    struct Style
    {
        const char* flag; // empty for a plain button, "toggle" for a toggle
        bool on;
    };
    for (const auto& style : { Style { "selectorChip", true }, Style { "selectorChip", false }, Style { "loadSample", false },
                               Style { "", false }, Style { "programRow", true }, Style { "modeTab", true },
                               Style { "toggle", true }, Style { "toggle", false } })
    {
        // Declared before the button, so the button is destroyed first and takes itself out of its
        // parent.
        Backdrop backdrop;
        backdrop.setBounds (0, 0, 96, 34);
        const bool toggle = juce::String (style.flag) == "toggle";
        std::unique_ptr<juce::Button> button;
        if (toggle)
            button = std::make_unique<juce::ToggleButton> ("LOOP");
        else
            button = std::make_unique<juce::TextButton> ("BEAT 2");
        // The flag becomes a component property that marks the style. An empty flag sets nothing,
        // and "toggle" only selects the button class above.
        if (*style.flag != 0 && ! toggle)
            button->getProperties().set (style.flag, true);
        button->setToggleState (style.on, juce::dontSendNotification);
        button->setLookAndFeel (&look);
        backdrop.addAndMakeVisible (*button);
        // Leaves a margin of 4 backdrop pixels on all sides, so anything drawn at the button's
        // edge is inside the picture.
        button->setBounds (4, 4, 88, 26);

        // The backdrop is captured rather than the button alone, so translucent parts are measured
        // as blended with the colour behind them.
        const auto enabled = backdrop.createComponentSnapshot (backdrop.getLocalBounds(), true, 1.0f);
        button->setEnabled (false);
        const auto disabled = backdrop.createComponentSnapshot (backdrop.getLocalBounds(), true, 1.0f);
        button->setLookAndFeel (nullptr);

        // No pixel of the plate, its outline or the text stands out more; the whole fades, yet still shows.
        int64_t enabledContrast = 0, disabledContrast = 0, stronger = 0;
        for (int y = 0; y < enabled.getHeight(); ++y)
            for (int x = 0; x < enabled.getWidth(); ++x)
            {
                // Both pictures have the same size and layout, so equal coordinates refer to the
                // same part of the button.
                const int a = contrast (enabled.getPixelAt (x, y)), b = contrast (disabled.getPixelAt (x, y));
                enabledContrast += a;
                disabledContrast += b;
                // A rise of up to 3 is put down to rounding in the blend and is not counted.
                stronger += b > a + 3 ? 1 : 0;
            }
        SCOPED_TRACE (juce::String (style.flag) + (style.on ? " on" : " off"));
        EXPECT_EQ (stronger, 0);
        // The two limits frame the fade: with an enabled total of 9000, the disabled total must
        // lie between 1800 and 6000, both excluded.
        EXPECT_LT (disabledContrast, enabledContrast * 2 / 3);
        EXPECT_GT (disabledContrast, enabledContrast / 5);
    }
}

TEST (EditorLook, PlateCornersAreCutByAtMostAQuarterOfTheSmallerSide)
{
    // The last argument clears the image to transparent, so a pixel's alpha tells how much of it
    // the plate covers.
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    {
        // The inner scope ends the drawing context before the pixels are read.
        juce::Graphics g (image);
        // The last argument asks for a cut of 5, but a quarter of the height is 8 / 4 = 2, so the
        // limit takes effect.
        drawPlate (g, { 10, 10, 20, 8 }, juce::Colours::white, juce::Colours::white, 5);
    }
    // A 20 x 8 plate is cut by 2: the pixel at (11, 11) is inside it, which a
    // cut of 5 would have left outside; the corner pixel itself stays outside.
    EXPECT_GT (image.getPixelAt (11, 11).getAlpha(), 200);
    EXPECT_LT (image.getPixelAt (10, 10).getAlpha(), 128);
    EXPECT_GT (image.getPixelAt (20, 14).getAlpha(), 250);
}
} // namespace

namespace
{
// The bounding box of the pixels near a colour, empty when there are none.
juce::Rectangle<int> boundsOf (const juce::Image& image, juce::Colour colour, int tolerance)
{
    // Starts empty; the first match replaces it and later ones widen it. Matches at (3, 4) and (7,
    // 5) give x 3, y 4, width 5, height 2. One stray pixel within the tolerance also widens the
    // box, so callers choose the tolerance with care.
    juce::Rectangle<int> box;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (near (image.getPixelAt (x, y), colour, tolerance))
                box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });
    return box;
}
} // namespace

TEST (EditorLook, ControlTextAndDecorationsScaleWithTheEditor)
{
    // The LIMITER toggle is on by default: its mint lamp grows with the
    // editor and never covers its caption, at the smallest size as at the
    // largest; the value boxes' text follows the scale.
    std::vector<int> lampWidths;
    std::vector<float> valueBoxTextHeights;
    // These sizes are scales 0.8, 1.0 and 1.4 of the design, and the vectors above keep this
    // order.
    for (const auto& [width, height] : { std::pair { 688, 480 }, std::pair { 860, 600 }, std::pair { 1204, 840 } })
    {
        OpenEditor open (width, height);
        writePng (render (*open.editor), "editor-filter-" + juce::String (width) + "x" + juce::String (height) + ".png");
        auto& toggle = open.probe.limiterToggle();
        const auto image = toggle.createComponentSnapshot (toggle.getLocalBounds(), true, 1.0f);
        // The lamp is matched closely, the caption loosely, because the smoothed edges of letters
        // mix with the colour behind them.
        const auto lamp = boundsOf (image, editorPalette::signalMint, 6);
        const auto caption = boundsOf (image, editorPalette::bone, 40);
        SCOPED_TRACE (width);
        // An empty box intersects nothing, so without these assertions the overlap check would
        // pass on a control that drew no lamp or no caption.
        ASSERT_FALSE (lamp.isEmpty());
        ASSERT_FALSE (caption.isEmpty()) << "the caption is drawn";
        EXPECT_FALSE (lamp.intersects (caption)) << "lamp " << lamp.toString() << " caption " << caption.toString();
        lampWidths.push_back (lamp.getWidth());

        // The value box is a Label among the slider's children, so it is found by its type.
        for (auto* child : open.probe.outputSlider().getChildren())
            if (auto* valueBox = dynamic_cast<juce::Label*> (child))
                valueBoxTextHeights.push_back (open.editor->getLookAndFeel().getLabelFont (*valueBox).getHeight());
    }
    EXPECT_LT (lampWidths[0], lampWidths[2]);
    // One label per window size is expected, and the count must hold before the elements are
    // indexed. The heights then come to 15 x 0.8 = 12 and 15 x 1.4 = 21.
    ASSERT_EQ (valueBoxTextHeights.size(), 3u);
    EXPECT_NEAR (valueBoxTextHeights[0], 15.0f * 0.8f, 0.01f);
    EXPECT_NEAR (valueBoxTextHeights[2], 15.0f * 1.4f, 0.01f);
}

TEST (EditorPainting, TheDeckCaptionSitsInsideItsPlateClearOfTheTogglesAndTheBorder)
{
    for (const auto& [width, height] : { std::pair { 688, 480 }, std::pair { 860, 600 }, std::pair { 1204, 840 } })
    {
        SCOPED_TRACE (width);
        OpenEditor open (width, height);
        const auto image = render (*open.editor);
        const DesignCanvas canvas (open.editor->getLocalBounds());

        // The caption's brass letters, between the toggles' top and the plate's bottom.
        const auto region = canvas.toWindow ({ 600, 478, 236, 56 });
        // The clipped image counts from its own corner, so the region's position is added to get
        // back to window coordinates.
        const auto caption = boundsOf (image.getClippedImage (region), editorPalette::brass, 60) + region.getPosition();
        ASSERT_FALSE (caption.isEmpty());

        // The plate's 1-unit outline on its bottom edge at design y 522 begins on this row.
        const int border = (int) std::floor (canvas.offsetY + canvas.scale * 521.5f);
        const int toggleBottom = open.probe.fxToggles()[7].getBottom();
        EXPECT_GE (caption.getY(), toggleBottom + 1) << caption.toString();
        // A rectangle's bottom is the first row below it, so this asks for two free rows between
        // the letters and the outline.
        EXPECT_LE (caption.getBottom() + 2, border) << caption.toString() << " border row " << border;

        // A pixel of the outline at the left end of the region serves as the reference; a letter
        // running into the line would make a pixel below the caption differ from it.
        const auto plain = image.getPixelAt (canvas.toWindow ({ 600, 522, 1, 1 }).getX(), border);
        for (int x = caption.getX(); x < caption.getRight(); ++x)
            EXPECT_TRUE (near (image.getPixelAt (x, border), plain, 16)) << "the border line under x " << x;
    }
}
