/*
 * Builds a complete WAV image in memory, with sizes computed from the frame count before any
 * sample is appended.
 */
#include "WavFile.h"

#include <algorithm>

namespace samplegen
{
namespace
{
// Emits the low byte first, as RIFF requires: 0x1234 in two bytes becomes 34 12.
void put (std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int b = 0; b < bytes; ++b)
        out.push_back ((uint8_t) (value >> (8 * b)));
}

void putTag (std::vector<uint8_t>& out, const char (&tag)[5])
{
    for (int c = 0; c < 4; ++c)
        out.push_back ((uint8_t) tag[c]);
}
} // namespace

std::vector<uint8_t> wav24Stereo (const Stereo& sound)
{
    constexpr uint32_t channels = 2, bytesPerSample = 3, rate = (uint32_t) sampleRate;
    // Six bytes per frame keep this even, so the data chunk needs no pad byte.
    const uint32_t dataBytes = (uint32_t) sound.frames() * channels * bytesPerSample;

    std::vector<uint8_t> out;
    out.reserve (44 + dataBytes);
    putTag (out, "RIFF");
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36.
    put (out, 36 + dataBytes, 4);
    putTag (out, "WAVE");
    putTag (out, "fmt ");
    put (out, 16, 4);
    put (out, 1, 2); // PCM
    put (out, channels, 2);
    put (out, rate, 4);
    put (out, rate * channels * bytesPerSample, 4);
    put (out, channels * bytesPerSample, 2);
    put (out, 8 * bytesPerSample, 2);
    putTag (out, "data");
    put (out, dataBytes, 4);

    for (int i = 0; i < sound.frames(); ++i)
        for (const auto* channel : { &sound.left, &sound.right })
        {
            const double scaled = std::round ((*channel)[(size_t) i] * 8388607.0);
            // Clamping must precede the cast, which is undefined for out-of-range values; the low
            // three bytes keep the sign, so -1 becomes FF FF FF.
            put (out, (uint32_t) (int32_t) std::clamp (scaled, -8388608.0, 8388607.0), 3);
        }
    return out;
}
} // namespace samplegen
