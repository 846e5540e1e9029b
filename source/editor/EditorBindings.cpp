/*
 * Ties the editor's controls to the processor's parameters. Plain sliders, buttons and choice
 * boxes use JUCE's ready-made attachments. The pattern and kick source boxes use a
 * ParameterAttachment with callbacks, because a change from the parameter must be told apart from
 * one made by the user, or because box items and parameter values do not match one to one.
 * Parameter changes select silently, so they do not come back as user edits.
 */
#include "core/PluginProcessor.h"
#include "editor/EditorStyle.h"
#include "editor/PluginEditor.h"

using namespace editorPalette;

namespace
{
// The "buildLane1Sample" value behind each item of the kick source box.
constexpr std::array<int, 6> kickSourceValues { 0, 1, 2, 3, 4, 13 };
} // namespace

std::function<void()> GrimvaneEditor::repaintEditor()
{
    return [this] { repaint(); };
}

void GrimvaneEditor::bindSlider (const juce::String& paramId, juce::Slider& slider)
{
    sliderAttachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (processorRef.apvts, paramId, slider));
}

void GrimvaneEditor::bindButton (const juce::String& paramId, juce::ToggleButton& toggle)
{
    addAndMakeVisible (toggle);
    buttonAttachments.add (new juce::AudioProcessorValueTreeState::ButtonAttachment (processorRef.apvts, paramId, toggle));
}

// Returns null when the id is unknown, which tells the caller not to attach anything; the box is
// still filled and shown. A parameter that is not a choice is returned too, with the fallback
// items in the box.
juce::RangedAudioParameter* GrimvaneEditor::fillChoiceBox (juce::ComboBox& box, const juce::String& paramId,
                                                           const juce::StringArray& fallbackItems)
{
    auto* parameter = processorRef.apvts.getParameter (paramId);
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter);
    box.addItemList (choice != nullptr ? choice->choices : fallbackItems, 1);
    setAccent (box, voltage);
    box.onChange = repaintEditor();
    addAndMakeVisible (box);
    return parameter;
}

void GrimvaneEditor::bindChoiceBox (juce::ComboBox& box, const juce::String& paramId, const juce::StringArray& fallbackItems)
{
    // The items must be in the box before the attachment is made, because its constructor at once
    // selects the item for the current value.
    if (fillChoiceBox (box, paramId, fallbackItems) != nullptr)
        comboBoxAttachments.add (new juce::AudioProcessorValueTreeState::ComboBoxAttachment (processorRef.apvts, paramId, box));
}

// A pattern chosen by the user drops the custom pattern; one that arrives from
// the host or a loaded state must not, so the attachment selects silently and
// only the box's own change (patternChanged) writes the parameter.
void GrimvaneEditor::bindPatternBox (const juce::StringArray& fallbackItems)
{
    auto* parameter = fillChoiceBox (patternBox, "buildPattern", fallbackItems);
    if (parameter == nullptr)
        return;
    patternAttachment = std::make_unique<juce::ParameterAttachment> (
        *parameter,
        [this] (float value)
        {
            patternBox.setSelectedItemIndex (juce::roundToInt (value), juce::dontSendNotification);
            repaint();
        },
        nullptr);
    // The attachment calls back only on changes, so the current value has to be requested once.
    patternAttachment->sendInitialUpdate();
}

void GrimvaneEditor::compactKnob (juce::Slider& slider, const juce::String& suffix)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setTextValueSuffix (suffix);
    slider.getProperties().set ("compactKnob", true);
    setAccent (slider, voltage);
    addAndMakeVisible (slider);
}

// The kick box lists six of the parameter's fourteen choices, so it is tied
// to the parameter by hand rather than by a combo-box attachment.
void GrimvaneEditor::bindKickSource()
{
    auto* parameter = processorRef.apvts.getParameter ("buildLane1Sample");
    // Without the parameter the box gets no handler and no attachment.
    if (parameter == nullptr)
        return;
    kickSourceAttachment = std::make_unique<juce::ParameterAttachment> (
        *parameter, [this] (float value) { kickSourceParameterChanged (value); }, nullptr);
    laneSourceBoxes[0].onChange = [this] { kickSourceBoxChanged(); };
    kickSourceAttachment->sendInitialUpdate();
}

void GrimvaneEditor::kickSourceParameterChanged (float value)
{
    auto& box = laneSourceBoxes[0];
    // The table maps a value to its item: 13 is found at index 5 and selects the sixth item, while
    // 7 is not listed and gives the fixed text instead.
    const auto* item = std::find (kickSourceValues.begin(), kickSourceValues.end(), juce::roundToInt (value));
    if (item != kickSourceValues.end())
        box.setSelectedItemIndex ((int) (item - kickSourceValues.begin()), juce::dontSendNotification);
    else
        box.setText ("PRESET KICK", juce::dontSendNotification);
    repaint();
}

void GrimvaneEditor::kickSourceBoxChanged()
{
    const auto index = laneSourceBoxes[0].getSelectedItemIndex();
    // The index is -1 when no item is selected, and nothing is written then. Otherwise the table
    // is used the other way round, index 5 giving 13, and the value is sent as one complete
    // gesture for the host.
    if (kickSourceAttachment != nullptr && index >= 0 && index < (int) kickSourceValues.size())
        kickSourceAttachment->setValueAsCompleteGesture ((float) kickSourceValues[(size_t) index]);
    repaint();
}
