#include "core/ParameterWrite.h"

void setPlainValueNotifyingHost (juce::AudioProcessorValueTreeState& apvts, const juce::String& id, float plainValue)
{
    if (auto* parameter = apvts.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}
