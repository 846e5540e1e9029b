/*
 * Checks that a session survives a save and a load, once for each of twelve programs. Each pass
 * gives one processor settings derived from the program number, saves it, loads the block into a
 * second processor and compares snapshots of the two. The second processor is then saved again,
 * and its block must equal the first.
 */
#include "support/StateFixtures.h"

#include <gtest/gtest.h>

namespace
{
// Changes every kind of setting a session carries, differently per program.
void changeEverything (GrimvaneProcessor& p, int program)
{
    p.loadPreset (program);
    const float shift = (float) program / 12.0f;
    // Normalised values run from 0.1 for program 0 to about 0.74 for program 11, so they stay
    // inside the 0 to 1 range the parameter expects.
    for (const char* id : { "intensity", "output", "stereoMin", "pitchShift", "loopLength", "buildLane2Tune", "pmpPower" })
        p.apvts.getParameter (id)->setValueNotifyingHost (0.1f + 0.7f * shift);
    p.apvts.getParameter ("limiter")->setValueNotifyingHost (program % 2 == 0 ? 0.0f : 1.0f);
    p.apvts.getParameter ("shpOn")->setValueNotifyingHost (program % 3 == 0 ? 1.0f : 0.0f);

    p.legacySampleBuildMode.store (program % 2 == 1);
    p.buildTargetBar.store (program % 4);
    // Bit 0 is set next to the target bar's own bit: program 6 gives bar 2 and mask 4 | 1 = 5.
    p.buildTargetBarMask.store ((1 << (program % 4)) | 1);
    p.buildGridDivision.store (program % 4);
    p.buildSourceKind.store ((uint8_t) (program % 9));
    p.buildDuration.store ((uint8_t) (program % 3));
    p.buildBlendMode.store (program % 2 == 0);
    p.buildUserSourceRoot.store (program - 1);
    p.buildCustomPattern.store (true);
    for (size_t r = 0; r < 4; ++r)
        for (size_t s = 0; s < 16; ++s)
            p.buildBeatSteps[r][s].store ((int) ((r * 16 + s + (size_t) program) % 3));
    p.userSamplePaths[2] = "/missing/lane3 " + juce::String (program) + ".wav";
}

TEST (StateRoundTrip, EveryProgramComesBackAsItWasSaved)
{
    for (int program = 0; program < 12; ++program)
    {
        SCOPED_TRACE (program);
        GrimvaneProcessor original;
        changeEverything (original, program);
        const auto block = saveState (original);

        GrimvaneProcessor restored;
        loadState (restored, block);

        auto expected = snapshot (original);
        auto actual = snapshot (restored);
        EXPECT_EQ (actual.program, program);
        EXPECT_EQ (actual.parameters, expected.parameters);
        EXPECT_EQ (actual.rawValues, expected.rawValues);
        EXPECT_EQ (actual.steps, expected.steps);
        // These three are taken from the restored side, so the full comparison below leaves them
        // out but still covers the rest of the snapshot.
        expected.resetPending = actual.resetPending;
        expected.patternRevision = actual.patternRevision;
        expected.choicesRevision = actual.choicesRevision;
        EXPECT_TRUE (actual == expected);

        const auto resaved = saveState (restored);
        EXPECT_TRUE (resaved == block) << "a restored session saves the same bytes";
    }
}
} // namespace
