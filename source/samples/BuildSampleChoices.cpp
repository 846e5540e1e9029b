#include "samples/BuildSampleChoices.h"

#include "core/PluginProcessor.h"

#include <array>
#include <initializer_list>

namespace
{
struct SlotRow
{
    const char* defaultChoice;
    std::initializer_list<int> factoryIds;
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

const juce::String userSampleExtensions { "wav;wave;aif;aiff;flac" };
} // namespace

int sampleSlotOfKind (uint8_t kind) { return std::min ((int) kind, buildSampleSlotCount - 1); }

juce::String defaultSampleChoice (int slot) { return slotRows[(size_t) slot].defaultChoice; }

bool factorySampleAllowed (int slot, int factoryId)
{
    const auto& ids = slotRows[(size_t) slot].factoryIds;
    return std::find (ids.begin(), ids.end(), factoryId) != ids.end();
}

int factoryIdOfChoice (const juce::String& text)
{
    const auto digits = text.fromFirstOccurrenceOf (":", false, false);
    int id = 0;
    for (auto p = digits.getCharPointer(); *p >= '0' && *p <= '9'; ++p)
        id = std::min (id * 10 + (int) (*p - '0'), 1000000);
    return id;
}

void GrimvaneProcessor::initialiseBuildSampleSelections()
{
    const std::scoped_lock lock (sampleChoiceMutex);
    for (int slot = 0; slot < buildSampleSlotCount; ++slot)
        buildSampleChoices[(size_t) slot] = defaultSampleChoice (slot);
}

juce::Result GrimvaneProcessor::loadUserSampleWithResult (int lane, const juce::File& file)
{
    if (lane < 0 || lane >= (int) userSamplePaths.size())
        return juce::Result::fail ("Invalid sample lane.");
    if (! file.existsAsFile())
        return juce::Result::fail ("User sample file was not found.");
    if (! file.hasFileExtension (userSampleExtensions))
        return juce::Result::fail ("User sample must be WAV, AIFF or FLAC.");

    const auto path = file.getFullPathName();
    {
        const std::scoped_lock lock (sampleMutex);
        userSamplePaths[(size_t) lane] = path;
    }
    if (lane == 0)
    {
        {
            const std::scoped_lock lock (sampleChoiceMutex);
            buildSampleChoices[(size_t) BuildSourceKind::user] = path;
        }
        updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
    }
    return juce::Result::ok();
}

juce::Result GrimvaneProcessor::selectBuildSampleChoice (uint8_t kind, const juce::String& text)
{
    if (kind == (uint8_t) BuildSourceKind::user)
        return loadUserSampleWithResult (0, juce::File::createFileWithoutCheckingPath (text));

    const int slot = sampleSlotOfKind (kind);
    const bool isPath = ! (slot == 0 && text == "scene") && ! text.startsWith ("factory:");
    if (text.startsWith ("factory:") && ! factorySampleAllowed (slot, factoryIdOfChoice (text)))
        return juce::Result::fail ("That factory sample is not in this category.");
    if (isPath && ! (juce::File::isAbsolutePath (text) && juce::File (text).existsAsFile()))
        return juce::Result::fail ("The selected library sample is no longer available.");

    {
        const std::scoped_lock lock (sampleChoiceMutex);
        buildSampleChoices[(size_t) slot] = text;
    }
    if (isPath)
        ++sampleChoicesRevision;
    pendingEngineReset.store (true);
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
    return juce::Result::ok();
}
