/*
 * Checks the plug-in's parameters from three sides: the ordered list the host sees, the names and
 * text shown to the user, and the cached pointers to the raw values. One helper reaches a
 * parameter by its place in the host's list, the other by its id in the value tree. Each test
 * builds its own processor, so a value set in one cannot reach another.
 */
#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
juce::String idAt (GrimvaneProcessor& processor, int index)
{
    // The host's list holds base-class pointers, so the id needs a cast; a parameter without one
    // gives an empty string, which fails the comparison instead of dereferencing null.
    auto* param = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]);
    return param != nullptr ? param->paramID : juce::String();
}

juce::RangedAudioParameter& param (GrimvaneProcessor& processor, const char* id)
{
    return *processor.apvts.getParameter (id);
}

TEST (ParameterLayout, HostOrderOfTheFiftyEightParameters)
{
    GrimvaneProcessor processor;
    // Stops the test on a wrong count, because the positions below index up to 57.
    ASSERT_EQ (processor.getParameters().size(), 58);

    const std::pair<int, const char*> positions[] = {
        { 0, "intensity" }, { 12, "buildVoid" }, { 13, "hpfPower" }, { 14, "hpfOn" }, { 28, "pmpOn" },
        { 29, "buildSample" }, { 32, "stutterMix" }, { 40, "buildLane1Sample" }, { 43, "buildLane1Mute" },
        { 55, "buildLane4Mute" }, { 56, "buildFillLength" }, { 57, "buildDropGrid" },
    };
    for (const auto& [index, id] : positions)
        EXPECT_EQ (idAt (processor, index), id) << "index " << index;

    for (auto* p : processor.getParameters())
        EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->getVersionHint(), 1);
}

TEST (ParameterLayout, DisplayNamesFollowModuleAndLaneIds)
{
    GrimvaneProcessor processor;
    EXPECT_EQ (param (processor, "hpfPower").getName (64), "HPF power");
    EXPECT_EQ (param (processor, "pmpOn").getName (64), "PMP on");
    EXPECT_EQ (param (processor, "buildLane3Tune").getName (64), "Build lane 3 tune");
    EXPECT_EQ (param (processor, "buildAltSample").getName (64), "Build accent sample");
}

TEST (ParameterLayout, TextFollowsTheStep)
{
    GrimvaneProcessor processor;
    auto& output = param (processor, "output");
    EXPECT_EQ (output.getText (output.convertTo0to1 (-3.25f), 16), "-3.2");
    auto& intensity = param (processor, "intensity");
    EXPECT_EQ (intensity.getText (intensity.convertTo0to1 (42.5f), 16), "42.50");
    auto& loop = param (processor, "loopLength");
    // The default goes in as its normalised value; it is choice 6, as the defaults test below
    // shows, and reads as 1/4.
    EXPECT_EQ (loop.getText (loop.getDefaultValue(), 16), "1/4");
}

TEST (ParameterLayout, FreshDefaultsAndRawValues)
{
    GrimvaneProcessor processor;
    const std::pair<const char*, float> defaults[] = {
        { "limiter", 1.0f }, { "stereoMin", 70.0f }, { "loopLength", 6.0f }, { "buildKeyMode", 1.0f },
        { "buildFillLength", 2.0f }, { "buildDropGrid", 2.0f }, { "output", 0.0f }, { "intensity", 0.0f },
        { "buildPressure", 100.0f }, { "stutterMix", 100.0f }, { "buildLane2Level", 0.0f },
    };
    for (const auto& [id, value] : defaults)
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (id)->load(), value) << id;
    for (auto* power : processor.fxPowerParams)
        EXPECT_FLOAT_EQ (power->load(), 100.0f);

    auto& root = param (processor, "buildKeyRoot");
    // setValueNotifyingHost takes a normalised value from 0 to 1, so choice 7 is converted first
    // and the raw value then reads 7 again.
    root.setValueNotifyingHost (root.convertTo0to1 (7.0f));
    EXPECT_FLOAT_EQ (processor.buildKeyRootParam->load(), 7.0f) << "\"G\" is choice 7";
    auto& bypass = param (processor, "bypass");
    bypass.setValueNotifyingHost (1.0f);
    EXPECT_FLOAT_EQ (processor.bypassParam->load(), 1.0f);
}

TEST (ParameterLayout, EveryCachedPointerIsTheTreesRawValue)
{
    GrimvaneProcessor processor;
    for (int m = 0; m < fxModuleCount; ++m)
    {
        // Compares addresses, not values: two parameters holding the same number would otherwise
        // hide a pointer cached for the wrong id.
        EXPECT_EQ (processor.fxPowerParams[(size_t) m], processor.apvts.getRawParameterValue (fxPowerId (m)));
        EXPECT_EQ (processor.fxOnParams[(size_t) m], processor.apvts.getRawParameterValue (fxOnId (m)));
    }
    // Lanes count from 1 in the ids and from 0 in the array, so lane 1 is entry 0.
    for (int lane = 1; lane <= buildLaneCount; ++lane)
        EXPECT_EQ (processor.buildLaneMuteParams[(size_t) lane - 1], processor.apvts.getRawParameterValue (buildLaneId (lane, "Mute")));
    EXPECT_EQ (processor.buildDropGridParam, processor.apvts.getRawParameterValue ("buildDropGrid"));
    EXPECT_EQ (processor.intensityParam, processor.apvts.getRawParameterValue ("intensity"));
}
} // namespace
