#pragma once

#include "core/ParameterLayout.h"
#include "samples/BuildSampleChoices.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class GrimvaneProcessor;
struct ProgramDescriptor;
struct PhrasePosition;

// The plug-in window: every control of the three engine pages is built once
// and pages differ only in which controls are visible. Everything runs on the
// message thread.
class GrimvaneEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    // Draws every control from its own state and the component properties
    // ("accent", "modeTab", "buildStep", ...) that the editor writes into it.
    class ValtorenLook : public juce::LookAndFeel_V4
    {
    public:
        ValtorenLook();

        // The editor's scale from its 860 x 600 design: the controls' own
        // text and decorations are drawn at design size times this.
        void setScale (float newScale) noexcept { scale = newScale > 0.0f ? newScale : 1.0f; }

        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool highlighted, bool down) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
        void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
        void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                           int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
        void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
        juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;
        int getSliderThumbRadius (juce::Slider&) override;
        juce::Font getLabelFont (juce::Label&) override;
        void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                               float sliderPos, float minSliderPos, float maxSliderPos,
                               juce::Slider::SliderStyle, juce::Slider&) override;
        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                               float sliderPos, float startAngle, float endAngle, juce::Slider&) override;

    private:
        float scale = 1.0f;
    };

    // The big intensity knob. With the "binaryArm" property (the fill page) a
    // click toggles it between 0 and 100, a drag snaps to the nearer end and a
    // double-click is only its two clicks.
    class ArmIntensitySlider : public juce::Slider
    {
    public:
        ~ArmIntensitySlider() override;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;

    private:
        bool moved = false; // the gesture has travelled far enough to be a drag
    };

    // A module's power strip, only 16 pixels tall: a vertical drag moves it
    // from where it is (100 pixels for the whole range, ten times finer with
    // shift held at the click), so a click never jumps; a double-click
    // returns it to its default.
    class PowerSlider : public juce::Slider
    {
    public:
        static constexpr int pixelsForFullRange = 100;

        PowerSlider();
        void mouseDown (const juce::MouseEvent&) override;
    };

    explicit GrimvaneEditor (GrimvaneProcessor&);
    ~GrimvaneEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    friend struct EditorProbe;

    void timerCallback() override;

    // Program selection.
    void syncFromProcessor();
    void rebuildProgramList();
    void loadModeSlot (int slot);
    int countProgramsOf (uint8_t engine) const;
    int programIndexOfSlot (uint8_t engine, int slot) const;
    int slotOfProgram (uint8_t engine, int programIndex) const; // -1 when another engine's or outside the table
    const ProgramDescriptor* programAt (int programIndex) const; // null outside the table
    void showFilterPage();

    // Layout and visibility.
    void updateModeVisibility();
    void updateStepGridVisibility();

    // Bindings.
    void bindSlider (const juce::String& paramId, juce::Slider&);
    void bindButton (const juce::String& paramId, juce::ToggleButton&);
    void bindChoiceBox (juce::ComboBox&, const juce::String& paramId, const juce::StringArray& fallbackItems);
    void compactKnob (juce::Slider&, const juce::String& suffix);
    void bindKickSource();
    void kickSourceParameterChanged (float value);
    void kickSourceBoxChanged();
    void bindPatternBox (const juce::StringArray& fallbackItems);
    juce::RangedAudioParameter* fillChoiceBox (juce::ComboBox&, const juce::String& paramId,
                                               const juce::StringArray& fallbackItems);
    std::function<void()> repaintEditor();

    // Construction of the pages.
    void buildHeaderAndPrograms();
    void buildMainSliders();
    void buildLaneKnobs();
    void buildLoopLengthBox();
    void buildLanes();
    void buildFillSettingBoxes();
    void buildFillButtons();
    void buildFillChips();
    void buildStepGrid();
    void buildGlobalToggles();
    void buildModules();

    // Fill page displays.
    void updateBuildSequencerDisplay (bool force);
    void updateBuildSelectorDisplay (bool force);
    void updateStepButtons (bool force);
    bool updateLiveHostAndKey (bool force);
    int shownCellValue (int row, int step) const;
    int currentSampleRoot() const;
    struct KeyReading
    {
        int32_t root = -1, mode = -1;
        float confidence = 0.0f;
        float autoTuneSemitones = 0.0f;
    };
    KeyReading currentKeyReading() const;
    struct SampleFacts
    {
        bool hasSample = false;
        juce::String name; // empty when there is nothing to name
        int root = -1;
    };
    SampleFacts currentSampleFacts() const;

    // Fill page controls. Settings go straight into the processor; each edit
    // tells the host that non-parameter state changed.
    void stepClicked (int row, int step);
    void beatChipClicked (int beat);
    void replaceDuckClicked (int index);
    void fillLengthChipClicked (int chip);
    void gridChipClicked (int index);
    void targetBarClicked (int bar);
    void editFillClicked();
    void resetPatternClicked();
    void patternChanged();
    void userRootChanged();
    void listenClicked();
    void keyModeChanged();
    void laneMuteClicked();
    void notifyHostOfFillEdit();
    void refreshFillDisplays();

    // Sample sources and file choosers. Each dialog's completion is a function
    // of the chosen file, so it runs the same with or without a dialog.
    void refreshBuildSampleChoices (bool force);
    void sampleFamilyChanged();
    void sampleChoiceChanged();
    juce::Result applySampleChoice();
    void loadLaneSampleClicked (int lane);
    void chooseUserSample (int lane);
    juce::Result userSampleChosen (int lane, const juce::File&);
    void setUserSourceLane (int lane, const juce::File&);
    void scanLibraryClicked();
    void chooseSampleLibrary();
    void sampleLibraryChosen (const juce::File& folder);
    void releaseFileChooser (int serial);
    juce::Component::SafePointer<GrimvaneEditor> safeThis();

    // Painting.
    void paintFrameAndHeader (juce::Graphics&, juce::Colour accent) const;
    void paintPanels (juce::Graphics&, juce::Colour accent) const;
    void paintCutCharacters (juce::Graphics&, int cutPosition) const;
    void paintCutPattern (juce::Graphics&, int cutPosition) const;
    void paintModuleStrip (juce::Graphics&, juce::Colour accent) const;
    void paintFillPanel (juce::Graphics&) const;
    void paintFillHostBox (juce::Graphics&, const PhrasePosition&) const;
    void paintFillStepCells (juce::Graphics&) const;
    int cutPosition() const;

    // The filter page's footer shows each module's switch and depth; it is
    // repainted only when they differ from what it last showed.
    struct ModuleLamp
    {
        bool on = false;
        int depth = 0;
        bool operator== (const ModuleLamp&) const = default;
    };
    using ModuleStrip = std::array<ModuleLamp, fxModuleCount>;
    ModuleStrip currentModuleStrip() const;
    void updateModuleStripDisplay();

    ValtorenLook look;
    GrimvaneProcessor& processorRef;
    juce::TooltipWindow tooltipWindow { this };

    juce::ComboBox programBox;
    juce::ComboBox loopLengthBox;
    juce::ComboBox patternBox, fillLengthBox, dropGridBox, gapBox, keyModeBox, keyRootBox, userRootBox,
        sampleFamilyBox, sampleChoiceBox;
    std::array<juce::ComboBox, buildLaneCount> laneSourceBoxes;

    ArmIntensitySlider intensitySlider;
    juce::Slider outputSlider, stereoMinSlider, pitchShiftSlider, sampleMixSlider, pressureSlider, voidSlider,
        replaceSlider, stutterMixSlider;
    std::array<juce::Slider, buildLaneCount> laneLevelKnobs, laneTuneKnobs;
    std::array<PowerSlider, fxModuleCount> fxPowerSliders;

    std::array<juce::ToggleButton, fxModuleCount> fxToggles;
    std::array<juce::ToggleButton, buildLaneCount> laneMuteToggles;
    std::array<juce::TextButton, 12> programRows;
    std::array<juce::TextButton, 4> targetBarChips, gridChips;
    std::array<juce::TextButton, 3> fillLengthChips;
    juce::TextButton replaceChip, duckChip;
    std::array<juce::TextButton, 4> beatChips;
    std::array<std::array<juce::TextButton, 16>, 4> stepButtons;
    std::array<juce::TextButton, buildLaneCount> laneLoadButtons;

    juce::ToggleButton bypassToggle { "BYPASS" }, limiterToggle { "LIMITER" }, loopToggle { "LOOP" },
        pitchToggle { "PITCH" };
    juce::TextButton filterTab { "FILTER FX  /  12" }, fillTab { "LAST BEAT FILL  /  08" },
        stutterTab { "STUTTER  /  12" };
    juce::TextButton resetPatternButton { "RECALL" }, editFillButton { "EDIT FILL" }, scanButton { "LIBRARY" },
        listenButton { "LISTEN" };

    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachments;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ComboBoxAttachment> comboBoxAttachments;
    std::unique_ptr<juce::ParameterAttachment> kickSourceAttachment;
    std::unique_ptr<juce::ParameterAttachment> patternAttachment;
    std::unique_ptr<juce::FileChooser> fileChooser;
    int fileChooserSerial = 0; // counts the dialogs opened, so a late release spares a newer one

    uint8_t shownEngine = 0;
    ModuleStrip shownModuleStrip {};
    std::array<std::array<int32_t, 16>, 4> stepStateCache {};
    int32_t lastProgramIndex = -1;
    std::array<bool, 4> laneMuteCache {};
    bool customPatternShown = false;
    int32_t editedBeat = 3;

    // The live display snapshot: what the fill page last showed. The initial
    // values differ from anything the processor publishes.
    int32_t liveFillStep = -2, liveFillBeat = -2;
    float liveFillProgress = -1.0f;
    double liveBeatsToDrop = -1.0;
    uint8_t liveFillState = 0;
    bool liveBpmValid = false;
    double liveBpm = -1.0;
    int64_t liveBarNumber = -1;
    int32_t liveBeatNumber = -1;
    float liveBeatPhase = -1.0f, liveBarPhase = -1.0f;
    int32_t liveKeyRoot = -2, liveKeyMode = -2;
    float liveKeyConfidence = -1.0f;
    float liveAutoTuneSemitones = -1000.0f;
    int32_t liveTargetBarMask = -1;
    int32_t liveGridDivision = -1;
    int32_t liveSourceKind = -1;
    int32_t liveDuration = -1, liveBlendMode = -1;
    int32_t liveUserSourceRoot = -2;
    bool livePlaying = false, livePositionValid = false;

    std::vector<BuildSampleChoice> shownSampleChoices;
    int32_t shownChoicesRevision = -1;
    juce::String shownChoiceId;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrimvaneEditor)
};
