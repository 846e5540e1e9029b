/*
 * Checks how state blocks of versions 1 to 10, and one numbered 12, are turned into current
 * settings. A table holds one hand-written block per version with the program, parameters, step
 * grid and fill settings it must give, and one test loads each row into a new processor. Two
 * further tests cover parameters a block leaves out, and how sample paths, choices and the library
 * folder follow the version. The last of these loads four blocks into one processor, so its order
 * of loads matters.
 */
#include "support/StateFixtures.h"

#include <gtest/gtest.h>

namespace
{
// One non-zero step of the grid. The row counts from 0 and the step from 1, so { 3, 13, 2 } means
// buildBeatSteps[3][12] is 2.
struct Cell
{
    int row, step, value; // step is 1-based
};

// One hand-made block of an older format and what loading it must give.
struct VersionCase
{
    const char* name;
    std::string attributes;
    std::string children;
    // Out-of-range presets are clamped, so 19 gives 11. Where a block has both keys, programId
    // wins over preset: the v10 row has preset 0 but loads program 10.
    int program;
    // Plain values, not normalised ones. Some keys count only from a certain version on, and an
    // older block's value is replaced: buildDropGrid 3 becomes 0 in v4 but stays 3 in v5,
    // buildKeyMode 2 becomes 1 in v7 but stays 2 in v8, and buildFillLength 3 becomes 0 in v8
    // while v9 keeps its 1.
    std::map<juce::String, float> parameters;
    // Lists the non-zero steps. Versions 3 to 6 spread saved steps 13 to 16 over row 3 at steps 1,
    // 5, 9 and 13, so buildStep14 in v3 lands on step 5. Version 7 spreads steps 9 to 16 over the
    // odd steps, so step 10 lands on 3. Version 8 keeps the step number, and versions 9 and 10
    // fill the four rows from the buildBeat keys. Values are clamped to 0 to 2: 5 becomes 2 and -1
    // becomes 0.
    std::vector<Cell> cells;
    // Versions 1 and 2 give false although their blocks say 1. From version 3 on the attribute
    // counts, and the texts yes and true are accepted as well as 1.
    bool customPattern;
    // Parameter mode, then sample build mode. The second is true for the rows before version 4,
    // even in v2 where the block says 0; in v4 the saved 0 is honoured, and a missing attribute
    // gives false after that.
    LegacyFlags legacy;
    // Bar, mask and grid. Version 7 ignores a saved bar and gives the defaults 3, 8 and 2. Version
    // 8 derives the mask from the bar, so bar 1 gives 1 << 1 = 2. In v9 mask 21 is cut to its low
    // four bits, 5, and bar 3, which is not in that mask, becomes 2.
    TargetBars bars;
    // Source kind, duration, blend mode and user root. The v8 row ignores the saved kind 3 and
    // expects 4, as does v3, the other row whose buildLane1Sample is 13. Later values are clamped:
    // in v9 kind 9 becomes 8 and root 14 becomes 11, and in v10 root -5 becomes -1.
    FillSource source;
};

std::vector<VersionCase> versionCases()
{
    // Several rows also carry keys that belong to another version, such as buildStep14 in v4 or
    // buildStep01 in v10. They have no entry in the expected cells, so reading one by mistake
    // fails the grid comparison.
    return {
        { "v1", "stateVersion=\"1\" preset=\"19\" buildSample=\"4\" buildCustomPattern=\"1\" buildStep13=\"2\"",
          paramXml ("intensity", "40") + paramXml ("buildLength", "3"),
          11, { { "intensity", 40 }, { "buildSample", 4 }, { "buildLane1Sample", 10 }, { "buildKeyMode", 1 },
                { "buildFillLength", 0 }, { "buildDropGrid", 0 } },
          {}, false, { false, true }, { 3, 8, 2 }, { 0, 0, false, -1 } },
        { "v2", "stateVersion=\"2\" programId=\"fx.plate_bloom\" preset=\"3\" legacyParameterMode=\"1\""
                " legacySampleBuildMode=\"0\" buildCustomPattern=\"1\" buildStep13=\"2\"",
          paramXml ("buildKeyMode", "2") + paramXml ("output", "-6.5"),
          6, { { "buildKeyMode", 1 }, { "output", -6.5f }, { "buildFillLength", 0 } },
          {}, false, { true, true }, { 3, 8, 2 }, { 0, 0, false, -1 } },
        { "v3", "stateVersion=\"3\" preset=\"5\" buildCustomPattern=\"1\" buildStep13=\"2\" buildStep14=\"1\""
                " buildStep15=\"5\" buildStep16=\"-1\" buildLane1Step14=\"2\"",
          paramXml ("buildAltSample", "1") + paramXml ("buildSample", "7.6"),
          5, { { "buildLane1Sample", 13 }, { "buildLane2Sample", 1 }, { "buildSample", 5 } },
          { { 3, 1, 2 }, { 3, 5, 1 }, { 3, 9, 2 } }, true, { false, true }, { 3, 8, 2 }, { 4, 0, false, -1 } },
        { "v4", "stateVersion=\"4\" programId=\"fx.triple_impact\" legacySampleBuildMode=\"0\""
                " buildCustomPattern=\"yes\" buildLane1Step13=\"1\" buildLane1Step16=\"2\" buildStep14=\"2\"",
          paramXml ("buildLength", "2") + paramXml ("buildDropGrid", "3"),
          11, { { "buildFillLength", 0 }, { "buildDropGrid", 0 }, { "buildKeyMode", 1 }, { "buildLength", 2 } },
          { { 3, 1, 1 }, { 3, 13, 2 } }, true, { false, false }, { 3, 8, 2 }, { 0, 0, false, -1 } },
        { "v5", "stateVersion=\"5\" preset=\"2\" buildLane1Step15=\"2\" buildLane1Step01=\"1\"",
          paramXml ("buildDropGrid", "3") + paramXml ("buildLength", "2"),
          2, { { "buildDropGrid", 3 }, { "buildFillLength", 0 }, { "buildKeyMode", 1 } },
          { { 3, 9, 2 } }, false, { false, false }, { 3, 8, 2 }, { 0, 0, false, -1 } },
        { "v6", "stateVersion=\"6\" preset=\"8\" buildCustomPattern=\"true\" buildLane1Step13=\"5\" buildLane1Step14=\"-1\"",
          paramXml ("buildKeyMode", "2"),
          8, { { "buildKeyMode", 1 } },
          { { 3, 1, 2 } }, true, { false, false }, { 3, 8, 2 }, { 0, 0, false, -1 } },
        { "v7", "stateVersion=\"7\" preset=\"1\" buildTargetBar=\"1\" buildLane1Step09=\"2\" buildLane1Step10=\"1\""
                " buildLane1Step01=\"2\" buildLane1Step08=\"2\"",
          paramXml ("buildKeyMode", "2"),
          1, { { "buildKeyMode", 1 } },
          { { 3, 1, 2 }, { 3, 3, 1 } }, false, { false, false }, { 3, 8, 2 }, { 0, 0, false, -1 } },
        { "v8", "stateVersion=\"8\" preset=\"3\" buildTargetBar=\"1\" buildGridDivision=\"-2\" buildLane1Step05=\"1\""
                " buildBeat1Step01=\"2\" buildSourceKind=\"3\"",
          paramXml ("buildKeyMode", "2") + paramXml ("buildLane1Sample", "13") + paramXml ("buildFillLength", "3"),
          3, { { "buildKeyMode", 2 }, { "buildLane1Sample", 13 }, { "buildFillLength", 0 } },
          { { 3, 5, 1 } }, false, { false, false }, { 1, 2, 0 }, { 4, 0, false, -1 } },
        { "v9", "stateVersion=\"9\" programId=\"fx.air_pressure\" buildTargetBar=\"3\" buildTargetBarMask=\"21\""
                " buildGridDivision=\"1\" buildSourceKind=\"9\" buildDuration=\"2\" buildBlendMode=\"2\""
                " buildUserSourceRoot=\"14\" buildCustomPattern=\"1\" buildBeat1Step01=\"2\" buildBeat4Step16=\"1\""
                " buildLane1Step02=\"2\"",
          paramXml ("buildFillLength", "1") + paramXml ("buildKeyMode", "2"),
          9, { { "buildFillLength", 1 }, { "buildKeyMode", 2 } },
          { { 0, 1, 2 }, { 3, 16, 1 } }, true, { false, false }, { 2, 5, 1 }, { 8, 2, true, 11 } },
        { "v10", "stateVersion=\"10\" preset=\"0\" programId=\"fx.shepard_launch\" legacyParameterMode=\"1\""
                 " legacySampleBuildMode=\"1\" buildTargetBar=\"0\" buildTargetBarMask=\"3\" buildGridDivision=\"3\""
                 " buildSourceKind=\"5\" buildDuration=\"1\" buildBlendMode=\"1\" buildUserSourceRoot=\"-5\""
                 " buildCustomPattern=\"1\" buildBeat2Step08=\"1\" buildBeat3Step12=\"2\" buildStep01=\"2\"",
          paramXml ("intensity", "55.5") + paramXml ("pitchShift", "-12") + paramXml ("loopLength", "9")
              + paramXml ("buildLane3Mute", "1"),
          10, { { "intensity", 55.5f }, { "pitchShift", -12 }, { "loopLength", 9 }, { "buildLane3Mute", 1 } },
          { { 1, 8, 1 }, { 2, 12, 2 } }, true, { true, true }, { 0, 3, 3 }, { 5, 1, true, -1 } },
    };
}

TEST (StateVersions, EveryOlderFormatLoadsItsParametersProgramAndPattern)
{
    for (const auto& c : versionCases())
    {
        SCOPED_TRACE (c.name);
        GrimvaneProcessor processor;
        processor.buildBeatSteps[0][0].store (1); // cells a block does not carry are cleared
        const int revisionBefore = processor.patternRevision.load();
        loadState (processor, makeStateBlock (stateXml (c.attributes, c.children)));

        EXPECT_EQ (processor.currentProgram.load(), c.program);
        EXPECT_TRUE (processor.pendingEngineReset.load());
        for (const auto& [id, value] : c.parameters)
        {
            // The value is checked through both helpers, so a load that updates one view of the
            // parameter but not the other fails here.
            EXPECT_FLOAT_EQ (plainValue (processor, id), value) << id;
            EXPECT_FLOAT_EQ (rawValue (processor, id), value) << id;
        }

        // Starts with zeros, so a step the row does not list must be 0 after the load.
        FillPatternValues expected {};
        for (const auto& cell : c.cells)
            expected[(size_t) cell.row][(size_t) cell.step - 1] = cell.value;
        for (size_t r = 0; r < 4; ++r)
            for (size_t s = 0; s < 16; ++s)
                EXPECT_EQ (processor.buildBeatSteps[r][s].load(), expected[r][s]) << "row " << r << " step " << s + 1;
        EXPECT_EQ (processor.buildCustomPattern.load(), c.customPattern);
        // One load moves the counter by exactly two, also for rows whose grid ends up empty.
        EXPECT_EQ (processor.patternRevision.load(), revisionBefore + 2);

        EXPECT_EQ (processor.legacyParameterMode.load(), c.legacy.parameterMode);
        EXPECT_EQ (processor.legacySampleBuildMode.load(), c.legacy.sampleBuildMode);
        EXPECT_EQ (processor.buildTargetBar.load(), c.bars.bar);
        EXPECT_EQ (processor.buildTargetBarMask.load(), c.bars.mask);
        EXPECT_EQ (processor.buildGridDivision.load(), c.bars.grid);
        EXPECT_EQ ((int) processor.buildSourceKind.load(), c.source.sourceKind);
        EXPECT_EQ ((int) processor.buildDuration.load(), c.source.duration);
        EXPECT_EQ (processor.buildBlendMode.load(), c.source.blendMode);
        EXPECT_EQ (processor.buildUserSourceRoot.load(), c.source.userSourceRoot);
    }
}

TEST (StateVersions, ParametersTheBlockLacksTakeTheirDefaults)
{
    GrimvaneProcessor processor;
    // Moves both parameters off their defaults first; otherwise the checks would pass even if the
    // load left missing parameters alone.
    processor.apvts.getParameter ("stereoMin")->setValueNotifyingHost (0.1f);
    processor.apvts.getParameter ("output")->setValueNotifyingHost (0.9f);
    loadState (processor, makeStateBlock (stateXml ("stateVersion=\"10\"")));
    EXPECT_FLOAT_EQ (plainValue (processor, "stereoMin"), 70.0f);
    EXPECT_FLOAT_EQ (rawValue (processor, "stereoMin"), 70.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "output"), 0.0f);
    EXPECT_FLOAT_EQ (rawValue (processor, "output"), 0.0f);
}

TEST (StateVersions, UserPathsAndChoicesFollowTheFormat)
{
    GrimvaneProcessor processor;
    // Set by hand so that the version 3 load can be seen to leave it alone, although that block
    // carries a folder of its own.
    processor.sampleLibraryRoot = "/chosen/before";
    loadState (processor, makeStateBlock (stateXml ("stateVersion=\"3\" userSamplePath=\"/gone/kick.wav\""
                                                    " userSamplePath1=\"/ignored.wav\" sampleLibraryRoot=\"/ignored\""
                                                    " buildSampleChoice5=\"factory:3\"")));
    EXPECT_EQ (processor.userSamplePaths[0], "/gone/kick.wav");
    EXPECT_EQ (processor.userSamplePaths[1], "/gone/kick.wav");
    EXPECT_EQ (processor.userSamplePaths[2], "");
    EXPECT_EQ (processor.sampleLibraryRoot, "/chosen/before");
    EXPECT_EQ (processor.buildSampleChoices[5], "factory:1");
    EXPECT_EQ (processor.sampleChoicesRevision.load(), 0);

    loadState (processor, makeStateBlock (stateXml ("stateVersion=\"10\" userSamplePath=\"/old.wav\""
                                                    " userSamplePath1=\"/a.wav\" userSamplePath4=\"/tmp\""
                                                    " sampleLibraryRoot=\"/no/such/folder\" buildSampleChoice0=\"factory:3\""
                                                    " buildSampleChoice1=\"factory:0\" buildSampleChoice2=\"/gone/stab.wav\""
                                                    " buildSampleChoice4=\"/gone/user.wav\" buildSampleChoice5=\"factory:3\""
                                                    " buildSampleChoice6=\"scene\"")));
    // The slot 4 choice overrides userSamplePath1, so /a.wav does not appear, and the old
    // userSamplePath key is ignored in version 10.
    EXPECT_EQ (processor.userSamplePaths[0], "/gone/user.wav");
    EXPECT_EQ (processor.userSamplePaths[1], "");
    EXPECT_EQ (processor.userSamplePaths[3], "/tmp");
    EXPECT_EQ (processor.sampleLibraryRoot, "/no/such/folder");
    // The middle dot is written as its two UTF-8 bytes, so the text has to go through fromUTF8.
    EXPECT_EQ (processor.libraryStatusText, juce::String::fromUTF8 ("LIBRARY MISSING \xc2\xb7 CONNECT DRIVE"));
    // Slot 1 refuses factory:0 and slot 3 is absent from the block, so both show their defaults.
    // Slot 6 does not accept scene and falls back to an empty text, while slots 0 and 5 take
    // factory:3 as given.
    const std::array<juce::String, 9> choices { "factory:3", "factory:12", "/gone/stab.wav", "factory:11",
                                                "/gone/user.wav", "factory:3", "", "", "" };
    EXPECT_EQ (processor.buildSampleChoices, choices);
    EXPECT_EQ (processor.sampleChoicesRevision.load(), 1);

    // A version above 10 is read by the same rules as 10. This block has no slot choices, so slot
    // 0 goes back from factory:3 to its default, scene.
    loadState (processor, makeStateBlock (stateXml ("stateVersion=\"12\" sampleLibraryRoot=\"/tmp\"")));
    EXPECT_EQ (processor.libraryStatusText, "LIBRARY SAVED / PRESS RESCAN");
    EXPECT_EQ (processor.buildSampleChoices[0], "scene");
    loadState (processor, makeStateBlock (stateXml ("stateVersion=\"10\"")));
    EXPECT_EQ (processor.libraryStatusText, "FACTORY BANK READY");
}
} // namespace
