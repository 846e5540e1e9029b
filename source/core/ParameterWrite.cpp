/*
 * Converts plain parameter values to the host's 0..1 range and sets them with notification, one by
 * id or all those in the state tree.
 */
#include "core/ParameterWrite.h"
#include "core/StateFormat.h"

void setPlainValueNotifyingHost (juce::AudioProcessorValueTreeState& apvts, const juce::String& id, float plainValue)
{
    if (auto* parameter = apvts.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

void settleParametersOnTree (juce::AudioProcessorValueTreeState& apvts)
{
    for (const auto& child : apvts.state)
    {
        auto* parameter = apvts.getParameter (child[paramIdKey].toString());
        // Without the property check, a child lacking a value would read as 0 and overwrite its
        // parameter.
        if (parameter == nullptr || ! child.hasProperty (paramValueKey))
            continue;
        const float normalised = parameter->convertTo0to1 ((float) child[paramValueKey]);
        if (parameter->getValue() != normalised)
            parameter->setValueNotifyingHost (normalised);
    }
}
