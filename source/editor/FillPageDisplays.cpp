/*
 * Carries the processor's fill settings and live status into the controls and into the snapshot
 * that the panel is painted from. updateBuildSequencerDisplay drives a pass: sample choices, step
 * buttons, host and key, then the selectors. Each stage compares fresh values with the live
 * members of the previous pass, so those members may be overwritten only after the last comparison
 * that needs them. The fill position is stored after the step buttons are done, and the selector
 * settings are stored at the end of updateBuildSelectorDisplay.
 */
#include "core/PluginProcessor.h"
#include "editor/FillGrid.h"
#include "editor/FillPageTables.h"
#include "editor/PluginEditor.h"

// The fill page follows the processor's fill settings and live fill status.
// Displays set toggle states and properties without notification, so no
// control callback runs from here; the timer path repaints single step
// buttons, and the whole editor only when a shown value moved.

namespace
{
bool movedBeyond (double now, double shown, double tolerance) { return std::abs (now - shown) > tolerance; }

void setToggle (juce::Button& button, bool on) { button.setToggleState (on, juce::dontSendNotification); }
} // namespace

// Returns 0 for off, 1 for hit and 2 for accent, the values the step buttons and the painted cells
// share. A custom pattern takes precedence over the program's preset, and a program with another
// engine shows every cell as off.
int GrimvaneEditor::shownCellValue (int row, int step) const
{
    const auto& program = processorRef.programs[(size_t) processorRef.clampedProgram()];
    if (program.engine != EngineKind::sampleBuild)
        return 0;
    if (processorRef.buildCustomPattern.load())
    {
        // Relaxed order is enough for display: cells are read one by one, and a change that lands
        // in the middle of a pass is picked up by the next. Values outside the range are folded
        // in, so -1 shows as off and 5 as accent.
        const auto v = processorRef.buildBeatSteps[(size_t) row][(size_t) step].load (std::memory_order_relaxed);
        return v <= 0 ? 0 : v == 1 ? 1 : 2;
    }
    const auto& preset = processorRef.sampleBuildPresets[(size_t) juce::jlimit (0, sampleBuildPresetCount - 1,
                                                                                   (int) program.presetIndex)];
    return juce::jmin ((int) preset.beatSteps[(size_t) row][(size_t) step].state, 2);
}

int GrimvaneEditor::currentSampleRoot() const { return processorRef.getCurrentBuildSampleRoot(); }

// Tries the sources in order: the loaded asset, then an external choice that has no asset, then
// the program's own kick. hasSample is true only when an asset was found, and a name may still
// come with false. The root comes from currentSampleRoot in each case.
GrimvaneEditor::SampleFacts GrimvaneEditor::currentSampleFacts() const
{
    auto& p = processorRef;
    const int kind = p.buildSourceKind.load();
    const auto slot = (size_t) sampleSlotOfKind ((uint8_t) kind);
    // Kind 4, the USER family, reads the first user asset and the other kinds read their slot. The
    // pointer is loaded once, so the null test and the name use the same asset even if the slot
    // changes meanwhile.
    const auto* asset = kind == 4 ? p.userSampleAssets[0].load() : p.buildSlotAssets[slot].load();
    const auto root = currentSampleRoot();
    if (asset != nullptr)
        return { true, asset->name, root };

    // An external sample is chosen but not loaded. Its name is returned with hasSample false, so
    // the panel can still say which sample is missing.
    if (p.buildSlotIds[slot].load() == externalSlotId)
    {
        juce::String text;
        {
            // The lock covers just the copy of the text; the display name is worked out after it
            // is released.
            const std::scoped_lock lock (p.sampleChoiceMutex);
            text = p.buildSampleChoices[slot];
        }
        return { false, text.isNotEmpty() ? missingSampleDisplayName (text) : juce::String(), root };
    }

    // The kick family without a chosen file plays the program's own kick.
    const auto& program = p.programs[(size_t) p.clampedProgram()];
    if (kind != 0 || program.engine != EngineKind::sampleBuild)
        return { false, {}, root };
    const auto& preset = p.sampleBuildPresets[(size_t) juce::jlimit (0, sampleBuildPresetCount - 1, (int) program.presetIndex)];
    // The parameter is a float, so it is rounded and then held to 0..13, the index range of the
    // fourteen lane sample names.
    const auto laneSample = juce::jlimit (0, 13, juce::roundToInt (p.buildLaneSampleParams[0]->load()));
    const auto* kick = p.resolveBuildSourceAsset (preset, BuildSourceKind::kick, laneSample, p.legacySampleBuildMode.load());
    return { kick != nullptr, kick != nullptr ? kick->name : juce::String(), root };
}

// Root, mode and confidence come from a single accepted state, so they belong together. The tuning
// is asked for separately, for lane 0.
GrimvaneEditor::KeyReading GrimvaneEditor::currentKeyReading() const
{
    const auto key = processorRef.sampleBuildEngine.keyTracker.getAcceptedState();
    return { key.root, key.mode, key.confidence, processorRef.getProspectiveBuildLaneAutoTuneSemitones (0) };
}

// Must run before the caller stores the new liveFillBeat and liveFillStep, because those still
// name the button lit last time. When the position moves from step 3 to step 4, just these two
// buttons are repainted: one to clear the light, one to set it.
void GrimvaneEditor::updateStepButtons (bool force)
{
    const int step = processorRef.fillLiveStep.load();
    const int beat = processorRef.fillLiveBeat.load();
    for (int r = 0; r < 4; ++r)
    {
        const bool mute = laneMuteToggles[(size_t) r].getToggleState();
        const bool rowDirty = force || mute != laneMuteCache[(size_t) r];
        laneMuteCache[(size_t) r] = mute;
        for (int s = 0; s < 16; ++s)
        {
            const int v = shownCellValue (r, s);
            const bool wasActive = r == liveFillBeat && s == liveFillStep;
            const bool isActive = r == beat && s == step;
            auto& cached = stepStateCache[(size_t) r][(size_t) s];
            if (! rowDirty && v == cached && wasActive == isActive)
                continue;
            auto& button = stepButtons[(size_t) r][(size_t) s];
            auto& properties = button.getProperties();
            properties.set ("stepState", v);
            properties.set ("activeStep", isActive);
            properties.set ("mutedLane", mute);
            button.repaint();
            cached = v;
        }
    }
}

// Refreshes the key controls and the host and key part of the snapshot;
// returns whether the editor must be repainted for it.
bool GrimvaneEditor::updateLiveHostAndKey (bool force)
{
    auto& p = processorRef;
    const bool bpmValid = p.hostBpmValid.load();
    const double bpm = p.hostBpm.load();
    const int64_t bar = p.hostBarNumber.load();
    const int32_t beatNumber = p.hostBeatNumber.load();
    const float beatPhase = p.hostBeatPhase.load();
    const float barPhase = p.hostBarPhase.load();
    const bool playing = p.hostPlaying.load();
    const bool positionValid = p.hostPositionValid.load();
    const auto key = currentKeyReading();
    // Keeps the four phrase bars, in the same form the selector display stores, so stray higher
    // bits do not count as a change.
    const int32_t mask = p.buildTargetBarMask.load() & 15;
    const int32_t grid = juce::jlimit (0, 3, (int) p.buildGridDivision.load());
    const int32_t kind = p.buildSourceKind.load();
    // Compared as the selector display stores them, so an out-of-range
    // setting does not count as a change on every tick.
    const int32_t duration = juce::jmin ((int) p.buildDuration.load(), 2);
    const int32_t blend = p.buildBlendMode.load() ? 1 : 0;
    const int32_t userRoot = juce::jlimit (-1, 11, (int) p.buildUserSourceRoot.load());
    const int root = currentSampleRoot();

    const auto modeText = keyModeBox.getText();
    // A negative root means the sample has no usable pitch, which disables both controls.
    // Otherwise the target note is enabled in manual mode and the listen button in the other
    // modes.
    const bool manual = modeText.containsIgnoreCase ("manual");
    const bool rootEnabled = root >= 0 && manual;
    if (keyRootBox.isEnabled() != rootEnabled)
        keyRootBox.setEnabled (rootEnabled);
    const bool listenEnabled = root >= 0 && ! manual;
    if (listenButton.isEnabled() != listenEnabled)
        listenButton.setEnabled (listenEnabled);

    // LISTENING needs a pitched sample, auto mode and a confidence below 0.65; exactly 0.65
    // already gives RE-LISTEN.
    const juce::String listenCaption = root >= 0 && modeText.containsIgnoreCase ("auto") && key.confidence < 0.65f
                                           ? "LISTENING"
                                           : "RE-LISTEN";
    if (listenButton.getButtonText() != listenCaption)
    {
        listenButton.setButtonText (listenCaption);
        listenButton.repaint();
    }

    // Compares with the last stored snapshot, not the last tick, so small moves add up. A beat
    // phase rising by 0.004 per tick passes the 0.01 tolerance on the third tick, at 0.012.
    const bool differs = force || bpmValid != liveBpmValid || movedBeyond (bpm, liveBpm, 0.01) || bar != liveBarNumber
                         || beatNumber != liveBeatNumber || movedBeyond (beatPhase, liveBeatPhase, 0.01)
                         || movedBeyond (barPhase, liveBarPhase, 0.005) || playing != livePlaying
                         || positionValid != livePositionValid || key.root != liveKeyRoot || key.mode != liveKeyMode
                         || movedBeyond (key.confidence, liveKeyConfidence, 0.01)
                         || movedBeyond (key.autoTuneSemitones, liveAutoTuneSemitones, 0.01) || mask != liveTargetBarMask
                         || grid != liveGridDivision || kind != liveSourceKind || duration != liveDuration
                         || blend != liveBlendMode || userRoot != liveUserSourceRoot;
    if (! differs)
        return false;

    // Mask, grid, kind, duration, blend and user root were compared but are not stored here.
    // updateBuildSelectorDisplay still needs their old values and stores them itself.
    liveBpmValid = bpmValid;
    liveBpm = bpm;
    liveBarNumber = bar;
    liveBeatNumber = beatNumber;
    liveBeatPhase = beatPhase;
    liveBarPhase = barPhase;
    livePlaying = playing;
    livePositionValid = positionValid;
    liveKeyRoot = key.root;
    liveKeyMode = key.mode;
    liveKeyConfidence = key.confidence;
    liveAutoTuneSemitones = key.autoTuneSemitones;
    return true;
}

void GrimvaneEditor::updateBuildSequencerDisplay (bool force)
{
    auto& p = processorRef;
    const int32_t step = p.fillLiveStep.load();
    const int32_t beat = p.fillLiveBeat.load();
    const float progress = juce::jlimit (0.0f, 1.0f, p.fillLiveProgress.load());
    const double toDrop = juce::jmax (0.0, p.fillBeatsToDrop.load());
    const uint8_t state = p.fillLiveState.load();
    const bool custom = p.buildCustomPattern.load();

    refreshBuildSampleChoices (false);
    updateStepButtons (force);

    bool repaintAll = false;
    if (force || custom != customPatternShown)
    {
        customPatternShown = custom;
        resetPatternButton.setEnabled (custom);
        resetPatternButton.setVisible (custom && shownEngine == 1);
        repaintAll = true;
    }

    // The call stands on the left of the || so that it runs even when a repaint is already due.
    // The other way round, short-circuiting would skip the key controls and the snapshot.
    repaintAll = updateLiveHostAndKey (force) || repaintAll;

    const bool fillDiffers = force || step != liveFillStep || beat != liveFillBeat
                             || movedBeyond (progress, liveFillProgress, 0.002)
                             || movedBeyond (toDrop, liveBeatsToDrop, 0.01) || state != liveFillState;
    liveFillStep = step;
    liveFillBeat = beat;
    liveFillProgress = progress;
    liveBeatsToDrop = toDrop;
    liveFillState = state;

    updateBuildSelectorDisplay (force);
    if (fillDiffers || repaintAll)
        repaint();
}

// Sets the chips and boxes from the processor, then stores the selector part of the snapshot. The
// old liveDuration, liveGridDivision and liveSourceKind are needed until that point.
void GrimvaneEditor::updateBuildSelectorDisplay (bool force)
{
    auto& p = processorRef;
    const int32_t mask = p.buildTargetBarMask.load();
    const int32_t g = p.buildGridDivision.load();
    const int32_t grid = juce::jlimit (0, 3, (int) g);
    const int32_t kind = p.buildSourceKind.load();
    const int32_t d = p.buildDuration.load();
    const bool blend = p.buildBlendMode.load();
    const int32_t userRoot = juce::jlimit (-1, 11, (int) p.buildUserSourceRoot.load());
    const int firstRow = fillFirstRow (d);
    const int32_t shownDuration = juce::jmin (d, 2);

    // A new length, or an edited beat outside the fill, moves editing to the fill's first row, so
    // the edited beat is one whose chip is enabled.
    if (liveDuration != shownDuration || editedBeat < firstRow || editedBeat > 3)
        editedBeat = firstRow;

    const int bar = juce::jmax (1, p.hostBarNumber.load());
    const int hostBeat = p.hostBeatNumber.load();
    // Turns the host's beat, counted from 1, into an index 0..3: beat 4 gives 3, beat 7 also gives
    // 3, and 0 or less gives 0.
    const int beatIndex = hostBeat <= 0 ? 0 : juce::jmin (hostBeat, 4) - 1;
    const bool running = p.hostPositionValid.load() && p.hostPlaying.load();

    for (int b = 0; b < 4; ++b)
    {
        auto& barChip = targetBarChips[(size_t) b];
        setToggle (barChip, (mask >> b) & 1);
        // Bars repeat in phrases of four, and both sides are taken modulo 4. Bar 5 leaves 1 and
        // matches BAR 1; bar 8 leaves 0 and matches BAR 4, since 4 & 3 is also 0.
        const bool currentBar = running && (bar & 3) == ((b + 1) & 3);
        barChip.getProperties().set ("currentBar", currentBar);
        barChip.getProperties().set ("currentProgress",
                                     currentBar ? (double) juce::jlimit (0.0f, 1.0f, p.hostBarPhase.load()) : 0.0);
        // Setting a property does not repaint a component, so the moving progress needs this call.
        barChip.repaint();

        auto& gridChip = gridChips[(size_t) b];
        // Tests the raw setting so that the end chips take what lies outside the range: -1 lights
        // the first and 7 the last.
        setToggle (gridChip, b == 0 ? g <= 0 : b == 3 ? g >= 3 : g == b);
        if (force || grid != liveGridDivision)
            gridChip.repaint();
    }

    sampleFamilyBox.setSelectedItemIndex (familyItemOfKind (kind), juce::dontSendNotification);

    for (int k = 0; k < 3; ++k)
        setToggle (fillLengthChips[(size_t) k], k == 2 ? d >= 2 : d == k);
    setToggle (replaceChip, ! blend);
    setToggle (duckChip, blend);

    // Bar 6 gives (6 - 1) & 3 = 1, so bit 1, BAR 2, decides whether the current beat may light up.
    const bool onTargetBar = (mask >> ((bar - 1) & 3)) & 1;
    for (int b = 0; b < 4; ++b)
    {
        auto& chip = beatChips[(size_t) b];
        chip.setEnabled (b >= firstRow);
        setToggle (chip, b == editedBeat);
        const bool currentBeat = b >= firstRow && running && b == beatIndex && onTargetBar;
        chip.getProperties().set ("currentBar", currentBeat);
        chip.getProperties().set ("currentProgress", currentBeat ? (double) p.hostBeatPhase.load() : 0.0);
        chip.repaint();
    }
    updateStepGridVisibility();

    userRootBox.setSelectedItemIndex (userRoot + 1, juce::dontSendNotification);

    // Kept from before the overwrite to detect a new family. The snapshot is stored first, so the
    // two calls below run with the new kind in place.
    const auto previousKind = liveSourceKind;
    liveTargetBarMask = mask & 15;
    liveGridDivision = grid;
    liveSourceKind = kind;
    liveDuration = shownDuration;
    liveBlendMode = blend ? 1 : 0;
    liveUserSourceRoot = userRoot;

    if (kind != previousKind && shownEngine == 1)
    {
        refreshBuildSampleChoices (true);
        updateModeVisibility();
    }
    if (force)
        repaint();
}
