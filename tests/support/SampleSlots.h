#pragma once

#include "core/PluginProcessor.h"
#include "support/FactoryAssets.h"
#include "support/HostChangeCounter.h"

#include <array>

// Everything a sample operation may change, so a test can compare before and after.
struct SlotState
{
    std::array<juce::String, buildSampleSlotCount> texts;
    std::array<const SampleAsset*, buildSampleSlotCount> assets {};
    std::array<int32_t, buildSampleSlotCount> ids {};
    std::array<juce::String, userSampleLaneCount> userPaths;
    std::array<const SampleAsset*, userSampleLaneCount> userAssets {};
    int32_t revision = 0;
    bool pendingReset = false;

    bool operator== (const SlotState&) const = default;

    static SlotState of (GrimvaneProcessor& p)
    {
        SlotState s;
        {
            const std::scoped_lock lock (p.sampleChoiceMutex);
            s.texts = p.buildSampleChoices;
        }
        {
            const std::scoped_lock lock (p.sampleMutex);
            s.userPaths = p.userSamplePaths;
        }
        for (size_t i = 0; i < s.assets.size(); ++i)
        {
            s.assets[i] = p.buildSlotAssets[i].load();
            s.ids[i] = p.buildSlotIds[i].load();
        }
        for (size_t i = 0; i < s.userAssets.size(); ++i)
            s.userAssets[i] = p.userSampleAssets[i].load();
        s.revision = p.sampleChoicesRevision.load();
        s.pendingReset = p.pendingEngineReset.load();
        return s;
    }
};

// Makes the first fill preset a current program, as the table as built has none.
inline void makeFillProgramCurrent (GrimvaneProcessor& p, int presetIndex = 0)
{
    p.programs[(size_t) p.programCount] = { "build.test", "Test Fill", EngineKind::sampleBuild, presetIndex };
    ++p.programCount;
    p.currentProgram = p.programCount - 1;
}

// Gives every factory sample a short buffer, so it counts as loaded whether
// or not the bank decoded; or empties one so it does not.
inline void setFactoryLoaded (GrimvaneProcessor& p, int id, bool loaded)
{
    editFactoryBank (p, [id, loaded] (FactoryBank::Assets& bank) { bank[(size_t) id].audio.setSize (2, loaded ? 16 : 0); });
}

inline void loadWholeFactoryBank (GrimvaneProcessor& p)
{
    editFactoryBank (p, [] (FactoryBank::Assets& bank) {
        for (auto& asset : bank)
            asset.audio.setSize (2, 16);
    });
}
