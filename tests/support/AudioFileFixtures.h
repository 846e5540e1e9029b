/*
 * Turns interleaved float frames into complete audio files in memory, which writeFile can then put
 * on disk. The WAV and AIFF builders write their header fields in file order from a PcmLayout,
 * then hand the frames to detail::putSamples, which writes them in the container's byte order. A
 * claimed frame count changes only the announced length, not the samples written. FLAC goes
 * through JUCE's writer instead, so its header cannot be set by hand.
 */
#pragma once

// Small WAV and AIFF files written byte by byte, so a test can give any header
// value, including ones that lie about the data that follows.

#include "support/TempFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>


namespace fixtures
{
struct PcmLayout
{
    int channels = 2;
    double sampleRate = 48000.0;
    // Header sizes follow from this width, but float samples take four bytes whatever it says, so
    // a floatingPoint layout needs 32 here for the two to agree.
    int bitsPerSample = 16;
    bool floatingPoint = false; // 32-bit IEEE float samples (WAV only)
};

// Interleaved frames, -1..1.
using Frames = std::vector<float>;

inline Frames sineFrames (int channels, int frames, double hz, double sampleRate, float amplitude = 0.5f)
{
    Frames samples;
    samples.reserve ((size_t) (channels * frames));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples.push_back (amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / sampleRate));
    return samples;
}

namespace detail
{
// Writes the lowest bytes of value, least significant first: 0x1234 in two bytes gives 34 12. A
// negative sample cast to uint64_t keeps its two's complement form, so -1 gives ff ff.
inline void putLittle (juce::MemoryOutputStream& out, uint64_t value, int bytes)
{
    for (int b = 0; b < bytes; ++b)
        out.writeByte ((char) ((value >> (8 * b)) & 0xff));
}

inline void putBig (juce::MemoryOutputStream& out, uint64_t value, int bytes)
{
    for (int b = bytes - 1; b >= 0; --b)
        out.writeByte ((char) ((value >> (8 * b)) & 0xff));
}

// Clamps after scaling because the positive side is one step shorter: with 16 bits, 0.5 gives
// 16384 and -1 gives -32768, but 1 gives 32767, as 32768 would wrap to the negative end.
inline int64_t quantise (float sample, int bits)
{
    const double scale = std::ldexp (1.0, bits - 1);
    return (int64_t) std::clamp (std::round ((double) sample * scale), -scale, scale - 1.0);
}

// The 80-bit extended float that AIFF stores its sample rate in.
inline void putExtended (juce::MemoryOutputStream& out, double value)
{
    // The negated test catches NaN too. Zero becomes ten zero bytes; negative, NaN and infinite
    // rates become the pattern for positive infinity.
    if (! (value > 0.0) || ! std::isfinite (value))
    {
        putBig (out, value == 0.0 ? 0 : 0x7fff, 2);
        putBig (out, value == 0.0 ? 0 : 0x8000000000000000ull, 8);
        return;
    }
    int exponent = 0;
    const double mantissa = std::frexp (value, &exponent); // 0.5 <= mantissa < 1
    // frexp's mantissa lies below 1 while the format's starts at 1, hence the exponent less one,
    // plus the bias 16383. For 48000 = 0.732421875 * 2^16 this stores 16398, then bb 80 and six
    // zero bytes.
    putBig (out, (uint64_t) (exponent - 1 + 16383), 2);
    putBig (out, (uint64_t) std::ldexp (mantissa, 64), 8);
}

inline void putSamples (juce::MemoryOutputStream& out, const PcmLayout& layout, const Frames& samples, bool bigEndian)
{
    const int bytes = layout.bitsPerSample / 8;
    for (const float s : samples)
    {
        if (layout.floatingPoint)
        {
            uint32_t bits = 0;
            std::memcpy (&bits, &s, 4);
            putLittle (out, bits, 4);
        }
        else if (bigEndian)
            putBig (out, (uint64_t) quantise (s, layout.bitsPerSample), bytes);
        else if (layout.bitsPerSample == 8)
            putLittle (out, (uint64_t) (quantise (s, 8) + 128), 1); // 8-bit WAV is unsigned
        else
            putLittle (out, (uint64_t) quantise (s, layout.bitsPerSample), bytes);
    }
}
} // namespace detail

// RIFF/WAVE with one 16-byte "fmt " chunk and one "data" chunk. claimedFrames
// replaces the frame count that the data chunk's size announces.
inline juce::MemoryBlock wavBytes (const PcmLayout& layout, const Frames& samples, std::optional<uint32_t> claimedFrames = {})
{
    const uint32_t blockAlign = (uint32_t) (layout.channels * layout.bitsPerSample / 8);
    const auto frames = layout.channels > 0 ? samples.size() / (size_t) layout.channels : 0;
    // Multiplied in 64 bits and capped when written, so a huge claim announces the largest size
    // instead of wrapping to a small one.
    const uint64_t dataBytes = (uint64_t) claimedFrames.value_or ((uint32_t) frames) * blockAlign;
    const auto actualBytes = (uint32_t) (samples.size() * (size_t) layout.bitsPerSample / 8);

    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // 36 is "WAVE" (4), the fmt chunk (8 + 16) and the data chunk's header (8). The real sample
    // bytes are added, so a false claim shows only in the data chunk.
    detail::putLittle (out, 36 + actualBytes, 4);
    out.write ("WAVEfmt ", 8);
    detail::putLittle (out, 16, 4);
    detail::putLittle (out, layout.floatingPoint ? 3 : 1, 2);
    detail::putLittle (out, (uint64_t) layout.channels, 2);
    detail::putLittle (out, (uint64_t) layout.sampleRate, 4);
    detail::putLittle (out, (uint64_t) layout.sampleRate * blockAlign, 4);
    detail::putLittle (out, blockAlign, 2);
    detail::putLittle (out, (uint64_t) layout.bitsPerSample, 2);
    out.write ("data", 4);
    detail::putLittle (out, std::min<uint64_t> (dataBytes, 0xffffffffu), 4);
    detail::putSamples (out, layout, samples, false);
    return out.getMemoryBlock();
}

// FORM/AIFF with a "COMM" and an "SSND" chunk, big-endian signed samples.
inline juce::MemoryBlock aiffBytes (const PcmLayout& layout, const Frames& samples, std::optional<uint32_t> claimedFrames = {})
{
    const auto frames = layout.channels > 0 ? samples.size() / (size_t) layout.channels : 0;
    const auto dataBytes = (uint32_t) ((samples.size() * (size_t) layout.bitsPerSample + 7) / 8);

    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    detail::putBig (out, 4 + 26 + 16 + dataBytes, 4);
    out.write ("AIFFCOMM", 8);
    detail::putBig (out, 18, 4);
    detail::putBig (out, (uint64_t) layout.channels, 2);
    // The claim goes in here alone; the FORM and SSND sizes keep following the real samples.
    detail::putBig (out, claimedFrames.value_or ((uint32_t) frames), 4);
    detail::putBig (out, (uint64_t) layout.bitsPerSample, 2);
    detail::putExtended (out, layout.sampleRate);
    out.write ("SSND", 4);
    detail::putBig (out, 8 + dataBytes, 4);
    detail::putBig (out, 0, 8); // offset and block size
    // Widths such as 12 bits are not packed: the chunk gets its full length in filler bytes, and
    // the sample values are ignored.
    if (layout.bitsPerSample % 8 == 0)
        detail::putSamples (out, layout, samples, true);
    else
        for (uint32_t b = 0; b < dataBytes; ++b)
            out.writeByte ((char) 0x35);
    return out.getMemoryBlock();
}

// A FLAC file written by JUCE's own encoder.
inline juce::MemoryBlock flacBytes (int channels, double sampleRate, const Frames& samples)
{
    const int frames = (int) samples.size() / channels;
    juce::AudioBuffer<float> audio (channels, frames);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            audio.setSample (c, i, samples[(size_t) (i * channels + c)]);

    // The inner scope destroys the writer before the block is returned, because its destructor
    // finishes the FLAC data and releases the stream that fills the block. Without a writer the
    // block stays empty.
    juce::MemoryBlock block;
    {
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            flac.createWriterFor (new juce::MemoryOutputStream (block, false), sampleRate, (unsigned) channels, 16, {}, 0));
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (audio, 0, frames);
    }
    return block;
}

inline juce::File writeFile (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& bytes)
{
    auto file = folder.getChildFile (name);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}
} // namespace fixtures
