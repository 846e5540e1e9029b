/*
 * Pins down the parameter list that a host sees, entry by entry: order, name, end and default
 * texts, step count and id. The first test walks the host's list against the table below and then
 * checks the two entries that the wrapper appends. The second writes plain values through
 * setParameter and reads back the displayed text, then tries values that must be refused. A change
 * to the order, a range or a default of a parameter therefore has to be made in the table too.
 */
#include "BuiltPlugin.h"

namespace
{
// No row has a real count of 0, so the value is free to act as a marker; expectParameter swaps it
// for JUCE's default step count before comparing.
constexpr int continuous = 0; // stands for the host's default step count

// One row of the table. The texts are what the parameter displays at normalised 0, at normalised 1
// and at its default, so a choice parameter shows its first and last entries: loopLength runs from
// "1/32" to "4/1" in 14 steps.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    const char* atZero;
    const char* atOne;
    int steps;
    const char* atDefault;
};

// The plug-in's 58 parameters in host order, as a host displays them.
constexpr ExpectedParameter expectedParameters[] {
    { "intensity", "Intensity", "0.00", "100.00", continuous, "0.00" },
    { "output", "Output", "-24.0", "24.0", continuous, "0.0" },
    { "stereoMin", "Stereo minimum", "0", "100", continuous, "70" },
    { "limiter", "Limiter", "Off", "On", 2, "On" },
    { "bypass", "Bypass", "Off", "On", 2, "Off" },
    { "loopOn", "Loop", "Off", "On", 2, "Off" },
    { "loopLength", "Loop length", "1/32", "4/1", 14, "1/4" },
    { "pitchOn", "Pitch", "Off", "On", 2, "Off" },
    { "pitchShift", "Pitch shift", "-48.0", "48.0", continuous, "0.0" },
    { "buildSource", "Build source", "Scene", "Transient", 3, "Scene" },
    { "buildPattern", "Build pattern", "Scene", "Reverse", 9, "Scene" },
    { "buildPressure", "Build pressure", "0", "100", continuous, "100" },
    { "buildVoid", "Build void", "0", "100", continuous, "100" },
    { "hpfPower", "HPF power", "0", "200", continuous, "100" },
    { "hpfOn", "HPF on", "Off", "On", 2, "Off" },
    { "dlyPower", "DLY power", "0", "200", continuous, "100" },
    { "dlyOn", "DLY on", "Off", "On", 2, "Off" },
    { "rvbPower", "RVB power", "0", "200", continuous, "100" },
    { "rvbOn", "RVB on", "Off", "On", 2, "Off" },
    { "nsePower", "NSE power", "0", "200", continuous, "100" },
    { "nseOn", "NSE on", "Off", "On", 2, "Off" },
    { "ptcPower", "PTC power", "0", "200", continuous, "100" },
    { "ptcOn", "PTC on", "Off", "On", 2, "Off" },
    { "shpPower", "SHP power", "0", "200", continuous, "100" },
    { "shpOn", "SHP on", "Off", "On", 2, "Off" },
    { "flgPower", "FLG power", "0", "200", continuous, "100" },
    { "flgOn", "FLG on", "Off", "On", 2, "Off" },
    { "pmpPower", "PMP power", "0", "200", continuous, "100" },
    { "pmpOn", "PMP on", "Off", "On", 2, "Off" },
    { "buildSample", "Build sample", "Scene", "User", 6, "Scene" },
    { "sampleMix", "Sample mix", "0", "100", continuous, "100" },
    { "sampleTune", "Sample tune", "-12.0", "12.0", continuous, "0.0" },
    { "stutterMix", "Stutter mix", "0", "100", continuous, "100" },
    { "buildAltSample", "Build accent sample", "Scene", "User", 6, "Scene" },
    { "buildLength", "Build phrase length", "Scene", "2 bars", 4, "Scene" },
    { "buildLaunch", "Build launch quantize", "Next step", "Next bar", 3, "Next step" },
    { "buildReplace", "Build track takeover", "0", "100", continuous, "100" },
    { "buildGap", "Build pre-drop silence", "Scene", "1/4", 6, "Scene" },
    { "buildKeyMode", "Build key mode", "Off", "Manual", 3, "Auto" },
    { "buildKeyRoot", "Build key root", "C", "B", 12, "C" },
    { "buildLane1Sample", "Build lane 1 sample", "Scene", "User", 14, "Scene" },
    { "buildLane1Level", "Build lane 1 level", "-60.0", "12.0", continuous, "0.0" },
    { "buildLane1Tune", "Build lane 1 tune", "-24.0", "24.0", continuous, "0.0" },
    { "buildLane1Mute", "Build lane 1 mute", "Off", "On", 2, "Off" },
    { "buildLane2Sample", "Build lane 2 sample", "Scene", "User", 14, "Scene" },
    { "buildLane2Level", "Build lane 2 level", "-60.0", "12.0", continuous, "0.0" },
    { "buildLane2Tune", "Build lane 2 tune", "-24.0", "24.0", continuous, "0.0" },
    { "buildLane2Mute", "Build lane 2 mute", "Off", "On", 2, "Off" },
    { "buildLane3Sample", "Build lane 3 sample", "Scene", "User", 14, "Scene" },
    { "buildLane3Level", "Build lane 3 level", "-60.0", "12.0", continuous, "0.0" },
    { "buildLane3Tune", "Build lane 3 tune", "-24.0", "24.0", continuous, "0.0" },
    { "buildLane3Mute", "Build lane 3 mute", "Off", "On", 2, "Off" },
    { "buildLane4Sample", "Build lane 4 sample", "Scene", "User", 14, "Scene" },
    { "buildLane4Level", "Build lane 4 level", "-60.0", "12.0", continuous, "0.0" },
    { "buildLane4Tune", "Build lane 4 tune", "-24.0", "24.0", continuous, "0.0" },
    { "buildLane4Mute", "Build lane 4 mute", "Off", "On", 2, "Off" },
    { "buildFillLength", "Build fill length", "1 beat", "2 bars", 4, "1 bar" },
    { "buildDropGrid", "Build drop grid", "1 bar", "8 bars", 4, "4 bars" },
};

// Taken from the table, so a new row moves the loop bound and the positions of the wrapper's two
// parameters along with it.
constexpr int pluginParameterCount = (int) std::size (expectedParameters);

// Packs four characters into one 32-bit number, the first in the highest byte, and prints it as
// unsigned decimal. "byps" has the bytes 98, 121, 112 and 115, which gives "1652125811". The array
// size of 5 counts the closing null, so a literal of another length does not compile.
juce::String fourCharId (const char (&code)[5])
{
    return juce::String ((juce::uint32) code[0] << 24 | (juce::uint32) code[1] << 16 | (juce::uint32) code[2] << 8 | (juce::uint32) code[3]);
}

// Leaves the id to the caller, because the plug-in's parameters and the wrapper's form theirs in
// different ways. The checks are non-fatal, so a single run reports every field that is off, each
// traced to the parameter's name.
void expectParameter (const HostedParameterInfo& actual, const ExpectedParameter& expected, int index)
{
    SCOPED_TRACE (expected.name);
    EXPECT_EQ (actual.index, index);
    EXPECT_EQ (actual.name, expected.name);
    EXPECT_EQ (actual.textAtZero, expected.atZero);
    EXPECT_EQ (actual.textAtOne, expected.atOne);
    EXPECT_EQ (actual.steps, expected.steps == continuous ? juce::AudioProcessor::getDefaultNumParameterSteps() : expected.steps);
    EXPECT_EQ (actual.defaultText, expected.atDefault);
}
} // namespace

TEST (ParameterList, HostSeesTheFiftyEightParametersThenBypassAndProgram)
{
    const auto host = loadBuiltPlugin();
    ASSERT_NE (host, nullptr);
    const auto parameters = host->listParameters();
    // Must be fatal: the code below indexes up to pluginParameterCount + 1 and would read past the
    // end of a shorter list. With 58 rows the expected size is 60.
    ASSERT_EQ (parameters.size(), (size_t) pluginParameterCount + 2);

    for (int i = 0; i < pluginParameterCount; ++i)
    {
        expectParameter (parameters[(size_t) i], expectedParameters[i], i);
        // The host does not see the plain text id: wrapperParameterId turns it into the form that
        // the list reports.
        EXPECT_EQ (parameters[(size_t) i].id, wrapperParameterId (expectedParameters[i].id)) << expectedParameters[i].id;
    }

    // The wrapper's own parameters keep the ids that VST3 hosts know them by.
    expectParameter (parameters[pluginParameterCount], { "", "Bypass", "Off", "On", 2, "Off" }, pluginParameterCount);
    EXPECT_EQ (parameters[pluginParameterCount].id, fourCharId ("byps"));
    // The Program entry has one step for each of the twelve programs, so its end texts are the
    // first and last program names. Its empty id is never compared.
    expectParameter (parameters[pluginParameterCount + 1], { "", "Program", "Razor Lift", "Triple Impact", 12, "Razor Lift" },
                     pluginParameterCount + 1);
    EXPECT_EQ (parameters[pluginParameterCount + 1].id, fourCharId ("prst"));
}

TEST (ParameterList, PlainValuesConvertThroughThePluginsOwnRanges)
{
    const auto host = loadBuiltPlugin();
    ASSERT_NE (host, nullptr);

    struct Row
    {
        const char* key;
        const char* value;
        const char* shown;
    };
    // Keys may be ids or display names: "Stereo minimum" reaches the parameter whose id is
    // stereoMin. Values may be numbers in the parameter's own range or one of its texts. For a
    // choice the number is a zero-based index, so 7 counted from C at 0 is G.
    constexpr Row rows[] {
        { "intensity", "42.5", "42.50" },
        { "output", "-6", "-6.0" },
        { "Stereo minimum", "35", "35" },
        { "loopLength", "1/8", "1/8" },
        { "buildKeyRoot", "7", "G" },
        { "limiter", "0", "Off" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.key);
        ASSERT_TRUE (host->setParameter (row.key, row.value).wasOk());
        EXPECT_EQ (host->findParameter (row.key)->getCurrentValueAsText(), row.shown);
    }

    // Each pair fails for its own reason. 25 lies just above the output's maximum of 24; "6-3"
    // starts like a number but is not one as a whole; 4294967297 is 2^32 + 1 and would become 1, a
    // valid switch value, if cut to 32 bits; 14 is one past the last index of a 14-step choice.
    constexpr std::pair<const char*, const char*> refused[] {
        { "output", "25" },         { "output", "nan" },     { "output", "6-3" },
        { "bypass", "4294967297" }, { "loopLength", "14" },  { "loopLength", "1/7" },
        { "noSuchParameter", "1" },
    };
    for (const auto& [key, value] : refused)
        EXPECT_TRUE (host->setParameter (key, value).failed()) << key << "=" << value;
}
