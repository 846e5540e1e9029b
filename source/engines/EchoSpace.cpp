#include "core/PluginProcessor.h"

void GrimvaneProcessor::processFxEcho (const FxPreset&, float, const HostFrame&, int) {}

void GrimvaneProcessor::processFxSpace (const FxPreset&, float, int) {}

void GrimvaneProcessor::processInputFollower (const juce::AudioBuffer<float>&) {}
