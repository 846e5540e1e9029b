/*
 * Pins the constant tables a processor is built with: the program list, the module curves and
 * sound values of the filter-transition presets, and the rhythmic cut and fill presets with their
 * patterns. Nothing is prepared or played; each test constructs a processor and reads its arrays.
 * Parameterized suites hold expected rows next to the preset index they belong to, and the
 * remaining tests check rules that hold across a whole table. Retuning a preset on purpose
 * therefore means changing the matching numbers here.
 */
#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace fxModule;

TEST (ProgramTable, KeepsOnlyTheTwelveFilterTransitionPrograms)
{
    GrimvaneProcessor processor;
    // Fatal on a mismatch, because the loops below use this count as their boundary between filled
    // and blank entries.
    ASSERT_EQ (processor.programCount, 12);
    for (int i = 0; i < processor.programCount; ++i)
    {
        const auto& program = processor.programs[(size_t) i];
        EXPECT_EQ (program.engine, EngineKind::transitionFx) << i;
        // Program i uses preset i, so the two tables must keep the same order; inserting or moving
        // an entry in one alone breaks this.
        EXPECT_EQ (program.presetIndex, i);
        EXPECT_TRUE (juce::String (program.id).startsWith ("fx.")) << i;
    }
    for (int i = processor.programCount; i < maxPrograms; ++i)
    {
        const auto& program = processor.programs[(size_t) i];
        EXPECT_STREQ (program.id, "") << i;
        EXPECT_STREQ (program.name, "") << i;
        // A blank entry still carries the transition engine and preset 0, so its empty id is what
        // tells it apart from a real program.
        EXPECT_EQ (program.engine, EngineKind::transitionFx);
        EXPECT_EQ (program.presetIndex, 0);
    }
}

TEST (ProgramTable, LooksProgramsUpByIdAmongTheKeptOnes)
{
    GrimvaneProcessor processor;
    // The lookup is given the count as well as the table, and that limits the search to entries in
    // use. An unknown id gives -1.
    const auto find = [&] (const char* id) { return findProgramIndex (processor.programs, processor.programCount, id); };
    EXPECT_EQ (find ("fx.razor_lift"), 0);
    EXPECT_EQ (find ("fx.air_pressure"), 9);
    EXPECT_EQ (find ("fx.triple_impact"), 11);
    EXPECT_EQ (find ("build.gabber_lockdown"), -1);
    EXPECT_EQ (find ("stutter.final_machine"), -1);
    EXPECT_EQ (find (""), -1) << "empty entries beyond the count are not programs";
}

// The expected curve of one module in one preset. The rows for disabled modules hold start 0 and
// power 1, the values left when a program does not list the module.
struct ModuleCase
{
    int preset;
    int module;
    bool enabled;
    float start, power;
};

class FxModuleCurves : public ::testing::TestWithParam<ModuleCase> {};

TEST_P (FxModuleCurves, MatchTheProgramsModuleList)
{
    const auto c = GetParam();
    GrimvaneProcessor processor;
    // Modules are indexed by the fxModule constants, in the same order as the bits of the switch
    // masks in the program loading tests.
    const auto& curve = processor.fxPresets[(size_t) c.preset].modules[(size_t) c.module];
    EXPECT_EQ (curve.enabled, c.enabled);
    EXPECT_FLOAT_EQ (curve.start, c.start);
    EXPECT_FLOAT_EQ (curve.power, c.power);
}

INSTANTIATE_TEST_SUITE_P (ProgramTable, FxModuleCurves,
                          ::testing::Values (ModuleCase { 0, hpf, true, 0.0f, 0.62f },
                                             ModuleCase { 0, dly, false, 0.0f, 1.0f },
                                             ModuleCase { 1, rvb, true, 0.12f, 0.54f },
                                             ModuleCase { 4, dly, true, 0.0f, 0.43f },
                                             ModuleCase { 4, hpf, false, 0.0f, 1.0f },
                                             ModuleCase { 8, ptc, true, 0.06f, 0.3f },
                                             ModuleCase { 9, nse, true, 0.0f, 0.36f },
                                             ModuleCase { 10, shp, true, 0.0f, 0.25f },
                                             ModuleCase { 10, pmp, true, 0.12f, 0.48f },
                                             ModuleCase { 11, rvb, true, 0.24f, 0.58f },
                                             ModuleCase { 11, flg, false, 0.0f, 1.0f }));

// A few presets are sampled for both kinds of field: values they set themselves and defaults they
// must not disturb.
TEST (ProgramTable, FxPresetsTakeTheirOwnValuesOverTheDefaults)
{
    GrimvaneProcessor processor;

    const auto& tape = processor.fxPresets[4];
    EXPECT_EQ (tape.delayMode, 2);
    EXPECT_FLOAT_EQ (tape.delayBeatsLeft, 0.75f);
    EXPECT_FLOAT_EQ (tape.delayBeatsRight, 0.5f);
    EXPECT_FLOAT_EQ (tape.delayDrive, 1.55f);
    EXPECT_FLOAT_EQ (tape.reverbSend, 0.5f) << "untouched fields keep their defaults";

    const auto& plate = processor.fxPresets[6];
    // The sweep values below are checked even though this preset leaves its hpf module off, since
    // a disabled module's settings are still stored.
    EXPECT_FALSE (plate.modules[hpf].enabled);
    EXPECT_FLOAT_EQ (plate.sweepStartHz, 24.0f);
    EXPECT_FLOAT_EQ (plate.sweepEndHz, 5000.0f);
    EXPECT_FLOAT_EQ (plate.sweepEndQ, 0.85f);
    EXPECT_FLOAT_EQ (plate.reverbPreDelayMs, 7.0f);

    const auto& submerge = processor.fxPresets[1];
    EXPECT_EQ (submerge.filterType, 1);
    EXPECT_EQ (submerge.filter2Type, 1);
    EXPECT_EQ (submerge.filter2Mode, 0);
    // This sweep runs downwards, from 18000 to 460 Hz, so code that reads the pair must not assume
    // that the end lies above the start.
    EXPECT_FLOAT_EQ (submerge.sweepStartHz, 18000.0f);
    EXPECT_FLOAT_EQ (submerge.sweepEndHz, 460.0f);
    EXPECT_FLOAT_EQ (submerge.reverbRoomSize, 0.94f);

    const auto& triple = processor.fxPresets[11];
    EXPECT_EQ (triple.delayMode, 4);
    EXPECT_EQ (triple.reverbMode, 2);
    EXPECT_FLOAT_EQ (triple.delayBeatsLeft, 0.5f);
    EXPECT_FLOAT_EQ (triple.reverbPreDelayMs, 4.0f);
    EXPECT_FLOAT_EQ (triple.stereoNarrowing, 0.3f);
}

TEST (ProgramTable, RhythmicCutPresetsFollowTheirPatternRows)
{
    GrimvaneProcessor processor;
    for (int i = 0; i < stutterPresetCount; ++i)
    {
        const auto& preset = processor.stutterPresets[(size_t) i];
        // The preset index doubles as the pattern's enum value, so reordering either the enum or
        // the table breaks this.
        EXPECT_EQ (preset.pattern, StutterPattern (i));
        EXPECT_FLOAT_EQ (preset.swing, i == 8 ? 0.57f : 0.5f) << "only Offbeat Swing moves its split point";
    }

    const auto& needle = processor.stutterPresets[1];
    EXPECT_FLOAT_EQ (needle.captureBeats, 0.5f);
    EXPECT_FLOAT_EQ (needle.threshold, 0.1f);
    EXPECT_FLOAT_EQ (needle.fadeMs, 1.0f);
    EXPECT_FLOAT_EQ (needle.level, 0.62f);

    const auto& guillotine = processor.stutterPresets[11];
    // Together with the loop above, this fixes finalMachine at enum value 11.
    EXPECT_EQ (guillotine.pattern, StutterPattern::finalMachine);
    EXPECT_FLOAT_EQ (guillotine.threshold, 0.0f);
    EXPECT_FLOAT_EQ (guillotine.wetGain, 0.99f);
    EXPECT_FLOAT_EQ (guillotine.dryDuck, 1.0f);
    EXPECT_FLOAT_EQ (guillotine.accentDepth, 0.78f);
}

// One expected row for a fill preset. Enum fields are held as int so the rows can be written as
// plain numbers, and the test casts the preset's side to match.
struct FillCase
{
    int preset;
    int mainSample, rhythm;
    std::array<int, 4> lanes;
    int sourceKind, duration, blendMode;
    float stepLevelDb, trackFilterHz, fillFilterStartHz, fillFilterEndHz, driveAmount, phraseBars, releaseMs;
};

class FillPresetValues : public ::testing::TestWithParam<FillCase> {};

TEST_P (FillPresetValues, HoldTheProgramsSamplesAndLevels)
{
    const auto c = GetParam();
    GrimvaneProcessor processor;
    const auto& p = processor.sampleBuildPresets[(size_t) c.preset];
    EXPECT_EQ ((int) p.mainSample, c.mainSample);
    EXPECT_EQ ((int) p.rhythm, c.rhythm);
    // The preset's main sample and its lane samples are stored separately and need not agree:
    // preset 4 has main sample 12 but 2 in its first lane.
    for (size_t lane = 0; lane < 4; ++lane)
        EXPECT_EQ ((int) p.laneSamples[lane], c.lanes[lane]) << lane;
    EXPECT_EQ ((int) p.sourceKind, c.sourceKind);
    // Duration is a choice, not a count of beats: 0 stands for one beat and 1 for two, as the fill
    // length tests show.
    EXPECT_EQ (p.duration, c.duration);
    EXPECT_EQ (p.blendMode, c.blendMode);
    EXPECT_FLOAT_EQ (p.stepLevelDb, c.stepLevelDb);
    EXPECT_FLOAT_EQ (p.trackFilterHz, c.trackFilterHz);
    EXPECT_FLOAT_EQ (p.fillFilterStartHz, c.fillFilterStartHz);
    EXPECT_FLOAT_EQ (p.fillFilterEndHz, c.fillFilterEndHz);
    EXPECT_FLOAT_EQ (p.driveAmount, c.driveAmount);
    EXPECT_FLOAT_EQ (p.phraseBars, c.phraseBars);
    EXPECT_FLOAT_EQ (p.releaseMs, c.releaseMs);
    // These four have no column in the case struct because they are the same for each preset
    // listed. A preset that needs its own value here needs a new column.
    EXPECT_FLOAT_EQ (p.gainDb, 0.0f);
    EXPECT_FLOAT_EQ (p.blendAmount, 1.0f);
    EXPECT_FLOAT_EQ (p.fillFilterQ, 0.85f);
    EXPECT_FLOAT_EQ (p.attackMs, 2.5f);
}

// Rows are in the field order of the struct, and preset 2 has none. In the first row the fill
// filter runs from 260 to 10500 Hz with the track filter at 520 Hz.
INSTANTIATE_TEST_SUITE_P (
    ProgramTable, FillPresetValues,
    ::testing::Values (FillCase { 0, 0, 0, { 0, 5, 6, 11 }, 0, 0, 0, -1.5f, 520.0f, 260.0f, 10500.0f, 1.35f, 1.0f, 3.5f },
                       FillCase { 1, 0, 5, { 0, 4, 7, 9 }, 0, 0, 0, -2.0f, 620.0f, 260.0f, 9000.0f, 1.62f, 1.0f, 3.5f },
                       FillCase { 3, 1, 2, { 1, 4, 8, 9 }, 5, 0, 0, -3.5f, 620.0f, 260.0f, 9800.0f, 1.35f, 0.5f, 2.2f },
                       // The lane kick differs from the program's own kick here.
                       FillCase { 4, 12, 0, { 2, 5, 7, 10 }, 1, 1, 0, -2.0f, 620.0f, 420.0f, 13000.0f, 1.55f, 1.0f, 3.5f },
                       FillCase { 5, 13, 0, { 2, 4, 6, 11 }, 2, 1, 1, -2.0f, 620.0f, 260.0f, 9000.0f, 1.35f, 1.0f, 3.5f },
                       FillCase { 6, 11, 0, { 3, 4, 8, 9 }, 3, 1, 1, -4.5f, 900.0f, 190.0f, 8200.0f, 1.72f, 1.0f, 3.5f },
                       // An end below the start: a high-pass fill filter, and a reversed first hit.
                       FillCase { 7, 0, 0, { 0, 5, 7, 11 }, 0, 0, 0, -5.0f, 620.0f, 7000.0f, 360.0f, 1.35f, 2.0f, 3.5f }));

// Every off cell is exactly the off cell and every programmed one fires.
TEST (ProgramTable, FactoryPatternCellsAreOffOrProgrammed)
{
    GrimvaneProcessor processor;
    for (size_t preset = 0; preset < processor.sampleBuildPresets.size(); ++preset)
        for (size_t row = 0; row < 4; ++row)
            for (size_t step = 0; step < 16; ++step)
            {
                const auto& cell = processor.sampleBuildPresets[preset].beatSteps[row][step];
                // Adds the position to any failure inside this pass of the loop, since the checks
                // themselves don't say which cell they looked at.
                SCOPED_TRACE (testing::Message() << "preset " << preset << " row " << row << " step " << step);
                if (cell.state == 0)
                {
                    EXPECT_FLOAT_EQ (cell.level, 0.0f);
                    // An off cell has threshold 1 and a programmed one 0, so a cell that was
                    // merely zero-filled would fail here instead of passing as off.
                    EXPECT_FLOAT_EQ (cell.threshold, 1.0f);
                    EXPECT_FLOAT_EQ (cell.tune, 0.0f);
                    EXPECT_EQ (cell.flags, 0);
                }
                else
                {
                    // Zero was handled above, so this leaves 1 and 2 as the usual programmed
                    // states; statesOf also relies on small values to give one digit per cell.
                    EXPECT_LE (cell.state, 2);
                    EXPECT_GT (cell.level, 0.0f);
                    EXPECT_FLOAT_EQ (cell.threshold, 0.0f);
                }
                // Rows are beats counted from zero, so rows 0 and 1 are beats 1 and 2.
                if (row < 2)
                {
                    EXPECT_EQ (cell.state, 0) << "factory fills leave their first two beats empty";
                }
            }
}

// States of one beat row as digits, to hold against the pattern table.
std::string statesOf (const SampleBuildPreset& preset, int beat)
{
    std::string digits;
    for (const auto& cell : preset.beatSteps[(size_t) beat - 1])
        digits += (char) ('0' + cell.state);
    return digits;
}

TEST (ProgramTable, FactoryPatternsPlaceTheirHits)
{
    GrimvaneProcessor processor;
    const auto& presets = processor.sampleBuildPresets;
    // Read the digits as steps 1 to 16: here a state 1 hit on step 9 and a state 2 hit on step 13,
    // both in beat 4.
    EXPECT_EQ (statesOf (presets[0], 4), "0000000010002000");
    EXPECT_EQ (statesOf (presets[1], 4), "1000001000002000");
    EXPECT_EQ (statesOf (presets[3], 4), "0000000011112222");
    // This preset lasts two beats, so its only hit may fall at the start of beat 3 and beat 4
    // stays empty.
    EXPECT_EQ (statesOf (presets[4], 3), "2000000000000000");
    EXPECT_EQ (statesOf (presets[4], 4), "0000000000000000");
    EXPECT_EQ (statesOf (presets[5], 3), "1000000010000000");
    EXPECT_EQ (statesOf (presets[6], 4), "0000000000000000");
    EXPECT_EQ (statesOf (presets[7], 4), "1000000020000000");

    // Levels rise evenly over the eight hits on steps 9 to 16: 0.62 at step 9, 0.62 + 0.38 * 3 /
    // 7, about 0.783, at step 12, and 1.0 at step 16. Steps count from 1 here, hence the - 1 in
    // the index.
    for (int step = 9; step <= 16; ++step)
        EXPECT_NEAR (presets[3].beatSteps[3][(size_t) step - 1].level, 0.62f + 0.38f / 7.0f * (float) (step - 9), 1.0e-6f);

    // Direct indices count from zero, so [2][8] is beat 3, step 9, the second hit in the digits
    // checked above for this preset.
    EXPECT_FLOAT_EQ (presets[5].beatSteps[2][8].tune, 7.0f);
    EXPECT_FLOAT_EQ (presets[5].beatSteps[3][0].tune, 3.0f);
    EXPECT_FLOAT_EQ (presets[5].beatSteps[3][12].tune, 12.0f);
    EXPECT_FLOAT_EQ (presets[5].beatSteps[3][12].level, 1.0f);

    EXPECT_EQ (presets[7].beatSteps[3][0].flags, 1) << "the reverse turn plays its first hit backwards";
    EXPECT_FLOAT_EQ (presets[7].beatSteps[3][0].level, 0.9f);
    // The flag belongs to the single cell: the second hit, on step 9, must not inherit it from the
    // first.
    EXPECT_EQ (presets[7].beatSteps[3][8].flags, 0);
}
} // namespace
