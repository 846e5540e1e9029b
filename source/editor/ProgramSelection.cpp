/*
 * Keeps the editor's list and controls in step with the processor's program table. The table is
 * one flat array for all engines, while the editor shows one engine at a time, so a program has
 * both a table index and a slot, its position among the programs of its engine. A timer polls the
 * processor's index and calls syncFromProcessor when it differs from the one last seen; a choice
 * in the editor goes through loadModeSlot and ends in the same sync. The list is rebuilt only when
 * the shown engine changes.
 */
#include "core/PluginProcessor.h"
#include "editor/DesignCanvas.h"
#include "editor/EditorStyle.h"
#include "editor/EditorText.h"
#include "editor/PluginEditor.h"

// The editor keeps no program of its own: it follows the processor's current
// program and changes it only through loadModeSlot.

namespace
{
// In design units; DesignCanvas turns it into window pixels before it is used as a repaint area.
const juce::Rectangle<float> footerStrip { 24, 532, 812, 44 };
}

int GrimvaneEditor::countProgramsOf (uint8_t engine) const
{
    int count = 0;
    for (int i = 0; i < processorRef.programCount; ++i)
        count += (uint8_t) processorRef.programs[(size_t) i].engine == engine ? 1 : 0;
    return count;
}

int GrimvaneEditor::programIndexOfSlot (uint8_t engine, int slot) const
{
    // The && order matters: s advances only on programs of this engine. With engines 0, 1, 0, 1 in
    // the table, slot 1 of engine 1 passes index 1 (s becomes 1) and returns 3. A negative slot or
    // one past the last match gives -1.
    for (int i = 0, s = 0; i < processorRef.programCount; ++i)
        if ((uint8_t) processorRef.programs[(size_t) i].engine == engine && s++ == slot)
            return i;
    return -1;
}

// The inverse of programIndexOfSlot; -1 when the program belongs to another engine or is not in
// the table.
int GrimvaneEditor::slotOfProgram (uint8_t engine, int programIndex) const
{
    for (int s = 0, m = countProgramsOf (engine); s < m; ++s)
        if (programIndexOfSlot (engine, s) == programIndex)
            return s;
    return -1;
}

const ProgramDescriptor* GrimvaneEditor::programAt (int programIndex) const
{
    // As unsigned, -1 becomes a huge number, so one comparison rejects both ends of the range.
    const bool inTable = (unsigned) programIndex < (unsigned) processorRef.programCount;
    return inTable ? &processorRef.programs[(size_t) programIndex] : nullptr;
}

void GrimvaneEditor::timerCallback()
{
    const int current = processorRef.currentProgram.load();
    if (current != lastProgramIndex)
    {
        lastProgramIndex = current;
        syncFromProcessor();
    }

    if (shownEngine == 0)
        updateModuleStripDisplay();
    else if (shownEngine == 1)
        updateBuildSequencerDisplay (false);
}

// Power is rounded to whole numbers, so a move from 41.6 to 42.4 compares as unchanged and causes
// no repaint.
GrimvaneEditor::ModuleStrip GrimvaneEditor::currentModuleStrip() const
{
    ModuleStrip strip;
    for (size_t m = 0; m < strip.size(); ++m)
        strip[m] = { fxToggles[m].getToggleState(), juce::roundToInt (fxPowerSliders[m].getValue()) };
    return strip;
}

void GrimvaneEditor::updateModuleStripDisplay()
{
    const auto strip = currentModuleStrip();
    if (strip == shownModuleStrip)
        return;
    shownModuleStrip = strip;
    const auto area = DesignCanvas (getLocalBounds()).toWindow (footerStrip).getIntersection (getLocalBounds());
    if (! area.isEmpty())
        repaint (area);
}

void GrimvaneEditor::syncFromProcessor()
{
    const int current = processorRef.currentProgram.load();
    const auto* program = programAt (current);
    // An index outside the table falls back to engine 0.
    const auto engine = program != nullptr ? (uint8_t) program->engine : (uint8_t) 0;

    // Must come before the selection below, which looks up item ids and rows in the rebuilt list.
    if (engine != shownEngine)
    {
        shownEngine = engine;
        rebuildProgramList();
    }

    const int m = countProgramsOf (shownEngine);
    // A program without a slot here selects slot 0; the checks against the item count and m below
    // then keep an empty engine from showing a selection.
    const int slot = juce::jmax (0, slotOfProgram (shownEngine, current));

    // Id 0 means no selection in a JUCE combo box. Nothing is notified, so following the processor
    // does not come back as a user's choice.
    programBox.setSelectedId (slot < programBox.getNumItems() ? programBox.getItemId (slot) : 0,
                              juce::dontSendNotification);
    for (int i = 0; i < (int) programRows.size(); ++i)
        programRows[(size_t) i].setToggleState (i == slot && i < m, juce::dontSendNotification);

    setAccent (intensitySlider, engineAccent (shownEngine));
    updateModeVisibility();
    if (shownEngine == 1)
        updateBuildSequencerDisplay (true);
}

void GrimvaneEditor::rebuildProgramList()
{
    const int m = countProgramsOf (shownEngine);
    const auto accent = engineAccent (shownEngine);

    setAccent (programBox, accent);
    programBox.clear (juce::dontSendNotification);

    // The box lists every program of the engine; the rows show as many as there are rows.
    const int rowCount = juce::jmin (m, (int) programRows.size());
    for (int s = 0; s < m; ++s)
    {
        const auto& program = processorRef.programs[(size_t) programIndexOfSlot (shownEngine, s)];
        const auto caption = slotCaption (s, program.name);
        // Ids are slot + 1 because JUCE reserves 0.
        programBox.addItem (caption, s + 1);
        if (s >= rowCount)
            continue;

        auto& row = programRows[(size_t) s];
        if (row.getButtonText() != caption)
        {
            row.setButtonText (caption);
            row.repaint();
        }
        setAccent (row, accent);
        row.setVisible (true);
    }
    for (int s = rowCount; s < (int) programRows.size(); ++s)
        programRows[(size_t) s].setVisible (false);
}

void GrimvaneEditor::loadModeSlot (int slot)
{
    const int m = countProgramsOf (shownEngine);
    if (m == 0 || slot < 0 || slot >= m)
        return;

    const int index = programIndexOfSlot (shownEngine, slot);
    if (processorRef.currentProgram.load() != index)
    {
        processorRef.loadPreset (index);
        processorRef.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));
    }

    // Recorded here so that the next timer tick does not see a change and sync a second time.
    lastProgramIndex = index;
    syncFromProcessor();
}

// Turns to engine 0 without loading a program. The processor's program may belong to another
// engine, and the next syncFromProcessor goes back to that engine.
void GrimvaneEditor::showFilterPage()
{
    shownEngine = 0;
    rebuildProgramList();
    updateModeVisibility();
}
