/*
 * Tests pitch detection twice: directly on sample data built in memory, and through the
 * processor's loading of WAV files written to a temporary folder. The direct tests fix which pitch
 * class a tone gives and when the answer is -1 for none. The loading tests fix when the detector
 * is consulted at all, which depends on the sample's family, its name and its length.
 */
#include "core/PluginProcessor.h"
#include "samples/PitchDetector.h"
#include "support/AudioFileFixtures.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

namespace
{
SampleAsset toneAsset (double hz, double sampleRate = 48000.0, int frames = 48000)
{
    SampleAsset asset;
    asset.sampleRate = sampleRate;
    asset.audio.setSize (2, frames);
    signals::sine (asset.audio, hz, 0.5f, sampleRate);
    return asset;
}

// The pitch class counts semitones from C as 0 up to B as 11, whatever the octave: 55 Hz and 110
// Hz are both A, class 9.
struct ToneCase
{
    const char* family;
    bool kickLike;
    double hz;
    int32_t pitchClass;
};

TEST (PitchDetector, FindsThePeriodNotAMultipleOfIt)
{
    // Taking three periods for one would turn 110 Hz into 36.67 Hz, a D, and give class 2 instead
    // of 9.
    const ToneCase cases[] = {
        { "kick", true, 55.0, 9 },    { "kick", true, 43.65, 5 },  { "kick", true, 65.41, 0 },
        { "kick", true, 110.0, 9 },   { "kick", true, 146.83, 2 }, { "roar", false, 110.0, 9 },
        { "roar", false, 130.81, 0 }, { "roar", false, 440.0, 9 }, { "roar", false, 61.74, 11 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (detectPitchClass (toneAsset (c.hz), c.kickLike), c.pitchClass) << c.family << " " << c.hz << " Hz";
}

TEST (PitchDetector, GivesNoRootWithoutAClearPeriod)
{
    SampleAsset noise;
    noise.audio.setSize (2, 48000);
    juce::Random random (7);
    signals::noise (noise.audio, 0.5f, random);
    EXPECT_EQ (detectPitchClass (noise, true), -1);
    EXPECT_EQ (detectPitchClass (noise, false), -1);

    SampleAsset silence;
    silence.audio.setSize (1, 48000);
    silence.audio.clear();
    EXPECT_EQ (detectPitchClass (silence, false), -1);
    // An asset with no audio at all must also give -1 rather than fail.
    EXPECT_EQ (detectPitchClass (SampleAsset(), false), -1);

    // One second at 192 kHz, so a high rate alone does not stop the analysis.
    EXPECT_EQ (detectPitchClass (toneAsset (110.0, 192000.0, 192000), false), 9);
    EXPECT_EQ (detectPitchClass (toneAsset (110.0, 400000.0, 20000), false), -1) << "above 384 kHz nothing is analysed";
}

class DetectedRoots : public testing::Test
{
protected:
    // Writes a mono 16-bit sine and loads it as the given family. An empty error text means
    // success; after a failure the pointer may still be null, so check it before use.
    const SampleAsset* load (BuildSourceKind kind, const juce::String& name, double hz, double rate = 48000.0, int frames = 24000)
    {
        const auto file = fixtures::writeFile (temp.root, name, fixtures::wavBytes ({ 1, rate, 16, false }, fixtures::sineFrames (1, frames, hz, rate)));
        const SampleAsset* asset = nullptr;
        EXPECT_EQ (processor.getOrDecodeExternalSample (kind, file, asset), "");
        return asset;
    }

    // Members are destroyed in reverse order, so the processor goes before the folder it loaded
    // from.
    TempFolder temp;
    GrimvaneProcessor processor;
};

TEST_F (DetectedRoots, TonalCandidatesWithoutANamedKeyAreAnalysed)
{
    struct Case
    {
        BuildSourceKind kind;
        const char* name;
        int32_t root;
        bool tonal;
    };
    const Case cases[] = {
        { BuildSourceKind::roar, "tone.wav", 9, true },
        { BuildSourceKind::fx, "tone.wav", -1, false },
        { BuildSourceKind::buildFill, "tone.wav", -1, false },
        { BuildSourceKind::stab, "Stab D.wav", 2, true },  // the name wins over the detector
        { BuildSourceKind::kick, "Punch.wav", -1, false }, // a transient is never analysed
        { BuildSourceKind::gabber, "Punch.wav", 9, true },
    };
    // The same tone file is loaded as several families by one processor, so the root found for one
    // family must not carry over to the next.
    for (const auto& c : cases)
    {
        const auto* asset = load (c.kind, c.name, 110.0);
        ASSERT_NE (asset, nullptr);
        EXPECT_EQ (asset->rootPitchClass, c.root) << c.name << " as family " << (int) c.kind;
        EXPECT_EQ (asset->tonal, c.tonal) << c.name << " as family " << (int) c.kind;
    }
}

TEST_F (DetectedRoots, FilesOf512FramesOrFewerAreNotAnalysed)
{
    // At 8 kHz a 110 Hz tone has periods enough to detect in 513 frames.
    EXPECT_EQ (load (BuildSourceKind::roar, "short.wav", 110.0, 8000.0, 512)->rootPitchClass, -1);
    // At 8 kHz a 110 Hz period is 72.7 samples, so 513 frames hold about seven; a single frame
    // more than above is what turns the analysis on.
    EXPECT_EQ (load (BuildSourceKind::roar, "longer.wav", 110.0, 8000.0, 513)->rootPitchClass, 9);
}
} // namespace
