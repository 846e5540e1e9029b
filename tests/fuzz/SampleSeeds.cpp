// Writes a seed corpus for the sample-file fuzzer: small WAV, AIFF and FLAC
// files of several layouts, each behind the byte that picks its extension
// and family, and the start of a factory sample.

#include "SeedCorpus.h"
#include "support/AudioFileFixtures.h"

#include "BinaryData.h"

int main (int argc, char** argv)
{
    auto corpus = SeedCorpus::fromArguments (argc, argv, "KorvathSampleSeeds");
    if (! corpus)
        return 2;
    // selector % 4: 0 wav, 1 aiff, 2 flac, 3 wave; (selector / 4) % 9: the family.
    const auto write = [&] (uint8_t selector, const juce::MemoryBlock& bytes)
    {
        juce::MemoryBlock seed (&selector, 1);
        seed.append (bytes.getData(), bytes.getSize());
        corpus->write (seed);
    };

    using fixtures::PcmLayout;
    const PcmLayout wavLayouts[] = { { 1, 44100.0, 8, false }, { 2, 48000.0, 16, false }, { 2, 96000.0, 24, false },
                                     { 6, 48000.0, 32, false }, { 2, 48000.0, 32, true } };
    for (uint8_t family = 0; family < 9; ++family)
    {
        const auto& layout = wavLayouts[family % std::size (wavLayouts)];
        const auto tone = fixtures::sineFrames (layout.channels, 1200, 55.0 * (family + 1), layout.sampleRate);
        write ((uint8_t) (family * 4), fixtures::wavBytes (layout, tone));
        write ((uint8_t) (family * 4 + 3), fixtures::wavBytes (layout, tone, 4000)); // cut off
    }
    for (const int bits : { 8, 16, 24, 32 })
        write ((uint8_t) (4 + 1), fixtures::aiffBytes ({ 2, 44100.0, bits, false }, fixtures::sineFrames (2, 900, 130.81, 44100.0)));
    for (const int channels : { 1, 2 })
        write ((uint8_t) (8 + 2), fixtures::flacBytes (channels, 48000.0, fixtures::sineFrames (channels, 3000, 110.0, 48000.0)));
    write (0, juce::MemoryBlock (BinaryData::kv_closed_hat_wav, 8192));

    return corpus->report();
}
