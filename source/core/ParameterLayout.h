#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// Module ids in module order: CUT, ECHO, SPACE, AIR, BEND, RISE, JET, PULSE.
inline constexpr std::array<const char*, 8> fxIds { "hpf", "dly", "rvb", "nse", "ptc", "shp", "flg", "pmp" };
inline constexpr int fxModuleCount = (int) fxIds.size();
inline constexpr int buildLaneCount = 4;

// The 58 host parameters, in host order.
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

juce::String fxPowerId (int module);
juce::String fxOnId (int module);
juce::String buildLaneId (int lane, const char* field); // lane is 1-based: "buildLane1Sample"
