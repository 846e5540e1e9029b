/*
 * Places the editor's controls on the design canvas and decides, for the page held in shownEngine,
 * which of them are shown, enabled and restyled. Engine 0 is the filter page, 1 the fill page and
 * 2 the rhythmic cut. A page change needs shownEngine set before updateModeVisibility runs: that
 * method sets visibility, settles the step buttons through updateStepGridVisibility, restyles the
 * sliders and calls resized last. resized on its own only moves and scales controls, and leaves
 * visibility as it was.
 */
#include "core/PluginProcessor.h"
#include "editor/DesignCanvas.h"
#include "editor/EditorStyle.h"
#include "editor/FillGrid.h"
#include "editor/PluginEditor.h"

// Every control has one rectangle on the 860 x 600 design canvas (a few move
// on the fill page); it gets it whether or not it is visible.
void GrimvaneEditor::resized()
{
    const DesignCanvas canvas (getLocalBounds());
    // The look gets the new scale before any bounds change, because setBounds can run a child's
    // own resized at once.
    look.setScale (canvas.scale);
    // The value boxes of the horizontal sliders are 55 x 18 on the design;
    // the pages that remove a box keep it removed.
    for (auto* slider : { &outputSlider, &stereoMinSlider, &pitchShiftSlider, &sampleMixSlider, &pressureSlider, &voidSlider,
                          &replaceSlider, &stutterMixSlider })
        if (slider->getTextBoxPosition() != juce::Slider::NoTextBox)
            slider->setTextBoxStyle (slider->getTextBoxPosition(), ! slider->isTextBoxEditable(),
                                     juce::roundToInt (55.0f * canvas.scale), juce::roundToInt (18.0f * canvas.scale));
    const bool fillPage = shownEngine == 1;
    // Takes design coordinates and converts them to window pixels, so the numbers below stay the
    // same at every window size.
    const auto place = [&canvas] (juce::Component& c, float x, float y, float w, float h)
    { c.setBounds (canvas.toWindow ({ x, y, w, h })); };

    place (outputSlider, 528, 34, 144, 30);
    place (bypassToggle, 682, 35, 66, 28);
    place (limiterToggle, 758, 35, 66, 28);
    place (filterTab, 24, 88, 270, 48);
    place (fillTab, 294, 88, 271, 48);
    place (stutterTab, 565, 88, 271, 48);
    if (fillPage)
        place (programBox, 36, 171, 250, 28);
    else
        place (programBox, 36, 177, 210, 30);
    // Rows are 17 tall on an 18 pitch, which leaves one design unit between them: row 0 starts at
    // y 214 and row 11 at 412.
    for (int i = 0; i < (int) programRows.size(); ++i)
        place (programRows[(size_t) i], 36, 214.0f + 18.0f * (float) i, 210, 17);
    if (fillPage)
        place (intensitySlider, 37, 240, 164, 164);
    else
        place (intensitySlider, 318, 158, 220, 220);
    // Controls of different pages may claim the same area, such as loopToggle here and
    // stutterMixSlider further down. That works because updateModeVisibility never shows both at
    // once.
    place (loopToggle, 610, 179, 66, 28);
    place (loopLengthBox, 684, 179, 140, 28);
    place (pitchToggle, 610, 239, 66, 28);
    place (pitchShiftSlider, 684, 239, 140, 28);
    place (stereoMinSlider, 610, 299, 214, 28);
    place (resetPatternButton, 730, 424, 90, 26);
    place (keyModeBox, 240, 355, 76, 28);
    place (listenButton, 322, 355, 76, 28);
    place (keyRootBox, 404, 355, 58, 28);
    place (userRootBox, 634, 355, 84, 28);
    place (editFillButton, 730, 355, 90, 28);
    place (sampleFamilyBox, 300, 171, 92, 28);
    place (sampleChoiceBox, 398, 171, 132, 28);
    place (scanButton, 536, 171, 52, 28);
    // Chips are 70 wide on a 75 pitch, so chip 2 starts at x 750 and ends at 820.
    for (int k = 0; k < (int) fillLengthChips.size(); ++k)
        place (fillLengthChips[(size_t) k], 600.0f + 75.0f * (float) k, 171, 70, 28);
    place (replaceChip, 544, 308, 133, 28);
    place (duckChip, 683, 308, 133, 28);
    for (int b = 0; b < 4; ++b)
    {
        place (beatChips[(size_t) b], 176.0f + 92.0f * (float) b, 424, 88, 26);
        place (targetBarChips[(size_t) b], 240.0f + 73.0f * (float) b, 251, 69, 28);
        place (gridChips[(size_t) b], 240.0f + 73.0f * (float) b, 308, 69, 28);
    }
    // Lanes are 48 apart and each control is offset from its lane's top y0, so lane 1 starts at y
    // 280 and its source box at 284.
    for (int i = 0; i < buildLaneCount; ++i)
    {
        const auto y0 = 232.0f + 48.0f * (float) i;
        place (laneMuteToggles[(size_t) i], 98, y0 + 8, 24, 26);
        place (laneSourceBoxes[(size_t) i], 128, y0 + 4, 112, 24);
        // The first lane's load button sits in the key row beside userRootBox, since both appear
        // together for a user sample. The other buttons stay within their lanes.
        if (i == 0)
            place (laneLoadButtons[0], 726, 355, 94, 28);
        else
            place (laneLoadButtons[(size_t) i], 244, y0 + 7, 32, 27);
        place (laneLevelKnobs[(size_t) i], 280, y0 + 4, 26, 34);
        place (laneTuneKnobs[(size_t) i], 310, y0 + 4, 30, 34);
    }
    // All four beat rows get the same sixteen rectangles. They lie on top of each other, and
    // updateStepGridVisibility must leave at most one row visible. Step 15 starts at x 763.5 and
    // ends at 812.
    for (auto& row : stepButtons)
        for (int s = 0; s < 16; ++s)
            place (row[(size_t) s], 36.0f + 48.5f * (float) s, 458, 48.5f, 56);
    place (sampleMixSlider, 342, 486, 206, 24);
    place (replaceSlider, 570, 486, 244, 24);
    if (fillPage)
    {
        place (pressureSlider, 446, 466, 130, 25);
        place (voidSlider, 590, 466, 130, 25);
    }
    else
    {
        place (pressureSlider, 610, 269, 214, 30);
        place (voidSlider, 610, 347, 214, 30);
    }
    place (stutterMixSlider, 610, 191, 214, 30);
    place (patternBox, 36, 466, 140, 25);
    place (fillLengthBox, 294, 171, 104, 28);
    place (dropGridBox, 404, 171, 164, 28);
    place (gapBox, 188, 466, 86, 25);
    // The power slider and the toggle of a module share one column. Columns are 93.5 wide on a
    // 99.5 pitch, so the eighth starts at x 731.5 and ends at 825.
    for (int m = 0; m < fxModuleCount; ++m)
    {
        place (fxPowerSliders[(size_t) m], 35.0f + 99.5f * (float) m, 458, 93.5f, 16);
        // 30 tall, so the deck caption below them stays clear of the plate's edge.
        place (fxToggles[(size_t) m], 35.0f + 99.5f * (float) m, 478, 93.5f, 30);
    }
}

void GrimvaneEditor::updateModeVisibility()
{
    const auto m = shownEngine;

    for (auto* tab : { &filterTab, &fillTab, &stutterTab })
        tab->setVisible (false);

    const int count = countProgramsOf (m);
    // Rows past the engine's program count are hidden as well, so a shorter program list leaves no
    // stale rows behind.
    for (int i = 0; i < (int) programRows.size(); ++i)
        programRows[(size_t) i].setVisible (m == 0 && i < count);

    for (auto* c : std::initializer_list<juce::Component*> { &stereoMinSlider, &loopToggle, &loopLengthBox, &pitchToggle,
                                                            &pitchShiftSlider })
        c->setVisible (m == 0);
    for (int i = 0; i < fxModuleCount; ++i)
    {
        fxToggles[(size_t) i].setVisible (m == 0);
        fxPowerSliders[(size_t) i].setVisible (m == 0);
    }

    for (auto* c : std::initializer_list<juce::Component*> { &sampleMixSlider, &replaceSlider, &patternBox, &fillLengthBox,
                                                            &dropGridBox, &gapBox, &editFillButton })
        c->setVisible (false);
    for (int i = 0; i < buildLaneCount; ++i)
        for (auto* c : std::initializer_list<juce::Component*> { &laneSourceBoxes[(size_t) i], &laneMuteToggles[(size_t) i],
                                                                &laneLevelKnobs[(size_t) i], &laneTuneKnobs[(size_t) i] })
            c->setVisible (false);

    // Gathers the fill page's controls in one list, so that a single loop shows or hides them
    // together. Those that also depend on the sample source or a custom pattern are handled
    // separately below.
    std::vector<juce::Component*> fillOnly { &keyModeBox, &keyRootBox, &sampleFamilyBox, &sampleChoiceBox, &scanButton,
                                             &listenButton, &replaceChip, &duckChip };
    for (int b = 0; b < 4; ++b)
        for (auto* chip : { &targetBarChips[(size_t) b], &gridChips[(size_t) b], &beatChips[(size_t) b] })
            fillOnly.push_back (chip);
    for (auto& chip : fillLengthChips)
        fillOnly.push_back (&chip);
    for (auto* c : fillOnly)
        c->setVisible (m == 1);

    // The key and user-sample controls follow the fill sample's family and root.
    const bool userSample = m == 1 && processorRef.buildSourceKind.load() == 4;
    // A negative root means that the sample has no known pitch. The key controls then stay visible
    // on the fill page but are disabled.
    const bool rootKnown = m == 1 && currentSampleRoot() >= 0;
    // The mode is read from the box's text, so renaming the item that contains "manual" would
    // change which controls are enabled. Manual mode enables the root box and automatic mode the
    // listen button, never both.
    const bool manualKey = keyModeBox.getText().containsIgnoreCase ("manual");
    keyModeBox.setEnabled (rootKnown);
    keyRootBox.setEnabled (rootKnown && manualKey);
    listenButton.setEnabled (rootKnown && ! manualKey);

    userRootBox.setVisible (userSample);
    resetPatternButton.setVisible (m == 1 && customPatternShown);
    laneLoadButtons[0].setVisible (userSample);
    for (size_t i = 1; i < laneLoadButtons.size(); ++i)
        laneLoadButtons[i].setVisible (false);

    // The step buttons also depend on the edited beat, fill length and grid, so they have their
    // own method, which can be run without a whole page switch.
    updateStepGridVisibility();

    for (auto* c : { &stutterMixSlider, &pressureSlider, &voidSlider })
        c->setVisible (m == 2);

    const auto accent = engineAccent (m);
    intensitySlider.setVisible (true);
    intensitySlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // Removing the text box here also keeps resized from giving the slider a new one, as it skips
    // sliders without a box.
    intensitySlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    intensitySlider.getProperties().set ("compactKnob", false);
    // Marks the knob as an on/off control on the fill page only. The flag is written on every page
    // change, so it can't linger when another engine is shown.
    intensitySlider.getProperties().set ("binaryArm", m == 1);
    setAccent (intensitySlider, accent);
    intensitySlider.setTooltip (m == 1 ? "Click for exact OFF/ON. Drag and release below or above halfway to snap OFF/ON."
                                       : "Automate the main effect amount.");

    // Gives a slider the flat horizontal style without a value box, in the page's accent.
    // clearCompact also resets the compactKnob flag; without it the flag keeps its earlier value.
    const auto restyle = [accent] (juce::Slider& slider, bool clearCompact)
    {
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        if (clearCompact)
            slider.getProperties().set ("compactKnob", false);
        setAccent (slider, accent);
    };
    if (m == 1)
        for (auto* slider : { &sampleMixSlider, &pressureSlider, &voidSlider, &replaceSlider })
            restyle (*slider, true);
    if (m == 2)
    {
        restyle (pressureSlider, true);
        restyle (voidSlider, false);
        stutterMixSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        setAccent (stutterMixSlider, accent);
    }

    // Comes after the style changes because resized looks at each slider's text box position. The
    // explicit call is needed because switching pages leaves the window size unchanged, while
    // several rectangles differ on the fill page.
    resized();
    repaint();
}

// Only the edited beat's row is shown, and only on the fill page; a step can
// be edited when its beat is part of the fill and it lies on the grid.
void GrimvaneEditor::updateStepGridVisibility()
{
    const bool fillPage = shownEngine == 1;
    const int firstRow = fillFirstRow (processorRef.buildDuration.load());
    // The divisor is the spacing of playable steps: grid choice 0 gives 8, so only steps 0 and 8
    // are enabled, and choice 3 gives 1, which enables all sixteen.
    const int divisor = fillGridDivisor (processorRef.buildGridDivision.load());
    for (int r = 0; r < 4; ++r)
        for (int s = 0; s < 16; ++s)
        {
            auto& step = stepButtons[(size_t) r][(size_t) s];
            // A beat before the fill's first row still shows its buttons, but disabled. With
            // duration 1 the first row is 2, so beat 1 would be visible and not editable.
            // stepClicked applies the same limits to clicks.
            const bool edited = fillPage && r == editedBeat;
            step.getProperties().set ("performKickStep", edited);
            step.setVisible (edited);
            step.setEnabled (edited && r >= firstRow && s % divisor == 0);
        }
}
