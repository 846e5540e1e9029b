/*
 * Checks how the fill page's displays catch up with values that change in the processor without a
 * callback. A test stores into the processor's atomics, calls tick() in place of the timer, and
 * reads the properties and states the tick left on the controls. To see which steps a tick
 * repainted, markAllSteps puts a sentinel on the buttons and rewrittenSteps lists those that lost
 * it. The last test feeds in out-of-range values and also renders the editor.
 */
#include "support/EditorProbe.h"

#include <gtest/gtest.h>

#include <limits>

// The fill page's displays follow the processor's fill settings, the live fill
// status and the host position, on the timer.

namespace
{
// Real step states are 0, 1 and 2, so a button that still holds 99 was not written since it was
// marked.
constexpr int sentinel = 99;

void markAllSteps (EditorProbe& p)
{
    for (auto& row : p.stepButtons())
        for (auto& step : row)
            step.getProperties().set ("stepState", sentinel);
}

// Pairs come out by row and then by step, the order in which the tests write their expected lists.
std::vector<std::pair<int, int>> rewrittenSteps (EditorProbe& p)
{
    std::vector<std::pair<int, int>> rewritten;
    for (int r = 0; r < 4; ++r)
        for (int s = 0; s < 16; ++s)
            if ((int) p.stepButtons()[(size_t) r][(size_t) s].getProperties()["stepState"] != sentinel)
                rewritten.emplace_back (r, s);
    return rewritten;
}

TEST (FillDisplays, APlayheadStepRewritesOnlyTheTwoStepsItLeftAndReached)
{
    FillProgramEditor page;
    auto& p = page.processor;
    auto& probe = page.probe;
    p.fillLiveState.store (2);
    p.fillLiveBeat.store (3);
    p.fillLiveStep.store (4);
    // The first tick brings the display up to date with the playhead. Marking the steps before it
    // would count that first update as a rewrite.
    probe.tick();
    EXPECT_TRUE ((bool) probe.stepButtons()[3][4].getProperties()["activeStep"]);

    markAllSteps (probe);
    probe.tick();
    EXPECT_TRUE (rewrittenSteps (probe).empty()) << "nothing moved";

    // The sentinels are still in place because the previous tick rewrote nothing, so no second
    // marking is needed. Step 4 is rewritten to lose the playhead and step 5 to gain it; rewriting
    // only one would leave two steps lit or none.
    p.fillLiveStep.store (5);
    probe.tick();
    EXPECT_EQ (rewrittenSteps (probe), (std::vector<std::pair<int, int>> { { 3, 4 }, { 3, 5 } }));
    EXPECT_FALSE ((bool) probe.stepButtons()[3][4].getProperties()["activeStep"]);
    EXPECT_TRUE ((bool) probe.stepButtons()[3][5].getProperties()["activeStep"]);
}

TEST (FillDisplays, AMuteRewritesItsRowOnTheNextTick)
{
    FillProgramEditor page;
    auto& probe = page.probe;
    markAllSteps (probe);
    // No notification goes out, so the toggle's callback does not run and the tick has to notice
    // the changed state by itself.
    probe.laneMuteToggles()[1].setToggleState (true, juce::dontSendNotification);
    probe.tick();
    const auto rewritten = rewrittenSteps (probe);
    // Sixteen distinct steps that are all in row 1 make up the whole row, so nothing is missed and
    // no other row is touched.
    ASSERT_EQ (rewritten.size(), 16u);
    for (const auto& [r, s] : rewritten)
    {
        EXPECT_EQ (r, 1);
        EXPECT_TRUE ((bool) probe.stepButtons()[(size_t) r][(size_t) s].getProperties()["mutedLane"]);
    }
}

TEST (FillDisplays, LiveProgressAndBeatsToDropAreLimited)
{
    FillProgramEditor page;
    auto& p = page.processor;
    struct Case
    {
        float progress;
        double toDrop;
        float shownProgress;
        double shownToDrop;
    };
    // Progress is held between 0 and 1, and beats to drop only from below: -3 becomes 0, while 2.5
    // passes unchanged. The third case shows that values in range are not altered.
    for (const auto& c : { Case { 1.7f, -3.0, 1.0f, 0.0 }, Case { -0.2f, 2.5, 0.0f, 2.5 }, Case { 0.4f, 0.0, 0.4f, 0.0 } })
    {
        p.fillLiveProgress.store (c.progress);
        p.fillBeatsToDrop.store (c.toDrop);
        page.probe.tick();
        EXPECT_EQ (page.probe.liveFillProgress(), c.shownProgress) << c.progress;
        EXPECT_EQ (page.probe.liveBeatsToDrop(), c.shownToDrop) << c.toDrop;
    }
}

TEST (FillDisplays, TheRunningBarAndBeatLightTheirChips)
{
    FillProgramEditor page (0, [] (GrimvaneProcessor& p) { p.buildDuration.store (2); });
    auto& p = page.processor;
    auto& probe = page.probe;
    p.buildTargetBarMask.store (2); // bar 2
    // Bars and beats count from 1 and phrases are four bars long, so bar 6 gives (6 - 1) % 4 = 1,
    // the second chip, and beat 2 also lands on chip 1. Bar progress is 0.3 and beat progress 0.6,
    // so a mix-up of the two would show.
    PublishedHost { true, 6, 2, 0.3f, 0.6f }.applyTo (p);
    probe.tick();

    for (int b = 0; b < 4; ++b)
    {
        const auto& bar = probe.targetBarChips()[(size_t) b].getProperties();
        EXPECT_EQ ((bool) bar["currentBar"], b == 1) << "bar 6 is phrase bar 2: chip " << b;
        // The values start as floats and are read as doubles, so 0.3 is not exact and needs a
        // tolerance.
        EXPECT_NEAR ((double) bar["currentProgress"], b == 1 ? 0.3 : 0.0, 1e-6) << b;
        const auto& beat = probe.beatChips()[(size_t) b].getProperties();
        EXPECT_EQ ((bool) beat["currentBar"], b == 1) << "beat 2 of a selected bar: chip " << b;
        EXPECT_NEAR ((double) beat["currentProgress"], b == 1 ? 0.6 : 0.0, 1e-6) << b;
    }

    // The two displays follow different rules: the bar chip needs only a running host, while the
    // beat chip also needs the running bar to be selected in the mask.
    p.buildTargetBarMask.store (1); // bar 6 is no longer a selected bar
    probe.tick();
    EXPECT_FALSE ((bool) probe.beatChips()[1].getProperties()["currentBar"]);
    EXPECT_TRUE ((bool) probe.targetBarChips()[1].getProperties()["currentBar"]) << "the bar chip still shows the running bar";

    p.hostPlaying.store (false);
    probe.tick();
    EXPECT_FALSE ((bool) probe.targetBarChips()[1].getProperties()["currentBar"]);
}

TEST (FillDisplays, ADurationChangeFromTheProcessorMovesTheEditedBeat)
{
    FillProgramEditor page (0, [] (GrimvaneProcessor& p) { p.buildDuration.store (2); });
    auto& probe = page.probe;
    // Beat 1 is valid in a four-beat fill but lies outside a one-beat fill, whose only row is 3.
    // The shorter duration therefore forces the edited beat to move.
    probe.beatChipClicked (1);
    ASSERT_EQ (probe.editedBeat(), 1);
    // A direct store sends no message, so chips, rows and edited beat change only when the tick
    // compares the duration with what it shows.
    page.processor.buildDuration.store (0);
    probe.tick();
    EXPECT_EQ (probe.editedBeat(), 3);
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ (probe.beatChips()[(size_t) b].isEnabled(), b == 3) << b;
    EXPECT_TRUE (probe.fillLengthChips()[0].getToggleState());
    EXPECT_TRUE (probe.stepButtons()[3][0].isVisible());
    EXPECT_FALSE (probe.stepButtons()[1][0].isVisible());
}

// Out-of-range settings and live fields, as a corrupt state or a racing
// writer could leave them: each shows its nearest sense and indexes nothing
// outside its table.
TEST (FillDisplays, OutOfRangeValuesShowTheirNearestSense)
{
    struct Case
    {
        const char* name;
        std::function<void (GrimvaneProcessor&)> set;
        std::function<void (EditorProbe&)> check;
    };
    // Returns the index of the last lit chip, or -1 when none is lit.
    const auto chipOn = [] (auto& chips) {
        int on = -1;
        for (int i = 0; i < (int) chips.size(); ++i)
            on = chips[(size_t) i].getToggleState() ? i : on;
        return on;
    };
    const std::vector<Case> cases {
        { "user root 14 is B", [] (auto& p) { p.buildUserSourceRoot.store (14); },
          [] (auto& e) { EXPECT_EQ (e.userRootBox().getText(), "B"); } },
        { "user root -3 is unknown", [] (auto& p) { p.buildUserSourceRoot.store (-3); },
          [] (auto& e) { EXPECT_EQ (e.userRootBox().getText(), "UNKNOWN"); } },
        { "family 200 is the first family", [] (auto& p) { p.buildSourceKind.store (200); },
          [] (auto& e) { EXPECT_EQ (e.sampleFamilyBox().getText(), "KICK"); } },
        { "family 4 is USER, last in the box", [] (auto& p) { p.buildSourceKind.store (4); },
          [] (auto& e) { EXPECT_EQ (e.sampleFamilyBox().getText(), "USER"); } },
        { "grid 9 is the finest", [] (auto& p) { p.buildGridDivision.store (9); },
          [&] (auto& e) { EXPECT_EQ (chipOn (e.gridChips()), 3); } },
        { "grid -3 is the coarsest", [] (auto& p) { p.buildGridDivision.store (-3); },
          [&] (auto& e) {
              // The coarsest grid takes every eighth step, so step 8 is enabled and step 4 is not.
              EXPECT_EQ (chipOn (e.gridChips()), 0);
              EXPECT_FALSE (e.stepButtons()[3][4].isEnabled());
              EXPECT_TRUE (e.stepButtons()[3][8].isEnabled());
          } },
        { "duration 7 lights the bar chip and edits one beat", [] (auto& p) { p.buildDuration.store (7); },
          [&] (auto& e) {
              EXPECT_EQ (chipOn (e.fillLengthChips()), 2);
              EXPECT_EQ (e.editedBeat(), 3);
          } },
        { "mask 0 lights no bar", [] (auto& p) { p.buildTargetBarMask.store (0); },
          [&] (auto& e) { EXPECT_EQ (chipOn (e.targetBarChips()), -1); } },
        { "mask 0x7FFFFFF0 lights no bar", [] (auto& p) { p.buildTargetBarMask.store (0x7FFFFFF0); },
          [&] (auto& e) { EXPECT_EQ (chipOn (e.targetBarChips()), -1); } },
        { "bar 0 counts as bar 1",
          [] (auto& p) {
              p.hostPositionValid.store (true);
              p.hostPlaying.store (true);
              // Without a lower limit, (0 - 1) % 4 would be -1 in C++ and index before the first
              // chip.
              p.hostBarNumber.store (0);
          },
          [] (auto& e) { EXPECT_TRUE ((bool) e.targetBarChips()[0].getProperties()["currentBar"]); } },
        { "the last bar a host can send",
          [] (auto& p) {
              p.hostPositionValid.store (true);
              p.hostPlaying.store (true);
              // 2147483647 - 1 leaves 2 when divided by 4, so the third chip lights. Adding to
              // this bar number instead of subtracting would overflow the int.
              p.hostBarNumber.store (std::numeric_limits<int>::max());
          },
          [] (auto& e) { EXPECT_TRUE ((bool) e.targetBarChips()[2].getProperties()["currentBar"]); } },
        { "live step and beat off the grid light no step",
          [] (auto& p) {
              p.fillLiveStep.store (99);
              p.fillLiveBeat.store (-7);
          },
          [] (auto& e) {
              for (auto& row : e.stepButtons())
                  for (auto& step : row)
                      EXPECT_FALSE ((bool) step.getProperties()["activeStep"]);
          } },
        { "a tempo that is not a number",
          [] (auto& p) {
              p.hostBpmValid.store (true);
              p.hostBpm.store (std::numeric_limits<double>::quiet_NaN());
              p.hostBeatPhase.store (std::numeric_limits<float>::infinity());
          },
          [] (auto& e) { EXPECT_EQ (e.editor.getWidth(), 860); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new page for each case keeps one bad value from leaking into the next. The value is
        // given as the setup and stored again on the open page, with a tick and the same check
        // after each.
        FillProgramEditor page (0, c.set);
        page.probe.tick();
        c.check (page.probe);
        c.set (page.processor);
        page.probe.tick();
        c.check (page.probe);
        // Rendering the whole editor runs the paint code with the bad value too, which the
        // property checks alone would not reach.
        const auto image = page.editor->createComponentSnapshot (page.editor->getLocalBounds());
        EXPECT_EQ (image.getWidth(), 860);
    }
}
} // namespace
