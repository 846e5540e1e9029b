#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's own step of its message loop; declared here because JUCE 7 without
// modal loops offers no public way to run the loop for a while and return.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

// Delivers the messages posted so far (and any they post in turn), up to the given number.
inline void dispatchPendingMessages (int rounds = 50)
{
    for (int i = 0; i < rounds && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}
