/*
 * Checks the wiring between the editor's controls and the processor's parameters, then the fixed
 * texts and properties of those controls. The binding tests change one side and read the other: a
 * control is set with a synchronous notification and the parameter is read, then the parameter is
 * written and the control is read. EditorProbe gives access to the controls, while plainValue and
 * setPlainValue work on the parameter by its id. The later tests only read tooltips, captions,
 * styles and accents from a newly opened editor.
 */
#include "support/EditorProbe.h"
#include "support/ParameterValues.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// One row pairs a parameter id with a way to find its slider. The slider is a function of the
// probe, not a reference, so the table can be built before an editor exists. The two values must
// differ, or the second check would pass on what the first one left behind.
struct SliderBinding
{
    const char* id;
    std::function<juce::Slider&(EditorProbe&)> slider;
    float fromControl, fromHost;
};

TEST (EditorBindings, SlidersAndParametersFollowEachOther)
{
    // Ids count lanes from 1 and the arrays from 0, so buildLane3Level belongs to knob 2.
    const std::vector<SliderBinding> bindings {
        { "intensity", [] (EditorProbe& p) -> juce::Slider& { return p.intensitySlider(); }, 62, 17 },
        { "output", [] (EditorProbe& p) -> juce::Slider& { return p.outputSlider(); }, -6, 3 },
        { "stereoMin", [] (EditorProbe& p) -> juce::Slider& { return p.stereoMinSlider(); }, 40, 80 },
        { "pitchShift", [] (EditorProbe& p) -> juce::Slider& { return p.pitchShiftSlider(); }, -5, 7 },
        { "stutterMix", [] (EditorProbe& p) -> juce::Slider& { return p.stutterMixSlider(); }, 30, 90 },
        { "hpfPower", [] (EditorProbe& p) -> juce::Slider& { return p.fxPowerSliders()[0]; }, 20, 70 },
        { "pmpPower", [] (EditorProbe& p) -> juce::Slider& { return p.fxPowerSliders()[7]; }, 35, 65 },
        { "buildLane3Level", [] (EditorProbe& p) -> juce::Slider& { return p.laneLevelKnobs()[2]; }, -12, 6 },
        { "buildLane1Tune", [] (EditorProbe& p) -> juce::Slider& { return p.laneTuneKnobs()[0]; }, 5, -7 },
    };

    OpenEditor open;
    for (const auto& b : bindings)
    {
        auto& slider = b.slider (open.probe);
        // The synchronous notification runs the listeners before setValue returns, so the
        // parameter can be read on the next line.
        slider.setValue (b.fromControl, juce::sendNotificationSync);
        EXPECT_NEAR (plainValue (open.processor, b.id), b.fromControl, 0.01) << b.id;

        setPlainValue (open.processor, b.id, b.fromHost);
        EXPECT_NEAR (slider.getValue(), b.fromHost, 0.01) << b.id;
    }
}

TEST (EditorBindings, TogglesAndParametersFollowEachOther)
{
    OpenEditor open;
    auto& p = open.probe;
    // These are plain pointers into the editor, so the editor has to be open before the table is
    // built and must outlive it.
    const std::vector<std::pair<const char*, juce::ToggleButton*>> toggles {
        { "bypass", &p.bypassToggle() }, { "limiter", &p.limiterToggle() },  { "loopOn", &p.loopToggle() },
        { "pitchOn", &p.pitchToggle() }, { "nseOn", &p.fxToggles()[3] },     { "flgOn", &p.fxToggles()[6] },
        { "buildLane2Mute", &p.laneMuteToggles()[1] },
    };
    for (const auto& [id, toggle] : toggles)
    {
        const bool before = toggle->getToggleState();
        // Any plain value above 0.5 counts as on. The two sides must agree before the flip,
        // otherwise the later checks would prove nothing.
        EXPECT_EQ (before, plainValue (open.processor, id) > 0.5f) << id;

        toggle->setToggleState (! before, juce::sendNotificationSync);
        EXPECT_EQ (plainValue (open.processor, id) > 0.5f, ! before) << id;

        // The host writes the old state back. A toggle that started off goes on by the control,
        // then off by the parameter, and ends as it began.
        setPlainValue (open.processor, id, before ? 1.0f : 0.0f);
        EXPECT_EQ (toggle->getToggleState(), before) << id;
    }
}

TEST (EditorBindings, ChoiceBoxesListTheParametersChoicesAndFollowThem)
{
    OpenEditor open;
    auto& p = open.probe;

    EXPECT_EQ (p.patternBox().getItemText (0), "Scene");
    // Item ids start at 1 because a ComboBox uses id 0 for no selection. The parameter value
    // matches the item index, not the id.
    EXPECT_EQ (p.patternBox().getItemId (0), 1);
    EXPECT_EQ (p.laneSourceBoxes()[1].getNumItems(), 14);
    EXPECT_EQ (p.keyRootBox().getItemText (11), "B");

    p.gapBox().setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_EQ (plainValue (open.processor, "buildGap"), 3.0f);
    setPlainValue (open.processor, "buildGap", 5.0f);
    EXPECT_EQ (p.gapBox().getSelectedItemIndex(), 5);

    ASSERT_EQ (p.loopLengthBox().getNumItems(), 14);
    // The last of 14 items has index 13, so this pins the end of the list as well as its length.
    EXPECT_EQ (p.loopLengthBox().getItemText (13), "4/1");
    p.loopLengthBox().setSelectedItemIndex (9, juce::sendNotificationSync);
    EXPECT_EQ (plainValue (open.processor, "loopLength"), 9.0f);
    setPlainValue (open.processor, "loopLength", 2.0f);
    EXPECT_EQ (p.loopLengthBox().getText(), "1/16");
}

// The kick lane offers 6 items where the second lane's box offers 14, so item index and parameter
// value cannot match throughout: item 3 is value 3, but item 5 is value 13.
TEST (EditorBindings, KickSourceBoxMapsItsSixItemsOntoTheLaneSampleParameter)
{
    OpenEditor open;
    auto& kick = open.probe.laneSourceBoxes()[0];
    ASSERT_EQ (kick.getNumItems(), 6);
    EXPECT_EQ (kick.getText(), "SCENE KICK");

    kick.setSelectedItemIndex (5, juce::sendNotificationSync);
    EXPECT_EQ (plainValue (open.processor, "buildLane1Sample"), 13.0f);
    kick.setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_EQ (plainValue (open.processor, "buildLane1Sample"), 3.0f);

    setPlainValue (open.processor, "buildLane1Sample", 4.0f);
    EXPECT_EQ (kick.getText(), "KV SUB C");
    // Value 7 has no item in this box. The box then shows a text of its own and reports id 0, so
    // no item is falsely shown as selected.
    setPlainValue (open.processor, "buildLane1Sample", 7.0f);
    EXPECT_EQ (kick.getText(), "PRESET KICK");
    EXPECT_EQ (kick.getSelectedId(), 0);
}

TEST (EditorBindings, NewEditorShowsTheCurrentKickSource)
{
    juce::ScopedJuceInitialiser_GUI gui;
    GrimvaneProcessor processor;
    // The parameter is set before the editor exists, so no later change tells the box about it.
    // The editor has to read the current value while it is being built.
    setPlainValue (processor, "buildLane1Sample", 13.0f);
    GrimvaneEditor editor (processor);
    EXPECT_EQ (EditorProbe { editor }.laneSourceBoxes()[0].getText(), "USER WAV");
}

TEST (EditorTooltips, EveryGivenTooltipIsOnItsControlAndTheEditorOwnsATooltipWindow)
{
    OpenEditor open;
    auto& p = open.probe;
    // The window shows whatever tooltip the control under a resting pointer
    // carries; without a display it reports nothing itself, so the controls'
    // own texts are checked.
    EXPECT_EQ (p.tooltipWindow().getParentComponent(), open.editor.get());

    EXPECT_EQ (p.fxToggles()[3].getTooltip(),
               "AIR adds input-following filtered noise. Switch it off for a noise-free sweep.");
    // Toggle 3 is the exception among the eight; the others must stay without a tooltip.
    for (const int m : { 0, 1, 2, 4, 5, 6, 7 })
        EXPECT_EQ (p.fxToggles()[(size_t) m].getTooltip(), "") << m;
    EXPECT_EQ (p.intensitySlider().getTooltip(), "Automate the main effect amount.");
    EXPECT_EQ (p.laneMuteToggles()[1].getTooltip(), "Mute SN / CLAP without changing its pattern");
    EXPECT_EQ (p.laneLoadButtons()[3].getTooltip(), "Load a user WAV into FILL / FX");
    // Tooltips count from 1 and the arrays from 0: row 2, step 4 reads as beat 3, step 5.
    EXPECT_EQ (p.stepButtons()[2][4].getTooltip(), "Beat 3, step 5: click to cycle Off, Hit, Accent");
    EXPECT_EQ (p.gridChips()[1].getTooltip(), "Grid 1/16 / 4 hits inside each active beat");
    EXPECT_EQ (p.targetBarChips()[2].getTooltip(), "Fill at the end of phrase bar 3; select any combination of bars");
    EXPECT_EQ (p.fillLengthChips()[1].getTooltip(), "Fill length ending exactly on the next drop: 2 BEATS");
    EXPECT_EQ (p.dropGridBox().getTooltip(), "Legacy turnaround grid retained for session compatibility.");
}

TEST (EditorControls, CarryTheirCaptionsStylesAndAccents)
{
    OpenEditor open;
    auto& p = open.probe;
    // A colour with full alpha does not fit a positive 32-bit int: 0xFF5A86FF is 4284122879. Both
    // sides are therefore compared as 64-bit values.
    const auto accentOf = [] (juce::Component& c) { return (juce::int64) c.getProperties()["accent"]; };

    EXPECT_EQ (p.fxToggles()[0].getButtonText(), "CUT");
    EXPECT_EQ (p.fxToggles()[7].getButtonText(), "PULSE");
    EXPECT_EQ (p.bypassToggle().getButtonText(), "BYPASS");
    EXPECT_EQ (p.resetPatternButton().getButtonText(), "RESET PATTERN");
    // The component name is separate from the visible caption, so changing one leaves the other
    // alone; both are pinned.
    EXPECT_EQ (p.resetPatternButton().getName(), "RECALL");
    EXPECT_EQ (p.scanButton().getButtonText(), "SCAN");
    EXPECT_EQ (p.laneLoadButtons()[0].getButtonText(), "LOAD WAV");
    EXPECT_EQ (p.laneLoadButtons()[2].getButtonText(), "WAV");

    EXPECT_EQ (accentOf (p.limiterToggle()), (juce::int64) 0xFF5A86FF);
    EXPECT_EQ (accentOf (p.fxPowerSliders()[4]), (juce::int64) 0xFFD7B86E);
    EXPECT_EQ (accentOf (p.duckChip()), (juce::int64) 0xFFD7B86E);
    EXPECT_EQ (accentOf (p.listenButton()), (juce::int64) 0xFF5EEDC8);
    EXPECT_EQ (accentOf (p.programRows()[0]), (juce::int64) 0xFFD7B86E);

    EXPECT_EQ (p.outputSlider().getTextValueSuffix(), " dB");
    EXPECT_EQ (p.pitchShiftSlider().getTextValueSuffix(), " st");
    EXPECT_EQ (p.outputSlider().getTextBoxPosition(), juce::Slider::TextBoxRight);
    EXPECT_EQ (p.fxPowerSliders()[0].getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_TRUE ((bool) p.laneLevelKnobs()[0].getProperties()["compactKnob"]);
    // A shared non-zero group id makes the grid chips exclusive. Id 0 means no group, which lets
    // several target bars be on together.
    EXPECT_EQ (p.gridChips()[0].getRadioGroupId(), 19014);
    EXPECT_EQ (p.targetBarChips()[0].getRadioGroupId(), 0);
    EXPECT_TRUE (p.filterTab().getClickingTogglesState());
    EXPECT_FALSE (p.programRows()[0].getClickingTogglesState());
}
} // namespace
