#include "core/ParameterWrite.h"
#include "core/PluginProcessor.h"
#include "editor/FillGrid.h"
#include "editor/PluginEditor.h"

// The fill page edits the fill settings in the processor, not host
// parameters: single values by atomic exchange, the target-bar mask by
// compare-and-swap, pattern cells inside a PatternEdit. The host hears of
// each change as non-parameter state, so it marks the project as modified.

void GrimvaneEditor::notifyHostOfFillEdit()
{
    processorRef.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

void GrimvaneEditor::refreshFillDisplays()
{
    updateBuildSelectorDisplay (true);
    updateBuildSequencerDisplay (true);
}

void GrimvaneEditor::stepClicked (int row, int step)
{
    auto& p = processorRef;
    const bool editable = row >= fillFirstRow (p.buildDuration.load()) && row <= 3 && row == editedBeat && step >= 0
                          && step <= 15 && step % fillGridDivisor (p.buildGridDivision.load()) == 0;
    if (! editable)
        return;

    {
        const PatternEdit edit (p.patternRevision);
        if (! p.buildCustomPattern.load())
        {
            // The first edit starts from the pattern the page shows.
            const auto& program = p.programs[(size_t) p.clampedProgram()];
            const auto* preset = program.engine == EngineKind::sampleBuild
                                     ? &p.sampleBuildPresets[(size_t) juce::jlimit (0, sampleBuildPresetCount - 1,
                                                                                      (int) program.presetIndex)]
                                     : nullptr;
            for (int r = 0; r < fillPatternRows; ++r)
                for (int s = 0; s < fillPatternSteps; ++s)
                    p.buildBeatSteps[(size_t) r][(size_t) s].store (
                        preset != nullptr ? preset->beatSteps[(size_t) r][(size_t) s].state : 0, std::memory_order_relaxed);
            p.buildCustomPattern.store (true);
            p.legacySampleBuildMode.store (false);
        }
        auto& cell = p.buildBeatSteps[(size_t) row][(size_t) step];
        const auto v = cell.load (std::memory_order_relaxed);
        cell.store (v <= 0 ? 1 : v == 1 ? 2 : 0, std::memory_order_relaxed);
    }
    notifyHostOfFillEdit();
    updateBuildSequencerDisplay (true);
}

void GrimvaneEditor::beatChipClicked (int beat)
{
    if (beat > 3 || beat < fillFirstRow (processorRef.buildDuration.load()))
        return;
    editedBeat = beat;
    refreshFillDisplays();
}

void GrimvaneEditor::replaceDuckClicked (int index)
{
    const bool duck = index == 1;
    processorRef.legacySampleBuildMode.store (false);
    if (processorRef.buildBlendMode.exchange (duck) != duck)
        notifyHostOfFillEdit();
    updateBuildSelectorDisplay (true);
    repaint();
}

void GrimvaneEditor::fillLengthChipClicked (int chip)
{
    // Chip k ends its fill on the drop with 1 beat, 2 beats or a bar; the
    // "buildFillLength" choices 0..2 say the same.
    const int k = juce::jlimit (0, 2, chip);
    const auto d = (uint8_t) k;
    processorRef.legacySampleBuildMode.store (false);
    if (processorRef.buildDuration.exchange (d) != d)
    {
        setPlainValueNotifyingHost (processorRef.apvts, "buildFillLength", (float) k);
        notifyHostOfFillEdit();
    }
    editedBeat = fillFirstRow (d);
    refreshFillDisplays();
}

void GrimvaneEditor::gridChipClicked (int index)
{
    const int32_t g = juce::jlimit (0, 3, index);
    if (processorRef.buildGridDivision.exchange (g) != g)
        notifyHostOfFillEdit();
    refreshFillDisplays();
}

void GrimvaneEditor::targetBarClicked (int bar)
{
    auto& p = processorRef;
    if (bar >= 0 && bar <= 3)
    {
        const int32_t bit = 1 << bar;
        // An empty mask stands for the primary bar alone.
        const auto effective = [&p] (int32_t mask)
        { return (mask & 15) != 0 ? mask & 15 : 1 << juce::jlimit (0, 3, (int) p.buildTargetBar.load()); };

        // The swap expects the stored word, so a mask with no bar in its low
        // four bits (read as the primary bar alone) can still be edited.
        int32_t stored = p.buildTargetBarMask.load();
        int32_t cur = effective (stored);
        bool swapped = false;
        // The last selected bar cannot be deselected.
        while (cur != bit)
        {
            if (p.buildTargetBarMask.compare_exchange_weak (stored, cur ^ bit))
            {
                swapped = true;
                break;
            }
            cur = effective (stored);
        }

        if (swapped)
        {
            const int32_t now = cur ^ bit;
            if ((cur & bit) == 0)
                p.buildTargetBar.store (bar);
            else if (p.buildTargetBar.load() == bar)
                p.buildTargetBar.store (now >= 8 ? 3 : now >= 4 ? 2 : now >= 2 ? 1 : 0);
            notifyHostOfFillEdit();
        }
    }
    refreshFillDisplays();
}

void GrimvaneEditor::editFillClicked()
{
    if (editFillButton.getButtonText() != "EDIT FILL")
    {
        editFillButton.setButtonText ("EDIT FILL");
        editFillButton.repaint();
    }
    updateModeVisibility();
}

// The user's cells stay in the processor; they come back only when the next
// edit copies the program's pattern over them.
void GrimvaneEditor::resetPatternClicked()
{
    {
        const PatternEdit edit (processorRef.patternRevision);
        processorRef.buildCustomPattern.store (false);
        processorRef.legacySampleBuildMode.store (false);
    }
    notifyHostOfFillEdit();
    updateBuildSequencerDisplay (true);
}

// Runs only for the user's choice: the attachment selects without notification.
void GrimvaneEditor::patternChanged()
{
    const auto index = patternBox.getSelectedItemIndex();
    if (patternAttachment != nullptr && index >= 0)
        patternAttachment->setValueAsCompleteGesture ((float) index);
    resetPatternClicked();
}

void GrimvaneEditor::userRootChanged()
{
    const int32_t root = juce::jlimit (0, 12, userRootBox.getSelectedItemIndex()) - 1;
    processorRef.legacySampleBuildMode.store (false);
    if (processorRef.buildUserSourceRoot.exchange (root) != root)
        notifyHostOfFillEdit();
    refreshFillDisplays();
    updateModeVisibility();
}

void GrimvaneEditor::listenClicked()
{
    keyModeBox.setSelectedItemIndex (1, juce::sendNotificationSync);
    processorRef.keyRelearnRequested.store (true);
    liveKeyRoot = -2;
    liveKeyConfidence = -1.0f;
    repaint();
}

void GrimvaneEditor::keyModeChanged() { updateModeVisibility(); }

void GrimvaneEditor::laneMuteClicked() { updateBuildSequencerDisplay (true); }
