#include "editor/PluginEditor.h"

#include "core/PluginProcessor.h"

GrimvaneEditor::GrimvaneEditor (GrimvaneProcessor& owner) : AudioProcessorEditor (owner)
{
    setSize (860, 600);
}

void GrimvaneEditor::paint (juce::Graphics& g) { g.fillAll (juce::Colours::black); }
