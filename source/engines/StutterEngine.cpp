#include "core/PluginProcessor.h"

void GrimvaneProcessor::processStutter (juce::AudioBuffer<float>&, const StutterPreset&, float, const HostFrame&) {}
