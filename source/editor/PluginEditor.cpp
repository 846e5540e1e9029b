/*
 * Builds the plug-in window and ties its controls to the processor. The constructor sets look and
 * size, runs the build functions that style, add and bind the controls, then loads the current
 * state into them and starts the timer last; the destructor stops the timer before anything else
 * goes. Controls bound to a parameter follow it through attachments, while the programs are loaded
 * by slot through loadModeSlot.
 */
#include "editor/PluginEditor.h"

#include "core/PluginProcessor.h"
#include "editor/EditorStyle.h"
#include "editor/EditorText.h"

using namespace editorPalette;

namespace
{
// JUCE lets one button per group and parent stay on, so another radio group in this window needs a
// different non-zero number.
constexpr int engineTabRadioGroup = 19012;
} // namespace

GrimvaneEditor::GrimvaneEditor (GrimvaneProcessor& owner) : AudioProcessorEditor (owner), processorRef (owner)
{
    setOpaque (true);
    setLookAndFeel (&look);
    setResizable (true, true);
    // All three sizes share the ratio 860:600, so the limits are the design at 0.8 and 1.4 times
    // its size and do not conflict with the fixed ratio.
    setResizeLimits (688, 480, 1204, 840);
    getConstrainer()->setFixedAspectRatio (860.0 / 600.0);
    // This already calls resized(), before the controls are added, so layout code cannot assume
    // that they have a parent.
    setSize (860, 600);

    // A cache of zeros would look like a grid of OFF cells already shown; -1 is none of the three
    // cell values.
    for (auto& row : stepStateCache)
        row.fill (-1);

    buildHeaderAndPrograms();
    buildMainSliders();

    buildLaneKnobs();
    buildLoopLengthBox();
    buildLanes();
    buildFillSettingBoxes();
    buildFillButtons();
    buildFillChips();
    buildStepGrid();
    buildGlobalToggles();
    buildModules();

    // Text boxes and combo labels copy their colours when they are made, which
    // for most controls was before they had the editor (and its look) as parent.
    sendLookAndFeelChange();

    // From here on the controls exist and can take their first contents; the forced updates do not
    // depend on what was shown before.
    lastProgramIndex = processorRef.currentProgram.load();
    shownEngine = 0;
    rebuildProgramList();
    syncFromProcessor();
    refreshBuildSampleChoices (true);
    updateBuildSelectorDisplay (true);
    updateBuildSequencerDisplay (true);
    shownModuleStrip = currentModuleStrip();

    // About 30 ticks a second.
    startTimer (33);
}

GrimvaneEditor::~GrimvaneEditor()
{
    stopTimer();
    fileChooser.reset();
    // The look is a member, so it is destroyed before the Component base that refers to it; the
    // reference has to be dropped first.
    setLookAndFeel (nullptr);
}

void GrimvaneEditor::buildHeaderAndPrograms()
{
    const std::array<juce::TextButton*, 3> tabs { &filterTab, &fillTab, &stutterTab };
    for (auto* tab : tabs)
    {
        tab->setClickingTogglesState (true);
        tab->setRadioGroupId (engineTabRadioGroup);
        tab->getProperties().set ("modeTab", true);
        addAndMakeVisible (*tab);
    }
    setAccent (filterTab, brass);
    setAccent (fillTab, voltage);
    setAccent (stutterTab, signalMint);
    for (auto* tab : tabs)
        tab->onClick = [this] { showFilterPage(); };

    // The index is -1 when nothing is selected, which is not a slot to load.
    programBox.onChange = [this]
    {
        if (programBox.getSelectedItemIndex() >= 0)
            loadModeSlot (programBox.getSelectedItemIndex());
    };
    addAndMakeVisible (programBox);

    for (int i = 0; i < (int) programRows.size(); ++i)
    {
        auto& row = programRows[(size_t) i];
        // A click only requests slot i and does not flip the row's own toggle state.
        row.setClickingTogglesState (false);
        row.getProperties().set ("programRow", true);
        row.onClick = [this, i] { loadModeSlot (i); };
        addAndMakeVisible (row);
    }
}

void GrimvaneEditor::buildMainSliders()
{
    intensitySlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    intensitySlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    intensitySlider.setTextValueSuffix ("%");
    addAndMakeVisible (intensitySlider);
    // 150 pixels of drag cover the whole range.
    intensitySlider.setMouseDragSensitivity (150);
    intensitySlider.setVelocityBasedMode (false);
    // Keeps a scroll over the knob from changing the intensity, which also arms the fill at 50 and
    // above.
    intensitySlider.setScrollWheelEnabled (false);

    // One row per plain slider, walked twice below: once to style it and once to bind it to its
    // parameter.
    struct MainSlider
    {
        juce::Slider& slider;
        const char* suffix;
        const char* paramId;
    };
    const std::array<MainSlider, 8> mainSliders { {
        { outputSlider, " dB", "output" },
        { stereoMinSlider, "%", "stereoMin" },
        { pitchShiftSlider, " st", "pitchShift" },
        { sampleMixSlider, "%", "sampleMix" },
        { pressureSlider, "%", "buildPressure" },
        { voidSlider, "%", "buildVoid" },
        { replaceSlider, "%", "buildReplace" },
        { stutterMixSlider, "%", "stutterMix" },
    } };

    for (const auto& main : mainSliders)
    {
        main.slider.setSliderStyle (juce::Slider::LinearHorizontal);
        main.slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 55, 18);
        main.slider.setTextValueSuffix (main.suffix);
        addAndMakeVisible (main.slider);
    }

    // Bound before the onValueChange handlers are assigned, so values set while binding do not
    // trigger them.
    bindSlider ("intensity", intensitySlider);
    for (const auto& main : mainSliders)
        bindSlider (main.paramId, main.slider);

    // The output level is drawn by its own slider only, so it does not repaint the editor.
    for (auto* slider : { (juce::Slider*) &intensitySlider, &sampleMixSlider, &pressureSlider, &voidSlider,
                          &replaceSlider, &stutterMixSlider, &stereoMinSlider, &pitchShiftSlider })
        slider->onValueChange = repaintEditor();
}

void GrimvaneEditor::buildLoopLengthBox()
{
    const std::array<const char*, 14> loopLengths { "1/32", "1/32D", "1/16", "1/16D", "1/8", "1/8D", "1/4",
                                                    "1/4D", "1/2",  "1/2D",  "1/1",  "2/1",  "3/1", "4/1" };
    // Item ids start at 1 because JUCE keeps 0 for "nothing selected".
    for (int i = 0; i < (int) loopLengths.size(); ++i)
        loopLengthBox.addItem (loopLengths[(size_t) i], i + 1);
    addAndMakeVisible (loopLengthBox);
    // Attached only after the items are in: the attachment spreads the parameter's range over the
    // item count, so with 14 items a normalised 1.0 selects index 13, "4/1". Adding or removing an
    // item shifts what stored values select.
    comboBoxAttachments.add (new juce::AudioProcessorValueTreeState::ComboBoxAttachment (processorRef.apvts, "loopLength",
                                                                                          loopLengthBox));
}

void GrimvaneEditor::buildGlobalToggles()
{
    bindButton ("bypass", bypassToggle);
    bindButton ("limiter", limiterToggle);
    bindButton ("loopOn", loopToggle);
    bindButton ("pitchOn", pitchToggle);
    setAccent (bypassToggle, brass);
    setAccent (limiterToggle, voltage);
    setAccent (loopToggle, brass);
    setAccent (pitchToggle, brass);
}

GrimvaneEditor::PowerSlider::PowerSlider()
{
    setSliderStyle (juce::Slider::LinearVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Makes a drag relative to the current value; with snapping on, a press would jump to the
    // mouse and the pixel sensitivity would not apply.
    setSliderSnapsToMousePosition (false);
    // The last argument stops modifier keys from switching the slider into velocity mode, leaving
    // shift to mouseDown.
    setVelocityModeParameters (1.0, 1, 0.0, false);
    setMouseDragSensitivity (pixelsForFullRange);
}

void GrimvaneEditor::PowerSlider::mouseDown (const juce::MouseEvent& e)
{
    // Chosen anew at each press and kept for that whole drag, so an earlier fine drag does not
    // linger. Moving 50 pixels covers half the range, or 5 % with shift.
    setMouseDragSensitivity (e.mods.isShiftDown() ? 10 * pixelsForFullRange : pixelsForFullRange);
    juce::Slider::mouseDown (e);
}

// Index m picks the name, switch, power strip and both parameter ids of one module, so these must
// share one order; the tooltip for m == 3 depends on it too.
void GrimvaneEditor::buildModules()
{
    for (int m = 0; m < fxModuleCount; ++m)
    {
        auto& toggle = fxToggles[(size_t) m];
        toggle.setButtonText (juce::String (fxNames[(size_t) m]).toUpperCase());
        if (m == 3)
            toggle.setTooltip ("AIR adds input-following filtered noise. Switch it off for a noise-free sweep.");
        setAccent (toggle, brass);
        bindButton (fxOnId (m), toggle);
        // Only the footer shows a module's switch and depth.
        toggle.onClick = [this] { updateModuleStripDisplay(); };

        auto& power = fxPowerSliders[(size_t) m];
        setAccent (power, brass);
        addAndMakeVisible (power);
        bindSlider (fxPowerId (m), power);
        power.onValueChange = [this] { updateModuleStripDisplay(); };
    }
}
