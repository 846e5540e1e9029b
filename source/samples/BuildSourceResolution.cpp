/*
 * Finds the sample behind a fill's source family and works out its root and tuning shift.
 * resolveBuildSourceAsset starts from the family's slot id and asset and falls back on factory
 * samples. The root query calls it only for an empty kick slot set to the scene kick, while the
 * tuning query calls it for every family and then folds the distance to the target key into a
 * semitone shift. The results are borrowed pointers or plain numbers, and nothing here changes the
 * processor.
 */
#include "core/PluginProcessor.h"

#include <cmath>

namespace
{
// A choice parameter's raw value as an index: nearest, ties to even, clamped.
int roundedChoice (const std::atomic<float>* raw, int lowest, int highest)
{
    const float value = raw->load (std::memory_order_relaxed);
    // NaN and infinity are caught first, because converting a NaN to int is undefined.
    if (! std::isfinite (value))
        return lowest;
    // Clamping before the cast keeps the value inside int range. In the default rounding mode 2.5
    // gives 2 and 3.5 gives 4.
    return (int) std::nearbyint (juce::jlimit ((float) lowest, (float) highest, value));
}

// Relies on the kick ids being consecutive, 0 to 3.
bool isFactoryKick (int id) { return id >= (int) BuildSampleId::hardPunch && id <= (int) BuildSampleId::subKickC; }

// Source families that are played as they are, never tuned.
bool isUntunedFamily (int slot)
{
    return slot == (int) BuildSourceKind::fx || slot == (int) BuildSourceKind::scratch || slot == (int) BuildSourceKind::vocal
           || slot == (int) BuildSourceKind::buildFill;
}

constexpr int laneSampleHighest = 13;
} // namespace

// The caller does not own the returned asset and must expect null, as when a chosen file has no
// asset or a needed factory sample is not loaded.
const SampleAsset* GrimvaneProcessor::resolveBuildSourceAsset (const SampleBuildPreset& preset, BuildSourceKind kind,
                                                               int32_t laneSample, bool legacy) const
{
    const int slot = sampleSlotOfKind ((uint8_t) kind);
    const int id = buildSlotIds[(size_t) slot].load();
    const auto* slotAsset = buildSlotAssets[(size_t) slot].load();
    const auto* userAsset = userSampleAssets[0].load();

    // A factory sample counts as loaded when it holds at least two samples.
    const auto loaded = [this] (int factoryId) -> const SampleAsset*
    {
        // Preset ids and laneSample - 1 arrive here unchecked, so this test keeps the index inside
        // the bank.
        if (factoryId < 0 || factoryId >= factorySampleCount)
            return nullptr;
        const auto& asset = factoryBank[(size_t) factoryId];
        return asset.audio.getNumSamples() >= 2 ? &asset : nullptr;
    };

    // Must come before the switch: an external slot without an asset yields null here, whereas the
    // switch would put the family's factory default in its place.
    if (id == externalSlotId)
        return kind == BuildSourceKind::user ? userAsset : slotAsset;

    // Switches on the slot rather than the kind, so a kind above 8 lands in buildFill.
    switch ((BuildSourceKind) slot)
    {
        case BuildSourceKind::kick:
            break;
        case BuildSourceKind::roar:
            return slotAsset != nullptr ? slotAsset : loaded ((int) BuildSampleId::voxRoarC);
        case BuildSourceKind::stab:
            return slotAsset != nullptr ? slotAsset : loaded ((int) BuildSampleId::raveStabC);
        case BuildSourceKind::fx:
            return slotAsset != nullptr ? slotAsset : loaded ((int) BuildSampleId::noiseFill);
        case BuildSourceKind::user:
            return userAsset;
        case BuildSourceKind::gabber:
            return slotAsset != nullptr ? slotAsset : loaded ((int) BuildSampleId::gabberBody);
        case BuildSourceKind::scratch:
        case BuildSourceKind::vocal:
        case BuildSourceKind::buildFill:
            return slotAsset;
    }

    // A kick slot with a factory id ends here; sceneSlotId is negative and goes on to the scene
    // kick.
    if (id >= 0 && id < factorySampleCount)
        return &factoryBank[(size_t) id];

    // The scene kick: always one of the four factory kicks, or nothing.
    const SampleAsset* candidate = nullptr;
    if (! legacy)
    {
        // Lane values are one above the factory ids: 4 means id 3, subKickC. The top value 13
        // means the user sample, not id 12, and 0 leaves the choice to the preset.
        if (laneSample == laneSampleHighest)
            candidate = userAsset;
        else if (laneSample >= 1)
            candidate = loaded (laneSample - 1);
        else
            candidate = loaded ((int) preset.laneSamples[0]);
    }
    else
    {
        int v = roundedChoice (buildSampleParam, -1000000, 1000000);
        if (v <= 0)
        {
            const int source = roundedChoice (buildSourceParam, -1000000, 1000000);
            // With no sample chosen, the source parameter stands in: 1 stays 1, 2 and above become
            // 2, and the rest become 0, which leads to the preset's main sample.
            v = source == 1 ? 1 : (source >= 2 ? 2 : 0);
        }
        // Values 1 to 4 index this map after subtracting one. Value 4 gives id 9, which is no
        // kick, so the checks below replace it.
        static constexpr std::array<int, 4> legacyMap { 0, 1, 2, 9 };
        if (v > 4)
            candidate = userAsset;
        else if (v >= 1 && loaded (legacyMap[(size_t) v - 1]) != nullptr)
            candidate = loaded (legacyMap[(size_t) v - 1]);
        else
            candidate = loaded ((int) preset.mainSample);
    }

    // Compares addresses, so only a pointer to one of the bank's own kick entries passes; a null
    // candidate matches none.
    for (int kick = 0; kick <= (int) BuildSampleId::subKickC; ++kick)
        if (candidate == &factoryBank[(size_t) kick])
            return candidate;
    // Reached with lane value 5, for example: id 4 is the steel snare, so the preset's first lane
    // is used if it is a loaded kick, and hardPunch otherwise.
    if (isFactoryKick ((int) preset.laneSamples[0]) && loaded ((int) preset.laneSamples[0]) != nullptr)
        return loaded ((int) preset.laneSamples[0]);
    return loaded ((int) BuildSampleId::hardPunch);
}

int32_t GrimvaneProcessor::getCurrentBuildSampleRoot() const
{
    const auto kind = (BuildSourceKind) buildSourceKind.load();
    if (kind == BuildSourceKind::user)
    {
        const int root = buildUserSourceRoot.load();
        return root < 0 ? -1 : std::min (root, 11);
    }

    const int slot = sampleSlotOfKind ((uint8_t) kind);
    const auto* asset = buildSlotAssets[(size_t) slot].load();
    const int id = buildSlotIds[(size_t) slot].load();
    // A root without the tonal flag counts as none; the decoder leaves such a root on an fx file
    // whose name holds a key.
    const auto rootOf = [] (const SampleAsset* a) { return a != nullptr && a->tonal ? juce::jlimit (-1, 11, a->rootPitchClass) : -1; };

    if (asset != nullptr)
        return rootOf (asset);
    // An empty slot has a root only when it stands for the scene kick, which has to be resolved
    // through the current program.
    if (slot != 0 || id != sceneSlotId)
        return -1;

    const auto& program = programs[(size_t) clampedProgram()];
    if (program.engine != EngineKind::sampleBuild)
        return -1;
    const auto& preset = sampleBuildPresets[(size_t) program.presetIndex];
    return rootOf (resolveBuildSourceAsset (preset, BuildSourceKind::kick, roundedChoice (buildLaneSampleParams[0], 0, laneSampleHighest),
                                            legacySampleBuildMode.load()));
}

float GrimvaneProcessor::getProspectiveBuildLaneAutoTuneSemitones (int32_t) const
{
    const auto& program = programs[(size_t) clampedProgram()];
    if (program.engine != EngineKind::sampleBuild)
        return 0.0f;

    const auto kind = (BuildSourceKind) buildSourceKind.load();
    const auto& preset = sampleBuildPresets[(size_t) program.presetIndex];
    const auto* asset = resolveBuildSourceAsset (preset, kind, roundedChoice (buildLaneSampleParams[0], 0, laneSampleHighest),
                                                 legacySampleBuildMode.load());
    const int slot = sampleSlotOfKind ((uint8_t) kind);
    if (asset == nullptr || isUntunedFamily (slot))
        return 0.0f;

    int root = -1;
    // The user family takes its root from buildUserSourceRoot and ignores the asset's tonal flag.
    if (kind == BuildSourceKind::user)
        root = buildUserSourceRoot.load();
    else if (asset->tonal)
        root = asset->rootPitchClass;
    if (root < 0)
        return 0.0f;
    root = std::min (root, 11);

    int target = -1;
    switch (roundedChoice (buildKeyModeParam, 0, 2))
    {
        case 1:
        {
            const auto state = sampleBuildEngine.keyTracker.getAcceptedState (false);
            // An uncertain or missing key means no shift; the range test also covers the tracker's
            // -1.
            if (state.confidence < 0.65f || state.root < 0 || state.root > 11)
                return 0.0f;
            target = state.root;
            break;
        }
        case 2:
            target = roundedChoice (buildKeyRootParam, 0, 11);
            break;
        default:
            return 0.0f;
    }

    // The difference lies within -11..11 and folds to the shorter way round the octave: root 9 to
    // target 0 is -9, which becomes +3. Exactly 6 or -6 stays as it is.
    int interval = target - root;
    if (interval > 6)
        interval -= 12;
    else if (interval < -6)
        interval += 12;
    return (float) interval;
}
