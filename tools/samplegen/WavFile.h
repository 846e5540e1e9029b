#pragma once

#include "Synth.h"

#include <cstdint>
#include <vector>

namespace samplegen
{
// A 48 kHz, 24-bit stereo PCM WAV: the 44-byte header (one 16-byte "fmt "
// chunk, one "data" chunk) and the samples, -1..1, rounded to 24 bits.
std::vector<uint8_t> wav24Stereo (const Stereo& sound);
} // namespace samplegen
