/*
 * Exercises how the processor fills its nine build slots and four user lanes from a choice text or
 * a file, and what it then lists as choices. Most tests take a SlotState snapshot, make a call,
 * and compare a second snapshot, with a counter watching host notifications. An accepted choice
 * must update text, id and asset together, while a refused one must leave the snapshot equal.
 * Factory, library and user choices differ in which of the engine reset, the revision and the host
 * notification they cause, and the tests pin that down for each path.
 */
#include "core/PluginProcessor.h"
#include "support/AudioFileFixtures.h"
#include "support/ParameterValues.h"
#include "support/SampleSlots.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
// The tests compare whole messages, so a change of wording in the processor has to be repeated
// here.
const juce::String refusedFactory { "That factory sample is not in this category." };
const juce::String libraryGone { "The selected library sample is no longer available." };
const juce::String userGone { "User sample file was not found." };

juce::String factoryText (int id) { return "factory:" + juce::String (id); }

TEST (SampleSlots, StartWithTheDefaultChoices)
{
    GrimvaneProcessor p;
    const auto s = SlotState::of (p);
    const std::array<const char*, 9> texts { "scene", "factory:12", "factory:13", "factory:11", "", "factory:1", "", "", "" };
    // Id -2 goes with the text "scene" and -1 with an empty text. An id of 0 or more is an index
    // into factoryBank, so slot 1 with id 12 must point at factoryBank[12].
    const std::array<int32_t, 9> ids { -2, 12, 13, 11, -1, 1, -1, -1, -1 };
    for (size_t slot = 0; slot < 9; ++slot)
    {
        SCOPED_TRACE (slot);
        EXPECT_EQ (s.texts[slot], texts[slot]);
        EXPECT_EQ (s.ids[slot], ids[slot]);
        EXPECT_EQ (s.assets[slot], ids[slot] >= 0 ? &p.factoryBank[(size_t) ids[slot]] : nullptr);
    }
    for (size_t lane = 0; lane < 4; ++lane)
    {
        EXPECT_TRUE (s.userPaths[lane].isEmpty());
        EXPECT_EQ (s.userAssets[lane], nullptr);
    }
}

TEST (SampleSlots, EachSlotTakesExactlyItsOwnFactorySamples)
{
    // Indexed by slot number. An empty row means the slot refuses all factory ids, and slot 3
    // shows that the order within a row does not matter to the search below.
    const std::array<std::vector<int>, 9> allowed { { { 0, 3 }, { 12 }, { 13 }, { 11, 9 }, {}, { 1, 2, 3 }, {}, {}, {} } };
    GrimvaneProcessor p;
    HostChangeCounter host (p);
    for (int slot = 0; slot < 9; ++slot)
    {
        for (int id = 0; id <= 14; ++id)
        {
            // The last pass swaps 14 for 99, so ids 0 to 13 are tried and then one far above them.
            const int factoryId = id == 14 ? 99 : id;
            SCOPED_TRACE (testing::Message() << "slot " << slot << " id " << factoryId);
            const bool ok = std::find (allowed[(size_t) slot].begin(), allowed[(size_t) slot].end(), factoryId)
                            != allowed[(size_t) slot].end();
            // Cleared before the snapshot on each pass, so a reset seen afterwards can only come
            // from this one call and not from an earlier accepted id.
            p.pendingEngineReset = false;
            const auto before = SlotState::of (p);
            const int notified = host.count;

            const auto result = p.selectBuildSampleChoice ((BuildSourceKind) slot, factoryText (factoryId));

            auto after = SlotState::of (p);
            if (ok)
            {
                EXPECT_TRUE (result.wasOk());
                EXPECT_EQ (after.texts[(size_t) slot], factoryText (factoryId));
                EXPECT_EQ (after.ids[(size_t) slot], factoryId);
                EXPECT_EQ (after.assets[(size_t) slot], &p.factoryBank[(size_t) factoryId]);
                EXPECT_TRUE (after.pendingReset);
                // A factory choice leaves the revision alone. Only the library file test further
                // down expects it to rise.
                EXPECT_EQ (after.revision, before.revision);
                EXPECT_EQ (host.count, notified + 1);
            }
            else
            {
                // The user family reads every text as a path.
                EXPECT_EQ (result.getErrorMessage(), slot == 4 ? userGone : refusedFactory);
                EXPECT_EQ (after, before);
                EXPECT_EQ (host.count, notified);
            }
        }
    }
}

// Reading skips a leading blank, takes a sign, stops at the first character that is no digit and
// yields 0 if there was none. Large values stop at 1000000. Without that cap 4294967296, which is
// 2 to the power 32, would wrap to 0 in 32 bits and name a real sample.
TEST (SampleSlots, FactoryIdsReadLikeAtoiWithoutOverflow)
{
    const std::pair<const char*, int> cases[] = {
        { "factory:", 0 }, { "factory:3", 3 }, { "factory:12abc", 12 }, { "factory: 7", 7 }, { "factory:+2", 2 },
        { "factory:-3", -3 }, { "factory:x1", 0 }, { "factory:99999999999", 1000000 }, { "factory:4294967296", 1000000 },
    };
    for (const auto& [text, id] : cases)
        EXPECT_EQ (factoryIdOfChoice (text), id) << text;

    GrimvaneProcessor p;
    // No digits read as id 0, which the kick slot accepts, so this odd text is a valid choice
    // there.
    EXPECT_TRUE (p.selectBuildSampleChoice (BuildSourceKind::kick, "factory:").wasOk());
    EXPECT_EQ (p.buildSlotIds[0].load(), 0);
    // The gabber slot takes 1, 2 and 3, so the parsed values 0, -3 and 1000000 are all refused and
    // the slot keeps its default id 1.
    for (const auto* text : { "factory:", "factory:-3", "factory:99999999999", "factory:4294967296" })
        EXPECT_EQ (p.selectBuildSampleChoice (BuildSourceKind::gabber, text).getErrorMessage(), refusedFactory) << text;
    EXPECT_EQ (p.buildSlotIds[5].load(), 1);
}

struct RefusedText
{
    // Labels the failure trace in place of the text itself, which can be 100,000 characters long.
    const char* what;
    BuildSourceKind kind;
    juce::String text;
    juce::String message;
};

TEST (SampleSlots, TextsThatNameNoRegularFileChangeNothing)
{
    TempFolder temp;
    const auto folder = temp.folder ("Kicks").getFullPathName();
    const auto fifo = temp.fifo ("pipe.wav").getFullPathName();
    const auto missing = temp.root.getChildFile ("gone.wav").getFullPathName();
    const auto relative = juce::String ("Kicks/k.wav");
    // The leading slash makes this an absolute path, so it is not refused merely for being
    // relative.
    const auto longText = "/" + juce::String::repeatedString ("a", 100000) + ".wav";
    temp.file ("Kicks/k.wav");

    // The message depends on the kind alone: the user family answers with its own text and the
    // other kinds with the library one, whatever is wrong with the path.
    const RefusedText cases[] = {
        { "empty", BuildSourceKind::stab, "", libraryGone },
        { "scene outside the kick slot", BuildSourceKind::roar, "scene", libraryGone },
        { "relative", BuildSourceKind::kick, relative, libraryGone },
        { "folder", BuildSourceKind::fx, folder, libraryGone },
        { "fifo", BuildSourceKind::vocal, fifo, libraryGone },
        { "missing", BuildSourceKind::buildFill, missing, libraryGone },
        { "100,000 characters", BuildSourceKind::scratch, longText, libraryGone },
        { "user empty", BuildSourceKind::user, "", userGone },
        { "user relative", BuildSourceKind::user, relative, userGone },
        { "user folder", BuildSourceKind::user, folder, userGone },
        { "user fifo", BuildSourceKind::user, fifo, userGone },
        { "user factory text", BuildSourceKind::user, "factory:3", userGone },
        { "user 100,000 characters", BuildSourceKind::user, longText, userGone },
    };

    // The working folder holds the relative text's file, so only the rule refuses it.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    temp.root.setAsCurrentWorkingDirectory();

    GrimvaneProcessor p;
    HostChangeCounter host (p);
    p.pendingEngineReset = false;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = SlotState::of (p);
        EXPECT_EQ (p.selectBuildSampleChoice (c.kind, c.text).getErrorMessage(), c.message);
        EXPECT_EQ (SlotState::of (p), before);
    }
    EXPECT_EQ (host.count, 0);
    // The working folder belongs to the whole process, so later tests would inherit the temporary
    // one. The checks above are EXPECTs, which do not return early, so a failed check still
    // reaches this line.
    previous.setAsCurrentWorkingDirectory();
}

TEST (SampleSlots, UserLanesRefuseBadLanesFilesAndExtensions)
{
    TempFolder temp;
    const auto text = temp.file ("notes.txt");
    const auto wav = temp.file ("take.WAV");
    GrimvaneProcessor p;
    // Each case breaks one rule. The bad lanes -1 and 4 get an existing WAV file, the pipe has an
    // accepted extension, and the text file exists, so its extension is the only thing left to
    // refuse.
    const std::tuple<int, juce::File, juce::String> cases[] = {
        { -1, wav, "Invalid sample lane." },
        { 4, wav, "Invalid sample lane." },
        { 0, juce::File(), userGone },
        { 1, temp.root, userGone },
        { 2, temp.fifo ("pipe.flac"), userGone },
        { 3, text, "User sample must be WAV, AIFF or FLAC." },
    };
    for (const auto& [lane, file, message] : cases)
    {
        SCOPED_TRACE (file.getFullPathName());
        const auto before = SlotState::of (p);
        EXPECT_EQ (p.loadUserSampleWithResult (lane, file).getErrorMessage(), message);
        EXPECT_EQ (SlotState::of (p), before);
    }
}

TEST (SampleSlots, SceneAndFactoryChoicesResetTheEnginesAndNotifyTheHost)
{
    GrimvaneProcessor p;
    HostChangeCounter host (p);
    ASSERT_TRUE (p.selectBuildSampleChoice (BuildSourceKind::kick, "factory:3").wasOk());
    // The factory choice above has already requested a reset. Clearing it here makes the later
    // check prove that the scene choice requests one too.
    p.pendingEngineReset = false;
    const auto revision = p.sampleChoicesRevision.load();

    ASSERT_TRUE (p.selectBuildSampleChoice (BuildSourceKind::kick, "scene").wasOk());
    const auto s = SlotState::of (p);
    EXPECT_EQ (s.texts[0], "scene");
    EXPECT_EQ (s.ids[0], -2);
    EXPECT_EQ (s.assets[0], nullptr);
    EXPECT_TRUE (s.pendingReset);
    EXPECT_EQ (s.revision, revision);
    // One notification for the factory choice and one for the scene choice.
    EXPECT_EQ (host.count, 2);

    // Kinds above the last family select the last slot.
    EXPECT_EQ (p.selectBuildSampleChoice ((BuildSourceKind) 200, "factory:0").getErrorMessage(), refusedFactory);
}

// The display name is the file name without folder and extension, followed by the suffix. The
// bytes c2 b7 are the middle dot in UTF-8, so expected strings holding them go through fromUTF8 or
// are compared as UTF-8 bytes.
TEST (SampleSlots, MissingNamesCarryTheMiddleDot)
{
    EXPECT_EQ (missingSampleDisplayName ("/x/y/Kick 01.wav"), juce::String::fromUTF8 ("Kick 01 \xc2\xb7 MISSING"));
    // With no file name to take, the root path keeps its slash. The empty text further down gives
    // the bare suffix.
    EXPECT_EQ (missingSampleDisplayName ("/"), juce::String::fromUTF8 ("/ \xc2\xb7 MISSING"));
    EXPECT_EQ (missingSampleDisplayName (juce::String::fromUTF8 ("/lib/Zaag \xc3\xa9t\xc3\xa9.flac")).toStdString(), "Zaag \xc3\xa9t\xc3\xa9 \xc2\xb7 MISSING");
    EXPECT_EQ (missingSampleDisplayName ("").toStdString(), " \xc2\xb7 MISSING");
}

std::vector<juce::String> idsOf (const std::vector<BuildSampleChoice>& list)
{
    std::vector<juce::String> ids;
    for (const auto& c : list)
        ids.push_back (c.id);
    return ids;
}

TEST (SampleSlots, ListingsOfferPresetKickFactoryLibraryThenTheChosenText)
{
    GrimvaneProcessor p;
    {
        // The inner braces release the mutex before the listing calls, so a listing that takes the
        // same mutex cannot block on this thread.
        const std::scoped_lock lock (p.sampleChoiceMutex);
        p.librarySamples = {
            { "/Lib/Kicks/Zaag Kick F.wav", "Zaag Kick F", BuildSourceKind::kick, 5, true, 88 },
            { "/Lib/Roars/Big Roar.wav", "Big Roar", BuildSourceKind::roar, -1, false, 80 },
            { "/Lib/Kicks/Plain Kick.wav", "Plain Kick", BuildSourceKind::kick, -1, false, 0 },
        };
    }

    const auto kick = p.getBuildSampleChoices (BuildSourceKind::kick);
    // Library entries keep their stored order and are filtered by kind: the roar stored between
    // the two kicks drops out. The current choice "scene" is already in the list, so nothing is
    // appended.
    EXPECT_EQ (idsOf (kick), (std::vector<juce::String> { "scene", "factory:0", "factory:3", "/Lib/Kicks/Zaag Kick F.wav",
                                                          "/Lib/Kicks/Plain Kick.wav" }));
    EXPECT_EQ (kick[0], (BuildSampleChoice { "scene", "PRESET KICK", true, false, -1 }));
    EXPECT_EQ (kick[2], (BuildSampleChoice { "factory:3", p.factoryBank[3].name, true, true, 0 }));
    // The tonal flag and root 5 come straight from the library entry, as no asset has been decoded
    // for this path.
    EXPECT_EQ (kick[3], (BuildSampleChoice { "/Lib/Kicks/Zaag Kick F.wav", "Zaag Kick F", false, true, 5 }));

    EXPECT_EQ (idsOf (p.getBuildSampleChoices (BuildSourceKind::roar)),
               (std::vector<juce::String> { "factory:12", "/Lib/Roars/Big Roar.wav" }));
    EXPECT_EQ (idsOf (p.getBuildSampleChoices (BuildSourceKind::gabber)),
               (std::vector<juce::String> { "factory:1", "factory:2", "factory:3" }));
    // These two slots have no factory samples, no library entries here and an empty chosen text,
    // so an empty text must not produce an entry.
    EXPECT_TRUE (p.getBuildSampleChoices (BuildSourceKind::vocal).empty());
    EXPECT_TRUE (p.getBuildSampleChoices (BuildSourceKind::user).empty());
}

TEST (SampleSlots, ListingsAppendAChosenTextThatIsNotListed)
{
    GrimvaneProcessor p;
    SampleAsset stray;
    stray.name = "Stray";
    stray.tonal = true;
    stray.rootPitchClass = 4;
    {
        // Sets up one slot per outcome: slot 1 holds a text the library lists, slot 6 an unlisted
        // text that gets an asset below, and slots 7 and 4 unlisted texts without one.
        const std::scoped_lock lock (p.sampleChoiceMutex);
        p.librarySamples = { { "/Lib/Roars/Big Roar.wav", "Big Roar", BuildSourceKind::roar, -1, false, 80 } };
        p.buildSampleChoices[1] = "/Lib/Roars/Big Roar.wav";
        p.buildSampleChoices[6] = "/other/Stray.wav";
        p.buildSampleChoices[7] = "/gone/Chant.wav";
        p.buildSampleChoices[4] = "/gone/Take.wav";
    }
    // Slot 1 starts on factory sample 12. Clearing the asset and setting id -1 makes it look like
    // a slot whose choice is an external file.
    p.buildSlotAssets[1] = nullptr;
    p.buildSlotIds[1] = -1;
    p.buildSlotAssets[6] = &stray;
    p.buildSlotIds[6] = -1;

    // The chosen path is already in the library, so it appears once and is not appended again.
    EXPECT_EQ (idsOf (p.getBuildSampleChoices (BuildSourceKind::roar)),
               (std::vector<juce::String> { "factory:12", "/Lib/Roars/Big Roar.wav" }));
    // With an asset in the slot, the name, tonal flag and root 4 are taken from it.
    EXPECT_EQ (p.getBuildSampleChoices (BuildSourceKind::scratch),
               (std::vector<BuildSampleChoice> { { "/other/Stray.wav", "Stray", false, true, 4 } }));
    // Without an asset the entry falls back to the missing name, not tonal, with root -1.
    EXPECT_EQ (p.getBuildSampleChoices (BuildSourceKind::vocal),
               (std::vector<BuildSampleChoice> { { "/gone/Chant.wav", missingSampleDisplayName ("/gone/Chant.wav"), false, false, -1 } }));
    EXPECT_EQ (p.getBuildSampleChoices (BuildSourceKind::user),
               (std::vector<BuildSampleChoice> { { "/gone/Take.wav", missingSampleDisplayName ("/gone/Take.wav"), false, false, -1 } }));

    // A lane 0 asset lists that one entry whatever the library holds.
    p.userSampleAssets[0] = &stray;
    // Slot 4 itself still has no asset, so the name "Stray" and root 4 can only come from lane 0,
    // while the id stays the slot's text.
    EXPECT_EQ (p.getBuildSampleChoices (BuildSourceKind::user),
               (std::vector<BuildSampleChoice> { { "/gone/Take.wav", "Stray", false, true, 4 } }));

    // A slot with neither asset nor the external id appends nothing.
    {
        const std::scoped_lock lock (p.sampleChoiceMutex);
        p.buildSampleChoices[8] = "/odd.wav";
    }
    // Any value other than -1 would do to mark the slot as not external. The text "/odd.wav" alone
    // is then not enough to be listed.
    p.buildSlotIds[8] = 5;
    EXPECT_TRUE (p.getBuildSampleChoices (BuildSourceKind::buildFill).empty());
}
} // namespace

namespace
{
// A short stereo WAV file that the decoder accepts.
juce::File writeWav (const TempFolder& temp, const juce::String& relativePath)
{
    const auto file = temp.file (relativePath);
    // 480 frames at 48000 Hz last 10 ms, which keeps the decoding tests quick.
    const auto bytes = fixtures::wavBytes ({}, fixtures::sineFrames (2, 480, 110.0, 48000.0));
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

TEST (SampleSlots, ALibraryFileDecodesIntoItsSlotAndTellsTheEditor)
{
    TempFolder temp;
    const auto roar = writeWav (temp, "Roars/Roar C2.wav").getFullPathName();
    GrimvaneProcessor p;
    {
        const std::scoped_lock lock (p.sampleChoiceMutex);
        // The entry starts as not tonal with root -1, so the root seen in the later listing must
        // have been written by the decode.
        p.librarySamples = { { roar, "Roar C2", BuildSourceKind::roar, -1, false, 80 } };
    }
    HostChangeCounter host (p);
    p.pendingEngineReset = false;
    const auto before = SlotState::of (p);

    ASSERT_TRUE (p.selectBuildSampleChoice (BuildSourceKind::roar, roar).wasOk());
    const auto after = SlotState::of (p);
    // Stops the test here on a null asset, since the next line dereferences it.
    ASSERT_NE (after.assets[1], nullptr);
    EXPECT_EQ (after.assets[1]->name, "Roar C2");
    EXPECT_EQ (after.ids[1], -1);
    EXPECT_EQ (after.texts[1], roar);
    // A library file raises the revision by one, on top of the reset and the host notification
    // that a factory choice also causes.
    EXPECT_EQ (after.revision, before.revision + 1);
    EXPECT_TRUE (after.pendingReset);
    EXPECT_EQ (host.count, 1);
    EXPECT_EQ (after.userPaths, before.userPaths);

    // The decode's root reaches the library entry, so the next listing shows it.
    const auto list = p.getBuildSampleChoices (BuildSourceKind::roar);
    ASSERT_EQ (list.size(), 2u);
    // Root 0 is pitch class C, which agrees with the file name. The 110 Hz tone in the file is an
    // A, which would be 9.
    EXPECT_EQ (list[1], (BuildSampleChoice { roar, "Roar C2", false, true, 0 }));

    // Choosing it again finds the cached asset.
    EXPECT_TRUE (p.selectBuildSampleChoice (BuildSourceKind::roar, roar).wasOk());
    // Comparing pointers rather than contents shows that no second asset was made for the same
    // path.
    EXPECT_EQ (p.buildSlotAssets[1].load(), after.assets[1]);
}

// The file exists and has an accepted extension, so both the slot path and the lane path get as
// far as the decoder. One snapshot taken before the two calls covers both.
TEST (SampleSlots, ADecoderFailureIsReportedUnchangedAndChangesNothing)
{
    TempFolder temp;
    const auto bad = temp.file ("Bad Kick.wav", "not audio at all").getFullPathName();
    GrimvaneProcessor p;
    p.pendingEngineReset = false;
    const auto before = SlotState::of (p);
    EXPECT_EQ (p.selectBuildSampleChoice (BuildSourceKind::kick, bad).getErrorMessage(), "The audio file could not be decoded.");
    EXPECT_EQ (p.loadUserSampleWithResult (1, juce::File (bad)).getErrorMessage(), "The audio file could not be decoded.");
    EXPECT_EQ (SlotState::of (p), before);
}

TEST (SampleSlots, UserLaneZeroIsAlsoTheUserSlotAndTheOtherLanesStayQuiet)
{
    TempFolder temp;
    const auto take = writeWav (temp, "Take 1.wav");
    const auto other = writeWav (temp, "Take 2.wav");
    GrimvaneProcessor p;
    HostChangeCounter host (p);
    p.pendingEngineReset = false;
    const auto before = SlotState::of (p);

    // Lane 2 is loaded first, so that the unchanged slot texts and the count of 0 are checked
    // before lane 0 touches either.
    ASSERT_TRUE (p.loadUserSampleWithResult (2, other).wasOk());
    auto s = SlotState::of (p);
    EXPECT_EQ (s.userPaths[2], other.getFullPathName());
    ASSERT_NE (s.userAssets[2], nullptr);
    EXPECT_EQ (s.texts, before.texts);
    EXPECT_EQ (host.count, 0);

    // Choosing a path for the user family is loading it into lane 0.
    ASSERT_TRUE (p.selectBuildSampleChoice (BuildSourceKind::user, take.getFullPathName()).wasOk());
    s = SlotState::of (p);
    EXPECT_EQ (s.userPaths[0], take.getFullPathName());
    ASSERT_NE (s.userAssets[0], nullptr);
    EXPECT_EQ (s.userAssets[0]->name, "Take 1");
    // The lane and the slot share one asset pointer, so a change to how lane 0 is loaded must keep
    // both in step.
    EXPECT_EQ (s.assets[4], s.userAssets[0]);
    EXPECT_EQ (s.ids[4], -1);
    EXPECT_EQ (s.texts[4], take.getFullPathName());
    // Lane 0 notifies the host once but, unlike a library choice, raises no revision and requests
    // no engine reset.
    EXPECT_EQ (host.count, 1);
    EXPECT_EQ (s.revision, before.revision);
    EXPECT_FALSE (s.pendingReset);

    EXPECT_EQ (p.getBuildSampleChoices (BuildSourceKind::user),
               (std::vector<BuildSampleChoice> { { take.getFullPathName(), "Take 1", false, false, -1 } }));
}
} // namespace
