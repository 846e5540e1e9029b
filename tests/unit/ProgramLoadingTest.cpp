/*
 * Loads programs through the processor and checks which parameters, plain settings and host
 * notifications result. Each test first moves values away from what the load should write, then
 * attaches a listener, then loads, so the counts contain only the load's own changes.
 * Filter-transition programs come from the processor's own table; fill and cut programs are
 * written into a slot of it first. The tests also pin what a load must leave alone, such as
 * intensity and the user's pattern cells.
 */
#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// Counts the parameter changes the host is told about, by parameter id.
class HostNotifications : public juce::AudioProcessorListener
{
public:
    // Registers for the object's lifetime. Create it after the test's own parameter changes, or
    // they are counted too, and after the processor, so that it is destroyed first and can still
    // unregister.
    explicit HostNotifications (GrimvaneProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostNotifications() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        // The host callback gives only an index, so the id is looked up in the processor's
        // parameter list. A parameter without an id of this kind is counted under "?" and still
        // adds to the total.
        const auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
        ++countById[parameter != nullptr ? parameter->paramID : juce::String ("?")];
        ++total;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::map<juce::String, int> countById;
    int total = 0;

private:
    GrimvaneProcessor& processor;
};

// Reads the value in the parameter's own units, so 150 percent reads as 150 rather than as a 0 to
// 1 position.
float plain (GrimvaneProcessor& processor, const juce::String& id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

void setPlain (GrimvaneProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    // The host call takes a normalized value, hence the conversion from plain units. It also
    // notifies listeners, as a host's own edit would.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Bit m set: module m's On switch is on.
int onSwitches (GrimvaneProcessor& processor)
{
    int mask = 0;
    for (int m = 0; m < fxModuleCount; ++m)
        if (plain (processor, fxOnId (m)) > 0.5f)
            mask |= 1 << m;
    return mask;
}

// A program index and the switches it must leave on. For example 0b10100001 has bits 0, 5 and 7
// set, which are hpf, shp and pmp.
struct FxLoadCase
{
    int program;
    int onMask; // bits in module order hpf, dly, rvb, nse, ptc, shp, flg, pmp
};

class FxProgramLoad : public ::testing::TestWithParam<FxLoadCase> {};

TEST_P (FxProgramLoad, SwitchesTheProgramsModulesAndRestoresEveryPower)
{
    const auto c = GetParam();
    GrimvaneProcessor processor;
    // Powers start at 150 so that the 100 expected afterwards must have been written by the load.
    for (int m = 0; m < fxModuleCount; ++m)
        setPlain (processor, fxPowerId (m), 150.0f);
    setPlain (processor, "intensity", 42.0f);
    setPlain (processor, "stutterMix", 30.0f);
    // Both flags are set opposite to their expected result: the load must clear the legacy mode
    // and raise the reset request.
    processor.legacyParameterMode = true;
    processor.pendingEngineReset = false;

    HostNotifications host (processor);
    processor.loadPreset (c.program);

    EXPECT_EQ (onSwitches (processor), c.onMask);
    for (int m = 0; m < fxModuleCount; ++m)
        EXPECT_FLOAT_EQ (plain (processor, fxPowerId (m)), 100.0f) << fxPowerId (m);
    EXPECT_FLOAT_EQ (plain (processor, "intensity"), 42.0f);
    EXPECT_FLOAT_EQ (plain (processor, "stutterMix"), 30.0f);
    // Eight switches and eight powers give 16, the same for each program. Program 0's switches
    // already match a fresh processor, so the count also shows that unchanged values are still
    // sent.
    EXPECT_EQ (host.total, 16);
    EXPECT_EQ (host.countById["hpfOn"], 1);
    EXPECT_EQ (host.countById["pmpPower"], 1);
    EXPECT_EQ (processor.getCurrentProgram(), c.program);
    EXPECT_TRUE (processor.pendingEngineReset.load());
    EXPECT_FALSE (processor.legacyParameterMode.load());
}

INSTANTIATE_TEST_SUITE_P (ProgramLoading, FxProgramLoad,
                          ::testing::Values (FxLoadCase { 0, 0b00000001 },   // Razor Lift: CUT
                                             FxLoadCase { 3, 0b01000001 },   // Notch Orbit: CUT, JET
                                             FxLoadCase { 4, 0b00000010 },   // Tape Ascension: ECHO
                                             FxLoadCase { 8, 0b00010100 },   // Shimmer Crown: SPACE, BEND
                                             FxLoadCase { 9, 0b00001001 },   // Air Pressure: CUT, AIR
                                             FxLoadCase { 10, 0b10100001 },  // Shepard Launch: CUT, RISE, PULSE
                                             FxLoadCase { 11, 0b00000111 })); // Triple Impact: CUT, ECHO, SPACE

TEST (ProgramLoading, OutOfRangeIndicesChangeNothing)
{
    GrimvaneProcessor processor;
    // Program 4 instead of the initial 0, so that a bad index falling back to the first program
    // would be noticed.
    processor.loadPreset (4);
    setPlain (processor, "dlyPower", 150.0f);
    processor.pendingEngineReset = false;
    processor.legacyParameterMode = true;

    HostNotifications host (processor);
    // These cover just below the range, just past the 12 programs in use, the size of the whole
    // table, and the most negative int. Both entry points must reject each one before changing
    // anything.
    for (const int index : { -1, 12, maxPrograms, std::numeric_limits<int>::min() })
    {
        processor.setCurrentProgram (index);
        processor.loadPreset (index);
    }

    EXPECT_EQ (host.total, 0);
    EXPECT_EQ (processor.getCurrentProgram(), 4);
    EXPECT_FALSE (processor.pendingEngineReset.load());
    EXPECT_TRUE (processor.legacyParameterMode.load());
    EXPECT_FLOAT_EQ (plain (processor, "dlyPower"), 150.0f);
}

TEST (ProgramLoading, HostProgramChangeLoadsTheProgram)
{
    GrimvaneProcessor processor;
    processor.pendingEngineReset = false;
    processor.setCurrentProgram (11);
    EXPECT_EQ (processor.getCurrentProgram(), 11);
    EXPECT_EQ (onSwitches (processor), 0b00000111);
    EXPECT_TRUE (processor.pendingEngineReset.load());
}

TEST (ProgramLoading, ReloadingTheCurrentProgramRequestsAnotherReset)
{
    GrimvaneProcessor processor;
    processor.pendingEngineReset = false;
    // Program 0 is already current after construction, so this fails if the loader skips a program
    // that is already selected.
    processor.loadPreset (0);
    EXPECT_TRUE (processor.pendingEngineReset.load());
}

// No kept program selects a fill or cut preset; these give the table such an
// entry to reach the loader's other branches.
void selectPreset (GrimvaneProcessor& processor, int slot, EngineKind engine, int presetIndex)
{
    // Overwrites the whole entry, and only in this processor's table. Call it before loading, with
    // a slot below 12, since the loader rejects indices from 12 up.
    processor.programs[(size_t) slot] = { "test.program", "Test", engine, presetIndex };
}

TEST (ProgramLoading, FillProgramSetsFillParametersAndSettings)
{
    GrimvaneProcessor processor;
    selectPreset (processor, 1, EngineKind::sampleBuild, 6); // Noise Riser: family 3, two beats, DUCK
    // Each of these differs from what the load should leave, except the drop grid, which the load
    // must not touch and which has to read 2 afterwards.
    setPlain (processor, "buildReplace", 20.0f);
    setPlain (processor, "buildKeyMode", 2.0f);
    setPlain (processor, "buildLane3Level", -6.0f);
    setPlain (processor, "buildLane2Mute", 1.0f);
    setPlain (processor, "buildDropGrid", 2.0f);

    // These settings are not parameters and cause no host notification. The load resets some of
    // them, while the target bars, the grid division and the beat cells must come through as set
    // here.
    processor.buildCustomPattern = true;
    processor.legacySampleBuildMode = true;
    processor.buildUserSourceRoot = 7;
    processor.buildTargetBarMask = 5;
    processor.buildTargetBar = 2;
    processor.buildGridDivision = 3;
    processor.buildBeatSteps[3][4] = 2;
    processor.patternRevision = 10;

    HostNotifications host (processor);
    processor.loadPreset (1);

    // This counts the module switches and powers as well as the build parameters, so adding or
    // removing a parameter that the fill loader writes changes it.
    EXPECT_EQ (host.total, 47);
    EXPECT_FLOAT_EQ (plain (processor, "hpfOn"), 0.0f) << "a fill program switches every module off";
    EXPECT_FLOAT_EQ (plain (processor, "buildReplace"), 100.0f);
    EXPECT_FLOAT_EQ (plain (processor, "buildKeyMode"), 1.0f);
    EXPECT_FLOAT_EQ (plain (processor, "buildFillLength"), 1.0f) << "two beats is the 1/2 bar choice";
    EXPECT_FLOAT_EQ (plain (processor, "buildLane3Level"), 0.0f);
    EXPECT_FLOAT_EQ (plain (processor, "buildLane2Mute"), 0.0f);
    EXPECT_FLOAT_EQ (plain (processor, "buildDropGrid"), 2.0f);

    EXPECT_FALSE (processor.buildCustomPattern.load());
    EXPECT_FALSE (processor.legacySampleBuildMode.load());
    EXPECT_EQ (processor.buildSourceKind.load(), 3);
    EXPECT_EQ (processor.buildDuration.load(), 1);
    EXPECT_TRUE (processor.buildBlendMode.load());
    EXPECT_EQ (processor.buildUserSourceRoot.load(), -1);
    // One fill load moves the revision from 10 to 12, a step of two rather than one.
    EXPECT_EQ (processor.patternRevision.load(), 12);

    EXPECT_EQ (processor.buildBeatSteps[3][4].load(), 2) << "the user's cells stay for the next edit";
    EXPECT_EQ (processor.buildTargetBarMask.load(), 5);
    EXPECT_EQ (processor.buildTargetBar.load(), 2);
    EXPECT_EQ (processor.buildGridDivision.load(), 3);
    EXPECT_EQ (processor.getCurrentProgram(), 1);
}

TEST (ProgramLoading, FillLengthChoiceFollowsThePresetsDuration)
{
    GrimvaneProcessor processor;
    selectPreset (processor, 1, EngineKind::sampleBuild, 2); // one beat
    selectPreset (processor, 2, EngineKind::sampleBuild, 4); // two beats

    // The two-beat preset goes first, so the choice is known to be 1 and the 0 expected next can't
    // be a leftover default.
    processor.loadPreset (2);
    EXPECT_FLOAT_EQ (plain (processor, "buildFillLength"), 1.0f);
    processor.loadPreset (1);
    EXPECT_FLOAT_EQ (plain (processor, "buildFillLength"), 0.0f);
    EXPECT_EQ (processor.buildSourceKind.load(), 5);
    EXPECT_FALSE (processor.buildBlendMode.load());
}

TEST (ProgramLoading, RhythmicCutProgramOpensItsMix)
{
    GrimvaneProcessor processor;
    selectPreset (processor, 1, EngineKind::stutter, 8);
    setPlain (processor, "stutterMix", 30.0f);
    setPlain (processor, "buildReplace", 20.0f);
    const int revision = processor.patternRevision.load();

    HostNotifications host (processor);
    processor.loadPreset (1);

    // The 16 module switches and powers plus stutterMix. The build parameters and the pattern
    // revision stay as they were, which separates this branch from the fill one.
    EXPECT_EQ (host.total, 17);
    EXPECT_FLOAT_EQ (plain (processor, "stutterMix"), 100.0f);
    EXPECT_EQ (onSwitches (processor), 0);
    EXPECT_FLOAT_EQ (plain (processor, "buildReplace"), 20.0f);
    EXPECT_EQ (processor.patternRevision.load(), revision);
}
} // namespace
