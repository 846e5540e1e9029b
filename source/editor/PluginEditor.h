#pragma once

#include "core/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>

class GrimvaneProcessor;
struct ProgramDescriptor;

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

    // The big intensity knob; on the fill page it is drawn as an OFF/ON arm.
    class ArmIntensitySlider : public juce::Slider
    {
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

    // Painting.
    void paintFrameAndHeader (juce::Graphics&, juce::Colour accent) const;
    void paintPanels (juce::Graphics&, juce::Colour accent) const;
    void paintCutCharacters (juce::Graphics&, int cutPosition) const;
    void paintCutPattern (juce::Graphics&, int cutPosition) const;
    void paintModuleStrip (juce::Graphics&, juce::Colour accent) const;
    int cutPosition() const;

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
    std::unique_ptr<juce::FileChooser> fileChooser;

    uint8_t shownEngine = 0;
    std::array<std::array<int32_t, 16>, 4> stepStateCache {};
    int32_t lastProgramIndex = -1;
    bool customPatternShown = false;
    int32_t editedBeat = 3;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrimvaneEditor)
};
