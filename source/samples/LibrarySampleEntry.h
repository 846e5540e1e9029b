#pragma once

#include "samples/BuildSourceKind.h"

#include <juce_core/juce_core.h>

#include <cstdint>

// One file that a library scan kept.
struct LibrarySampleEntry
{
    juce::String path; // full path; also the entry's choice text
    juce::String name; // file name without extension, as found
    BuildSourceKind category = BuildSourceKind::kick; // never user
    int32_t rootPitchClass = -1; // from the name; a decode may later fill it in
    bool tonal = false;
    int32_t score = 0; // rank within the category, higher first
};
