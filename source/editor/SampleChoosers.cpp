/*
 * Fills the family and sample boxes from the processor's state and turns the user's picks into
 * processor changes. refreshBuildSampleChoices copies the slot's choice under the mutex, rebuilds
 * shownSampleChoices and remembers what it showed; the handlers for family, sample and library
 * folder force a call to it. applySampleChoice looks the picked entry up in that list by box
 * index, so box and list have to be filled together and in the same order. File dialogs run
 * asynchronously: each takes a new serial, passes its result to a method that may ignore it, then
 * asks for its own release.
 */
#include "core/PluginProcessor.h"
#include "editor/FillPageTables.h"
#include "editor/PluginEditor.h"

// The fill's sample sources: the family box, the exact-sample box, the lane
// load buttons and their file dialog. At most one dialog exists; each
// completion releases only its own dialog.

namespace
{
// Returns at once and lets the message loop show the box, so a dialog's completion callback can
// call this and still go on to release its chooser.
void showWarning (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}

// "F / KV SUB C  [C]", "L / RAWSTYLE A  /  KICKS  [A]".
juce::String choiceItemText (const BuildSampleChoice& entry)
{
    auto text = (entry.factory ? "F / " : "L / ") + entry.displayName.toUpperCase();
    // The folder is added just for a library entry whose id is the path of a regular file; other
    // ids have no parent folder worth showing.
    if (! entry.factory && namesRegularFile (entry.id))
    {
        const auto folder = juce::File (entry.id).getParentDirectory().getFileName();
        if (folder.isNotEmpty())
            text << "  /  " << folder.toUpperCase();
    }
    // A negative pitch class leaves the brackets out, 0 to 11 index noteNames, and anything above
    // prints "--": 12 gives "[--]" instead of reading past the last note.
    if (entry.tonal && entry.rootPitchClass >= 0)
        text << "  [" << (entry.rootPitchClass <= 11 ? noteNames[(size_t) entry.rootPitchClass] : "--") << "]";
    return text;
}
} // namespace

// A weak pointer that turns null once the editor is deleted. Callbacks that may run after the
// window has closed capture this instead of the raw pointer, and test it first.
juce::Component::SafePointer<GrimvaneEditor> GrimvaneEditor::safeThis() { return { this }; }

void GrimvaneEditor::refreshBuildSampleChoices (bool force)
{
    auto& p = processorRef;
    const auto kind = p.buildSourceKind.load();
    // Read before the list is fetched: if the choices change in between, the older number is
    // stored below and the next unforced call refills the box.
    const auto revision = p.sampleChoicesRevision.load();
    juce::String choice, libraryRoot;
    {
        // Held just long enough to copy two strings, so the slow work of rebuilding the box runs
        // without the lock.
        const std::scoped_lock lock (p.sampleChoiceMutex);
        choice = p.buildSampleChoices[(size_t) sampleSlotOfKind (kind)];
        libraryRoot = p.sampleLibraryRoot;
    }
    if (! force && revision == shownChoicesRevision && choice == shownChoiceId)
        return;

    sampleFamilyBox.setSelectedItemIndex (familyItemOfKind (kind), juce::dontSendNotification);

    // Cleared and refilled silently: a queued change would select the same
    // entry again, which reloads it and lands back here.
    shownSampleChoices = p.getBuildSampleChoices ((BuildSourceKind) kind);
    sampleChoiceBox.clear (juce::dontSendNotification);
    int selected = -1;
    for (int n = 0; n < (int) shownSampleChoices.size(); ++n)
    {
        const auto& entry = shownSampleChoices[(size_t) n];
        // Item ids start at 1 because a ComboBox keeps 0 for "nothing selected". The box index
        // still equals n, which is what applySampleChoice relies on.
        sampleChoiceBox.addItem (choiceItemText (entry), n + 1);
        if (entry.id == choice)
            selected = n;
    }

    if (selected >= 0)
    {
        const auto& entry = shownSampleChoices[(size_t) selected];
        sampleChoiceBox.setSelectedItemIndex (selected, juce::dontSendNotification);
        sampleChoiceBox.setTooltip (entry.factory ? "Factory sample: " + entry.displayName : "Exact sample: " + entry.id);
    }
    else
    {
        // The slot's choice is not in the list, or the list is empty. The text is a prompt with no
        // item behind it, so the selected index stays -1 and applySampleChoice does nothing.
        sampleChoiceBox.setText (kind == 4 ? "LOAD A FILE" : "INDEX LIBRARY", juce::dontSendNotification);
        sampleChoiceBox.setTooltip ("Choose an exact factory or indexed Library sample");
    }
    sampleChoiceBox.setEnabled (! shownSampleChoices.empty());

    // Reached only past the early return above, so a scan that starts or ends shows on the button
    // after a forced call, a new revision or a new choice.
    const bool scanning = p.libraryScanRunning.load();
    const juce::String caption = scanning ? "BUSY" : libraryRoot.isNotEmpty() ? "RESCAN" : "SCAN";
    if (scanButton.getButtonText() != caption)
    {
        scanButton.setButtonText (caption);
        scanButton.repaint();
    }
    scanButton.setEnabled (! scanning);

    shownChoicesRevision = revision;
    shownChoiceId = choice;
}

void GrimvaneEditor::sampleFamilyChanged()
{
    // With nothing selected the index is -1, which the clamp turns into 0, the first family.
    const auto kind = (uint8_t) visibleBuildSourceKinds[(size_t) juce::jlimit (0, 8, sampleFamilyBox.getSelectedItemIndex())];
    processorRef.legacySampleBuildMode.store (false);
    // exchange hands back the previous kind, so the host hears of an edit only when the family
    // really differs; picking the same one again just refreshes.
    if (processorRef.buildSourceKind.exchange (kind) != kind)
        notifyHostOfFillEdit();
    refreshBuildSampleChoices (true);
    refreshFillDisplays();
}

void GrimvaneEditor::sampleChoiceChanged()
{
    const auto result = applySampleChoice();
    if (result.failed())
        showWarning ("Sample not loaded", result.getErrorMessage());
}

// Selects the chosen entry in the family's slot. After a failure the refresh
// shows the slot's previous choice again.
juce::Result GrimvaneEditor::applySampleChoice()
{
    const int index = sampleChoiceBox.getSelectedItemIndex();
    if (index < 0 || index >= (int) shownSampleChoices.size())
        return juce::Result::ok();
    const auto id = shownSampleChoices[(size_t) index].id;
    if (id == shownChoiceId)
        return juce::Result::ok(); // already the slot's choice

    const auto result = processorRef.selectBuildSampleChoice ((BuildSourceKind) processorRef.buildSourceKind.load(), id);
    shownChoiceId = {};
    refreshBuildSampleChoices (true);
    updateModeVisibility();
    repaint();
    return result;
}

void GrimvaneEditor::loadLaneSampleClicked (int lane) { chooseUserSample (lane); }

void GrimvaneEditor::chooseUserSample (int lane)
{
    // The lane later indexes laneSourceBoxes unchecked, so this is where its range is enforced.
    if (lane < 0 || lane >= buildLaneCount)
        return;
    // Say dialog 1 is open when dialog 2 is asked for: the serial becomes 2 and the assignment
    // destroys chooser 1. A release still pending for 1 then finds 2 and leaves the new chooser
    // alone.
    const int serial = ++fileChooserSerial;
    fileChooser = std::make_unique<juce::FileChooser> ("Load User Fill Sample", juce::File(), "*.wav;*.aif;*.aiff;*.flac");
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [safe = safeThis(), lane, serial] (const juce::FileChooser& chooser)
                              {
                                  if (safe == nullptr)
                                      return;
                                  const auto result = safe->userSampleChosen (lane, chooser.getResult());
                                  if (result.failed())
                                      showWarning ("User fill sample not loaded", result.getErrorMessage());
                                  safe->releaseFileChooser (serial);
                              });
}

// A cancelled dialog, a folder, a FIFO or a device changes nothing; a file
// that fails to load returns the message the user sees.
juce::Result GrimvaneEditor::userSampleChosen (int lane, const juce::File& file)
{
    if (! namesRegularFile (file.getFullPathName()))
        return juce::Result::ok();

    // Loading comes first, so a failure returns before the source kind, the root or the lane's
    // parameter is touched here.
    const auto loaded = processorRef.loadUserSampleWithResult (lane, file);
    if (loaded.failed())
        return juce::Result::fail (loaded.getErrorMessage() + "\nChoose a valid WAV, AIFF or FLAC file.");

    auto& p = processorRef;
    p.legacySampleBuildMode.store (false);
    if (p.buildSourceKind.exchange ((uint8_t) BuildSourceKind::user) != (uint8_t) BuildSourceKind::user)
        notifyHostOfFillEdit();
    p.legacySampleBuildMode.store (false);
    // -1 goes with item 0 of userRootBox, which is selected silently below because the value is
    // already stored.
    if (p.buildUserSourceRoot.exchange (-1) != -1)
        notifyHostOfFillEdit();

    setUserSourceLane (lane, file);
    userRootBox.setSelectedItemIndex (0, juce::dontSendNotification);
    updateBuildSelectorDisplay (true);
    updateModeVisibility();
    repaint();
    return juce::Result::ok();
}

// Points the lane's sample parameter at its user sample (its last choice, 13).
void GrimvaneEditor::setUserSourceLane (int lane, const juce::File& file)
{
    auto& box = laneSourceBoxes[(size_t) lane];
    if (lane == 0 && kickSourceAttachment != nullptr)
    {
        // The attachment takes the parameter's own units, hence 13, and wraps the change in a
        // gesture itself. The other lanes set the parameter directly, in normalised units and with
        // their own gesture calls.
        kickSourceAttachment->setValueAsCompleteGesture (13.0f);
        box.setSelectedItemIndex (5, juce::dontSendNotification);
    }
    else if (auto* parameter = processorRef.apvts.getParameter (buildLaneId (lane + 1, "Sample")))
    {
        parameter->beginChangeGesture();
        // Normalised, so 1 is the top of the parameter's range whatever its number of choices.
        parameter->setValueNotifyingHost (1.0f);
        parameter->endChangeGesture();
        box.setSelectedItemIndex (box.getNumItems() - 1, juce::dontSendNotification);
    }
    box.setTooltip ("USER WAV: " + file.getFileName());
}

void GrimvaneEditor::scanLibraryClicked() { chooseSampleLibrary(); }

// Opens at the saved library folder when it is still there, else the music folder.
void GrimvaneEditor::chooseSampleLibrary()
{
    juce::String saved;
    {
        const std::scoped_lock lock (processorRef.sampleChoiceMutex);
        saved = processorRef.sampleLibraryRoot;
    }
    // The path test comes first because juce::File expects an absolute path; an empty or relative
    // string goes straight to the music folder.
    const bool savedExists = juce::File::isAbsolutePath (saved) && juce::File (saved).isDirectory();
    const auto start = savedExists ? juce::File (saved) : juce::File::getSpecialLocation (juce::File::userMusicDirectory);

    const int serial = ++fileChooserSerial;
    fileChooser = std::make_unique<juce::FileChooser> ("Choose Valtoren Sample Library", start, "*");
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                              [safe = safeThis(), serial] (const juce::FileChooser& chooser)
                              {
                                  if (safe == nullptr)
                                      return;
                                  safe->sampleLibraryChosen (chooser.getResult());
                                  safe->releaseFileChooser (serial);
                              });
}

// A cancelled dialog, or a result that is no folder, changes nothing.
void GrimvaneEditor::sampleLibraryChosen (const juce::File& folder)
{
    if (! folder.isDirectory())
        return;
    processorRef.startBuildSampleLibraryScan (folder);
    shownChoicesRevision = -1;
    // Forced, so the button's caption and enabled state are read again right after the scan is
    // asked for.
    refreshBuildSampleChoices (true);
    repaint();
}

void GrimvaneEditor::releaseFileChooser (int serial)
{
    // Runs from the chooser's own completion callback, where deleting it would destroy the object
    // still executing. The reset is therefore posted, and the serial is compared when it runs, as
    // another dialog may have opened by then.
    juce::MessageManager::callAsync (
        [safe = safeThis(), serial]
        {
            if (safe != nullptr && safe->fileChooserSerial == serial)
                safe->fileChooser.reset();
        });
}
