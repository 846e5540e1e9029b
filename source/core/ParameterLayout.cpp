/*
 * Builds the host parameter list when the processor constructs its value tree state. createLayout
 * adds the parameters through small helpers, and the order of those calls is the order the host
 * sees. The processor later fetches raw values by the same ids, so the functions that compose
 * module and lane ids serve both sides. An id changed on one side alone would no longer find its
 * parameter.
 */
#include "core/ParameterLayout.h"

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

void makeFloatParameter (Layout& layout, const juce::String& id, const juce::String& name,
                         float minimum, float maximum, float defaultValue, float step)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                             juce::NormalisableRange<float> (minimum, maximum, step),
                                                             defaultValue));
}

void makeBoolParameter (Layout& layout, const juce::String& id, const juce::String& name, bool defaultValue)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, defaultValue));
}

// The value is an index into choices, counted from 0, and the value tree holds that index, not the
// text. Inserting or reordering entries therefore changes what a stored value selects.
void makeChoiceParameter (Layout& layout, const juce::String& id, const juce::String& name,
                          const juce::StringArray& choices, int defaultIndex)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, choices, defaultIndex));
}

// Shared by buildSample and buildAltSample, so an index means the same entry in both.
const juce::StringArray buildSampleChoices { "Scene", "KV Punch", "KV Gabber", "KV Hardcore", "KV Industrial", "User" };
} // namespace

// module must be 0 to 7, as the array access is unchecked; 0 gives hpfPower.
juce::String fxPowerId (int module) { return juce::String (fxIds[(size_t) module]) + "Power"; }
juce::String fxOnId (int module) { return juce::String (fxIds[(size_t) module]) + "On"; }
juce::String buildLaneId (int lane, const char* field) { return "buildLane" + juce::String (lane) + field; }

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    Layout layout;

    makeFloatParameter (layout, "intensity", "Intensity", 0.0f, 100.0f, 0.0f, 0.01f);
    makeFloatParameter (layout, "output", "Output", -24.0f, 24.0f, 0.0f, 0.1f);
    makeFloatParameter (layout, "stereoMin", "Stereo minimum", 0.0f, 100.0f, 70.0f, 1.0f);
    makeBoolParameter (layout, "limiter", "Limiter", true);
    makeBoolParameter (layout, "bypass", "Bypass", false);
    makeBoolParameter (layout, "loopOn", "Loop", false);
    // Counting 1/32 as 0, the default index 6 is 1/4.
    makeChoiceParameter (layout, "loopLength", "Loop length",
                         { "1/32", "1/32D", "1/16", "1/16D", "1/8", "1/8D", "1/4", "1/4D", "1/2", "1/2D", "1/1", "2/1", "3/1", "4/1" }, 6);
    makeBoolParameter (layout, "pitchOn", "Pitch", false);
    makeFloatParameter (layout, "pitchShift", "Pitch shift", -48.0f, 48.0f, 0.0f, 0.1f);
    makeChoiceParameter (layout, "buildSource", "Build source", { "Scene", "Last beat", "Transient" }, 0);
    makeChoiceParameter (layout, "buildPattern", "Build pattern",
                         { "Scene", "Straight", "Triplet", "3-3-2", "Kickroll", "Gate", "Conveyor", "Brake", "Reverse" }, 0);
    makeFloatParameter (layout, "buildPressure", "Build pressure", 0.0f, 100.0f, 100.0f, 1.0f);
    makeFloatParameter (layout, "buildVoid", "Build void", 0.0f, 100.0f, 100.0f, 1.0f);

    // Each module adds two neighbours, power then switch: module 0 gives hpfPower, shown as HPF
    // power, then hpfOn. Power starts at 100 of 200, the middle of its range.
    for (int m = 0; m < fxModuleCount; ++m)
    {
        const auto upper = juce::String (fxIds[(size_t) m]).toUpperCase();
        makeFloatParameter (layout, fxPowerId (m), upper + " power", 0.0f, 200.0f, 100.0f, 1.0f);
        makeBoolParameter (layout, fxOnId (m), upper + " on", false);
    }

    makeChoiceParameter (layout, "buildSample", "Build sample", buildSampleChoices, 0);
    makeFloatParameter (layout, "sampleMix", "Sample mix", 0.0f, 100.0f, 100.0f, 1.0f);
    makeFloatParameter (layout, "sampleTune", "Sample tune", -12.0f, 12.0f, 0.0f, 0.1f);
    makeFloatParameter (layout, "stutterMix", "Stutter mix", 0.0f, 100.0f, 100.0f, 1.0f);
    makeChoiceParameter (layout, "buildAltSample", "Build accent sample", buildSampleChoices, 0);
    makeChoiceParameter (layout, "buildLength", "Build phrase length", { "Scene", "1/2 bar", "1 bar", "2 bars" }, 0);
    makeChoiceParameter (layout, "buildLaunch", "Build launch quantize", { "Next step", "Next beat", "Next bar" }, 0);
    makeFloatParameter (layout, "buildReplace", "Build track takeover", 0.0f, 100.0f, 100.0f, 1.0f);
    makeChoiceParameter (layout, "buildGap", "Build pre-drop silence", { "Scene", "Off", "1/32", "1/16", "1/8", "1/4" }, 0);
    // Index 1 makes Auto the default, while the choices on either side start at their first entry.
    makeChoiceParameter (layout, "buildKeyMode", "Build key mode", { "Off", "Auto", "Manual" }, 1);
    makeChoiceParameter (layout, "buildKeyRoot", "Build key root",
                         { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" }, 0);

    // Longer than buildSampleChoices and ordered differently, so indices do not carry over: KV
    // Industrial is 4 there and 10 here, User is 5 there and 13 here.
    const juce::StringArray laneSampleChoices { "Scene", "KV Punch", "KV Gabber", "KV Hardcore", "KV Sub C",
                                                "KV Steel Snare", "KV Hard Clap", "KV Closed Hat", "KV Open Hat",
                                                "KV Rave Ride", "KV Industrial", "KV Low Tom C", "KV Noise Fill", "User" };
    // Lanes count from 1 because the number becomes part of the id; a loop from 0 would register
    // buildLane0Sample, which the processor's pointer cache does not ask for.
    for (int lane = 1; lane <= buildLaneCount; ++lane)
    {
        const auto name = "Build lane " + juce::String (lane);
        makeChoiceParameter (layout, buildLaneId (lane, "Sample"), name + " sample", laneSampleChoices, 0);
        makeFloatParameter (layout, buildLaneId (lane, "Level"), name + " level", -60.0f, 12.0f, 0.0f, 0.1f);
        makeFloatParameter (layout, buildLaneId (lane, "Tune"), name + " tune", -24.0f, 24.0f, 0.0f, 0.1f);
        makeBoolParameter (layout, buildLaneId (lane, "Mute"), name + " mute", false);
    }

    // These two lists have no Scene entry; index 2 selects 1 bar in the first and 4 bars in the
    // second.
    makeChoiceParameter (layout, "buildFillLength", "Build fill length", { "1 beat", "1/2 bar", "1 bar", "2 bars" }, 2);
    makeChoiceParameter (layout, "buildDropGrid", "Build drop grid", { "1 bar", "2 bars", "4 bars", "8 bars" }, 2);

    return layout;
}
