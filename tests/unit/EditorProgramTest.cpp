/*
 * Checks that the program rows, the program box, the processor and the host agree on the current
 * program, whichever of them changed it. A choice made in the editor reaches the processor at
 * once, while a change made on the processor shows only after the next timer tick, which the tests
 * trigger by hand through the probe. The last test replaces the editor's cached image with a
 * recorder and reads from it which areas each tick invalidates.
 */
#include "editor/DesignCanvas.h"
#include "support/EditorProbe.h"
#include "support/ParameterValues.h"

#include <gtest/gtest.h>

namespace
{
// Counts the host notifications that carry a program change.
struct ProgramChangeCounter : juce::AudioProcessorListener
{
    // Required by the listener interface; parameter changes play no part in the count.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // The same callback also reports other kinds of change, so only those flagged as a program
        // change are added.
        programChanges += details.programChanged ? 1 : 0;
    }
    int programChanges = 0;
};

// Records every area invalidated on the editor or any of its children: the
// framework offers each repaint to a component's cached image first. It never
// paints, so the editor it is attached to is not rendered.
struct InvalidationRecorder : juce::CachedComponentImage
{
    explicit InvalidationRecorder (juce::Component& c) : component (c) {}
    void paint (juce::Graphics&) override {}
    // A full repaint is stored as the whole local bounds, so it counts as touching every region
    // inside the editor.
    bool invalidateAll() override { return invalidate (component.getLocalBounds()); }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        // JUCE goes on with the repaint only when this is true, so recording does not swallow it.
        return true;
    }
    void releaseResources() override {}

    // The invalidated areas that overlap the region, in order, as text.
    juce::String touching (juce::Rectangle<int> region) const
    {
        juce::StringArray found;
        for (const auto& area : areas)
            if (area.intersects (region))
                found.add (area.toString());
        return found.joinIntoString ("; ");
    }

    juce::Component& component;
    // Grows until a test clears it.
    std::vector<juce::Rectangle<int>> areas;
};

// Returns the index of the lit row, or -1 when none is lit. A second lit row fails the calling
// test.
int toggledRow (EditorProbe& p)
{
    int row = -1;
    for (int i = 0; i < (int) p.programRows().size(); ++i)
        if (p.programRows()[(size_t) i].getToggleState())
        {
            EXPECT_EQ (row, -1) << "more than one row is lit";
            row = i;
        }
    return row;
}

TEST (EditorPrograms, ListsTheTwelveFilterProgramsWithSlotCaptions)
{
    OpenEditor open;
    auto& p = open.probe;
    ASSERT_EQ (p.programBox().getNumItems(), 12);
    EXPECT_EQ (p.programBox().getItemText (0), "01  RAZOR LIFT");
    // Item IDs are the index plus one, since JUCE keeps ID 0 for no selection: index 11 has ID 12.
    EXPECT_EQ (p.programBox().getItemId (11), 12);
    EXPECT_EQ (p.programRows()[0].getButtonText(), "01  RAZOR LIFT");
    EXPECT_EQ (p.programRows()[11].getButtonText(), "12  TRIPLE IMPACT");
    EXPECT_EQ (p.programBox().getSelectedId(), 1);
    EXPECT_EQ (toggledRow (p), 0);
}

TEST (EditorPrograms, ARowLoadsItsProgramAndTellsTheHostOnce)
{
    OpenEditor open;
    ProgramChangeCounter counter;
    // The processor keeps a plain pointer to the counter, which is destroyed before the processor,
    // so each test removes it at the end.
    open.processor.addListener (&counter);

    open.probe.programRows()[4].onClick();
    EXPECT_EQ (open.processor.currentProgram.load(), 4);
    EXPECT_EQ (counter.programChanges, 1);
    EXPECT_EQ (toggledRow (open.probe), 4);
    EXPECT_EQ (open.probe.programBox().getSelectedId(), 5);

    // A second click on the lit row must neither load again nor switch the row off.
    open.probe.programRows()[4].onClick();
    EXPECT_EQ (counter.programChanges, 1) << "the current program is not loaded again";
    EXPECT_EQ (toggledRow (open.probe), 4);

    open.processor.removeListener (&counter);
}

TEST (EditorPrograms, TheProgramListLoadsTheChosenSlot)
{
    OpenEditor open;
    ProgramChangeCounter counter;
    open.processor.addListener (&counter);

    // Synchronous notification runs the box's change handler before the call returns, so the
    // results can be read straight away.
    open.probe.programBox().setSelectedItemIndex (9, juce::sendNotificationSync);
    EXPECT_EQ (open.processor.currentProgram.load(), 9);
    EXPECT_EQ (counter.programChanges, 1);
    EXPECT_EQ (toggledRow (open.probe), 9);

    open.probe.programBox().setSelectedItemIndex (9, juce::sendNotificationSync);
    EXPECT_EQ (counter.programChanges, 1);

    open.processor.removeListener (&counter);
}

TEST (EditorPrograms, TimerFollowsAProgramChangeMadeByTheHost)
{
    OpenEditor open;
    open.probe.tick();
    EXPECT_EQ (toggledRow (open.probe), 0);

    // Changes the processor without going through any control, as a host does.
    open.processor.setCurrentProgram (7);
    EXPECT_EQ (toggledRow (open.probe), 0) << "nothing moves before the next tick";

    open.probe.tick();
    EXPECT_EQ (toggledRow (open.probe), 7);
    EXPECT_EQ (open.probe.programBox().getSelectedId(), 8);
}

TEST (EditorPrograms, AProgramIndexOutsideTheTableShowsTheFirstSlotOnTheFilterPage)
{
    // The valid indices are 0 to 11, so -1 and 12 lie just outside and the other two far outside.
    for (const int index : { -1, -1000, 12, 99 })
    {
        OpenEditor open;
        // Written straight into the atomic, so the editor meets the index exactly as given.
        open.processor.currentProgram.store (index);
        open.probe.tick();
        EXPECT_EQ (toggledRow (open.probe), 0) << index;
        EXPECT_EQ (open.probe.programBox().getSelectedId(), 1) << index;
        EXPECT_TRUE (open.probe.stereoMinSlider().isVisible()) << index;

        // Painting must not read the table at an index outside it.
        const auto image = open.editor->createComponentSnapshot (open.editor->getLocalBounds());
        EXPECT_EQ (image.getWidth(), 860);
    }
}
TEST (EditorPrograms, AnEngineWithMoreProgramsThanRowsListsTheRestOnlyInTheBox)
{
    juce::ScopedJuceInitialiser_GUI gui;
    GrimvaneProcessor processor;
    const int builtIn = processor.programCount;
    constexpr int count = 20;
    // Fills the slots after the built-in programs with copies from the start of the table: with 12
    // built in, slot 19 receives program 19 - 12 = 7.
    for (int i = builtIn; i < count; ++i)
        processor.programs[(size_t) i] = processor.programs[(size_t) (i - builtIn)];
    // Raised before the editor is constructed, so the box is filled from the new count.
    processor.programCount = count;

    GrimvaneEditor editor (processor);
    EditorProbe p { editor };
    ASSERT_EQ (p.programBox().getNumItems(), count);
    EXPECT_EQ (p.programBox().getItemText (count - 1), "20  CATHEDRAL VACUUM");
    for (auto& row : p.programRows())
        EXPECT_TRUE (row.isVisible());
    EXPECT_EQ (p.programRows()[11].getButtonText(), "12  TRIPLE IMPACT");
    // The controls declared after the rows keep their own captions.
    for (auto& chip : p.targetBarChips())
        EXPECT_FALSE (chip.getButtonText().contains ("  ")) << chip.getButtonText();

    // ID 20 stands for index 19, which has an entry in the box but no row.
    p.programBox().setSelectedId (count, juce::sendNotificationSync);
    EXPECT_EQ (processor.currentProgram.load(), count - 1);
    EXPECT_EQ (toggledRow (p), -1) << "no row stands for a program past the rows";
}
} // namespace

TEST (EditorPrograms, TheFooterIsRepaintedOnlyWhenAModuleItShowsChanged)
{
    OpenEditor open (688, 480);
    // JUCE drops repaints of a component that is not visible, which would leave the recorder empty
    // whatever the editor did.
    open.editor->setVisible (true);
    auto* recorder = new InvalidationRecorder (*open.editor);
    open.editor->setCachedComponentImage (recorder); // the editor owns it, and repaints itself once
    recorder->areas.clear();
    const auto footer = DesignCanvas (open.editor->getLocalBounds()).toWindow ({ 24, 532, 812, 44 });

    // Many idle ticks, so a repaint made only on some of them would show up too.
    for (int i = 0; i < 100; ++i)
        open.probe.tick();
    EXPECT_EQ (recorder->touching (open.editor->getLocalBounds()), "") << "an idle editor invalidates nothing";

    struct Change
    {
        const char* name;
        std::function<void()> apply;
    };
    auto& toggle = open.probe.fxToggles()[2];
    const bool wasOn = toggle.getToggleState();
    // The order matters: the second change restores what the first one switched, so it would
    // change nothing if run alone.
    const std::vector<Change> changes {
        { "a module switched", [&] { toggle.setToggleState (! wasOn, juce::sendNotificationSync); } },
        { "a module switched back by the host", [&] { setPlainValue (open.processor, fxOnId (2), wasOn ? 1.0f : 0.0f); } },
        { "a depth set by the host", [&] { setPlainValue (open.processor, fxPowerId (6), 37.0f); } },
    };
    for (const auto& change : changes)
    {
        recorder->areas.clear();
        // A tick before the change and two after it: the comparison below fails if the footer is
        // also repainted before the change or again once it is up to date.
        open.probe.tick();
        change.apply();
        open.probe.tick();
        open.probe.tick();
        // Demands exactly one invalidation touching the footer, with exactly its bounds.
        EXPECT_EQ (recorder->touching (footer), footer.toString()) << change.name;
    }
}
