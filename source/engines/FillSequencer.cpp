#include "core/PluginProcessor.h"

bool GrimvaneProcessor::processSampleBuild (juce::AudioBuffer<float>&, const SampleBuildPreset&, float, const HostFrame&, bool)
{
    return false;
}
