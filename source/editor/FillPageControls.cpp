/*
 * Gives the fill page's controls their captions, accents, property flags, tooltips and handlers.
 * Controls backed by a parameter go through a bind helper with a parameter id. The chips, step
 * buttons and action buttons are added to the editor here and pass their clicks to handler methods
 * by index. No chip or step gets a starting state in these methods: the display update reads the
 * processor's settings and sets toggles and step properties from them.
 */
#include "core/PluginProcessor.h"
#include "editor/EditorStyle.h"
#include "editor/FillPageTables.h"
#include "editor/PluginEditor.h"

using namespace editorPalette;

// The fill page's controls with their captions, tooltips, styles and bindings.
// They stay hidden unless a fill program is current.

namespace
{
// JUCE switches off the other sibling buttons that share a nonzero group id, so each row of
// exclusive chips needs an id of its own. With a shared id, choosing a grid would also clear the
// chosen beat.
constexpr int gridRadioGroup = 19014;
constexpr int fillLengthRadioGroup = 19016;
constexpr int blendRadioGroup = 19017;
constexpr int beatRadioGroup = 19018;

const std::array<const char*, 4> buildLaneNames { "KICK", "SN / CLAP", "HATS", "FILL / FX" };
// The index is the value handed to fillLengthChipClicked. These captions are separate from
// fillLengthNames below: the chips have three entries and the bound box four, so the last chip
// stands for every duration from 2 up.
const std::array<const char*, 3> fillLengthChipNames { "1 BEAT", "2 BEATS", "1 BAR" };

// Used only when a parameter is missing from the tree or is not a choice.
const juce::StringArray laneSampleNames { "SCENE",   "KV PUNCH",   "KV GABBER", "KV HARDCORE", "KV INDUSTRIAL",
                                          "KV STEEL", "KV CLAP",   "KV CLOSED", "KV OPEN",     "KV PISTON",
                                          "KV IMPACT", "KV REVERSE", "KV NOISE", "USER WAV" };
const juce::StringArray patternNames { "SCENE", "STRAIGHT", "TRIPLET", "3-3-2", "KICK ROLL",
                                       "GATE",  "CONVEYOR", "BRAKE",   "REVERSE" };
const juce::StringArray fillLengthNames { "1 BEAT", "1/2 BAR", "1 BAR", "2 BARS" };
const juce::StringArray dropGridNames { "1 BAR", "2 BARS", "4 BARS", "8 BARS" };
const juce::StringArray gapNames { "SCENE", "OFF", "1/32", "1/16", "1/8", "1/4" };
const juce::StringArray keyModeNames { "OFF", "AUTO", "MANUAL" };
// noteNames holds nothing but literal pointers and is initialised at compile time, so it is ready
// when this array copies from it during static initialisation. The order is that of the pitch
// classes, 0 for C to 11 for B.
const juce::StringArray keyRootNames (noteNames.data(), (int) noteNames.size());

// Keys are plain strings, so a misspelt one still compiles and merely sets a property under
// another name.
void setFlag (juce::Component& c, const char* key) { c.getProperties().set (key, true); }

// Sets neither the caption nor the handler and does not add the button to the editor; callers do
// what they need of that.
void styleAction (juce::TextButton& button, juce::Colour accent, const juce::String& tooltip)
{
    setFlag (button, "loadSample");
    setAccent (button, accent);
    button.setTooltip (tooltip);
}

// A radioGroup of 0 leaves the chip independent, so each click flips it alone. With a nonzero
// group a click on the lit chip leaves it lit, and one of the group stays chosen.
void styleChip (juce::TextButton& chip, const juce::String& caption, int radioGroup, juce::Colour accent,
                const juce::String& tooltip)
{
    chip.setButtonText (caption);
    chip.setClickingTogglesState (true);
    chip.setRadioGroupId (radioGroup);
    setFlag (chip, "selectorChip");
    setAccent (chip, accent);
    chip.setTooltip (tooltip);
}
} // namespace

void GrimvaneEditor::buildLaneKnobs()
{
    for (int lane = 0; lane < buildLaneCount; ++lane)
    {
        auto& level = laneLevelKnobs[(size_t) lane];
        auto& tune = laneTuneKnobs[(size_t) lane];
        compactKnob (level, " dB");
        compactKnob (tune, " st");
        for (auto* knob : { &level, &tune })
        {
            // Double-click returns to 0, which is no level change in dB and no shift in semitones.
            knob->setDoubleClickReturnValue (true, 0.0);
            // The value bubble appears while dragging, not on hover. Passing the editor as parent
            // makes it a child component instead of a separate desktop window.
            knob->setPopupDisplayEnabled (true, false, this, 2000);
            // repaintEditor is called here, once per knob, and what it returns becomes the
            // callback.
            knob->onValueChange = repaintEditor();
        }
        // Lanes count from 0 in the arrays and from 1 in the parameter ids, so lane 0 binds the
        // ids built for lane 1.
        bindSlider (buildLaneId (lane + 1, "Level"), level);
        bindSlider (buildLaneId (lane + 1, "Tune"), tune);
    }
}

void GrimvaneEditor::buildLanes()
{
    for (int lane = 0; lane < buildLaneCount; ++lane)
    {
        const juce::String laneName (buildLaneNames[(size_t) lane]);
        auto& source = laneSourceBoxes[(size_t) lane];
        // The kick lane lists visibleKickSourceNames and has its own binding, while the other
        // lanes bind straight to their Sample parameter. Item ids start at 1 because JUCE keeps 0
        // for "nothing selected". The items go in before bindKickSource runs, so the list is
        // complete by then.
        if (lane == 0)
        {
            for (int i = 0; i < (int) visibleKickSourceNames.size(); ++i)
                source.addItem (visibleKickSourceNames[(size_t) i], i + 1);
            setAccent (source, voltage);
            setFlag (source, "laneSource");
            addAndMakeVisible (source);
            bindKickSource();
        }
        else
        {
            bindChoiceBox (source, buildLaneId (lane + 1, "Sample"), laneSampleNames);
            setFlag (source, "laneSource");
        }

        auto& mute = laneMuteToggles[(size_t) lane];
        mute.setButtonText ("M");
        mute.setTooltip ("Mute " + laneName + " without changing its pattern");
        setFlag (mute, "laneMute");
        setAccent (mute, brass);
        // Before the binding, whose first update runs it once for a saved mute.
        mute.onClick = [this] { laneMuteClicked(); };
        bindButton (buildLaneId (lane + 1, "Mute"), mute);

        auto& load = laneLoadButtons[(size_t) lane];
        load.setButtonText (lane == 0 ? "LOAD WAV" : "WAV");
        styleAction (load, voltage, "Load a user WAV into " + laneName);
        // The lane is captured by value, since the loop variable is gone by the time of a click.
        load.onClick = [this, lane] { loadLaneSampleClicked (lane); };
        addAndMakeVisible (load);
    }
}

void GrimvaneEditor::buildFillSettingBoxes()
{
    bindPatternBox (patternNames);
    bindChoiceBox (fillLengthBox, "buildFillLength", fillLengthNames);
    bindChoiceBox (dropGridBox, "buildDropGrid", dropGridNames);
    dropGridBox.setTooltip ("Legacy turnaround grid retained for session compatibility.");
    bindChoiceBox (gapBox, "buildGap", gapNames);
    bindChoiceBox (keyModeBox, "buildKeyMode", keyModeNames);
    bindChoiceBox (keyRootBox, "buildKeyRoot", keyRootNames);
    keyModeBox.setTooltip ("Fill pitch: Auto follows a confident detected key, Manual uses Target, Off keeps the source pitch");
    keyRootBox.setTooltip ("Manual target note for tonal fills");
    keyModeBox.onChange = [this] { keyModeChanged(); };
}

void GrimvaneEditor::buildFillButtons()
{
    // No caption is set here: updateLiveHostAndKey chooses between LISTENING and RE-LISTEN.
    styleAction (listenButton, signalMint, "Forget the previous key and listen to the live track again");
    listenButton.onClick = [this] { listenClicked(); };
    addAndMakeVisible (listenButton);

    // UNKNOWN takes item index 0, so a note's index is its pitch class plus 1: A, pitch class 9,
    // sits at index 10 with id 11. updateBuildSelectorDisplay relies on this when it selects
    // userRoot + 1, where -1 means unknown.
    userRootBox.addItem ("UNKNOWN", 1);
    userRootBox.addItemList (keyRootNames, 2);
    setAccent (userRootBox, signalMint);
    userRootBox.setTooltip ("Root note of the loaded User WAV. Unknown keeps it at the original pitch.");
    userRootBox.onChange = [this] { userRootChanged(); };
    addAndMakeVisible (userRootBox);

    patternBox.onChange = [this] { patternChanged(); };

    resetPatternButton.setButtonText ("RESET PATTERN");
    styleAction (resetPatternButton, voltage, "Recall the selected preset pattern");
    resetPatternButton.onClick = [this] { resetPatternClicked(); };
    // Visible for now; updateBuildSequencerDisplay later shows it just while a custom pattern is
    // on and shownEngine is 1.
    addAndMakeVisible (resetPatternButton);

    styleAction (editFillButton, voltage, "Edit the fill source, duration, phrase position and step pattern");
    editFillButton.onClick = [this] { editFillClicked(); };
    addAndMakeVisible (editFillButton);
}

void GrimvaneEditor::buildFillChips()
{
    // Bars and grid divisions share this loop because there are four of each; the two rows are
    // otherwise unrelated.
    for (int b = 0; b < 4; ++b)
    {
        auto& bar = targetBarChips[(size_t) b];
        // Group 0 lets several bars be lit at once. Chip b shows bit b of the target mask, so a
        // mask of 5 lights BAR 1 and BAR 3.
        styleChip (bar, "BAR " + juce::String (b + 1), 0, voltage,
                   "Fill at the end of phrase bar " + juce::String (b + 1) + "; select any combination of bars");
        setFlag (bar, "targetBarButton");
        bar.onClick = [this, b] { targetBarClicked (b); };
        addAndMakeVisible (bar);

        const juce::String grid (gridNames[(size_t) b]);
        styleChip (gridChips[(size_t) b], grid, gridRadioGroup, voltage, "Grid " + grid + " hits inside each active beat");
        gridChips[(size_t) b].onClick = [this, b] { gridChipClicked (b); };
        addAndMakeVisible (gridChips[(size_t) b]);
    }

    // Item i stands for visibleBuildSourceKinds[i], so the name and kind tables must keep the same
    // order. GABBER is item 1 but kind 5, which is why an item index must not be used as a kind.
    for (int i = 0; i < (int) sampleFamilyNames.size(); ++i)
        sampleFamilyBox.addItem (sampleFamilyNames[(size_t) i], i + 1);
    setAccent (sampleFamilyBox, voltage);
    sampleFamilyBox.setTooltip ("Choose the musical family, then choose an exact sample cartridge");
    sampleFamilyBox.onChange = [this] { sampleFamilyChanged(); };
    addAndMakeVisible (sampleFamilyBox);

    setAccent (sampleChoiceBox, signalMint);
    setFlag (sampleChoiceBox, "wideSamplePopup");
    sampleChoiceBox.setTooltip ("Exact factory or indexed Library sample used by the fill");
    sampleChoiceBox.onChange = [this] { sampleChoiceChanged(); };
    addAndMakeVisible (sampleChoiceBox);

    scanButton.setButtonText ("SCAN");
    styleAction (scanButton, voltage, "Choose a sample-library folder; Valtoren indexes hard-dance sources by name");
    scanButton.onClick = [this] { scanLibraryClicked(); };
    addAndMakeVisible (scanButton);

    for (int k = 0; k < (int) fillLengthChips.size(); ++k)
    {
        const juce::String caption (fillLengthChipNames[(size_t) k]);
        styleChip (fillLengthChips[(size_t) k], caption, fillLengthRadioGroup, voltage,
                   "Fill length ending exactly on the next drop: " + caption);
        fillLengthChips[(size_t) k].onClick = [this, k] { fillLengthChipClicked (k); };
        addAndMakeVisible (fillLengthChips[(size_t) k]);
    }

    styleChip (replaceChip, "REPLACE", blendRadioGroup, voltage,
               "Replace: cut the track during the fill and play only the fill");
    // 0 and 1 match the blend flag the display reads back: false lights REPLACE, true lights DUCK.
    replaceChip.onClick = [this] { replaceDuckClicked (0); };
    addAndMakeVisible (replaceChip);
    styleChip (duckChip, "DUCK", blendRadioGroup, brass, "Duck: keep the track underneath at reduced level");
    duckChip.onClick = [this] { replaceDuckClicked (1); };
    addAndMakeVisible (duckChip);

    // Picks which beat the step cells edit. The display disables chips for beats before the fill's
    // first row, so a short fill leaves just the last ones clickable.
    for (int b = 0; b < 4; ++b)
    {
        const juce::String beat (b + 1);
        styleChip (beatChips[(size_t) b], "BEAT " + beat, beatRadioGroup, voltage,
                   "Edit beat " + beat + " of the fill bar; inactive beats are passed dry");
        beatChips[(size_t) b].onClick = [this, b] { beatChipClicked (b); };
        addAndMakeVisible (beatChips[(size_t) b]);
    }
}

// Sets up 64 buttons, one row per beat of the fill bar with 16 steps each.
// updateBuildSelectorDisplay calls updateStepGridVisibility once the edited beat is known.
void GrimvaneEditor::buildStepGrid()
{
    for (int r = 0; r < 4; ++r)
        for (int s = 0; s < 16; ++s)
        {
            auto& step = stepButtons[(size_t) r][(size_t) s];
            setFlag (step, "buildStep");
            // stepNumber counts from 1, as in the tooltip, whereas laneIndex and the indexes given
            // to stepClicked count from 0. Here laneIndex carries the beat row.
            step.getProperties().set ("stepNumber", s + 1);
            step.getProperties().set ("laneIndex", r);
            setAccent (step, voltage);
            step.setTooltip ("Beat " + juce::String (r + 1) + ", step " + juce::String (s + 1)
                             + ": click to cycle Off, Hit, Accent");
            step.onClick = [this, r, s] { stepClicked (r, s); };
            addAndMakeVisible (step);
        }
}
