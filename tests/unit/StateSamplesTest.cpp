/*
 * Checks how sample paths and factory choices in a saved state turn into slot texts, ids and
 * loaded assets, across several state versions. SampleFiles lays out real, broken and odd files on
 * disk, attr turns their paths into attributes, and SlotState captures the processor's slots and
 * lanes after a load. A recurring rule is that a path which cannot be loaded keeps its text but
 * gets no asset. The user choice in slot 4 and user lane 1 mirror each other, so several tests
 * check them together. The last test counts host notifications, which edits cause and loads must
 * not.
 */
#include "core/PluginProcessor.h"
#include "support/AudioFileFixtures.h"
#include "support/SampleSlots.h"
#include "support/StateFixtures.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Saved-state attribute text: the XML escapes for the few characters paths may hold.
std::string attr (const juce::String& key, const juce::String& value)
{
    // The ampersand has to be replaced first. In the other order a quote would become &quot; and
    // then &amp;quot;, and would read back as the wrong text. The leading space lets the results
    // be joined one after another.
    return (" " + key + "=\"" + value.replace ("&", "&amp;").replace ("\"", "&quot;") + "\"").toStdString();
}

// A small sample library on disk, with four files that decode and three entries that exist under a
// .wav name but cannot be loaded.
struct SampleFiles
{
    SampleFiles()
    {
        for (const auto* name : { "Kicks/Zaag Kick F.wav", "Stabs/Stab Eb.wav", "User/Take.wav", "User/Lane 3.wav" })
        {
            const auto file = temp.file (name);
            const auto bytes = fixtures::wavBytes ({}, fixtures::sineFrames (2, 480, 220.0, 48000.0));
            file.replaceWithData (bytes.getData(), bytes.getSize());
        }
        temp.file ("Broken.wav", "not audio");
        // Opening a FIFO for reading normally waits for a writer, so a loader that tried it would
        // hang the test instead of failing it.
        temp.fifo ("Pipe.wav");
        temp.folder ("Folder.wav");
    }

    // The file need not exist: tests use "Gone.wav", which is not created, as the missing sample.
    juce::String path (const juce::String& relative) const { return temp.root.getChildFile (relative).getFullPathName(); }

    // A session's sample keys: choices that load, a missing one and a FIFO,
    // user lanes that are a folder and a file, and the library folder.
    std::string sessionAttributes() const
    {
        // Lane 1 gets no key of its own here, because choice 4 fills it.
        return "stateVersion=\"10\"" + attr ("buildSampleChoice0", path ("Gone.wav")) + attr ("buildSampleChoice2", path ("Stabs/Stab Eb.wav"))
               + attr ("buildSampleChoice4", path ("User/Take.wav")) + attr ("buildSampleChoice7", path ("Pipe.wav"))
               + attr ("userSamplePath2", path ("Folder.wav")) + attr ("userSamplePath3", path ("User/Lane 3.wav"))
               + attr ("sampleLibraryRoot", temp.root.getFullPathName());
    }

    TempFolder temp;
};

// The asset is checked in order: a factoryAsset is compared by address, otherwise an empty
// assetName means no asset, and otherwise the loaded asset's name is compared.
struct SlotExpectation
{
    juce::String text;
    // The number after "factory:" for a factory choice, and -1 for a file path, whether or not the
    // file loads.
    int32_t id;
    juce::String assetName; // empty: no asset
    // Points into one processor's factoryBank, so it can only be compared with slots of that same
    // processor.
    const SampleAsset* factoryAsset = nullptr;
};

TEST (StateSamples, EveryKindOfChoiceTextRestoresItsSlot)
{
    SampleFiles files;
    // The position in the array is the slot number, and the same index picks the expected result
    // below.
    const std::array<juce::String, 9> saved {
        files.path ("Kicks/Zaag Kick F.wav"), // an existing file
        "factory:0",                          // refused for roar
        files.path ("Stabs/Stab Eb.wav"),
        "factory:9",                          // allowed for fx
        files.path ("User/Take.wav"),
        files.path ("Folder.wav"),
        files.path ("Pipe.wav"),
        "Kicks/Zaag Kick F.wav",              // relative
        files.path ("Broken.wav"),
    };
    std::string attributes = "stateVersion=\"10\"";
    for (int slot = 0; slot < 9; ++slot)
        attributes += attr ("buildSampleChoice" + juce::String (slot), saved[(size_t) slot]);

    GrimvaneProcessor p;
    // Taken before the load, since the test later checks that the load raised it.
    const auto revision = p.sampleChoicesRevision.load();
    loadState (p, makeStateBlock (stateXml (attributes)));
    const auto s = SlotState::of (p);

    const SlotExpectation expected[] = {
        { saved[0], -1, "Zaag Kick F" },
        { "factory:12", 12, {}, &p.factoryBank[12] },
        { saved[2], -1, "Stab Eb" },
        { "factory:9", 9, {}, &p.factoryBank[9] },
        { saved[4], -1, "Take" },
        { saved[5], -1, {} },
        { saved[6], -1, {} },
        { saved[7], -1, {} },
        { saved[8], -1, {} },
    };
    for (size_t slot = 0; slot < 9; ++slot)
    {
        SCOPED_TRACE (slot);
        EXPECT_EQ (s.texts[slot], expected[slot].text);
        EXPECT_EQ (s.ids[slot], expected[slot].id);
        if (expected[slot].factoryAsset != nullptr)
            EXPECT_EQ (s.assets[slot], expected[slot].factoryAsset);
        else if (expected[slot].assetName.isEmpty())
            EXPECT_EQ (s.assets[slot], nullptr);
        else
        {
            ASSERT_NE (s.assets[slot], nullptr);
            EXPECT_EQ (s.assets[slot]->name, expected[slot].assetName);
        }
    }
    EXPECT_EQ (s.userPaths[0], saved[4]);
    // The same pointer is expected, so slot and lane share one asset and do not each hold a copy.
    EXPECT_EQ (s.userAssets[0], s.assets[4]);
    EXPECT_GT (s.revision, revision);

    // A missing user choice leaves lane 1 with that text and no sample.
    loadState (p, makeStateBlock (stateXml ("stateVersion=\"10\"" + attr ("buildSampleChoice4", files.path ("Gone.wav"))
                                            + attr ("userSamplePath1", saved[4]))));
    // userSamplePath1 names a file that loads, yet choice 4 decides. The Take sample from the
    // first load must also be gone, or the lane would play something other than its text says.
    const auto missing = SlotState::of (p);
    EXPECT_EQ (missing.userPaths[0], files.path ("Gone.wav"));
    EXPECT_EQ (missing.userAssets[0], nullptr);
    EXPECT_EQ (missing.assets[4], nullptr);
    EXPECT_EQ (missing.ids[4], -1);
    EXPECT_EQ (missing.texts[4], files.path ("Gone.wav"));
}

TEST (StateSamples, VersionFourAndLaterLoadEachLaneAndNothingElse)
{
    SampleFiles files;
    GrimvaneProcessor p;
    SampleAsset stale;
    // Keys count lanes from 1 and the arrays from 0, so this is the lane of userSamplePath4. With
    // a sample already there, the null expected below shows that a failed load clears the lane and
    // does not just leave it alone.
    p.userSampleAssets[3] = &stale;
    loadState (p, makeStateBlock (stateXml ("stateVersion=\"4\"" + attr ("userSamplePath1", files.path ("User/Take.wav"))
                                            + attr ("userSamplePath2", files.path ("Pipe.wav"))
                                            + attr ("userSamplePath3", files.path ("User/Lane 3.wav"))
                                            + attr ("userSamplePath4", files.path ("Folder.wav")))));
    const auto s = SlotState::of (p);
    // Lanes that fail to load still keep their paths.
    EXPECT_EQ (s.userPaths[1], files.path ("Pipe.wav"));
    EXPECT_EQ (s.userPaths[3], files.path ("Folder.wav"));
    ASSERT_NE (s.userAssets[0], nullptr);
    ASSERT_NE (s.userAssets[2], nullptr);
    EXPECT_EQ (s.userAssets[2]->name, "Lane 3");
    EXPECT_EQ (s.userAssets[1], nullptr);
    EXPECT_EQ (s.userAssets[3], nullptr);
    // Slot 4 follows lane 1; the other slots stay at their defaults in a block before version 10.
    EXPECT_EQ (s.texts[4], files.path ("User/Take.wav"));
    EXPECT_EQ (s.assets[4], s.userAssets[0]);
    EXPECT_EQ (s.texts[1], "factory:12");
}

TEST (StateSamples, VersionThreeCopiesLaneOneOnlyWhenItLoads)
{
    SampleFiles files;
    const std::tuple<const char*, juce::String, bool> cases[] = {
        { "loads", files.path ("User/Take.wav"), true },
        { "undecodable", files.path ("Broken.wav"), false },
        { "missing", files.path ("Gone.wav"), false },
    };
    for (const auto& [what, path, loads] : cases)
    {
        SCOPED_TRACE (what);
        GrimvaneProcessor p;
        loadState (p, makeStateBlock (stateXml ("stateVersion=\"3\"" + attr ("userSamplePath", path))));
        const auto s = SlotState::of (p);
        // Version 3 has one key for the user sample. Its path goes to lanes 1 and 2 in each case,
        // even when the file is missing or undecodable; only the asset depends on loading.
        EXPECT_EQ (s.userPaths[0], path);
        EXPECT_EQ (s.userPaths[1], path);
        EXPECT_EQ (s.userAssets[0] != nullptr, loads);
        // Holds in both outcomes: one shared asset when the file loads, null twice when it does
        // not.
        EXPECT_EQ (s.userAssets[1], s.userAssets[0]);
    }
}

TEST (StateSamples, VersionNineKeepsTheLibraryAndResetsTheSlots)
{
    GrimvaneProcessor p;
    ASSERT_TRUE (p.selectBuildSampleChoice (BuildSourceKind::gabber, "factory:3").wasOk());
    {
        // Both strings are shared state guarded by this mutex. The inner scope releases it before
        // the load, which could otherwise wait on a lock its own thread holds.
        const std::scoped_lock lock (p.sampleChoiceMutex);
        p.sampleLibraryRoot = "/chosen";
        p.libraryStatusText = "READY / 3 HARD-DANCE SAMPLES";
    }
    // Read after the selection above, so that only a change made by the load would count.
    const auto revision = p.sampleChoicesRevision.load();
    loadState (p, makeStateBlock (stateXml ("stateVersion=\"9\" sampleLibraryRoot=\"/other\" buildSampleChoice5=\"factory:2\"")));
    EXPECT_EQ (p.sampleLibraryRoot, "/chosen");
    EXPECT_EQ (p.libraryStatusText, "READY / 3 HARD-DANCE SAMPLES");
    EXPECT_EQ (p.sampleChoicesRevision.load(), revision);
    // The block asks for factory 2 in this slot, but a version 9 block has no say over it, so the
    // default of 1 stands.
    EXPECT_EQ (p.buildSlotIds[5].load(), 1);
    EXPECT_EQ (p.buildSlotAssets[5].load(), &p.factoryBank[1]);
}

TEST (StateSamples, SavingAfterALoadWritesTheSameTextsAndPaths)
{
    SampleFiles files;
    GrimvaneProcessor first;
    // The session mixes loadable and unloadable entries, so texts without an asset have to survive
    // the save as well.
    loadState (first, makeStateBlock (stateXml (files.sessionAttributes())));
    const auto block = saveState (first);

    GrimvaneProcessor second;
    loadState (second, block);
    const auto a = SlotState::of (first);
    const auto b = SlotState::of (second);
    EXPECT_EQ (a.texts, b.texts);
    EXPECT_EQ (a.userPaths, b.userPaths);
    EXPECT_EQ (a.ids, b.ids);
    EXPECT_EQ (second.sampleLibraryRoot, files.temp.root.getFullPathName());
    // The folder is restored without being scanned, and the status asks the user to do that.
    EXPECT_EQ (second.libraryStatusText, "LIBRARY SAVED / PRESS RESCAN");
    EXPECT_EQ (b.texts[0], files.path ("Gone.wav"));
    EXPECT_EQ (b.userPaths[1], files.path ("Folder.wav"));
    // Each processor loads its own assets, so their addresses differ. What can be compared is
    // whether a slot has one.
    for (size_t slot = 0; slot < 9; ++slot)
        EXPECT_EQ (a.assets[slot] == nullptr, b.assets[slot] == nullptr) << slot;
}

// Opening a project is no edit: the host would mark it modified at once.
TEST (StateSamples, LoadsTellTheHostNothingWhileEditsAfterThemStillDo)
{
    SampleFiles files;
    GrimvaneProcessor p;
    // Attached before the blocks are built, so a notification sent by saving would be counted too.
    HostChangeCounter host (p);
    // Its own save replays the scene and factory choices; version 3 loads lane 1 from its old key.
    for (const auto& block : { saveState (p), makeStateBlock (stateXml ("stateVersion=\"3\"" + attr ("userSamplePath", files.path ("User/Take.wav")))),
                               makeStateBlock (stateXml (files.sessionAttributes())) })
        loadState (p, block);
    EXPECT_EQ (host.count, 0);
    // The loads stored what they always did.
    ASSERT_NE (p.buildSlotAssets[2].load(), nullptr);
    // The session block came last, so its samples are the ones in place. This shows that the loads
    // did their work and were not silent for lack of it.
    EXPECT_EQ (p.buildSlotAssets[2].load()->name, "Stab Eb");
    EXPECT_NE (p.userSampleAssets[0].load(), nullptr);
    EXPECT_NE (p.userSampleAssets[2].load(), nullptr);

    // The edits run in this order on the one processor the loads have filled. The user family
    // choice touches both a slot and lane 1 but must still notify only once.
    const std::pair<const char*, std::function<juce::Result()>> edits[] = {
        { "factory choice", [&] { return p.selectBuildSampleChoice (BuildSourceKind::kick, "factory:3"); } },
        { "scene", [&] { return p.selectBuildSampleChoice (BuildSourceKind::kick, "scene"); } },
        { "library file", [&] { return p.selectBuildSampleChoice (BuildSourceKind::stab, files.path ("Stabs/Stab Eb.wav")); } },
        { "user family", [&] { return p.selectBuildSampleChoice (BuildSourceKind::user, files.path ("User/Lane 3.wav")); } },
        { "user lane 1", [&] { return p.loadUserSampleWithResult (0, juce::File (files.path ("User/Take.wav"))); } },
    };
    for (const auto& [what, edit] : edits)
    {
        // Taken anew for each edit, so one wrong count does not spill over into the next.
        const int before = host.count;
        // The edit has to succeed first, since the count says nothing useful about one that was
        // refused.
        ASSERT_TRUE (edit().wasOk()) << what;
        EXPECT_EQ (host.count, before + 1) << what;
    }
}
} // namespace
