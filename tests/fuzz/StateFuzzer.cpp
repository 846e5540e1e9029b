// libFuzzer target: loads arbitrary bytes as a saved state, then saves again.
// After every load the host's value and the engines' raw value of each
// parameter must agree.

#include "core/PluginProcessor.h"

#include <cstddef>
#include <cstdint>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static auto* processor = new GrimvaneProcessor();

    processor->setStateInformation (data, (int) std::min (size, (size_t) std::numeric_limits<int>::max()));

    for (auto* parameter : processor->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->convertFrom0to1 (ranged->getValue()) != processor->apvts.getRawParameterValue (ranged->paramID)->load())
                __builtin_trap();

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    return 0;
}
