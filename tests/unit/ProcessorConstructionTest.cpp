/*
 * Constructs a processor and reads its state before any prepare or process call, to pin the values
 * a fresh instance starts from. Each test builds its own processor, so none depends on another's
 * order or leftovers. The atomics are read with load(), while plain members are compared directly.
 */
#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
TEST (ProcessorConstruction, FillSettingsAndLiveStatusStartIdle)
{
    GrimvaneProcessor processor;
    for (const auto& row : processor.buildBeatSteps)
        for (const auto& cell : row)
            EXPECT_EQ (cell.load(), 0);
    EXPECT_FALSE (processor.buildCustomPattern.load());
    EXPECT_FALSE (processor.legacySampleBuildMode.load());
    EXPECT_EQ (processor.patternRevision.load(), 0) << "loading program 0 is not a fill program";
    EXPECT_EQ (processor.buildTargetBar.load(), 3);
    // Mask 8 has only bit 3 set, which agrees with the target bar 3 just above; a change to one
    // default needs the other changed too.
    EXPECT_EQ (processor.buildTargetBarMask.load(), 8);
    EXPECT_EQ (processor.buildGridDivision.load(), 2);
    EXPECT_EQ (processor.buildSourceKind.load(), 0);
    EXPECT_EQ (processor.buildDuration.load(), 0);
    EXPECT_FALSE (processor.buildBlendMode.load());
    EXPECT_EQ (processor.buildUserSourceRoot.load(), -1);

    EXPECT_EQ (processor.fillLiveStep.load(), -1);
    EXPECT_EQ (processor.fillLiveBeat.load(), -1);
    EXPECT_FLOAT_EQ (processor.fillLiveProgress.load(), 0.0f);
    EXPECT_EQ (processor.fillLiveState.load(), 0);
    EXPECT_DOUBLE_EQ (processor.fillBeatsToDrop.load(), 0.0);
    EXPECT_FALSE (processor.keyRelearnRequested.load());
}

TEST (ProcessorConstruction, LoadsRazorLiftAndRequestsAReset)
{
    GrimvaneProcessor processor;
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (processor.getCurrentProgram()), "Razor Lift");
    EXPECT_TRUE (processor.pendingEngineReset.load());
    EXPECT_FALSE (processor.legacyParameterMode.load());
    EXPECT_FALSE (processor.hostBypassActive);
    // No block has run yet, and -1 can't equal a program index, so the first block counts as a
    // program change.
    EXPECT_EQ (processor.previousBlockProgram, -1);
    EXPECT_GT (processor.fxOnParams[0]->load(), 0.5f);
    for (int m = 1; m < fxModuleCount; ++m)
        EXPECT_LT (processor.fxOnParams[(size_t) m]->load(), 0.5f) << m;
}

TEST (ProcessorConstruction, FactoryBankCarriesItsRoots)
{
    GrimvaneProcessor processor;
    // An entry of -1 means no root. Zero is a real pitch class, so the tonal check below is >= 0:
    // id 3 with root 0 is tonal, id 4 with -1 is not.
    constexpr std::array<int, factorySampleCount> roots { -1, 9, 5, 0, -1, -1, -1, -1, -1, -1, 0, -1, 0, 0 };
    for (size_t id = 0; id < roots.size(); ++id)
    {
        EXPECT_EQ (processor.factoryBank[id].rootPitchClass, roots[id]) << id;
        EXPECT_EQ (processor.factoryBank[id].tonal, roots[id] >= 0) << id;
    }
}
} // namespace
