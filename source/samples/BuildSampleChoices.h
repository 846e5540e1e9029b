#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// The choice slots of the nine fill-sample families: "scene" (the program's
// own kick, slot 0 only), "factory:" and a factory id, or a file's path.

inline constexpr int buildSampleSlotCount = 9;
inline constexpr int userSampleLaneCount = 4;

// Slot ids besides the factory ids 0..13.
inline constexpr int32_t externalSlotId = -1; // a file, or nothing chosen
inline constexpr int32_t sceneSlotId = -2;    // the program's own kick

// One entry a sample chooser offers.
struct BuildSampleChoice
{
    juce::String id;          // the choice text that selecting the entry passes on
    juce::String displayName;
    bool factory = false;     // a factory sample or the program's own kick
    bool tonal = false;       // the root counts for tuning
    int32_t rootPitchClass = -1;

    bool operator== (const BuildSampleChoice&) const = default;
};

// Whether a sample operation tells the host that the project changed. A
// state being loaded is no edit: the host would mark the project as modified
// the moment it is opened.
enum class HostNotice
{
    send,
    withhold,
};

// The slot a family selects: kinds above 8 count as 8.
int sampleSlotOfKind (uint8_t kind);

// The choice text a slot starts with.
juce::String defaultSampleChoice (int slot);

// Whether a slot offers that factory sample.
bool factorySampleAllowed (int slot, int factoryId);

// The factory ids a slot offers, in list order.
const std::vector<int>& allowedFactorySamples (int slot);

// The factory id of a "factory:" text, read like atoi after the colon:
// leading white space, a sign and digits, 0 when there are none. Saturates
// far outside the bank instead of overflowing.
int factoryIdOfChoice (const juce::String& text);

// Whether a text is an absolute path naming a regular file (or a link to
// one). FIFOs, sockets and devices pass File::existsAsFile, and opening a FIFO
// blocks until a writer comes; a relative text would name a file relative to
// whatever the working folder happens to be.
bool namesRegularFile (const juce::String& path);

// The name shown for a chosen file that cannot be found: its name without
// extension (the whole path when that is empty) and " · MISSING".
juce::String missingSampleDisplayName (const juce::String& path);
