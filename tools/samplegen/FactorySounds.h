#pragma once

#include "Synth.h"

#include <array>

namespace samplegen
{
struct FactorySound
{
    const char* fileName;
    int frames;
    Stereo (*render) (int frames);
};

// The fourteen factory sounds in bank order, each rendered, finished (fades,
// no DC, peak at -1.2 dBFS) and ready to write.
const std::array<FactorySound, 14>& factorySounds();

// Fades the ends, removes DC and normalises the peak of both channels.
void finish (Stereo& sound);
} // namespace samplegen
