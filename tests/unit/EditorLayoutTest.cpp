/*
 * Checks where the editor puts its controls, which of them the filter page shows, how the window
 * may be resized, and that an editor can be closed and reopened on a living processor. Placement
 * is driven by one table of design rectangles, which a parameterised test scales to several window
 * sizes and compares with the real bounds. Expected bounds are worked out here with the window's
 * own rounding rule, so a change to that rule must be made in both places. Visibility is tested
 * apart from placement, since hidden controls have bounds as well.
 */
#include "editor/DesignCanvas.h"
#include "support/EditorProbe.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Ties a control to its design rectangle. The control is looked up through a function because
// every test case opens its own editor, so no pointer could be kept in a shared table.
struct Placement
{
    const char* name;
    std::function<juce::Component&(EditorProbe&)> control;
    // Floating point, because some columns fall on half pixels.
    juce::Rectangle<float> design;
};

// Where each control sits on the 860 x 600 canvas while the filter page shows.
const std::vector<Placement>& filterPagePlacements()
{
    // Built once and shared by all window cases. It holds controls of hidden pages too, as they
    // are laid out even while the filter page shows, and rectangles of different pages may
    // overlap. Repeated controls are sampled, often at a far index, to catch a wrong pitch: step
    // buttons start at 36 + 48.5 * s, so s = 15 gives 763.5, and effect sliders at 35 + 99.5 * i,
    // so i = 7 gives 731.5. The lambdas spell out their return type because a deduced one would
    // drop the reference and try to copy the component.
    static const std::vector<Placement> table {
        { "outputSlider", [] (EditorProbe& p) -> juce::Component& { return p.outputSlider(); }, { 528, 34, 144, 30 } },
        { "bypassToggle", [] (EditorProbe& p) -> juce::Component& { return p.bypassToggle(); }, { 682, 35, 66, 28 } },
        { "limiterToggle", [] (EditorProbe& p) -> juce::Component& { return p.limiterToggle(); }, { 758, 35, 66, 28 } },
        { "filterTab", [] (EditorProbe& p) -> juce::Component& { return p.filterTab(); }, { 24, 88, 270, 48 } },
        { "fillTab", [] (EditorProbe& p) -> juce::Component& { return p.fillTab(); }, { 294, 88, 271, 48 } },
        { "stutterTab", [] (EditorProbe& p) -> juce::Component& { return p.stutterTab(); }, { 565, 88, 271, 48 } },
        { "programBox", [] (EditorProbe& p) -> juce::Component& { return p.programBox(); }, { 36, 177, 210, 30 } },
        { "programRows[0]", [] (EditorProbe& p) -> juce::Component& { return p.programRows()[0]; }, { 36, 214, 210, 17 } },
        { "programRows[11]", [] (EditorProbe& p) -> juce::Component& { return p.programRows()[11]; }, { 36, 412, 210, 17 } },
        { "intensitySlider", [] (EditorProbe& p) -> juce::Component& { return p.intensitySlider(); }, { 318, 158, 220, 220 } },
        { "loopToggle", [] (EditorProbe& p) -> juce::Component& { return p.loopToggle(); }, { 610, 179, 66, 28 } },
        { "loopLengthBox", [] (EditorProbe& p) -> juce::Component& { return p.loopLengthBox(); }, { 684, 179, 140, 28 } },
        { "pitchToggle", [] (EditorProbe& p) -> juce::Component& { return p.pitchToggle(); }, { 610, 239, 66, 28 } },
        { "pitchShiftSlider", [] (EditorProbe& p) -> juce::Component& { return p.pitchShiftSlider(); }, { 684, 239, 140, 28 } },
        { "stereoMinSlider", [] (EditorProbe& p) -> juce::Component& { return p.stereoMinSlider(); }, { 610, 299, 214, 28 } },
        { "resetPatternButton", [] (EditorProbe& p) -> juce::Component& { return p.resetPatternButton(); }, { 730, 424, 90, 26 } },
        { "keyModeBox", [] (EditorProbe& p) -> juce::Component& { return p.keyModeBox(); }, { 240, 355, 76, 28 } },
        { "listenButton", [] (EditorProbe& p) -> juce::Component& { return p.listenButton(); }, { 322, 355, 76, 28 } },
        { "keyRootBox", [] (EditorProbe& p) -> juce::Component& { return p.keyRootBox(); }, { 404, 355, 58, 28 } },
        { "userRootBox", [] (EditorProbe& p) -> juce::Component& { return p.userRootBox(); }, { 634, 355, 84, 28 } },
        { "editFillButton", [] (EditorProbe& p) -> juce::Component& { return p.editFillButton(); }, { 730, 355, 90, 28 } },
        { "sampleFamilyBox", [] (EditorProbe& p) -> juce::Component& { return p.sampleFamilyBox(); }, { 300, 171, 92, 28 } },
        { "sampleChoiceBox", [] (EditorProbe& p) -> juce::Component& { return p.sampleChoiceBox(); }, { 398, 171, 132, 28 } },
        { "scanButton", [] (EditorProbe& p) -> juce::Component& { return p.scanButton(); }, { 536, 171, 52, 28 } },
        { "fillLengthChips[2]", [] (EditorProbe& p) -> juce::Component& { return p.fillLengthChips()[2]; }, { 750, 171, 70, 28 } },
        { "replaceChip", [] (EditorProbe& p) -> juce::Component& { return p.replaceChip(); }, { 544, 308, 133, 28 } },
        { "duckChip", [] (EditorProbe& p) -> juce::Component& { return p.duckChip(); }, { 683, 308, 133, 28 } },
        { "beatChips[3]", [] (EditorProbe& p) -> juce::Component& { return p.beatChips()[3]; }, { 452, 424, 88, 26 } },
        { "targetBarChips[1]", [] (EditorProbe& p) -> juce::Component& { return p.targetBarChips()[1]; }, { 313, 251, 69, 28 } },
        { "gridChips[3]", [] (EditorProbe& p) -> juce::Component& { return p.gridChips()[3]; }, { 459, 308, 69, 28 } },
        { "laneMuteToggles[2]", [] (EditorProbe& p) -> juce::Component& { return p.laneMuteToggles()[2]; }, { 98, 336, 24, 26 } },
        { "laneSourceBoxes[1]", [] (EditorProbe& p) -> juce::Component& { return p.laneSourceBoxes()[1]; }, { 128, 284, 112, 24 } },
        { "laneLoadButtons[0]", [] (EditorProbe& p) -> juce::Component& { return p.laneLoadButtons()[0]; }, { 726, 355, 94, 28 } },
        { "laneLoadButtons[3]", [] (EditorProbe& p) -> juce::Component& { return p.laneLoadButtons()[3]; }, { 244, 383, 32, 27 } },
        { "laneLevelKnobs[3]", [] (EditorProbe& p) -> juce::Component& { return p.laneLevelKnobs()[3]; }, { 280, 380, 26, 34 } },
        { "laneTuneKnobs[0]", [] (EditorProbe& p) -> juce::Component& { return p.laneTuneKnobs()[0]; }, { 310, 236, 30, 34 } },
        { "stepButtons[0][3]", [] (EditorProbe& p) -> juce::Component& { return p.stepButtons()[0][3]; }, { 181.5f, 458, 48.5f, 56 } },
        { "stepButtons[2][15]", [] (EditorProbe& p) -> juce::Component& { return p.stepButtons()[2][15]; }, { 763.5f, 458, 48.5f, 56 } },
        { "sampleMixSlider", [] (EditorProbe& p) -> juce::Component& { return p.sampleMixSlider(); }, { 342, 486, 206, 24 } },
        { "replaceSlider", [] (EditorProbe& p) -> juce::Component& { return p.replaceSlider(); }, { 570, 486, 244, 24 } },
        { "pressureSlider", [] (EditorProbe& p) -> juce::Component& { return p.pressureSlider(); }, { 610, 269, 214, 30 } },
        { "voidSlider", [] (EditorProbe& p) -> juce::Component& { return p.voidSlider(); }, { 610, 347, 214, 30 } },
        { "stutterMixSlider", [] (EditorProbe& p) -> juce::Component& { return p.stutterMixSlider(); }, { 610, 191, 214, 30 } },
        { "patternBox", [] (EditorProbe& p) -> juce::Component& { return p.patternBox(); }, { 36, 466, 140, 25 } },
        { "fillLengthBox", [] (EditorProbe& p) -> juce::Component& { return p.fillLengthBox(); }, { 294, 171, 104, 28 } },
        { "dropGridBox", [] (EditorProbe& p) -> juce::Component& { return p.dropGridBox(); }, { 404, 171, 164, 28 } },
        { "gapBox", [] (EditorProbe& p) -> juce::Component& { return p.gapBox(); }, { 188, 466, 86, 25 } },
        { "fxPowerSliders[0]", [] (EditorProbe& p) -> juce::Component& { return p.fxPowerSliders()[0]; }, { 35, 458, 93.5f, 16 } },
        { "fxPowerSliders[7]", [] (EditorProbe& p) -> juce::Component& { return p.fxPowerSliders()[7]; }, { 731.5f, 458, 93.5f, 16 } },
        { "fxToggles[5]", [] (EditorProbe& p) -> juce::Component& { return p.fxToggles()[5]; }, { 532.5f, 478, 93.5f, 30 } },
    };
    return table;
}

// Nearest integer with halves to even, as the window placement rounds.
int nearest (double v) { return (int) std::nearbyint (v); }

// The offset is added before rounding, and position and size are rounded separately, so the right
// edge is not rounded on its own. At scale 0.8, step 4's x of 181.5 gives 145.2, so 145, and its
// width of 48.5 gives 38.8, so 39.
juce::Rectangle<int> expectedBounds (juce::Rectangle<float> d, double scale, double ox, double oy)
{
    return { nearest (ox + scale * d.getX()), nearest (oy + scale * d.getY()), nearest (scale * d.getWidth()),
             nearest (scale * d.getHeight()) };
}

struct WindowCase
{
    // The window size, then the scale and the left and top margins expected for it. These are
    // written out by hand, so the test doesn't repeat the layout's own calculation.
    int width, height;
    double scale, ox, oy;
};

class EditorPlacement : public ::testing::TestWithParam<WindowCase>
{
};

TEST_P (EditorPlacement, EveryControlSitsAtItsDesignRectangleScaledToTheWindow)
{
    const auto window = GetParam();
    OpenEditor open (window.width, window.height);
    // Stops here if the editor did not take the requested size; otherwise every row of the table
    // would fail and hide the real cause.
    ASSERT_EQ (open.editor->getWidth(), window.width);
    ASSERT_EQ (open.editor->getHeight(), window.height);

    // A failure doesn't end the loop, so one run lists all misplaced controls by name and window
    // size.
    for (const auto& row : filterPagePlacements())
        EXPECT_EQ (row.control (open.probe).getBounds(), expectedBounds (row.design, window.scale, window.ox, window.oy))
            << row.name << " at " << window.width << " x " << window.height;
}

// The first three windows keep the design's shape, at 688 / 860 = 0.8 and 1204 / 860 = 1.4 for the
// scaled ones. The last is too wide: its height allows a scale of 1, and the spare 140 px is split
// into margins of 70 on either side.
INSTANTIATE_TEST_SUITE_P (Windows, EditorPlacement,
                          ::testing::Values (WindowCase { 860, 600, 1.0, 0, 0 }, WindowCase { 688, 480, 0.8, 0, 0 },
                                             WindowCase { 1204, 840, 1.4, 0, 0 }, WindowCase { 1000, 600, 1.0, 70, 0 }));

TEST (EditorWindow, OpensAtDesignSizeAndResizesOnlyWithinLimitsAtTheFixedRatio)
{
    OpenEditor open;
    EXPECT_EQ (open.editor->getWidth(), 860);
    EXPECT_EQ (open.editor->getHeight(), 600);
    EXPECT_TRUE (open.editor->isResizable());

    auto* constrainer = open.editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 688);
    EXPECT_EQ (constrainer->getMinimumHeight(), 480);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1204);
    EXPECT_EQ (constrainer->getMaximumHeight(), 840);
    // Both size limits lie on this ratio too (688 / 480 and 1204 / 840 equal 860 / 600), so width
    // and height reach their limits together.
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 860.0 / 600.0);

    // Larger than either request, so the constrainer's own limits decide the result and not the
    // screen area.
    const juce::Rectangle<int> limits (0, 0, 4000, 4000);
    auto tooLarge = juce::Rectangle<int> (0, 0, 3000, 2000);
    // checkBounds changes the rectangle in place. The two true flags stand for the bottom and
    // right edges, as when the corner is dragged. The request is 3:2, not the editor's ratio, so
    // both size and shape have to be corrected.
    constrainer->checkBounds (tooLarge, open.editor->getBounds(), limits, false, false, true, true);
    EXPECT_EQ (tooLarge.getWidth(), 1204);
    EXPECT_EQ (tooLarge.getHeight(), 840);

    auto tooSmall = juce::Rectangle<int> (0, 0, 100, 100);
    constrainer->checkBounds (tooSmall, open.editor->getBounds(), limits, false, false, true, true);
    EXPECT_EQ (tooSmall.getWidth(), 688);
    EXPECT_EQ (tooSmall.getHeight(), 480);
}

TEST (EditorWindow, FooterStripMapsToTheWindowAtEveryScale)
{
    // At 0.8 the strip's exact rectangle is 19.2, 425.6, 649.6 x 35.2, and at 1.4 it is 33.6,
    // 744.8, 1136.8 x 61.6. Values on both sides of a half show that the canvas rounds to nearest
    // and doesn't truncate.
    const juce::Rectangle<float> footer (24, 532, 812, 44);
    EXPECT_EQ (DesignCanvas ({ 0, 0, 688, 480 }).toWindow (footer), juce::Rectangle<int> (19, 426, 650, 35));
    EXPECT_EQ (DesignCanvas ({ 0, 0, 1204, 840 }).toWindow (footer), juce::Rectangle<int> (34, 745, 1137, 62));
    EXPECT_EQ (DesignCanvas ({ 0, 0, 860, 600 }).toWindow (footer), juce::Rectangle<int> (24, 532, 812, 44));
}

TEST (EditorPages, FilterPageShowsItsControlsAndHidesTheOtherPages)
{
    OpenEditor open;
    auto& p = open.probe;

    // The tabs have places in the table above but stay invisible here.
    for (auto* tab : { &p.filterTab(), &p.fillTab(), &p.stutterTab() })
        EXPECT_FALSE (tab->isVisible());
    for (auto& row : p.programRows())
        EXPECT_TRUE (row.isVisible());

    // Collects pointers into the open editor, so the list must not outlive it. Checking in one
    // loop lets a failure name the component concerned.
    std::vector<juce::Component*> shown { &p.programBox(), &p.outputSlider(), &p.bypassToggle(), &p.limiterToggle(),
                                          &p.intensitySlider(), &p.stereoMinSlider(), &p.loopToggle(),
                                          &p.loopLengthBox(), &p.pitchToggle(), &p.pitchShiftSlider() };
    for (int m = 0; m < 8; ++m)
    {
        shown.push_back (&p.fxToggles()[(size_t) m]);
        shown.push_back (&p.fxPowerSliders()[(size_t) m]);
    }
    for (auto* c : shown)
        EXPECT_TRUE (c->isVisible()) << c->getName();

    // Controls of the other pages, which exist in the editor all the time and are just not
    // visible; the loops below add the step buttons and the controls that come in fours.
    std::vector<juce::Component*> hidden { &p.stutterMixSlider(), &p.pressureSlider(), &p.voidSlider(),
                                           &p.sampleMixSlider(), &p.replaceSlider(), &p.patternBox(),
                                           &p.keyModeBox(), &p.sampleFamilyBox(), &p.scanButton(),
                                           &p.listenButton(), &p.userRootBox(), &p.resetPatternButton(),
                                           &p.replaceChip(), &p.duckChip(), &p.laneLoadButtons()[0] };
    for (auto& row : p.stepButtons())
        for (auto& step : row)
            hidden.push_back (&step);
    for (int b = 0; b < 4; ++b)
    {
        hidden.push_back (&p.targetBarChips()[(size_t) b]);
        hidden.push_back (&p.beatChips()[(size_t) b]);
        hidden.push_back (&p.laneSourceBoxes()[(size_t) b]);
        hidden.push_back (&p.laneLevelKnobs()[(size_t) b]);
    }
    for (auto* c : hidden)
        EXPECT_FALSE (c->isVisible()) << c->getName();

    // Hiding is not enough for the steps: they must also be disabled and not marked as kick steps.
    // A property that was never set reads as false, so a missing one passes as well.
    for (auto& row : p.stepButtons())
        for (auto& step : row)
        {
            EXPECT_FALSE (step.isEnabled());
            EXPECT_FALSE ((bool) step.getProperties()["performKickStep"]);
        }
    // The knob is shared with the fill page, where this property turns it into an arm switch. Here
    // it must be off, so that the knob covers its whole range.
    EXPECT_FALSE ((bool) p.intensitySlider().getProperties()["binaryArm"]);
}

TEST (EditorLifecycle, BuildsAndTearsDownAtEverySizeLimit)
{
    for (const auto& [w, h] : { std::pair { 688, 480 }, std::pair { 860, 600 }, std::pair { 1204, 840 } })
    {
        OpenEditor open (w, h);
        EXPECT_EQ (open.editor->getBounds(), juce::Rectangle<int> (0, 0, w, h));
        // Compares addresses: the knob must use the very object the editor uses, not an equal one
        // of its own.
        EXPECT_EQ (&open.editor->getLookAndFeel(), &open.probe.intensitySlider().getLookAndFeel());
        // Destroys just the editor; the processor lives on and can still send parameter changes.
        // The next step has no expectation of its own: a listener left behind by a control would
        // show up as a crash or a memory checker's report.
        open.editor.reset();

        // Parameter changes after teardown must not reach the destroyed controls.
        open.processor.apvts.getParameter ("intensity")->setValueNotifyingHost (0.25f);

        // An editor opened again shows what changed while none was open.
        GrimvaneEditor reopened (open.processor);
        // The parameter was set to a normalised 0.25, which is 25 on the knob's 0 to 100 range.
        // The reopened editor is declared after open, so it is destroyed first, while its
        // processor still exists.
        EXPECT_NEAR (EditorProbe { reopened }.intensitySlider().getValue(), 25.0, 1.0e-6);
    }
}
} // namespace
