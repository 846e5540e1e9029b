/*
 * Decodes the embedded WAV data into one set of assets and hands that set to each default-built
 * bank. The constructor looks for a living set under a mutex and calls decodeFactoryAssets only
 * when there is none. Decoding fills an asset from its row, then the row's root and tonal flag are
 * written over it.
 */
#include "samples/FactoryBank.h"

#include "core/PluginProcessor.h"

#include "BinaryData.h"

#include <atomic>
#include <mutex>

namespace
{
// The row index is the factory id, so reordering rows changes which sample a stored "factory:"
// text means.
struct FactoryRow
{
    const char* data;
    int size;
    const char* name;
    // Pitch class counted from C: 0 is C, 9 is A. It is -1 in the rows that are not tonal.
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

// Atomic because decodeCount reads it without the constructor's mutex.
std::atomic<int> decodes { 0 };

std::shared_ptr<const FactoryBank::Assets> decodeFactoryAssets()
{
    auto assets = std::make_shared<FactoryBank::Assets>();
    for (size_t id = 0; id < assets->size(); ++id)
    {
        const auto& row = factoryRows[id];
        auto& asset = (*assets)[id];
        GrimvaneProcessor::decodeWav (row.data, (size_t) row.size, row.name, asset);
        // The table's root and tonal flag stand whatever decoding left.
        asset.rootPitchClass = row.rootPitchClass;
        asset.tonal = row.tonal;
    }
    // Counts whole sets, so decoding all the rows adds 1.
    ++decodes;
    return assets;
}
} // namespace

FactoryBank::FactoryBank()
{
    // Held weakly, so the decoded audio goes with the last bank: nothing is
    // left for a leak checker, and no static destructor at exit can free it
    // under an instance that still plays.
    static std::mutex mutex;
    static std::weak_ptr<const Assets> shared;
    const std::scoped_lock lock (mutex);
    // Yields either an owning pointer or null in one step, so the set cannot be freed between the
    // test and its use.
    assets = shared.lock();
    if (assets == nullptr)
    {
        assets = decodeFactoryAssets();
        // Stored only after decoding returns; if that throws, the next bank finds no set and
        // decodes again.
        shared = assets;
    }
}

// Leaves the shared set and the decode count untouched.
FactoryBank::FactoryBank (Assets own) : assets (std::make_shared<const Assets> (std::move (own))) {}

int FactoryBank::decodeCount() noexcept { return decodes.load(); }
