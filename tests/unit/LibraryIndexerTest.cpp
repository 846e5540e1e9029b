/*
 * Builds small folder trees on disk and checks which files a library scan indexes, how it
 * classifies, sorts, caps and dedupes them, and where a walk ends. The walk is tested in two ways:
 * directly, through collect and find on the returned entries, and through the processor, whose
 * scan runs on its own thread and publishes entries, status text, root and a revision count. The
 * processor tests read the published fields under sampleChoiceMutex. FirstFileGate holds a scan at
 * its first file, so that a test can look at it, replace it, load a state or destroy the processor
 * while it is certainly still running.
 */
#include "core/PluginProcessor.h"
#include "samples/SampleLibraryScan.h"
#include "support/SampleSlots.h"
#include "support/StateFixtures.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

namespace
{
using K = BuildSourceKind;

// Runs a walk that is never cancelled, so an empty optional is a failure. It is recorded without
// ending the test, and the empty list returned in its place keeps the caller's checks from reading
// a missing value.
std::vector<LibrarySampleEntry> collect (const juce::File& root)
{
    const std::atomic<bool> cancel { false };
    auto entries = collectLibrarySamples (root, cancel);
    EXPECT_TRUE (entries.has_value());
    return entries.value_or (std::vector<LibrarySampleEntry> {});
}

// Returns the first entry whose name matches exactly, case included, or null. The pointer leads
// into the caller's vector and holds only while that vector is alive and unchanged.
const LibrarySampleEntry* find (const std::vector<LibrarySampleEntry>& entries, const juce::String& name)
{
    for (const auto& e : entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

// One path and what the index should hold for it. Without a category only the path is read, so the
// remaining values of such a row are fillers.
struct ExampleFile
{
    const char* path;
    std::optional<K> category; // none: not indexed
    // Pitch class counted from C as 0, so F is 5 and A is 9; -1 when no root is expected.
    int root;
    bool tonal;
    // 0 leaves the score uncompared.
    int score;
};

TEST (LibraryIndexer, ClassifiesFilesByFolderAndName)
{
    TempFolder temp;
    // Rows differ in where the telling word stands: "Hardcore" as a folder above Kicks still gives
    // a kick, while in the file's own name it gives gabber. A root does not imply tonal either:
    // "Top Kick A one shot" expects root 9 but not tonal.
    const ExampleFile examples[] = {
        { "Lib/Hardcore/Kicks/Zaag Kick F.wav", K::kick, 5, true, 88 },
        { "Lib/Misc/Hardcore Kick Punch.wav", K::gabber, -1, false, 80 },
        { "Lib/Misc/Vocal Scream.wav", K::vocal, -1, false, 0 },
        { "Lib/Misc/Stab Roar.wav", K::stab, -1, false, 0 },
        { "Lib/Misc/Growl.aiff", K::roar, -1, false, 0 },
        { "Lib/FX/Riser Loop 140.wav", K::fx, -1, false, -5 },
        { "Lib/Effects/Vox.wav", K::fx, -1, false, 0 },
        { "Lib/Misc/Tape Stop.flac", K::scratch, -1, false, 0 },
        { "Lib/Misc/Snare Roll.WAV", K::buildFill, -1, false, 0 },
        { "Lib/Rawstyle/Kicks/Top Kick A one shot.wav", K::kick, 9, false, 108 },
        { "Lib/Misc/bd_thump.wave", K::kick, -1, false, 0 },
        { "Lib/Serum/Kick.wav", K::kick, -1, false, -30 },
        { "Lib/Serum/Tables/Saw.wav", std::nullopt, 0, false, 0 },
        { "Lib/__MACOSX/Kick.wav", std::nullopt, 0, false, 0 },
        { "Lib/Plugin.vst3/Kick.wav", std::nullopt, 0, false, 0 },
        { "Lib/Misc/Kick.txt", std::nullopt, 0, false, 0 },
        { "Lib/Misc/Pad.wav", std::nullopt, 0, false, 0 },
        { "Lib/Kicks/._Zaag Kick F.wav", std::nullopt, 0, false, 0 },
        { "Lib/Vocals/Zang \xc3\xa9\xc3\xa9n.wav", K::vocal, -1, false, 0 },
    };
    for (const auto& e : examples)
        temp.file (juce::String::fromUTF8 (e.path));
    // A named pipe that looks like a kick by name and extension. Opening one to read blocks until
    // a writer appears, so the walk has to pass it by.
    temp.fifo ("Lib/Kicks/Pipe Kick.wav");

    const auto entries = collect (temp.root.getChildFile ("Lib"));
    for (const auto& e : examples)
    {
        SCOPED_TRACE (e.path);
        const auto name = juce::File (temp.root.getChildFile (juce::String::fromUTF8 (e.path))).getFileNameWithoutExtension();
        const auto* entry = find (entries, name);
        if (! e.category)
        {
            // Several rows share the stem "Kick", and Lib/Serum/Kick.wav is rightly indexed under
            // it. Finding the name is therefore no failure by itself; the entry just must not come
            // from the excluded path.
            if (entry != nullptr)
            {
                EXPECT_NE (entry->path, temp.root.getChildFile (juce::String::fromUTF8 (e.path)).getFullPathName());
            }
            continue;
        }
        ASSERT_NE (entry, nullptr);
        EXPECT_EQ (entry->category, *e.category);
        EXPECT_EQ (entry->rootPitchClass, e.root);
        EXPECT_EQ (entry->tonal, e.tonal);
        if (e.score != 0)
        {
            EXPECT_EQ (entry->score, e.score);
        }
    }
    EXPECT_EQ (find (entries, "Pipe Kick"), nullptr);
    EXPECT_TRUE (std::is_sorted (entries.begin(), entries.end(), librarySortOrder));
}

TEST (LibraryIndexer, DropsSameNamedFilesOfTheSameSizeOnly)
{
    TempFolder temp;
    // The first pair matches in size and, ignoring case, in name, so one of them goes. The second
    // pair shares a name but holds 5 and 6 bytes, so both stay.
    temp.file ("Lib/A/Kick 01.wav", "same");
    temp.file ("Lib/B/KICK 01.wav", "same");
    temp.file ("Lib/C/Kick 02.wav", "short");
    temp.file ("Lib/D/Kick 02.wav", "longer");
    const auto entries = collect (temp.root.getChildFile ("Lib"));
    // Counted in lower case, because either spelling of the first pair may be the one kept.
    std::map<juce::String, int> counts;
    for (const auto& e : entries)
        ++counts[e.name.toLowerCase()];
    EXPECT_EQ (counts["kick 01"], 1);
    EXPECT_EQ (counts["kick 02"], 2);
}

TEST (LibraryIndexer, SkipsTheProductsOwnSubFolderOnlyUnderItsProductFolder)
{
    for (const auto* rootName : { "valtoren", "Other" })
    {
        SCOPED_TRACE (rootName);
        TempFolder temp;
        temp.file (juce::String (rootName) + "/Thudwright/Kick A.wav");
        temp.file (juce::String (rootName) + "/Kicks/Kick B.wav");
        const auto entries = collect (temp.root.getChildFile (rootName));
        EXPECT_NE (find (entries, "Kick B"), nullptr);
        // Kick A may be found exactly when the root is "Other"; under "valtoren" its Thudwright
        // folder is skipped.
        EXPECT_EQ (find (entries, "Kick A") != nullptr, juce::String (rootName) == "Other");
    }
}

TEST (LibraryIndexer, ALargeTreeKeepsTwelveHundredPerCategoryInOrder)
{
    TempFolder temp;
    const auto lib = temp.folder ("Lib");
    int files = 0;
    std::map<K, int> candidates;
    for (int folder = 0; folder < 300; ++folder)
    {
        const auto dir = lib.getChildFile ("Pack " + juce::String (folder));
        dir.createDirectory();
        // 300 folders of 17 could take 5100 files, so the limit of 5000 is reached in folder 294
        // and the last five folders stay empty.
        for (int i = 0; i < 17 && files < 5000; ++i, ++files)
        {
            // 1201 kick candidates; the rest spread over stabs, fx and unindexed pads.
            const int kind = files < 1201 ? 0 : 1 + files % 3;
            // The running number makes every name unique, so the rule for same-named files removes
            // nothing here and the cap alone decides the counts.
            const auto name = juce::StringArray { "Kick ", "Stab ", "Riser ", "Pad " }[kind] + juce::String (files);
            dir.getChildFile (name + ".wav").replaceWithText (juce::String (files));
            if (kind < 3)
                ++candidates[std::array<K, 3> { K::kick, K::stab, K::fx }[(size_t) kind]];
        }
    }
    ASSERT_EQ (files, 5000);

    const auto entries = collect (lib);
    std::map<K, int> perCategory;
    for (const auto& e : entries)
        ++perCategory[e.category];
    ASSERT_EQ (candidates[K::kick], 1201);
    // Files 1201 to 4999 give 1266 stabs and 1267 fx, so these categories pass the cap too: each
    // keeps 1200, and the list holds 3600 entries.
    for (const auto kind : { K::kick, K::stab, K::fx })
        EXPECT_EQ (perCategory[kind], std::min (candidates[kind], 1200)) << (int) kind;
    EXPECT_EQ (entries.size(), (size_t) (perCategory[K::kick] + perCategory[K::stab] + perCategory[K::fx]));
    EXPECT_TRUE (std::is_sorted (entries.begin(), entries.end(), librarySortOrder));
    // Equal scores fall back to natural name order: "Kick 2" before "Kick 10".
    EXPECT_EQ (entries[0].name, "Kick 0");
    EXPECT_EQ (entries[2].name, "Kick 2");
    EXPECT_EQ (entries[10].name, "Kick 10");
    // With 1201 candidates, the one cut is the last in sort order, "Kick 1200", not whichever the
    // walk happened to meet last.
    EXPECT_EQ (entries[1199].name, "Kick 1199");
}

TEST (LibraryIndexer, FollowsLinksOutsideButNotBackToAnAncestor)
{
    TempFolder temp;
    const auto lib = temp.folder ("Lib");
    temp.file ("Lib/Kicks/Kick In.wav");
    temp.file ("Outside/Kicks/Kick Out.wav");
    // The link is created at the argument and points to the file the call is made on: Kicks/loop
    // leads back up to Lib, and Linked leads out to Outside.
    ASSERT_TRUE (lib.createSymbolicLink (lib.getChildFile ("Kicks/loop"), true));
    ASSERT_TRUE (temp.root.getChildFile ("Outside").createSymbolicLink (lib.getChildFile ("Linked"), true));

    const auto entries = collect (lib);
    std::map<juce::String, int> counts;
    for (const auto& e : entries)
        ++counts[e.name];
    EXPECT_EQ (counts["Kick In"], 1);
    EXPECT_EQ (counts["Kick Out"], 1);
}

TEST (LibraryIndexer, ACancelledWalkReturnsNothingEvenAmongEmptyFolders)
{
    TempFolder temp;
    for (int i = 0; i < 50; ++i)
        temp.folder ("Lib/Empty " + juce::String (i) + "/Deeper");
    // Cancelled before the walk begins. These folders hold no files, so a check made only per file
    // would never see the flag.
    std::atomic<bool> cancel { true };
    EXPECT_FALSE (collectLibrarySamples (temp.root.getChildFile ("Lib"), cancel).has_value());

    temp.file ("Lib/Kicks/Kick 1.wav");
    temp.file ("Lib/Kicks/Kick 2.wav");
    cancel = false;
    int seen = 0;
    // Cancelling from inside the callback must stop the walk before it reports the second file,
    // and the result is empty rather than a partial list.
    EXPECT_FALSE (collectLibrarySamples (temp.root.getChildFile ("Lib"), cancel, [&] (const juce::File&) {
                      ++seen;
                      cancel = true;
                  }).has_value());
    EXPECT_EQ (seen, 1);
}

// Scans that once never ended: a link to the root's parent, a link to "/"
// (and through it /proc), and /dev as the root. Each scan ends (ctest's
// timeout bounds these), finds the root's own kick once by the root's path
// and publishes its count.
TEST (LibraryWalk, EndsAtLinksToAncestorsAndTheFileSystemRootAndOnDev)
{
    TempFolder up, all;
    up.file ("Outside/Stabs/Stab Outside C.wav");
    up.file ("Lib/Kicks/Kick Walked Up.wav");
    ASSERT_TRUE (up.root.createSymbolicLink (up.root.getChildFile ("Lib/Kicks/Parent"), true));
    all.file ("Lib/Kicks/Kick Walked All.wav");
    ASSERT_TRUE (juce::File ("/").createSymbolicLink (all.root.getChildFile ("Lib/Kicks/Everything"), true));

    struct Case
    {
        juce::File root;
        const char* ownKick; // empty: none
        int entries;         // -1: whatever the machine holds
    };
    // The first tree counts 2: its own kick, and the stab outside Lib that is reached through the
    // Parent link.
    const Case cases[] = {
        { up.root.getChildFile ("Lib"), "Kick Walked Up", 2 },
        { all.root.getChildFile ("Lib"), "Kick Walked All", -1 },
        { juce::File ("/dev"), "", -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.root.getFullPathName());
        GrimvaneProcessor p;
        p.startBuildSampleLibraryScan (c.root);
        p.libraryScanThread.join();

        const std::scoped_lock lock (p.sampleChoiceMutex);
        const auto& entries = p.librarySamples;
        EXPECT_EQ (p.libraryStatusText, "READY / " + juce::String ((int) entries.size()) + " HARD-DANCE SAMPLES");
        if (c.entries >= 0)
        {
            EXPECT_EQ ((int) entries.size(), c.entries);
        }
        if (*c.ownKick != 0)
        {
            EXPECT_EQ (std::count_if (entries.begin(), entries.end(), [&] (const auto& e) { return e.name == c.ownKick; }), 1);
            const auto* own = find (entries, c.ownKick);
            ASSERT_NE (own, nullptr);
            // The same kick can also be reached through the link, as Kicks/Parent/Lib/Kicks in the
            // first tree. The entry must carry the direct path.
            EXPECT_EQ (own->path, c.root.getChildFile ("Kicks/" + juce::String (c.ownKick) + ".wav").getFullPathName());
        }
    }
}

// Waits for the scan thread to finish; a hang fails the test instead of the run.
void waitForScan (const GrimvaneProcessor& p)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (p.libraryScanRunning.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // A fatal assertion needs a function returning void, and it leaves this helper only, not the
    // test that called it.
    ASSERT_FALSE (p.libraryScanRunning.load());
}

// Holds the scan thread at its first file until the test lets it go or the scan is cancelled.
struct FirstFileGate
{
    // Call before starting a scan. The hook keeps the addresses of the gate and the processor, so
    // no scan may still be running when the gate goes out of scope; a gate declared after its
    // processor is destroyed first.
    void install (GrimvaneProcessor& p)
    {
        p.libraryScanFileHook = [this, &p] (const juce::File&) {
            // Only the first call is held. Later ones, including those of a second scan on the
            // same processor, return at once.
            if (calls++ != 0)
                return;
            entered = true;
            // Watching the cancel flag as well lets a held scan end when it is cancelled;
            // otherwise a thread joining it would wait forever.
            while (! release.load() && ! p.libraryScanCancel.load())
                std::this_thread::yield();
        };
    }
    void waitUntilEntered() const
    {
        while (! entered.load())
            std::this_thread::yield();
    }

    std::atomic<int> calls { 0 };
    std::atomic<bool> entered { false }, release { false };
};

TEST (LibraryIndexer, AScanPublishesItsEntriesStatusAndRevision)
{
    TempFolder temp;
    temp.file ("Hard Lib/Kicks/Kick A.wav");
    temp.file ("Hard Lib/Stabs/Stab C.wav");
    GrimvaneProcessor p;
    HostChangeCounter host (p);
    FirstFileGate gate;
    gate.install (p);
    const auto revision = p.sampleChoicesRevision.load();

    p.startBuildSampleLibraryScan (temp.root.getChildFile ("Hard Lib"));
    gate.waitUntilEntered();
    EXPECT_TRUE (p.libraryScanRunning.load());
    // Starting counts as one change, for the new status and root, and publishing the result counts
    // as a second.
    EXPECT_EQ (p.sampleChoicesRevision.load(), revision + 1);
    EXPECT_EQ (host.count, 1);
    {
        // The scope drops the lock before the wait below; held across it, the lock would stall a
        // scan thread that needs the mutex to publish.
        const std::scoped_lock lock (p.sampleChoiceMutex);
        EXPECT_EQ (p.libraryStatusText, "INDEXING HARD LIB");
        EXPECT_EQ (p.sampleLibraryRoot, temp.root.getChildFile ("Hard Lib").getFullPathName());
    }
    gate.release = true;
    waitForScan (p);
    EXPECT_EQ (p.sampleChoicesRevision.load(), revision + 2);
    const std::scoped_lock lock (p.sampleChoiceMutex);
    EXPECT_EQ (p.libraryStatusText, "READY / 2 HARD-DANCE SAMPLES");
    ASSERT_EQ (p.librarySamples.size(), 2u);
    EXPECT_EQ (p.librarySamples[0].name, "Kick A");
}

TEST (LibraryIndexer, ANewScanCancelsTheRunningOneWhichPublishesNothing)
{
    TempFolder temp;
    temp.file ("First/Kicks/Kick A.wav");
    temp.file ("Second/Stabs/Stab C.wav");
    GrimvaneProcessor p;
    FirstFileGate gate;
    gate.install (p);

    p.startBuildSampleLibraryScan (temp.root.getChildFile ("First"));
    gate.waitUntilEntered();
    // The gate is never released here, so the first scan can get past its file only by being
    // cancelled.
    p.startBuildSampleLibraryScan (temp.root.getChildFile ("Second"));
    waitForScan (p);

    const std::scoped_lock lock (p.sampleChoiceMutex);
    ASSERT_EQ (p.librarySamples.size(), 1u);
    EXPECT_EQ (p.librarySamples[0].name, "Stab C");
    EXPECT_EQ (p.sampleLibraryRoot, temp.root.getChildFile ("Second").getFullPathName());
}

TEST (LibraryIndexer, AStateLoadedDuringAScanKeepsItsFolder)
{
    TempFolder temp;
    temp.file ("Lib/Kicks/Kick A.wav");
    GrimvaneProcessor p;
    FirstFileGate gate;
    gate.install (p);

    p.startBuildSampleLibraryScan (temp.root.getChildFile ("Lib"));
    gate.waitUntilEntered();
    loadState (p, makeStateBlock (stateXml ("stateVersion=\"10\" sampleLibraryRoot=\"/saved/library\"")));
    // Read after the load, so that any later change could only come from the scan that is still
    // held.
    const auto revision = p.sampleChoicesRevision.load();
    gate.release = true;
    waitForScan (p);

    EXPECT_EQ (p.sampleChoicesRevision.load(), revision);
    const std::scoped_lock lock (p.sampleChoiceMutex);
    EXPECT_EQ (p.sampleLibraryRoot, "/saved/library");
    EXPECT_EQ (p.libraryStatusText, juce::String::fromUTF8 ("LIBRARY MISSING \xc2\xb7 CONNECT DRIVE"));
    EXPECT_TRUE (p.librarySamples.empty());
}

TEST (LibraryIndexer, DestroyingTheProcessorMidScanStopsAndJoinsIt)
{
    TempFolder temp;
    temp.file ("Lib/Kicks/Kick A.wav");
    auto p = std::make_unique<GrimvaneProcessor>();
    FirstFileGate gate;
    gate.install (*p);
    p->startBuildSampleLibraryScan (temp.root.getChildFile ("Lib"));
    gate.waitUntilEntered();
    // Destroyed by hand while the gate still exists, since the held hook reads the gate's flags.
    // Nothing sets release, so this returns only if the destructor cancels the scan.
    p.reset();
    EXPECT_EQ (gate.calls.load(), 1);
}

TEST (LibraryIndexer, AMissingFolderKeepsThePreviousLibrary)
{
    TempFolder temp;
    temp.file ("Lib/Kicks/Kick A.wav");
    GrimvaneProcessor p;
    p.startBuildSampleLibraryScan (temp.root.getChildFile ("Lib"));
    waitForScan (p);
    const auto revision = p.sampleChoicesRevision.load();

    p.startBuildSampleLibraryScan (temp.root.getChildFile ("Gone"));
    // Checked without waiting: a missing folder is turned down within the call and leaves no scan
    // running. The single revision step announces the new status text, while root and entries stay
    // those of Lib.
    EXPECT_FALSE (p.libraryScanRunning.load());
    EXPECT_EQ (p.sampleChoicesRevision.load(), revision + 1);
    const std::scoped_lock lock (p.sampleChoiceMutex);
    EXPECT_EQ (p.libraryStatusText, "FOLDER NOT FOUND");
    EXPECT_EQ (p.sampleLibraryRoot, temp.root.getChildFile ("Lib").getFullPathName());
    EXPECT_EQ (p.librarySamples.size(), 1u);
}
} // namespace
