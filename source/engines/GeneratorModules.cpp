#include "core/PluginProcessor.h"

void GrimvaneProcessor::processFxAir (juce::AudioBuffer<float>&, const FxPreset&, float) {}

void GrimvaneProcessor::processFxRise (juce::AudioBuffer<float>&, const FxPreset&, float) {}

void GrimvaneProcessor::processFxJet (juce::AudioBuffer<float>&, const FxPreset&, float) {}

void GrimvaneProcessor::processFxPulse (juce::AudioBuffer<float>&, const FxPreset&, float, const HostFrame&) {}
