#pragma once

#include "samples/SampleAsset.h"

#include <array>
#include <memory>

// The fourteen factory samples in BuildSampleId order, read-only. Every
// processor's bank refers to one set of decoded assets per process: the first
// bank built decodes them while banks built on other threads at the same time
// wait for it, later banks share them, and the last bank that refers to them
// frees them. So an asset stays valid as long as any bank that gave it out.
class FactoryBank
{
public:
    using Assets = std::array<SampleAsset, factorySampleCount>;

    // The process's assets, decoded now when no bank holds them.
    FactoryBank();
    // A bank of these assets alone, shared with no other bank.
    explicit FactoryBank (Assets own);

    const SampleAsset& operator[] (size_t id) const noexcept { return (*assets)[id]; }

    // How many times this process has decoded the factory samples.
    static int decodeCount() noexcept;

private:
    std::shared_ptr<const Assets> assets;
};
