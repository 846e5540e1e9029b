/*
 * Builds the numbered keys of saved-state properties; changing their spelling would lose values in
 * existing blocks.
 */
#include "core/StateFormat.h"

juce::Identifier stepKey (const char* prefix, int step)
{
    return juce::String (prefix) + juce::String (step).paddedLeft ('0', 2);
}

juce::Identifier sampleChoiceKey (int slot) { return "buildSampleChoice" + juce::String (slot); }

juce::Identifier userSamplePathKey (int lane) { return "userSamplePath" + juce::String (lane); }
