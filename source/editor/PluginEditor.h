#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class GrimvaneProcessor;

class GrimvaneEditor : public juce::AudioProcessorEditor
{
public:
    explicit GrimvaneEditor (GrimvaneProcessor&);
    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrimvaneEditor)
};
