#pragma once

#include "support/StateFixtures.h"

#include <string>

// The saved-state reader's promises, checked on one load: a refused block
// changes nothing; after an accepted one the host's and the engines' value of
// every parameter agree, and its save loads into another processor and saves
// the same bytes again. Returns what broke, or nothing.
//
// Both processors may be reused from load to load: a load replaces everything
// that a save writes, so what earlier loads left cannot change the outcome.
inline std::string parameterDisagreement (GrimvaneProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->convertFrom0to1 (ranged->getValue()) != rawValue (processor, ranged->paramID))
                return "host and engines disagree on " + ranged->paramID.toStdString();
    return {};
}

inline std::string brokenStatePromise (GrimvaneProcessor& loaded, GrimvaneProcessor& reloaded, const void* data, int size)
{
    // Every accepted load asks for an engine reset, so the flag tells a
    // refused block from an accepted one.
    loaded.pendingEngineReset.store (false);
    const auto before = snapshot (loaded);
    loaded.setStateInformation (data, size);
    if (! loaded.pendingEngineReset.load())
        return snapshot (loaded) == before ? std::string() : "a refused block changed the processor";

    if (auto broken = parameterDisagreement (loaded); ! broken.empty())
        return broken;
    const auto saved = saveState (loaded);
    loadState (reloaded, saved);
    if (auto broken = parameterDisagreement (reloaded); ! broken.empty())
        return "after reload: " + broken;
    return saveState (reloaded) == saved ? std::string() : "save, load and save again gave other bytes";
}
