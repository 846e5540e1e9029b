#pragma once

#include "samples/LibrarySampleEntry.h"

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

// The library order: category ascending, score descending, then name in
// natural order ignoring case.
bool librarySortOrder (const LibrarySampleEntry& a, const LibrarySampleEntry& b);

// Walks every file below root and keeps the ones that look like hard-dance
// fill material, sorted, at most 1200 per category. Reads only names, paths
// and sizes. Returns nothing when cancel is seen set; it is checked at every
// folder and file, so a cancelled walk stops within one entry's work.
// beforeEachFile, when set, runs before each file is looked at.
std::optional<std::vector<LibrarySampleEntry>> collectLibrarySamples (const juce::File& root, const std::atomic<bool>& cancel,
                                                                      const std::function<void (const juce::File&)>& beforeEachFile = {});
