/*
 * Checks how the build page presents the processor's sample state in its boxes and what a choice
 * writes back to it. The callback given to FillProgramEditor prepares the processor state the page
 * is to show; a test then acts through the probe and compares box texts, tooltips, parameters and
 * the number of notices. Some results arrive through the message queue or a background scan, so
 * those tests dispatch messages, wait or tick before they look.
 */
#include "support/EditorProbe.h"
#include "support/ParameterValues.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

// The sample family and exact-sample boxes, and the user-sample dialog's
// completion, driven without a dialog.

namespace
{
// A short, valid 16-bit WAV file.
juce::File writeWav (const TempFolder& folder, const juce::String& name)
{
    const auto file = folder.file (name);
    // A JUCE output stream appends to a file that already exists, so an old one is removed first.
    file.deleteFile();
    // One channel of 4800 samples, which is 0.1 seconds at 48 kHz.
    juce::AudioBuffer<float> audio (1, 4800);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, 0.5f * std::sin (0.05f * (float) i));
    std::unique_ptr<juce::FileOutputStream> out (file.createOutputStream());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (out.get(), 48000.0, 1, 16, {}, 0));
    EXPECT_NE (writer, nullptr);
    // The writer has taken over the stream, so the first pointer gives it up; otherwise it would
    // be deleted twice.
    out.release();
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    // The writer is destroyed on return, which completes the WAV header and closes the file before
    // a caller reads it.
    return file;
}

// Loads the bank before editing it and gives two samples fixed names, so tests can expect exact
// texts. Entry 3 is the one chosen as "factory:3", and its pitch class 0 appears as [C].
void nameFactorySamples (GrimvaneProcessor& p)
{
    loadWholeFactoryBank (p);
    editFactoryBank (p, [] (FactoryBank::Assets& bank) {
        bank[0].name = "KV Punch";
        bank[3].name = "KV Sub C";
        bank[3].tonal = true;
        bank[3].rootPitchClass = 0;
    });
}

TEST (SampleChoosers, TheUserFamilyWithoutAFileOffersNothing)
{
    // Kind 4 is the user family, the same number that choosing USER in the family box stores.
    FillProgramEditor page (0, [] (GrimvaneProcessor& p) { p.buildSourceKind.store (4); });
    auto& box = page.probe.sampleChoiceBox();
    EXPECT_EQ (box.getNumItems(), 0);
    EXPECT_FALSE (box.isEnabled());
    EXPECT_EQ (box.getText(), "LOAD A FILE");
    EXPECT_EQ (box.getTooltip(), "Choose an exact factory or indexed Library sample");
}

TEST (SampleChoosers, EntriesShowTheirOriginFolderAndRoot)
{
    TempFolder folder;
    // The folder directly above the file, Kicks, is what the entry is expected to show.
    const auto rawstyle = folder.file ("Kicks/Rawstyle A.wav");
    FillProgramEditor page (0, [&] (GrimvaneProcessor& p)
                            {
                                nameFactorySamples (p);
                                // Root 9 is nine semitones above C, so the entry ends in [A]. The
                                // next one has root -1 and is not tonal, so it shows no root at
                                // all.
                                p.librarySamples.push_back ({ rawstyle.getFullPathName(), "Rawstyle A", BuildSourceKind::kick, 9, true, 1 });
                                p.librarySamples.push_back ({ "Loose/Kick B.wav", "Kick B", BuildSourceKind::kick, -1, false, 0 });
                                ASSERT_TRUE (p.selectBuildSampleChoice (BuildSourceKind::kick, "factory:3").wasOk());
                            });
    auto& box = page.probe.sampleChoiceBox();
    juce::StringArray items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (box.getItemText (i));
    // F marks a factory sample and L a library one; a tonal sample has its root in brackets at the
    // end.
    EXPECT_TRUE (items.contains ("F / KV SUB C  [C]")) << items.joinIntoString (" | ");
    EXPECT_TRUE (items.contains ("L / RAWSTYLE A  /  KICKS  [A]")) << items.joinIntoString (" | ");
    EXPECT_TRUE (items.contains ("L / KICK B")) << "a relative path names no folder: " << items.joinIntoString (" | ");
    EXPECT_EQ (box.getText(), "F / KV SUB C  [C]");
    EXPECT_EQ (box.getTooltip(), "Factory sample: KV Sub C");
    EXPECT_TRUE (box.isEnabled());
}

TEST (SampleChoosers, AMissingChosenFileStaysSelectedAndSaysSo)
{
    TempFolder folder;
    const auto gone = folder.file ("Stabs/Gone Stab.wav");
    FillProgramEditor page (0, [&] (GrimvaneProcessor& p)
                            {
                                // As a saved state leaves a choice whose file has gone: its text, no sample.
                                const std::scoped_lock lock (p.sampleChoiceMutex);
                                // Index 2 is the stab family, which is also made the current kind
                                // below so that the page shows this slot.
                                p.buildSampleChoices[2] = gone.getFullPathName();
                                p.buildSlotAssets[2].store (nullptr);
                                p.buildSlotIds[2].store (externalSlotId);
                                p.buildSourceKind.store (2);
                            });
    // Makes sure nothing is at the path when the list is built again.
    gone.deleteFile();
    page.probe.refreshBuildSampleChoices (true);
    auto& box = page.probe.sampleChoiceBox();
    // The name is taken from the path, as no sample is left to supply one. The separator lies
    // outside ASCII, so it has to go through fromUTF8.
    EXPECT_EQ (box.getText(), "L / GONE STAB" + juce::String::fromUTF8 (" \xc2\xb7 MISSING"));
    EXPECT_EQ (box.getTooltip(), "Exact sample: " + gone.getFullPathName());
}

TEST (SampleChoosers, ASelectedEntryIsNotReloadedByTheBoxsOwnChange)
{
    FillProgramEditor page (0, nameFactorySamples);
    auto& p = page.processor;
    auto& box = page.probe.sampleChoiceBox();
    ASSERT_GE (box.getNumItems(), 2);

    // The asynchronous change waits in the message queue, and the dispatch on the next line runs
    // the handler.
    box.setSelectedItemIndex (2, juce::sendNotificationAsync); // factory:3, as a user would pick it
    dispatchPendingMessages();
    {
        const std::scoped_lock lock (p.sampleChoiceMutex);
        ASSERT_EQ (p.buildSampleChoices[0], "factory:3");
    }
    // Cleared after the intended load, so that it can only be set again by an unwanted reload.
    p.pendingEngineReset.store (false);
    const int notices = page.notices.count;
    // Each round lets the timer refresh the box and then delivers any change message this caused.
    // If the box took its own refresh for a user's choice, the sample would load again.
    for (int round = 0; round < 20; ++round)
    {
        page.probe.tick();
        dispatchPendingMessages();
    }
    EXPECT_FALSE (p.pendingEngineReset.load()) << "no reload, no engine reset";
    EXPECT_EQ (page.notices.count, notices);
    EXPECT_EQ (box.getText(), "F / KV SUB C  [C]");
}

TEST (SampleChoosers, AFailedChoiceReturnsTheBoxToThePreviousOne)
{
    TempFolder folder;
    const auto stab = folder.file ("Stabs/Short Stab.wav");
    FillProgramEditor page (0, [&] (GrimvaneProcessor& p)
                            {
                                nameFactorySamples (p);
                                p.librarySamples.push_back ({ stab.getFullPathName(), "Short Stab", BuildSourceKind::stab, -1, false, 1 });
                                p.buildSourceKind.store (2);
                            });
    auto& box = page.probe.sampleChoiceBox();
    const auto before = box.getText();
    // Removed after the entry was listed, so the box still offers it but loading must fail.
    stab.deleteFile();
    // IDs run from 1 to the number of items, so the count is also the ID of the last entry.
    const int index = box.indexOfItemId (box.getNumItems()); // the library entry comes last
    ASSERT_TRUE (box.getItemText (index).startsWith ("L / SHORT STAB"));
    // The selection is made silently so that only the direct call below applies it, and its result
    // can be examined.
    box.setSelectedItemIndex (index, juce::dontSendNotification);
    const auto result = page.probe.applySampleChoice();
    EXPECT_TRUE (result.failed());
    EXPECT_FALSE (result.getErrorMessage().isEmpty());
    EXPECT_EQ (box.getText(), before);
}

TEST (SampleChoosers, AFamilyChangeStoresTheKindAndListsItsSamples)
{
    FillProgramEditor page (0, nameFactorySamples);
    auto& p = page.processor;
    auto& family = page.probe.sampleFamilyBox();
    // Set beforehand to show that choosing a family clears it.
    p.legacySampleBuildMode.store (true);

    family.setSelectedItemIndex (2, juce::sendNotificationSync); // STAB
    EXPECT_EQ (p.buildSourceKind.load(), 2);
    EXPECT_FALSE (p.legacySampleBuildMode.load());
    EXPECT_EQ (page.notices.count, 1);
    const auto expected = p.getBuildSampleChoices (BuildSourceKind::stab);
    // The number of items is asserted before the first one is read.
    ASSERT_EQ (page.probe.sampleChoiceBox().getNumItems(), (int) expected.size());
    EXPECT_TRUE (page.probe.sampleChoiceBox().getItemText (0).startsWith ("F / "));

    // The position in the box is not the stored kind in general: STAB is item 2 and kind 2, but
    // USER is item 8 and kind 4.
    family.setSelectedItemIndex (8, juce::sendNotificationSync); // USER
    EXPECT_EQ (p.buildSourceKind.load(), 4);
    EXPECT_TRUE (page.probe.userRootBox().isVisible());
    EXPECT_EQ (page.probe.sampleChoiceBox().getText(), "LOAD A FILE");
}

TEST (SampleChoosers, AChosenFileThatIsNoSampleChangesNothing)
{
    TempFolder folder;
    FillProgramEditor page;
    auto& p = page.processor;
    struct Case
    {
        const char* name;
        juce::File file;
        juce::String message;
    };
    // The first four are refused without a message and only the text file is explained. Opening a
    // FIFO that has no writer blocks, so the test would hang if that entry were opened for
    // reading.
    const std::vector<Case> cases {
        { "a cancelled dialog", juce::File(), {} },
        { "a folder", folder.folder ("Kicks"), {} },
        { "a FIFO", folder.fifo ("pipe.wav"), {} },
        { "a device", juce::File ("/dev/null"), {} },
        { "a text file", folder.file ("notes.txt", "not audio"),
          "User sample must be WAV, AIFF or FLAC.\nChoose a valid WAV, AIFF or FLAC file." },
    };
    for (const auto& c : cases)
    {
        // Lane index 0 belongs to the parameter buildLane1Sample, which must keep its value of 0.
        const auto result = page.probe.userSampleChosen (0, c.file);
        EXPECT_EQ (result.getErrorMessage(), c.message) << c.name;
        EXPECT_EQ (p.buildSourceKind.load(), 0) << c.name;
        EXPECT_EQ (plainValue (p, "buildLane1Sample"), 0.0f) << c.name;
        EXPECT_EQ (page.notices.count, 0) << c.name;
    }
}

TEST (SampleChoosers, AChosenFileBecomesTheLanesUserSample)
{
    TempFolder folder;
    const auto kick = writeWav (folder, "My Kick.wav");
    const auto hat = writeWav (folder, "My Hat.wav");
    // A root of 5 is stored first, so the reset to -1 by the new file can be seen.
    FillProgramEditor page (0, [] (GrimvaneProcessor& p) { p.buildUserSourceRoot.store (5); });
    auto& p = page.processor;
    auto& probe = page.probe;

    ASSERT_TRUE (probe.userSampleChosen (0, kick).wasOk());
    EXPECT_EQ (p.buildSourceKind.load(), 4);
    EXPECT_EQ (p.buildUserSourceRoot.load(), -1);
    // 13 is the parameter value for the user's own file, shown as USER WAV, the last item of the
    // lane's box.
    EXPECT_EQ (plainValue (p, "buildLane1Sample"), 13.0f);
    EXPECT_EQ (probe.laneSourceBoxes()[0].getText(), "USER WAV");
    EXPECT_EQ (probe.laneSourceBoxes()[0].getTooltip(), "USER WAV: My Kick.wav");
    // A root of -1 is shown as the first item of the root box.
    EXPECT_EQ (probe.userRootBox().getSelectedItemIndex(), 0);
    EXPECT_EQ (probe.sampleFamilyBox().getText(), "USER");
    EXPECT_TRUE (probe.userRootBox().isVisible());

    // Lane index 2 drives buildLane3Sample. A second file must not disturb the one already held by
    // lane 1.
    ASSERT_TRUE (probe.userSampleChosen (2, hat).wasOk());
    EXPECT_EQ (plainValue (p, "buildLane3Sample"), 13.0f);
    EXPECT_EQ (probe.laneSourceBoxes()[2].getSelectedItemIndex(), probe.laneSourceBoxes()[2].getNumItems() - 1);
    EXPECT_EQ (probe.laneSourceBoxes()[2].getTooltip(), "USER WAV: My Hat.wav");
    EXPECT_EQ (plainValue (p, "buildLane1Sample"), 13.0f) << "lane 1 keeps its own";
}

TEST (SampleChoosers, AChosenLibraryFolderIsScannedAndTheButtonFollowsTheScan)
{
    TempFolder folder;
    writeWav (folder, "Kicks/Rawstyle Kick A.wav");
    FillProgramEditor page;
    auto& p = page.processor;
    auto& scan = page.probe.scanButton();
    ASSERT_EQ (scan.getButtonText(), "SCAN");

    // An empty File is what a cancelled dialog hands over. Neither it nor a plain file may change
    // the library root.
    page.probe.sampleLibraryChosen (juce::File());
    page.probe.sampleLibraryChosen (folder.file ("notes.txt"));
    EXPECT_EQ (scan.getButtonText(), "SCAN") << "a cancelled dialog or a file starts no scan";
    EXPECT_TRUE (p.sampleLibraryRoot.isEmpty());

    page.probe.sampleLibraryChosen (folder.root);
    // The scan runs in the background and may be over before the button is read, so either state
    // is accepted: BUSY and disabled, or already RESCAN.
    const bool sawBusy = scan.getButtonText() == "BUSY" && ! scan.isEnabled();
    const bool finished = scan.getButtonText() == "RESCAN";
    EXPECT_TRUE (sawBusy || finished) << scan.getButtonText();
    // Waits at most 200 x 10 ms, or 2 seconds, and the assertion below reports a scan that is
    // still running.
    for (int i = 0; i < 200 && p.libraryScanRunning.load(); ++i)
        juce::Thread::sleep (10);
    ASSERT_FALSE (p.libraryScanRunning.load());
    // The button takes its final state from the timer, not from the scan itself.
    page.probe.tick();
    EXPECT_EQ (scan.getButtonText(), "RESCAN");
    EXPECT_TRUE (scan.isEnabled());
}

TEST (SampleChoosers, AnOldDialogsReleaseSparesANewerDialog)
{
    FillProgramEditor page;
    auto& probe = page.probe;
    // Each opened dialog has its own number, and a release names the dialog it is meant for.
    const int first = probe.openChooser();
    const int second = probe.openChooser(); // opening a dialog replaces the open one
    probe.releaseFileChooser (first);
    // The release takes effect through the message queue, so it is dispatched before looking. The
    // late release of the first dialog must leave the second one open.
    dispatchPendingMessages();
    EXPECT_TRUE (probe.chooserOpen());
    probe.releaseFileChooser (second);
    dispatchPendingMessages();
    EXPECT_FALSE (probe.chooserOpen());
}
} // namespace
