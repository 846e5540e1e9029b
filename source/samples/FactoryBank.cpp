#include "core/PluginProcessor.h"

namespace
{
struct FactoryRoot
{
    int32_t rootPitchClass;
    bool tonal;
};

// In BuildSampleId order.
constexpr std::array<FactoryRoot, factorySampleCount> factoryRoots { {
    { -1, false }, // KV Punch
    { 9, true },   // KV Gabber (A)
    { 5, true },   // KV Hardcore (F)
    { 0, true },   // KV Sub C
    { -1, false }, // KV Steel Snare
    { -1, false }, // KV Hard Clap
    { -1, false }, // KV Closed Hat
    { -1, false }, // KV Open Hat
    { -1, false }, // KV Rave Ride
    { -1, false }, // KV Industrial
    { 0, true },   // KV Low Tom C
    { -1, false }, // KV Noise Fill
    { 0, true },   // KV Vox Roar C
    { 0, true },   // KV Rave Stab C
} };
} // namespace

void GrimvaneProcessor::buildFactoryBank()
{
    for (size_t id = 0; id < factoryBank.size(); ++id)
    {
        // The table's root and tonal flag stand whatever decoding left in them.
        factoryBank[id].rootPitchClass = factoryRoots[id].rootPitchClass;
        factoryBank[id].tonal = factoryRoots[id].tonal;
    }
}
