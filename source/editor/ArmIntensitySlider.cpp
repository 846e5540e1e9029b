#include "editor/EditorStyle.h"
#include "editor/PluginEditor.h"

// A press that wanders less than 4 px (rounded, halves to even) is a click;
// once it has gone that far it stays a drag even if it comes back.

GrimvaneEditor::ArmIntensitySlider::~ArmIntensitySlider() = default;

void GrimvaneEditor::ArmIntensitySlider::mouseDown (const juce::MouseEvent& e)
{
    moved = false;
    juce::Slider::mouseDown (e);
}

void GrimvaneEditor::ArmIntensitySlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! moved)
        moved = e.getDistanceFromDragStart() >= 4;
    juce::Slider::mouseDrag (e);
}

void GrimvaneEditor::ArmIntensitySlider::mouseUp (const juce::MouseEvent& e)
{
    if (hasFlag (*this, "binaryArm"))
    {
        const bool on = getValue() >= 50.0;
        const bool click = ! moved && e.getDistanceFromDragStart() <= 3;
        // A click toggles the arm; a drag snaps to the nearer end, 50 counting as ON.
        const bool armed = click ? ! on : on;
        // Synchronous, so the attachment hands the value to the host before the gesture ends.
        setValue (armed ? 100.0 : 0.0, juce::sendNotificationSync);
    }
    juce::Slider::mouseUp (e);
}

void GrimvaneEditor::ArmIntensitySlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The attachment's double-click-to-default arrives after the second click
    // has toggled, and would undo it.
    if (! hasFlag (*this, "binaryArm"))
        juce::Slider::mouseDoubleClick (e);
}
