#pragma once

#include "core/PluginProcessor.h"
#include "editor/PluginEditor.h"
#include "support/MessageLoop.h"
#include "support/SampleSlots.h"

#include <functional>
#include <memory>

// Reaches the editor's private controls and its timer for tests.
struct EditorProbe
{
#define KORVATH_PROBE(member) \
    auto& member() { return editor.member; }

    KORVATH_PROBE (programBox)
    KORVATH_PROBE (programRows)
    KORVATH_PROBE (loopLengthBox)
    KORVATH_PROBE (patternBox)
    KORVATH_PROBE (fillLengthBox)
    KORVATH_PROBE (dropGridBox)
    KORVATH_PROBE (gapBox)
    KORVATH_PROBE (keyModeBox)
    KORVATH_PROBE (keyRootBox)
    KORVATH_PROBE (userRootBox)
    KORVATH_PROBE (sampleFamilyBox)
    KORVATH_PROBE (sampleChoiceBox)
    KORVATH_PROBE (laneSourceBoxes)
    KORVATH_PROBE (intensitySlider)
    KORVATH_PROBE (outputSlider)
    KORVATH_PROBE (stereoMinSlider)
    KORVATH_PROBE (pitchShiftSlider)
    KORVATH_PROBE (sampleMixSlider)
    KORVATH_PROBE (pressureSlider)
    KORVATH_PROBE (voidSlider)
    KORVATH_PROBE (replaceSlider)
    KORVATH_PROBE (stutterMixSlider)
    KORVATH_PROBE (laneLevelKnobs)
    KORVATH_PROBE (laneTuneKnobs)
    KORVATH_PROBE (fxPowerSliders)
    KORVATH_PROBE (fxToggles)
    KORVATH_PROBE (laneMuteToggles)
    KORVATH_PROBE (targetBarChips)
    KORVATH_PROBE (gridChips)
    KORVATH_PROBE (fillLengthChips)
    KORVATH_PROBE (replaceChip)
    KORVATH_PROBE (duckChip)
    KORVATH_PROBE (beatChips)
    KORVATH_PROBE (stepButtons)
    KORVATH_PROBE (laneLoadButtons)
    KORVATH_PROBE (bypassToggle)
    KORVATH_PROBE (limiterToggle)
    KORVATH_PROBE (loopToggle)
    KORVATH_PROBE (pitchToggle)
    KORVATH_PROBE (filterTab)
    KORVATH_PROBE (fillTab)
    KORVATH_PROBE (stutterTab)
    KORVATH_PROBE (resetPatternButton)
    KORVATH_PROBE (editFillButton)
    KORVATH_PROBE (scanButton)
    KORVATH_PROBE (listenButton)
    KORVATH_PROBE (tooltipWindow)
    KORVATH_PROBE (editedBeat)
    KORVATH_PROBE (liveFillProgress)
    KORVATH_PROBE (liveBeatsToDrop)
    KORVATH_PROBE (liveKeyRoot)
    KORVATH_PROBE (liveKeyConfidence)
#undef KORVATH_PROBE

    void tick() { editor.timerCallback(); }
    // Callbacks whose controls a click cannot reach (disabled or outside the grid).
    void stepClicked (int row, int step) { editor.stepClicked (row, step); }
    void beatChipClicked (int beat) { editor.beatChipClicked (beat); }
    void listenClicked() { editor.listenClicked(); }
    juce::Result applySampleChoice() { return editor.applySampleChoice(); }
    juce::Result userSampleChosen (int lane, const juce::File& file) { return editor.userSampleChosen (lane, file); }
    void refreshBuildSampleChoices (bool force) { editor.refreshBuildSampleChoices (force); }
    // Stands a dialog in the chooser slot, as opening one does, and returns its number.
    int openChooser()
    {
        editor.fileChooser = std::make_unique<juce::FileChooser> ("test", juce::File(), "*");
        return ++editor.fileChooserSerial;
    }
    bool chooserOpen() const { return editor.fileChooser != nullptr; }
    void releaseFileChooser (int serial) { editor.releaseFileChooser (serial); }
    void sampleLibraryChosen (const juce::File& folder) { editor.sampleLibraryChosen (folder); }

    GrimvaneEditor& editor;
};

// A processor with an editor open at the given size.
struct OpenEditor
{
    explicit OpenEditor (int width = 860, int height = 600) { editor->setSize (width, height); }

    juce::ScopedJuceInitialiser_GUI gui;
    GrimvaneProcessor processor;
    std::unique_ptr<GrimvaneEditor> editor = std::make_unique<GrimvaneEditor> (processor);
    EditorProbe probe { *editor };
};

// The program table as built selects only the filter engine; this makes every
// program select another engine so that its page shows, then opens the editor
// on the given program after any further setup of the processor.
struct EditorOnPage
{
    explicit EditorOnPage (EngineKind engine, int program = 0,
                           const std::function<void (GrimvaneProcessor&)>& beforeOpening = {})
    {
        for (int i = 0; i < processor.programCount; ++i)
            processor.programs[(size_t) i].engine = engine;
        processor.currentProgram.store (program);
        if (beforeOpening)
            beforeOpening (processor);
        editor = std::make_unique<GrimvaneEditor> (processor);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    GrimvaneProcessor processor;
    std::unique_ptr<GrimvaneEditor> editor;
};

// Publishes a host position as the audio thread would for the editor.
struct PublishedHost
{
    bool playing = true;
    int bar = 1, beat = 1;
    float barPhase = 0, beatPhase = 0;
    double bpm = 150.0;

    void applyTo (GrimvaneProcessor& p) const
    {
        p.hostPositionValid.store (true);
        p.hostPlaying.store (playing);
        p.hostBpmValid.store (true);
        p.hostBpm.store (bpm);
        p.hostBarNumber.store (bar);
        p.hostBeatNumber.store (beat);
        p.hostBarPhase.store (barPhase);
        p.hostBeatPhase.store (beatPhase);
    }
};

// The program table as built holds no fill program: this appends one (with
// the given fill preset), loads it and opens the editor on it, after any
// further setup of the processor. Host notices of non-parameter state are
// counted from then on.
struct FillProgramEditor
{
    explicit FillProgramEditor (int preset = 0, const std::function<void (GrimvaneProcessor&)>& beforeOpening = {})
        : editor (open (processor, preset, beforeOpening))
    {
    }

    static std::unique_ptr<GrimvaneEditor> open (GrimvaneProcessor& processor, int preset,
                                                 const std::function<void (GrimvaneProcessor&)>& beforeOpening)
    {
        makeFillProgramCurrent (processor, preset);
        processor.loadPreset (processor.currentProgram.load());
        if (beforeOpening)
            beforeOpening (processor);
        return std::make_unique<GrimvaneEditor> (processor);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    GrimvaneProcessor processor;
    std::unique_ptr<GrimvaneEditor> editor;
    EditorProbe probe { *editor };
    HostChangeCounter notices { processor };
};
