/*
 * Fills the factory bank from WAV data embedded in the binary. Each table row supplies the bytes,
 * name, root and tonal flag for the bank entry at the same index, and the source resolver later
 * picks entries by that index. The entries are rewritten in place, so nothing may be reading a
 * bank asset while this runs.
 */
#include "core/PluginProcessor.h"

#include "BinaryData.h"

namespace
{
// The position of a row is its factory id, so moving one changes which sound an id selects. A
// missing row would still compile and leave a null data pointer at the end.
struct FactoryRow
{
    const char* data;
    int size;
    const char* name;
    int32_t rootPitchClass;
    bool tonal;
};

// In BuildSampleId order.
const std::array<FactoryRow, factorySampleCount> factoryRows { {
    { BinaryData::kv_hard_punch_wav, BinaryData::kv_hard_punch_wavSize, "KV Punch", -1, false },
    { BinaryData::kv_gabber_body_wav, BinaryData::kv_gabber_body_wavSize, "KV Gabber", 9, true },
    { BinaryData::kv_hardcore_tail_wav, BinaryData::kv_hardcore_tail_wavSize, "KV Hardcore", 5, true },
    { BinaryData::kv_sub_kick_c_wav, BinaryData::kv_sub_kick_c_wavSize, "KV Sub C", 0, true },
    { BinaryData::kv_steel_snare_wav, BinaryData::kv_steel_snare_wavSize, "KV Steel Snare", -1, false },
    { BinaryData::kv_hard_clap_wav, BinaryData::kv_hard_clap_wavSize, "KV Hard Clap", -1, false },
    { BinaryData::kv_closed_hat_wav, BinaryData::kv_closed_hat_wavSize, "KV Closed Hat", -1, false },
    { BinaryData::kv_open_hat_wav, BinaryData::kv_open_hat_wavSize, "KV Open Hat", -1, false },
    { BinaryData::kv_rave_ride_wav, BinaryData::kv_rave_ride_wavSize, "KV Rave Ride", -1, false },
    { BinaryData::kv_industrial_metal_wav, BinaryData::kv_industrial_metal_wavSize, "KV Industrial", -1, false },
    { BinaryData::kv_low_tom_c_wav, BinaryData::kv_low_tom_c_wavSize, "KV Low Tom C", 0, true },
    { BinaryData::kv_noise_fill_wav, BinaryData::kv_noise_fill_wavSize, "KV Noise Fill", -1, false },
    { BinaryData::kv_vox_roar_c_wav, BinaryData::kv_vox_roar_c_wavSize, "KV Vox Roar C", 0, true },
    { BinaryData::kv_rave_stab_c_wav, BinaryData::kv_rave_stab_c_wavSize, "KV Rave Stab C", 0, true },
} };
} // namespace

void GrimvaneProcessor::buildFactoryBank()
{
    for (size_t id = 0; id < factoryBank.size(); ++id)
    {
        const auto& row = factoryRows[id];
        // Starts from an empty asset so that no earlier audio or tempo survives. An entry that
        // ends up with fewer than two samples counts as not loaded in the resolver.
        factoryBank[id] = SampleAsset();
        decodeWav (row.data, (size_t) row.size, row.name, factoryBank[id]);
        // The table's root and tonal flag stand whatever decoding left.
        factoryBank[id].rootPitchClass = row.rootPitchClass;
        factoryBank[id].tonal = row.tonal;
    }
}
