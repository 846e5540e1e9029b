#include "core/ParameterWrite.h"
#include "core/PluginProcessor.h"

namespace
{
struct PlainValue
{
    const char* id;
    float value;
};

// What a fill program writes before its fill length and lanes, in this order.
constexpr PlainValue fillProgramValues[] = {
    { "buildSource", 0.0f },    // Scene
    { "buildPattern", 0.0f },   // Scene
    { "buildSample", 0.0f },    // Scene
    { "buildAltSample", 0.0f }, // Scene
    { "buildLength", 0.0f },    // Scene
    { "buildLaunch", 0.0f },    // Next step
    { "buildReplace", 100.0f },
    { "buildGap", 0.0f },       // Scene
    { "sampleMix", 100.0f },
    { "sampleTune", 0.0f },
    { "buildPressure", 100.0f },
    { "buildVoid", 100.0f },
    { "buildKeyMode", 1.0f },   // Auto
    { "buildKeyRoot", 0.0f },   // C
};

// Lane fields, each written as 0: Scene, 0 dB, 0 semitones, not muted.
constexpr const char* laneFields[] = { "Sample", "Level", "Tune", "Mute" };

// "buildFillLength" choice for a preset's fill length: 1 beat, 1/2 bar, 1 bar.
float fillLengthChoice (uint8_t duration) { return duration <= 1 ? (float) duration : 2.0f; }
} // namespace

void GrimvaneProcessor::loadPreset (int index)
{
    if ((uint32_t) index >= (uint32_t) programCount)
        return;

    const auto& program = programs[(size_t) index];
    const auto presetIndex = (size_t) program.presetIndex;

    for (int m = 0; m < fxModuleCount; ++m)
    {
        const bool on = program.engine == EngineKind::transitionFx && fxPresets[presetIndex].modules[(size_t) m].enabled;
        setPlainValueNotifyingHost (apvts, fxPowerId (m), 100.0f);
        setPlainValueNotifyingHost (apvts, fxOnId (m), on ? 1.0f : 0.0f);
    }

    if (program.engine == EngineKind::sampleBuild)
    {
        const auto& preset = sampleBuildPresets[presetIndex];
        for (const auto& write : fillProgramValues)
            setPlainValueNotifyingHost (apvts, write.id, write.value);
        setPlainValueNotifyingHost (apvts, "buildFillLength", fillLengthChoice (preset.duration));
        for (int lane = 1; lane <= buildLaneCount; ++lane)
            for (const auto* field : laneFields)
                setPlainValueNotifyingHost (apvts, buildLaneId (lane, field), 0.0f);

        buildCustomPattern.store (false);
        legacySampleBuildMode.store (false);
        buildSourceKind.store ((uint8_t) preset.sourceKind);
        buildDuration.store (preset.duration);
        buildBlendMode.store (preset.blendMode != 0);
        buildUserSourceRoot.store (-1);
        // The flag changed but no cell did: one step of 2 keeps the revision even
        // and still makes the fill engine take a fresh copy.
        patternRevision.fetch_add (2);
    }
    else if (program.engine == EngineKind::stutter)
    {
        setPlainValueNotifyingHost (apvts, "stutterMix", 100.0f);
    }

    legacyParameterMode.exchange (false);
    currentProgram.exchange (index);
    pendingEngineReset.exchange (true);
}
