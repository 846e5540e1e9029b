#include "core/PluginProcessor.h"

void GrimvaneProcessor::processFxLoop (juce::AudioBuffer<float>&, const HostFrame&) {}

void GrimvaneProcessor::captureFxLoopHistory (const juce::AudioBuffer<float>&) {}
