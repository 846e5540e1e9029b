#pragma once

#include "core/FactoryPrograms.h"
#include "core/PluginProcessor.h"

// The table as built offers no rhythmic-cut program: this appends the twelve
// behind the built-in ones, as a host would see them if the table kept them,
// and returns the index of the first.
inline int appendCutPrograms (GrimvaneProcessor& processor)
{
    const int first = processor.programCount;
    for (int i = 0; i < stutterPresetCount; ++i)
    {
        const auto& row = stutterFactoryPrograms[(size_t) i];
        processor.programs[(size_t) (first + i)] = { row.id, row.name, EngineKind::stutter, i };
    }
    processor.programCount = first + stutterPresetCount;
    return first;
}
