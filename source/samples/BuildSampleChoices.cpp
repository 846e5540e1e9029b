/*
 * Turns choice texts into playable slots and lists what each slot offers. A slot's state is split
 * over an asset pointer and an id, both loaded and stored without a lock, and the choice text,
 * which sampleChoiceMutex guards. Selecting a choice checks and decodes first and writes the slot
 * only afterwards, so a refused choice leaves the slot as it was. The user family takes its own
 * path through lane 0 of the user samples. The listing reads the same three values back and adds
 * the current choice when no other entry carries it.
 */
#include "samples/BuildSampleChoices.h"

#include "core/PluginProcessor.h"

#include <sys/stat.h>

#include <array>

namespace
{
// The row index is the slot number. A default that names a factory sample also stands first in its
// own factoryIds.
struct SlotRow
{
    const char* defaultChoice;
    std::vector<int> factoryIds;
};

// kick, roar, stab, fx, user, gabber, scratch, vocal, build and fill.
const std::array<SlotRow, buildSampleSlotCount> slotRows { {
    { "scene", { 0, 3 } },
    { "factory:12", { 12 } },
    { "factory:13", { 13 } },
    { "factory:11", { 11, 9 } },
    { "", {} },
    { "factory:1", { 1, 2, 3 } },
    { "", {} },
    { "", {} },
    { "", {} },
} };

// Semicolon-separated because hasFileExtension takes such a list; it ignores case, so "KICK.WAV"
// passes.
const juce::String userSampleExtensions { "wav;wave;aif;aiff;flac" };
const juce::String factoryPrefix { "factory:" };
} // namespace

// Only the upper end needs a clamp, since a uint8_t cannot be negative: 8 and 200 both give 8.
int sampleSlotOfKind (uint8_t kind) { return std::min ((int) kind, buildSampleSlotCount - 1); }

juce::String defaultSampleChoice (int slot) { return slotRows[(size_t) slot].defaultChoice; }

// The slot must be 0 to 8, as the index is not checked. The reference points into a constant table
// and stays valid while the program runs.
const std::vector<int>& allowedFactorySamples (int slot) { return slotRows[(size_t) slot].factoryIds; }

// Also serves as the range check before factoryBank is indexed: an id outside the bank is in no
// row.
bool factorySampleAllowed (int slot, int factoryId)
{
    const auto& ids = allowedFactorySamples (slot);
    return std::find (ids.begin(), ids.end(), factoryId) != ids.end();
}

int factoryIdOfChoice (const juce::String& text)
{
    // Without a colon this is empty, so the loops below stop at once and the result is 0.
    const auto digits = text.fromFirstOccurrenceOf (":", false, false);
    auto p = digits.getCharPointer();
    while (p.isWhitespace())
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    int id = 0;
    // The cap keeps the next step within int: at most 1000000 * 10 + 9. "factory:12" gives 1, then
    // 12; a ninth or tenth digit leaves 1000000 unchanged.
    for (; *p >= '0' && *p <= '9'; ++p)
        id = std::min (id * 10 + (int) (*p - '0'), 1000000);
    return negative ? -id : id;
}

bool namesRegularFile (const juce::String& path)
{
    if (! juce::File::isAbsolutePath (path))
        return false;
    struct stat info {};
    // stat opens nothing, so a FIFO cannot block here. It follows links, so a link whose target is
    // gone fails like a missing file.
    return ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

juce::String missingSampleDisplayName (const juce::String& path)
{
    // The unchecked factory accepts a text that is no absolute path, which the File constructor
    // would assert on in debug builds. "/kicks/Boom.wav" gives "Boom".
    const auto name = juce::File::createFileWithoutCheckingPath (path).getFileNameWithoutExtension();
    return (name.isEmpty() ? path : name) + juce::String::fromUTF8 (" \xc2\xb7 MISSING");
}

void GrimvaneProcessor::initialiseBuildSampleSelections()
{
    for (int slot = 0; slot < buildSampleSlotCount; ++slot)
    {
        const auto text = defaultSampleChoice (slot);
        const bool factory = text.startsWith (factoryPrefix);
        // A null asset alone is ambiguous, so the id tells the cases apart: slot 0 gets
        // sceneSlotId, the slots with an empty default get externalSlotId, and "factory:12" gives
        // 12.
        const int id = factory ? factoryIdOfChoice (text) : (slot == 0 ? sceneSlotId : externalSlotId);
        buildSlotAssets[(size_t) slot].store (factory ? &factoryBank[(size_t) id] : nullptr);
        buildSlotIds[(size_t) slot].store (id);
    }

    const std::scoped_lock lock (sampleChoiceMutex);
    for (int slot = 0; slot < buildSampleSlotCount; ++slot)
        buildSampleChoices[(size_t) slot] = defaultSampleChoice (slot);
}

juce::Result GrimvaneProcessor::loadUserSampleWithResult (int lane, const juce::File& file, HostNotice notice)
{
    if (lane < 0 || lane >= userSampleLaneCount)
        return juce::Result::fail ("Invalid sample lane.");
    const auto path = file.getFullPathName();
    if (! namesRegularFile (path))
        return juce::Result::fail ("User sample file was not found.");
    if (! file.hasFileExtension (userSampleExtensions))
        return juce::Result::fail ("User sample must be WAV, AIFF or FLAC.");

    // Decoding comes before any lock or store: a failure changes nothing, and sampleMutex is held
    // only for the two assignments.
    const SampleAsset* asset = nullptr;
    if (const auto error = getOrDecodeExternalSample (BuildSourceKind::user, file, asset); error.isNotEmpty())
        return juce::Result::fail (error);

    {
        const std::scoped_lock lock (sampleMutex);
        userSamplePaths[(size_t) lane] = path;
        userSampleAssets[(size_t) lane].store (asset);
    }
    // Lane 0 doubles as the user family's slot. The other lanes touch no slot and send no notice.
    if (lane == 0)
    {
        const auto userSlot = (size_t) BuildSourceKind::user;
        buildSlotAssets[userSlot].store (asset);
        buildSlotIds[userSlot].store (externalSlotId);
        {
            const std::scoped_lock lock (sampleChoiceMutex);
            buildSampleChoices[userSlot] = path;
        }
        noticeSampleChange (notice);
    }
    return juce::Result::ok();
}

juce::Result GrimvaneProcessor::selectBuildSampleChoice (BuildSourceKind kind, const juce::String& text, HostNotice notice)
{
    // Returns early because the lane loader stores the slot and its text itself.
    if (kind == BuildSourceKind::user)
        return loadUserSampleWithResult (0, juce::File::createFileWithoutCheckingPath (text), notice);

    const int slot = sampleSlotOfKind ((uint8_t) kind);
    // "scene" on any other slot falls through to the file branch, which refuses it as a relative
    // path.
    if (slot == 0 && text == "scene")
    {
        buildSlotAssets[0].store (nullptr);
        buildSlotIds[0].store (sceneSlotId);
    }
    else if (text.startsWith (factoryPrefix))
    {
        const int id = factoryIdOfChoice (text);
        // Must precede the indexing below. "factory:9" passes for slot 3, whose ids are 11 and 9,
        // but fails for slot 1.
        if (! factorySampleAllowed (slot, id))
            return juce::Result::fail ("That factory sample is not in this category.");
        buildSlotAssets[(size_t) slot].store (&factoryBank[(size_t) id]);
        buildSlotIds[(size_t) slot].store (id);
    }
    else
    {
        if (! namesRegularFile (text))
            return juce::Result::fail ("The selected library sample is no longer available.");
        const juce::File file (text);
        const SampleAsset* asset = nullptr;
        if (const auto error = getOrDecodeExternalSample ((BuildSourceKind) slot, file, asset); error.isNotEmpty())
            return juce::Result::fail (error);

        buildSlotAssets[(size_t) slot].store (asset);
        buildSlotIds[(size_t) slot].store (externalSlotId);
        {
            const std::scoped_lock lock (sampleChoiceMutex);
            buildSampleChoices[(size_t) slot] = text;
            // Decoding may know a root that the file name did not give.
            const auto fullPath = file.getFullPathName();
            // The text may be spelled differently from the path JUCE makes of it, so an entry
            // matches on either.
            const auto entry = std::find_if (librarySamples.begin(), librarySamples.end(),
                                             [&] (const auto& e) { return e.path == text || e.path == fullPath; });
            if (entry != librarySamples.end())
            {
                entry->tonal = asset->tonal;
                entry->rootPitchClass = asset->rootPitchClass;
            }
        }
        // Only this branch can alter a library entry, so the scene and factory branches leave the
        // revision alone.
        ++sampleChoicesRevision;
        return choiceStored (notice);
    }

    {
        const std::scoped_lock lock (sampleChoiceMutex);
        buildSampleChoices[(size_t) slot] = text;
    }
    return choiceStored (notice);
}

// Reached only by choices already in place; refused ones return earlier and cause neither a reset
// nor a notice.
juce::Result GrimvaneProcessor::choiceStored (HostNotice notice)
{
    pendingEngineReset.store (true);
    noticeSampleChange (notice);
    return juce::Result::ok();
}

void GrimvaneProcessor::noticeSampleChange (HostNotice notice)
{
    if (notice == HostNotice::send)
        updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

std::vector<BuildSampleChoice> GrimvaneProcessor::getBuildSampleChoices (BuildSourceKind kind) const
{
    if (kind == BuildSourceKind::user)
    {
        const auto* asset = userSampleAssets[0].load();
        const std::scoped_lock lock (sampleChoiceMutex);
        const auto& text = buildSampleChoices[(size_t) BuildSourceKind::user];
        // The loaded asset decides, not the text: a path without an asset is shown as missing, and
        // no path at all gives an empty list.
        if (asset != nullptr)
            return { { text, asset->name, false, asset->tonal, asset->rootPitchClass } };
        if (text.isNotEmpty())
            return { { text, missingSampleDisplayName (text), false, false, -1 } };
        return {};
    }

    const int slot = sampleSlotOfKind ((uint8_t) kind);
    std::vector<BuildSampleChoice> list;
    const auto appendFactoryChoice = [&] (int id)
    {
        const auto& asset = factoryBank[(size_t) id];
        // The id text has the form selectBuildSampleChoice parses, so a listed entry can be passed
        // straight back.
        list.push_back ({ factoryPrefix + juce::String (id), asset.name, true, asset.tonal, asset.rootPitchClass });
    };

    if (kind == BuildSourceKind::kick)
        list.push_back ({ "scene", "PRESET KICK", true, false, -1 });
    for (const int id : allowedFactorySamples (slot))
        appendFactoryChoice (id);

    const auto* asset = buildSlotAssets[(size_t) slot].load();
    const int slotId = buildSlotIds[(size_t) slot].load();

    const std::scoped_lock lock (sampleChoiceMutex);
    for (const auto& entry : librarySamples)
        if ((int) entry.category == slot)
            list.push_back ({ entry.path, entry.name, false, entry.tonal, entry.rootPitchClass });

    const auto& text = buildSampleChoices[(size_t) slot];
    // Keeps a chosen file that is also in the library from appearing twice.
    const bool listed = std::any_of (list.begin(), list.end(), [&] (const auto& c) { return c.id == text; });
    if (text.isNotEmpty() && ! listed)
    {
        // A chosen file outside the library still gets an entry. Without an asset, externalSlotId
        // marks it as a file that is not loaded.
        if (asset != nullptr)
            list.push_back ({ text, asset->name, false, asset->tonal, asset->rootPitchClass });
        else if (slotId == externalSlotId)
            list.push_back ({ text, missingSampleDisplayName (text), false, false, -1 });
    }
    return list;
}
