/*
 * Drives the power sliders with hand-made mouse events and reads the result back from the
 * processor's parameters, then checks that the drawn thumb follows the value. PowerStrip stands in
 * for the window: it records the slider's value when constructed and sends press, drag and release
 * in that order. The parameter therefore has to be set before a strip is made.
 */
#include "editor/EditorStyle.h"
#include "support/EditorImages.h"
#include "support/EditorProbe.h"
#include "support/ParameterValues.h"

#include <gtest/gtest.h>

namespace
{
// Mouse events on a power strip, as the window would deliver them.
struct PowerStrip
{
    explicit PowerStrip (juce::Slider& s) : slider (s), before (s.getValue()) {}

    // Passes the last press position as the mouse-down point and marks the event as dragged when
    // `at` differs from it, so downAt must be set before a press or drag is built.
    juce::MouseEvent event (juce::Point<float> at, juce::ModifierKeys mods, int clicks = 1) const
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &slider, &slider, now, downAt, now, clicks, at != downAt };
    }

    // A press at the strip's middle, a drag by `up` pixels and the release.
    void drag (float up, juce::ModifierKeys mods = {})
    {
        downAt = slider.getLocalBounds().getCentre().toFloat();
        // The left button counts as held for the press and the drag, while the release carries
        // only the extra modifiers.
        const auto held = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
        slider.mouseDown (event (downAt, held));
        EXPECT_NEAR (slider.getValue(), valueBefore(), 1.0e-9) << "a click does not move the value";
        // Screen y grows downwards, so moving up subtracts from it.
        slider.mouseDrag (event (downAt.translated (0.0f, -up), held));
        slider.mouseUp (event (downAt.translated (0.0f, -up), mods));
    }

    double valueBefore() const { return before; }

    juce::Slider& slider;
    double before;
    juce::Point<float> downAt;
};

TEST (PowerSliders, ADragMovesThemSmoothlyAndADoubleClickRestoresTheDefault)
{
    OpenEditor open;
    auto& slider = open.probe.fxPowerSliders()[2];
    // With 2 % per pixel, 25 pixels up add 50 to reach 150, and 10 down take 20 off to reach 80.
    // Shift turns the same 25 pixels into 5 %, and 400 pixels stop at the upper limit of 200.
    struct Case
    {
        float up;
        bool fine;
        float expected; // percent, from 100
    };
    // 100 pixels for the whole 0..200 %, a tenth of that with shift.
    for (const auto [up, fine, expected] : { Case { 25.0f, false, 150.0f }, Case { -10.0f, false, 80.0f },
                                             Case { 25.0f, true, 105.0f }, Case { 400.0f, false, 200.0f } })
    {
        SCOPED_TRACE (up);
        // Resets the start value so that no case builds on the one before.
        setPlainValue (open.processor, "rvbPower", 100.0f);
        PowerStrip strip { slider };
        strip.drag (up, fine ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys());
        EXPECT_NEAR (plainValue (open.processor, "rvbPower"), expected, 0.5f);
    }

    // The last drag left the value at 200, so the double click has something to restore.
    PowerStrip strip { slider };
    slider.mouseDoubleClick (strip.event (slider.getLocalBounds().getCentre().toFloat(), {}, 2));
    EXPECT_NEAR (plainValue (open.processor, "rvbPower"), 100.0f, 1.0e-4f);
}

// The row of the strip's bone-coloured thumb, -1 when none is drawn.
int thumbRow (const juce::Image& image)
{
    // Searches the middle column from the top, so the result is the thumb's upper edge.
    for (int y = 0; y < image.getHeight(); ++y)
        if (near (image.getPixelAt (image.getWidth() / 2, y), editorPalette::bone, 24))
            return y;
    return -1;
}

TEST (PowerSliders, TheDrawingShowsTheValue)
{
    OpenEditor open (1204, 840);
    auto& slider = open.probe.fxPowerSliders()[0];
    int previous = std::numeric_limits<int>::max();
    for (const float percent : { 0.0f, 100.0f, 200.0f })
    {
        setPlainValue (open.processor, "hpfPower", percent);
        const auto image = slider.createComponentSnapshot (slider.getLocalBounds());
        writePng (image, "power-slider-" + juce::String ((int) percent) + ".png");
        const int row = thumbRow (image);
        // Has to stop here when no thumb is found, as -1 would pass the "less than previous" check
        // below.
        ASSERT_GE (row, 0) << percent;
        EXPECT_LT (row, previous) << "the thumb rises with the value, at " << percent;
        previous = row;
    }
}
} // namespace
