#pragma once

#include "core/PluginProcessor.h"

#include <utility>

// Gives the processor a factory bank of its own: a copy of its current one,
// changed by edit (a function of FactoryBank::Assets&), so the shared bank
// stays as it is for every other instance. Slots that point into the old bank
// are pointed at the same samples in the new one.
template <typename Edit>
void editFactoryBank (GrimvaneProcessor& p, Edit&& edit)
{
    const FactoryBank old = p.factoryBank;
    FactoryBank::Assets assets;
    for (size_t id = 0; id < assets.size(); ++id)
        assets[id] = old[id];
    std::forward<Edit> (edit) (assets);
    p.factoryBank = FactoryBank (std::move (assets));
    for (auto& slot : p.buildSlotAssets)
        for (size_t id = 0; id < (size_t) factorySampleCount; ++id)
            if (slot.load() == &old[id])
                slot.store (&p.factoryBank[id]);
}
