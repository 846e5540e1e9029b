/*
 * Checks how the fill and cut pages differ from the filter page: which controls show, where they
 * move, which steps can be edited and which pattern cells are lit. EditorOnPage opens an editor on
 * the page of a given engine, optionally with a program number and a function that prepares the
 * processor. Most checks read component state through EditorProbe, while the last test reads
 * pixels of a snapshot. A later change to the processor's programs reaches the controls through a
 * tick, so the tests tick before they look again.
 */
#include "editor/EditorStyle.h"
#include "support/EditorImages.h"
#include "support/EditorProbe.h"

#include <gtest/gtest.h>

namespace
{
TEST (EditorPages, FillPageShowsItsChipsAndTheEditedBeatOnly)
{
    EditorOnPage page (EngineKind::sampleBuild);
    EditorProbe p { *page.editor };

    for (auto* c : std::initializer_list<juce::Component*> { &p.keyModeBox(), &p.keyRootBox(), &p.sampleFamilyBox(),
                                                            &p.sampleChoiceBox(), &p.scanButton(), &p.listenButton(),
                                                            &p.replaceChip(), &p.duckChip(), &p.targetBarChips()[0],
                                                            &p.gridChips()[3], &p.beatChips()[2], &p.fillLengthChips()[1] })
        EXPECT_TRUE (c->isVisible());
    for (auto* c : std::initializer_list<juce::Component*> { &p.stereoMinSlider(), &p.loopToggle(), &p.fxToggles()[0],
                                                            &p.patternBox(), &p.sampleMixSlider(), &p.stutterMixSlider(),
                                                            &p.fillTab(), &p.resetPatternButton() })
        EXPECT_FALSE (c->isVisible());
    for (auto& row : p.programRows())
        EXPECT_FALSE (row.isVisible()) << "program rows belong to the filter page";

    // Each row of buttons belongs to one beat, and only the row of the edited beat shows. Here
    // that is row 3, the last beat.
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ (p.stepButtons()[(size_t) r][0].isVisible(), r == 3) << r;
    EXPECT_TRUE ((bool) p.stepButtons()[3][5].getProperties()["performKickStep"]);
    // The default grid (8 hits per beat) leaves every second step of the edited beat editable.
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ (p.stepButtons()[3][(size_t) s].isEnabled(), s % 2 == 0) << s;
    // A step that the grid would allow still stays disabled when its beat is not the one being
    // edited.
    EXPECT_FALSE (p.stepButtons()[2][0].isEnabled());
    EXPECT_FALSE (p.userRootBox().isVisible());
    EXPECT_FALSE (p.laneLoadButtons()[0].isVisible());

    EXPECT_TRUE ((bool) p.intensitySlider().getProperties()["binaryArm"]);
    EXPECT_EQ (p.intensitySlider().getTooltip(),
               "Click for exact OFF/ON. Drag and release below or above halfway to snap OFF/ON.");
    EXPECT_EQ (propertyColour (p.intensitySlider(), editorPalette::brass), editorPalette::voltage);
    // The filter page has this slider at 318, 158 with a side of 220, so changing pages must set
    // new bounds as well as visibility.
    EXPECT_EQ (p.intensitySlider().getBounds(), juce::Rectangle<int> (37, 240, 164, 164));
    EXPECT_EQ (p.programBox().getBounds(), juce::Rectangle<int> (36, 171, 250, 28));
    EXPECT_EQ (p.pressureSlider().getBounds(), juce::Rectangle<int> (446, 466, 130, 25));
    EXPECT_EQ (p.pressureSlider().getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (p.programBox().getNumItems(), 12);
}

TEST (EditorPages, FillPageShowsTheUserSampleControlsForTheUserFamilyAndFollowsTheGrid)
{
    EditorOnPage page (EngineKind::sampleBuild, 0,
                       [] (GrimvaneProcessor& processor)
                       {
                           processor.buildSourceKind.store (4);
                           // The coarsest spacing tested here: it leaves only steps 0 and 8 of the
                           // sixteen editable, against every second step on the default grid.
                           processor.buildGridDivision.store (0);
                       });
    EditorProbe p { *page.editor };

    EXPECT_TRUE (p.userRootBox().isVisible());
    EXPECT_TRUE (p.laneLoadButtons()[0].isVisible());
    EXPECT_EQ (p.userRootBox().getBounds(), juce::Rectangle<int> (634, 355, 84, 28));
    EXPECT_EQ (p.laneLoadButtons()[0].getBounds(), juce::Rectangle<int> (726, 355, 94, 28));
    EXPECT_FALSE (p.laneLoadButtons()[1].isVisible());
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ (p.stepButtons()[3][(size_t) s].isEnabled(), s % 8 == 0) << s;
    // No fill sample root is known, so the key controls are disabled.
    EXPECT_FALSE (p.keyModeBox().isEnabled());
    EXPECT_FALSE (p.keyRootBox().isEnabled());
    EXPECT_FALSE (p.listenButton().isEnabled());
}

TEST (EditorPages, CutPageShowsItsSlidersAndKeepsTheirTextBoxesRemovedAfterward)
{
    EditorOnPage page (EngineKind::stutter, 4);
    EditorProbe p { *page.editor };

    for (auto* c : { &p.stutterMixSlider(), &p.pressureSlider(), &p.voidSlider() })
    {
        EXPECT_TRUE (c->isVisible());
        EXPECT_EQ (c->getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ (propertyColour (*c, editorPalette::brass), editorPalette::signalMint);
    }
    EXPECT_FALSE (p.stereoMinSlider().isVisible());
    EXPECT_FALSE ((bool) p.intensitySlider().getProperties()["binaryArm"]);
    // Combo box item ids start at 1, because JUCE keeps 0 for no selection, so program 4 has id 5.
    EXPECT_EQ (p.programBox().getSelectedId(), 5);

    // Back on the filter page the cut slider keeps the text box it lost.
    for (int i = 0; i < page.processor.programCount; ++i)
        page.processor.programs[(size_t) i].engine = EngineKind::transitionFx;
    // Stored after all programs have changed engine, so whichever one is current belongs to the
    // filter page by the time the tick reads it.
    page.processor.currentProgram.store (2);
    p.tick();
    EXPECT_TRUE (p.stereoMinSlider().isVisible());
    EXPECT_FALSE (p.stutterMixSlider().isVisible());
    EXPECT_EQ (p.stutterMixSlider().getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (p.programRows()[2].getToggleState(), true);
}

TEST (EditorPages, CutPageDrawsTheLitCellsOfTheCurrentPattern)
{
    struct Case
    {
        int program;
        std::vector<int> lit;
    };
    const std::vector<Case> cases {
        { 10, { 0, 1, 3, 4, 7, 8, 10, 13, 15 } },
        { 11, { 12, 13, 14 } },
        { 3, { 0, 3, 6, 9, 12, 15 } },
    };

    for (const auto& c : cases)
    {
        EditorOnPage page (EngineKind::stutter, c.program);
        auto* intensity = page.processor.apvts.getParameter ("intensity");
        intensity->setValueNotifyingHost (1.0f);

        // A scale of 1 keeps image pixels equal to editor coordinates, which the fixed sample
        // positions below rely on.
        const auto image = page.editor->createComponentSnapshot (page.editor->getLocalBounds(), true, 1.0f);
        // Written before the pixel checks, so the picture is there to look at when one of them
        // fails.
        writePng (image, "editor-cut-" + juce::String (c.program) + ".png");

        for (int j = 0; j < 15; ++j)
        {
            const bool lit = std::find (c.lit.begin(), c.lit.end(), j) != c.lit.end();
            // Split cells leave their middle dark, so sample a bar's left part.
            const auto px = image.getPixelAt ((int) (38.0f + 48.7f * (float) j) + 6, 504);
            // Compares two truth values, so a dark cell painted mint fails just as a lit cell left
            // dark does. For program 3, cell 3 is read at x = 184 + 6 = 190 and must be mint,
            // while cell 4, at 232 + 6 = 238, must not be.
            EXPECT_EQ (near (px, editorPalette::signalMint, 10), lit) << "program " << c.program << " cell " << j;
        }
    }
}
} // namespace
