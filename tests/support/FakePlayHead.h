#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A play head whose position the test sets directly; `present` false makes it
// answer with no position at all.
struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! present)
            return {};
        return info;
    }

    PositionInfo info;
    bool present = true;
};
