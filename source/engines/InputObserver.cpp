#include "core/PluginProcessor.h"

void GrimvaneProcessor::observeSampleInput (const juce::AudioBuffer<float>&, bool, double) {}
