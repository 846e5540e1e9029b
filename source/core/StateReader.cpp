/*
 * Rebuilds the processor's whole state from a saved block, in a fixed order of stages. The block
 * is parsed into a tree, its version and program are worked out, and a corrected copy becomes the
 * parameter tree's state. The untouched original stays the source for everything after that:
 * flags, target bars, migrated parameters, fill source, pattern and samples. Later stages
 * overwrite or read what earlier ones left, so the order of calls matters. Sample paths and assets
 * change under sampleMutex, choice texts and the library status under sampleChoiceMutex.
 */
#include "core/ParameterWrite.h"
#include "core/PluginProcessor.h"
#include "core/StateBlock.h"
#include "core/StateMigrations.h"
#include "samples/BuildSampleChoices.h"

namespace
{

// The tree to install: the block's tree with every parameter's child holding
// the value the parameter is restored to, so the host, the engines' raw
// values and the next save all see the same value. A parameter that the block
// lacks gets a child with its default.
juce::ValueTree withRestoredParameterValues (GrimvaneProcessor& processor, const juce::ValueTree& saved)
{
    // A ValueTree is a shared handle, so editing saved directly would also strip the root
    // properties that the migrations read afterwards.
    auto installed = saved.createCopy();

    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        float value = 0.0f;
        // getDefaultValue is normalised, while value is in plain units, hence the conversion.
        if (! readLegacyValue (saved, ranged->paramID, value))
            value = ranged->convertFrom0to1 (ranged->getDefaultValue());
        // The round trip through 0 to 1 applies the parameter's own limits and steps: with a range
        // of 0 to 100, a saved 250 comes back as 100.
        const float restored = ranged->convertFrom0to1 (ranged->convertTo0to1 (value));
        // Older formats kept some values as root properties; once read, the
        // value lives in its child, or the next save would carry the old one
        // and every later edit would be lost on reload.
        installed.removeProperty (ranged->paramID, nullptr);

        bool present = false;
        for (auto child : installed)
        {
            if (child[paramIdKey].toString() == ranged->paramID)
            {
                child.setProperty (paramValueKey, restored, nullptr);
                present = true;
            }
        }
        if (! present)
            installed.appendChild (juce::ValueTree ("PARAM", { { paramIdKey, ranged->paramID }, { paramValueKey, restored } }), nullptr);
    }
    return installed;
}

// The phrase length of the program's fill preset, for fill programs only.
std::optional<float> fillPhraseBars (const GrimvaneProcessor& p, int program)
{
    const auto& descriptor = p.programs[(size_t) program];
    // presetIndex may index sampleBuildPresets only for this engine kind.
    if (descriptor.engine != EngineKind::sampleBuild)
        return std::nullopt;
    return p.sampleBuildPresets[(size_t) descriptor.presetIndex].phraseBars;
}

void restoreTargetBars (GrimvaneProcessor& p, const TargetBars& bars)
{
    p.buildTargetBar.store (bars.bar);
    p.buildTargetBarMask.store (bars.mask);
    p.buildGridDivision.store (bars.grid);
}

void restoreFillSource (GrimvaneProcessor& p, const FillSource& source)
{
    // Kind and duration are stored as bytes, so they must already lie within 0 to 255; 256 would
    // become 0.
    p.buildSourceKind.store ((uint8_t) source.sourceKind);
    p.buildDuration.store ((uint8_t) source.duration);
    p.buildBlendMode.store (source.blendMode);
    p.buildUserSourceRoot.store (source.userSourceRoot);
}

void restorePattern (GrimvaneProcessor& p, const SavedPattern& pattern)
{
    // The edit object must outlive every store below. Those are relaxed and so give other threads
    // no order by themselves. The custom flag is down while steps change and takes its saved value
    // last.
    const PatternEdit edit (p.patternRevision);
    p.buildCustomPattern.store (false, std::memory_order_relaxed);
    for (size_t row = 0; row < pattern.steps.size(); ++row)
        for (size_t step = 0; step < pattern.steps[row].size(); ++step)
            p.buildBeatSteps[row][step].store (pattern.steps[row][step], std::memory_order_relaxed);
    p.buildCustomPattern.store (pattern.custom, std::memory_order_relaxed);
}

void restoreUserSamples (GrimvaneProcessor& p, const juce::ValueTree& saved, int version)
{
    std::array<juce::String, userSampleLanes> paths;
    // From version 4 each lane has its own path; older blocks hold one path that serves lanes 1
    // and 2.
    if (version >= 4)
        for (int lane = 1; lane <= userSampleLanes; ++lane)
            paths[(size_t) lane - 1] = saved[userSamplePathKey (lane)].toString();
    else
        paths[0] = paths[1] = saved["userSamplePath"].toString();

    {
        // Paths are recorded before any loading, so a lane whose file is missing keeps its path
        // with a null asset. The lock is released before files are read.
        const std::scoped_lock lock (p.sampleMutex);
        p.userSamplePaths = paths;
        for (auto& asset : p.userSampleAssets)
            asset.store (nullptr);
    }

    if (version >= 4)
    {
        for (int lane = 0; lane < userSampleLanes; ++lane)
            if (namesRegularFile (paths[(size_t) lane]))
                p.loadUserSampleWithResult (lane, juce::File (paths[(size_t) lane]), HostNotice::withhold);
    }
    else if (namesRegularFile (paths[0]) && p.loadUserSampleWithResult (0, juce::File (paths[0]), HostNotice::withhold).wasOk())
    {
        // The old single sample is loaded once, and both lanes then share the same asset.
        const std::scoped_lock lock (p.sampleMutex);
        p.userSampleAssets[1].store (p.userSampleAssets[0].load());
        p.userSamplePaths[1] = p.userSamplePaths[0];
    }
}

void restoreSampleLibrary (GrimvaneProcessor& p, const juce::ValueTree& saved)
{
    const auto root = saved["sampleLibraryRoot"].toString();
    // The absolute-path test comes first because juce::File expects a full path. The status has a
    // UTF-8 middle dot, so it is decoded with fromUTF8 below.
    const auto status = root.isEmpty()                                                      ? "FACTORY BANK READY"
                        : juce::File::isAbsolutePath (root) && juce::File (root).isDirectory() ? "LIBRARY SAVED / PRESS RESCAN"
                                                                                               : "LIBRARY MISSING \xc2\xb7 CONNECT DRIVE";
    const std::scoped_lock lock (p.sampleChoiceMutex);
    p.sampleLibraryRoot = root;
    p.libraryStatusText = juce::String::fromUTF8 (status);
}

void replaySampleChoices (GrimvaneProcessor& p, const juce::ValueTree& saved)
{
    for (int slot = 0; slot < sampleChoiceSlots; ++slot)
    {
        const auto text = saved[sampleChoiceKey (slot)].toString();
        if (text.isEmpty())
            continue;

        if (text == "scene" || text.startsWith ("factory:"))
        {
            // The result is ignored: a scene or factory choice never falls through to the
            // missing-file handling.
            p.selectBuildSampleChoice ((BuildSourceKind) slot, text, HostNotice::withhold);
            continue;
        }
        if (namesRegularFile (text) && p.selectBuildSampleChoice ((BuildSourceKind) slot, text, HostNotice::withhold).wasOk())
            continue;

        // Missing, not a file, or undecodable: the text stays with no sample.
        if (slot == (int) BuildSourceKind::user)
        {
            // The user slot doubles as lane 1, so its path and asset must follow the failed
            // choice.
            const std::scoped_lock lock (p.sampleMutex);
            p.userSampleAssets[0].store (nullptr);
            p.userSamplePaths[0] = text;
        }
        p.buildSlotAssets[(size_t) slot].store (nullptr);
        p.buildSlotIds[(size_t) slot].store (externalSlotId);
        const std::scoped_lock lock (p.sampleChoiceMutex);
        p.buildSampleChoices[(size_t) slot] = text;
    }
    ++p.sampleChoicesRevision;
}
} // namespace

void GrimvaneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = parseStateBlock (data, sizeInBytes, apvts.state.getType().toString());
    // Nothing has been changed yet, so a refused block leaves the current state intact.
    if (xml == nullptr)
        return;

    const auto saved = juce::ValueTree::fromXml (*xml);
    const int version = savedStateVersion (saved);
    const int program = resolveSavedProgram (saved, version, programs, programCount);

    apvts.replaceState (withRestoredParameterValues (*this, saved));
    settleParametersOnTree (apvts);

    const auto flags = migrateLegacyFlags (saved, version);
    legacyParameterMode.exchange (flags.parameterMode);
    legacySampleBuildMode.store (flags.sampleBuildMode);
    restoreTargetBars (*this, migrateTargetBars (saved, version));
    // These writes override values just installed from the tree. A version 5 block gets only the
    // key mode migration, a version 3 block all of them.
    for (const auto& write : migratedParameters (saved, version, fillPhraseBars (*this, program)))
        setPlainValueNotifyingHost (apvts, write.id, write.value);

    initialiseBuildSampleSelections();

    // Lane 1's raw value is read after the migrated writes, which may just have set it.
    restoreFillSource (*this, migrateFillSource (saved, version, buildLaneSampleParams[0]->load()));
    if (version <= 8)
        setPlainValueNotifyingHost (apvts, "buildFillLength", 0.0f);

    restorePattern (*this, readSavedPattern (saved, version));
    restoreUserSamples (*this, saved, version);

    // Runs after the user samples, since a failed user choice replaces lane 1's path and asset.
    if (version >= 10)
    {
        restoreSampleLibrary (*this, saved);
        replaySampleChoices (*this, saved);
    }

    currentProgram.exchange (program);
    // Requested last, when all restored values are in place.
    pendingEngineReset.exchange (true);
}
