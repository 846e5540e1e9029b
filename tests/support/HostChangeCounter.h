#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// Counts the host notifications that say non-parameter state changed: the
// ones that make a host mark its project as modified. A hosted plug-in's
// wrapper posts them to its own message thread, so they may arrive from there.
struct HostChangeCounter final : juce::AudioProcessorListener
{
    explicit HostChangeCounter (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostChangeCounter() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++count;
    }

    juce::AudioProcessor& processor;
    std::atomic<int> count { 0 };
};
