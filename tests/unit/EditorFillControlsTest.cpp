/*
 * Checks what the fill page writes to the processor when its controls are used: step cells, target
 * bars, grid, blend, length, source root and lane mutes. A test clicks a control, or calls the
 * probe directly where a click could not get through, then reads the processor's atomics and the
 * state shown on the buttons. The notice count runs through most tests and shows whether an action
 * reported a changed fill setting. It adds up over a whole test, so each expected count includes
 * the earlier actions.
 */
#include "support/EditorProbe.h"
#include "support/ParameterValues.h"
#include "support/StateFixtures.h"

#include <gtest/gtest.h>

#include <thread>

// The fill page's callbacks, driven through their controls as a user would.

namespace
{
// A click as the mouse makes it: radio chips stay on, other toggling buttons flip.
void click (juce::Button& button)
{
    // triggerClick only posts a message, so the click has no effect until the queue is dispatched.
    // Without the second line a test would read the state from before the click.
    button.triggerClick();
    dispatchPendingMessages();
}

int cell (GrimvaneProcessor& p, int row, int step) { return p.buildBeatSteps[(size_t) row][(size_t) step].load(); }

TEST (FillControls, StepClicksOutsideTheEditableCellsChangeNothing)
{
    FillProgramEditor page;
    auto& p = page.processor;
    // The cases below rely on this start: row 3 is the only editable row, and only even steps lie
    // on the grid.
    ASSERT_EQ (page.probe.editedBeat(), 3);
    ASSERT_EQ (p.buildGridDivision.load(), 2); // every second step

    struct Case
    {
        int row, step;
        const char* why;
    };
    // Each case breaks one rule. Row 2, step 8 is on the grid but in the wrong row; row 3, step 9
    // is in the right row but odd; the last two lie just past the ends of the 4 by 16 table.
    for (const auto& c : { Case { 2, 8, "a row other than the edited beat" }, Case { 3, 9, "a step off the grid" },
                           Case { 3, 16, "a step past the row" }, Case { 4, 0, "a row past the bar" } })
    {
        const int revision = p.patternRevision.load();
        // The indices are clamped only to pick a button to watch. Row 4 has no button, so row 3 is
        // watched, while stepClicked below still gets the raw row 4.
        auto& button = page.probe.stepButtons()[(size_t) std::min (c.row, 3)][(size_t) std::min (c.step, 15)];
        // 99 is no real step state, so a display refresh would overwrite it and show up in the
        // check at the end of the loop.
        button.getProperties().set ("stepState", 99);
        page.probe.stepClicked (c.row, c.step);
        EXPECT_EQ (p.patternRevision.load(), revision) << c.why;
        EXPECT_FALSE (p.buildCustomPattern.load()) << c.why;
        EXPECT_EQ ((int) button.getProperties()["stepState"], 99) << c.why << ": no display refresh either";
    }
    EXPECT_EQ (page.notices.count, 0);
}

TEST (FillControls, FirstStepClickCopiesTheFactoryPatternAndStepsCycleOffHitAccent)
{
    FillProgramEditor page;
    auto& p = page.processor;
    auto& steps = page.probe.stepButtons()[3];
    // Preset 0's last beat: a hit on step 9 and an accent on step 13 (steps 8 and 12 from 0).
    ASSERT_EQ ((int) steps[8].getProperties()["stepState"], 1);
    ASSERT_EQ ((int) steps[12].getProperties()["stepState"], 2);
    ASSERT_FALSE (p.buildCustomPattern.load());
    // Set by hand so that the check after the click proves that an edit switches it off.
    p.legacySampleBuildMode.store (true);

    const int revision = p.patternRevision.load();
    click (steps[8]);
    EXPECT_TRUE (p.buildCustomPattern.load());
    EXPECT_FALSE (p.legacySampleBuildMode.load());
    // The revision moves by two for one edit and stays put for a refused click, so the same
    // counter serves both tests.
    EXPECT_EQ (p.patternRevision.load(), revision + 2) << "one bracketed edit";
    // The click does two things in one edit: it copies the factory pattern into the cells and then
    // advances the clicked one, from 1 to 2. Step 12 was not clicked and shows that the copy took
    // place.
    EXPECT_EQ (cell (p, 3, 8), 2) << "a factory hit becomes an accent";
    EXPECT_EQ (cell (p, 3, 12), 2) << "the rest of the factory pattern was copied";
    EXPECT_EQ (cell (p, 3, 0), 0);
    EXPECT_EQ ((int) steps[8].getProperties()["stepState"], 2);
    EXPECT_EQ (page.notices.count, 1);
    EXPECT_TRUE (page.probe.resetPatternButton().isVisible());

    std::vector<int> cycle;
    for (int i = 0; i < 3; ++i)
    {
        click (steps[12]);
        cycle.push_back (cell (p, 3, 12));
    }
    // Step 12 starts as an accent, so the first click wraps from 2 to 0, followed by 1 and 2.
    // These three clicks and the one on step 8 make the four notices.
    EXPECT_EQ (cycle, (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ (page.notices.count, 4);
}

TEST (FillControls, ResetPatternAndAUsersPatternChoiceDropTheCustomPatternButKeepItsCells)
{
    FillProgramEditor page;
    auto& p = page.processor;
    auto& steps = page.probe.stepButtons()[3];
    click (steps[0]);
    ASSERT_TRUE (p.buildCustomPattern.load());

    // Reset only drops the custom flag. The stored cell keeps its 1, while the button goes back to
    // the 0 of the factory pattern, so stored and shown values differ on purpose here.
    click (page.probe.resetPatternButton());
    EXPECT_FALSE (p.buildCustomPattern.load());
    EXPECT_EQ (cell (p, 3, 0), 1) << "the user's cells stay";
    EXPECT_EQ ((int) steps[0].getProperties()["stepState"], 0) << "the factory pattern shows again";
    EXPECT_FALSE (page.probe.resetPatternButton().isVisible());

    click (steps[0]);
    ASSERT_TRUE (p.buildCustomPattern.load());
    page.probe.patternBox().setSelectedItemIndex (4, juce::sendNotificationSync);
    EXPECT_FALSE (p.buildCustomPattern.load());
    EXPECT_EQ (plainValue (p, "buildPattern"), 4.0f) << "the user's choice still reaches the parameter";
    // One notice each for the step click, the reset, the second step click and the pattern choice.
    EXPECT_EQ (page.notices.count, 4);
}

TEST (FillControls, APatternFromTheHostOrALoadedStateKeepsTheCustomPattern)
{
    GrimvaneProcessor source;
    source.buildCustomPattern.store (true);
    source.buildBeatSteps[3][4].store (2);
    setPlainValue (source, "buildPattern", 3.0f);
    const auto saved = saveState (source);

    FillProgramEditor page;
    auto& p = page.processor;
    // Hosts often restore state away from the message thread; the editor then
    // hears of the parameters afterwards.
    std::thread ([&] { loadState (p, saved); }).join();
    dispatchPendingMessages();
    // This proves that the box did follow the loaded parameter. Without it, the custom flag could
    // survive simply because no update had arrived.
    ASSERT_EQ (page.probe.patternBox().getSelectedItemIndex(), 3);
    EXPECT_TRUE (p.buildCustomPattern.load());

    setPlainValue (p, "buildPattern", 5.0f);
    dispatchPendingMessages();
    EXPECT_EQ (page.probe.patternBox().getSelectedItemIndex(), 5);
    EXPECT_TRUE (p.buildCustomPattern.load());

    // A second round trip shows that the flag and the cells are saved together, even after the
    // host has changed the pattern number.
    GrimvaneProcessor reloaded;
    loadState (reloaded, saveState (p));
    EXPECT_TRUE (reloaded.buildCustomPattern.load());
    EXPECT_EQ (reloaded.buildBeatSteps[3][4].load(), 2);
}

// The mask and the primary bar are separate atomics that have to stay in step: at least one bar
// remains selected, and the primary is one of the selected bars. Each row of the table continues
// from the state the row before it left.
TEST (FillControls, TargetBarsToggleByCompareAndSwapAndKeepTheLastBar)
{
    FillProgramEditor page (0, [] (GrimvaneProcessor& p)
                            {
                                p.buildTargetBarMask.store (8);
                                p.buildTargetBar.store (3);
                            });
    auto& p = page.processor;
    struct Step
    {
        int chip, mask, primary;
        bool told;
    };
    // Bit b of the mask is bar b + 1; the primary bar is an index 0..3.
    const std::vector<Step> steps {
        { 3, 8, 3, false },      // the last selected bar stays
        { 1, 8 | 2, 1, true },   // bar 2 joins and becomes primary
        { 3, 2, 1, true },       // bar 4 leaves; the primary stays
        { 1, 2, 1, false },      // bar 2 alone stays
        { 3, 2 | 8, 3, true },   // bar 4 joins
        { 3, 2, 1, true },       // the primary leaves: the highest bar left takes over
    };
    int told = 0;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const auto& s = steps[i];
        click (page.probe.targetBarChips()[(size_t) s.chip]);
        // The count rises only on rows that change the mask, so a refused click must leave both
        // the mask and the notices alone.
        told += s.told ? 1 : 0;
        EXPECT_EQ (p.buildTargetBarMask.load(), s.mask) << i;
        EXPECT_EQ (p.buildTargetBar.load(), s.primary) << i;
        EXPECT_EQ (page.notices.count, told) << i;
        // The chips are compared with the mask after each click, since a refused click must also
        // leave the last bar's chip lit.
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ (page.probe.targetBarChips()[(size_t) b].getToggleState(), ((s.mask >> b) & 1) != 0) << i << " chip " << b;
    }
}

// Only the low four bits name bars, so 16 selects none and the primary, index 1, stands in as mask
// 2. Clicking bar 2 would then remove the only bar and is refused. Clicking bar 1 stores 2 | 1 =
// 3, which also clears the stray bit.
TEST (FillControls, AnEmptyMaskCountsAsThePrimaryBarAlone)
{
    FillProgramEditor page (0, [] (GrimvaneProcessor& p)
                            {
                                p.buildTargetBarMask.store (16); // no bar in the low four bits
                                p.buildTargetBar.store (1);
                            });
    click (page.probe.targetBarChips()[1]);
    EXPECT_EQ (page.processor.buildTargetBarMask.load(), 16) << "bar 2 is the only bar: nothing changes";
    click (page.probe.targetBarChips()[0]);
    EXPECT_EQ (page.processor.buildTargetBarMask.load(), 2 | 1);
    EXPECT_EQ (page.processor.buildTargetBar.load(), 0);
}

TEST (FillControls, SettingChipsTellTheHostOnlyWhenTheValueChanges)
{
    FillProgramEditor page;
    auto& p = page.processor;
    auto& probe = page.probe;
    p.legacySampleBuildMode.store (true);

    click (probe.gridChips()[2]); // already selected
    EXPECT_EQ (page.notices.count, 0);
    click (probe.gridChips()[0]);
    EXPECT_EQ (p.buildGridDivision.load(), 0);
    EXPECT_EQ (page.notices.count, 1);
    EXPECT_TRUE (p.legacySampleBuildMode.load()) << "the grid keeps the legacy mode";
    // Step 2 is on the grid at division 2, which takes every second step, but not at the coarser
    // division 0.
    EXPECT_FALSE (probe.stepButtons()[3][2].isEnabled()) << "the step grid follows the new grid";

    click (probe.duckChip());
    EXPECT_TRUE (p.buildBlendMode.load());
    EXPECT_FALSE (p.legacySampleBuildMode.load());
    click (probe.replaceChip());
    EXPECT_FALSE (p.buildBlendMode.load());
    // Replace is already chosen, so this click adds no notice: the three come from the grid, duck
    // and the first replace click.
    click (probe.replaceChip());
    EXPECT_EQ (page.notices.count, 3);
    EXPECT_TRUE (probe.replaceChip().getToggleState());
    EXPECT_FALSE (probe.duckChip().getToggleState());
}

// Values 0, 1 and 2 stand for fills of 1, 2 and 4 beats. The fill ends with the bar, so its first
// row is 4 minus the beats: 3, 2 or 0. Choosing a length moves the edited beat to that row, and
// only beats inside the fill can be edited.
TEST (FillControls, FillLengthChipsSetTheDurationAndTheParameterOnce)
{
    FillProgramEditor page;
    auto& p = page.processor;
    auto& probe = page.probe;

    click (probe.fillLengthChips()[2]);
    EXPECT_EQ (p.buildDuration.load(), 2);
    EXPECT_EQ (plainValue (p, "buildFillLength"), 2.0f);
    EXPECT_EQ (probe.editedBeat(), 0);
    for (auto& chip : probe.beatChips())
        EXPECT_TRUE (chip.isEnabled());

    click (probe.beatChips()[1]);
    EXPECT_EQ (probe.editedBeat(), 1);
    EXPECT_TRUE (probe.stepButtons()[1][0].isVisible());
    EXPECT_FALSE (probe.stepButtons()[3][0].isVisible());

    click (probe.fillLengthChips()[1]);
    EXPECT_EQ (p.buildDuration.load(), 1);
    EXPECT_EQ (plainValue (p, "buildFillLength"), 1.0f);
    EXPECT_EQ (page.notices.count, 2);
    EXPECT_EQ (probe.editedBeat(), 2);

    click (probe.beatChips()[3]);
    ASSERT_EQ (probe.editedBeat(), 3);
    // The parameter now says 3 while the stored duration is still 1. The click on chip 1 finds the
    // duration unchanged and so does not write the parameter again.
    setPlainValue (p, "buildFillLength", 3.0f); // a change the chips did not make
    click (probe.fillLengthChips()[1]);
    EXPECT_EQ (plainValue (p, "buildFillLength"), 3.0f) << "the second click leaves the parameter alone";
    EXPECT_EQ (page.notices.count, 2);
    EXPECT_EQ (probe.editedBeat(), 2) << "but moves the edited beat back to the first row";

    click (probe.fillLengthChips()[0]);
    EXPECT_EQ (probe.editedBeat(), 3);
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ (probe.beatChips()[(size_t) b].isEnabled(), b == 3) << b;
    // Called directly because the chip is disabled; the handler has to check the range itself.
    probe.beatChipClicked (1);
    EXPECT_EQ (probe.editedBeat(), 3) << "a beat outside the fill cannot be edited";
}

TEST (FillControls, UserRootListenAndKeyMode)
{
    FillProgramEditor page;
    auto& p = page.processor;
    auto& probe = page.probe;

    probe.userRootBox().setSelectedItemIndex (7, juce::sendNotificationSync);
    // Item 0 means unknown and is stored as -1, so the root is the item index minus one: item 7
    // gives 6.
    EXPECT_EQ (p.buildUserSourceRoot.load(), 6);
    probe.userRootBox().setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (p.buildUserSourceRoot.load(), -1);
    EXPECT_EQ (page.notices.count, 2);

    ASSERT_EQ (plainValue (p, "buildKeyMode"), 1.0f);
    // A value other than -2 is put in first, so the reset by LISTEN can be seen.
    probe.liveKeyRoot() = 5;
    probe.listenClicked();
    EXPECT_TRUE (p.keyRelearnRequested.load()) << "LISTEN on Auto still asks for a relearn";
    EXPECT_EQ (probe.liveKeyRoot(), -2);
    EXPECT_EQ (probe.liveKeyConfidence(), -1.0f);

    probe.keyModeBox().setSelectedItemIndex (2, juce::sendNotificationSync);
    // Cleared so that the second LISTEN has to raise the request again, this time starting from a
    // mode other than Auto.
    p.keyRelearnRequested.store (false);
    probe.listenClicked();
    EXPECT_EQ (plainValue (p, "buildKeyMode"), 1.0f) << "LISTEN switches the key mode to Auto";
    EXPECT_TRUE (p.keyRelearnRequested.load());
    EXPECT_EQ (page.notices.count, 2) << "the key mode is a parameter, not a fill setting";
}

TEST (FillControls, LaneMutesMarkTheirRow)
{
    FillProgramEditor page;
    auto& probe = page.probe;
    click (probe.beatChips()[3]);
    click (probe.laneMuteToggles()[1]);
    EXPECT_EQ (plainValue (page.processor, "buildLane2Mute"), 1.0f);
    // Row 3 is the one being edited, yet all 64 buttons are checked: the mark belongs on the 16
    // steps of row 1, although that row is hidden.
    for (int r = 0; r < 4; ++r)
        for (int s = 0; s < 16; ++s)
            EXPECT_EQ ((bool) probe.stepButtons()[(size_t) r][(size_t) s].getProperties()["mutedLane"], r == 1) << r << "/" << s;
}

TEST (FillControls, ASavedMuteMarksItsRowWhenTheEditorOpens)
{
    // The mute comes from the setup function and not from a click, so the row has to be marked
    // without the toggle's click handler.
    FillProgramEditor page (0, [] (GrimvaneProcessor& p) { setPlainValue (p, "buildLane3Mute", 1.0f); });
    EXPECT_TRUE (page.probe.laneMuteToggles()[2].getToggleState());
    for (int s = 0; s < 16; ++s)
        EXPECT_TRUE ((bool) page.probe.stepButtons()[2][(size_t) s].getProperties()["mutedLane"]) << s;
    EXPECT_FALSE ((bool) page.probe.stepButtons()[1][0].getProperties()["mutedLane"]);
}
} // namespace
