/*
 * Checks how the processor decodes user files into assets, what it refuses and how it caches the
 * results. Tables of file makers feed getOrDecodeExternalSample, which returns an error text and
 * sets an asset pointer, exactly one of which is filled. Assets are cached per family and resolved
 * path, and their size as 32-bit floats counts towards one shared memory limit. The tests read the
 * processor's cache, asset list and byte counter directly, and every test starts with a fresh
 * processor and folder.
 */
#include "core/PluginProcessor.h"
#include "support/AudioFileFixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <thread>

namespace
{
using Kind = BuildSourceKind;
using fixtures::PcmLayout;

const juce::String undecodable { "The audio file could not be decoded." };
const juce::String memoryLimit { "Sample memory limit reached (256 MB). Reload the plugin to clear it." };

// The folder is declared before the processor and is therefore destroyed after it, so the files
// outlive the processor that reads them.
class ExternalSamples : public testing::Test
{
protected:
    juce::File write (const juce::String& name, const juce::MemoryBlock& bytes) { return fixtures::writeFile (temp.root, name, bytes); }

    // The default of 4800 frames is a tenth of a second at 48 kHz, enough for tests that do not
    // care about the length.
    juce::File stereoWav (const juce::String& name, int frames = 4800)
    {
        return write (name, fixtures::wavBytes ({}, fixtures::sineFrames (2, frames, 441.0, 48000.0)));
    }

    // Also checks the contract on every call: the asset is null exactly when there is an error
    // text. The text stays in lastError for the caller.
    const SampleAsset* load (Kind kind, const juce::File& file)
    {
        const SampleAsset* asset = nullptr;
        lastError = processor.getOrDecodeExternalSample (kind, file, asset);
        EXPECT_EQ (asset == nullptr, lastError.isNotEmpty()) << lastError;
        return asset;
    }

    TempFolder temp;
    GrimvaneProcessor processor;
    juce::String lastError;
};

// The file is described by a function, so it is created inside the running test's folder and not
// when the static table is built. The message is a reference to a string defined above the table,
// which is therefore initialised first.
struct BadFile
{
    const char* what;
    std::function<juce::File (const juce::File& folder)> make;
    const juce::String& message;
};

juce::File writeIn (const juce::File& folder, const char* name, const juce::MemoryBlock& bytes) { return fixtures::writeFile (folder, name, bytes); }

// `claimed` is the frame count written in the header when it should differ from the frames really
// present. A layout of zero channels still gets one channel of data, so only its header is wrong.
juce::MemoryBlock wavWith (PcmLayout layout, int frames = 1000, std::optional<uint32_t> claimed = {})
{
    return fixtures::wavBytes (layout, fixtures::sineFrames (std::max (layout.channels, 1), frames, 100.0, 48000.0), claimed);
}

const std::vector<BadFile> badFiles {
    { "missing", [] (const juce::File& f) { return f.getChildFile ("missing.wav"); }, undecodable },
    { "empty path", [] (const juce::File&) { return juce::File(); }, undecodable },
    { "relative", [] (const juce::File& f)
      {
          // The file really exists in the working directory, so it is refused for its relative
          // path and not because it is missing.
          writeIn (f, "here.wav", wavWith ({}));
          f.setAsCurrentWorkingDirectory();
          return juce::File::createFileWithoutCheckingPath ("here.wav");
      },
      undecodable },
    { "folder", [] (const juce::File& f)
      {
          // The folder has a .wav name, so a check of the extension alone would let it through.
          f.getChildFile ("dir.wav").createDirectory();
          return f.getChildFile ("dir.wav");
      },
      undecodable },
    { "FIFO", [] (const juce::File& f)
      {
          // Opening a pipe without a writer would block the reader, so it has to be refused by its
          // type before it is opened.
          const auto pipe = f.getChildFile ("pipe.wav");
          mkfifo (pipe.getFullPathName().toRawUTF8(), 0600);
          return pipe;
      },
      undecodable },
    { "ogg extension", [] (const juce::File& f) { return writeIn (f, "loop.ogg", wavWith ({})); }, undecodable },
    { "zero bytes", [] (const juce::File& f) { return writeIn (f, "empty.wav", {}); }, undecodable },
    { "not audio", [] (const juce::File& f) { return writeIn (f, "text.aiff", juce::MemoryBlock ("hello there", 11)); }, undecodable },
    { "one frame", [] (const juce::File& f) { return writeIn (f, "one.wav", wavWith ({}, 1)); }, undecodable },
    { "zero rate", [] (const juce::File& f) { return writeIn (f, "norate.wav", wavWith ({ 2, 0.0, 16, false })); }, undecodable },
    { "zero channels", [] (const juce::File& f) { return writeIn (f, "nochan.wav", wavWith ({ 0, 48000.0, 16, false })); }, undecodable },
    { "1000 channels", [] (const juce::File& f) { return writeIn (f, "wide.wav", wavWith ({ 1000, 48000.0, 16, false }, 4)); }, undecodable },
    { "65 channels", [] (const juce::File& f) { return writeIn (f, "wide65.wav", wavWith ({ 65, 48000.0, 16, false }, 4)); }, undecodable },
    { "12-bit WAV", [] (const juce::File& f) { return writeIn (f, "twelve.wav", wavWith ({ 2, 48000.0, 12, false }, 16)); }, undecodable },
    { "4-bit AIFF", [] (const juce::File& f)
      { return writeIn (f, "four.aif", fixtures::aiffBytes ({ 1, 48000.0, 4, false }, fixtures::Frames (64, 0.1f))); },
      undecodable },
    { "FLAC header only", [] (const juce::File& f) { return writeIn (f, "stub.flac", juce::MemoryBlock ("fLaC\0\0\0\x22", 8)); }, undecodable },
    // 2^32 - 1 data bytes at 4 MHz: 30 s would be 960 MB, refused before anything is allocated.
    { "lying length and rate", [] (const juce::File& f)
      { return writeIn (f, "liar.wav", wavWith ({ 2, 4.0e6, 8, false }, 100, 0x7fffffff)); },
      memoryLimit },
};

TEST_F (ExternalSamples, BadFilesGetTheirMessageAndLeaveTheCacheAlone)
{
    // The "relative" case changes the working directory of the whole process. It is restored after
    // each case, so that later tests do not run inside a deleted folder.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    for (const auto& bad : badFiles)
    {
        SCOPED_TRACE (bad.what);
        const auto file = bad.make (temp.root);
        for (const auto kind : { Kind::kick, Kind::roar, Kind::buildFill })
        {
            // Starts from a valid pointer, so the null check below proves that a failure clears
            // it.
            const SampleAsset* asset = &processor.factoryBank[0];
            EXPECT_EQ (processor.getOrDecodeExternalSample (kind, file, asset), bad.message);
            EXPECT_EQ (asset, nullptr);
        }
        cwd.setAsCurrentWorkingDirectory();
    }
    // A refused file leaves no entry, asset or byte count behind, not even after three attempts
    // with different families.
    EXPECT_TRUE (processor.sampleCache.empty());
    EXPECT_TRUE (processor.decodedSamples.empty());
    EXPECT_EQ (processor.sampleCacheBytes, 0u);
}

TEST_F (ExternalSamples, CorruptFlacFailsOrDecodesWhatItHolds)
{
    const auto clean = fixtures::flacBytes (2, 48000.0, fixtures::sineFrames (2, 4800, 220.0, 48000.0));
    // A FLAC file starts with a 4-byte marker and a 4-byte block header, so the 34 bytes of stream
    // info occupy 8 to 41.
    const std::pair<size_t, size_t> garbled[] = { { 8, 42 }, { 60, clean.getSize() } }; // stream info, then the frames
    for (const auto& [from, to] : garbled)
    {
        auto bytes = clean;
        // Changes every third byte; XOR with a non-zero value always yields a different one.
        for (size_t i = from; i < to; i += 3)
            bytes[i] = (char) (bytes[i] ^ 0x5a);
        const auto* asset = load (Kind::roar, write ("broken" + juce::String (from) + ".flac", bytes));
        // The decoder may reject the damage or decode part of it. Both are accepted as long as the
        // message is the usual one or the length stays within 30 seconds.
        if (asset == nullptr)
            EXPECT_EQ (lastError, undecodable);
        else
            EXPECT_LE (asset->audio.getNumSamples(), (int) std::ceil (30.0 * asset->sampleRate));
    }
    // Recounts the bytes from the assets themselves, at 4 per float sample, so the check holds
    // whichever of the two files were decoded.
    size_t held = 0;
    for (const auto& asset : processor.decodedSamples)
        held += (size_t) (asset->audio.getNumChannels() * asset->audio.getNumSamples()) * 4;
    EXPECT_EQ (processor.sampleCacheBytes, held);
}

// The numbers describe the decoded asset and not the file: six channels become 2, and 40 seconds
// at 48 kHz (1,920,000 frames) become 30 seconds, or 1,440,000. A file whose header promises 1000
// frames but holds 500 still yields 1000.
struct GoodFile
{
    const char* what;
    std::function<juce::File (const juce::File& folder)> make;
    int channels;
    int frames;
    double sampleRate;
};

const std::vector<GoodFile> goodFiles {
    { "mono WAV", [] (const juce::File& f) { return writeIn (f, "mono.wav", wavWith ({ 1, 44100.0, 16, false })); }, 1, 1000, 44100.0 },
    { "6-channel WAV", [] (const juce::File& f) { return writeIn (f, "six.wav", wavWith ({ 6, 48000.0, 24, false })); }, 2, 1000, 48000.0 },
    { "64-channel WAV", [] (const juce::File& f) { return writeIn (f, "sixtyfour.wav", wavWith ({ 64, 48000.0, 8, false }, 8)); }, 2, 8, 48000.0 },
    { ".wave file", [] (const juce::File& f) { return writeIn (f, "long name.WAVE", wavWith ({})); }, 2, 1000, 48000.0 },
    { "24-bit AIFF", [] (const juce::File& f)
      { return writeIn (f, "stereo.aiff", fixtures::aiffBytes ({ 2, 96000.0, 24, false }, fixtures::sineFrames (2, 900, 220.0, 96000.0))); },
      2, 900, 96000.0 },
    { "FLAC", [] (const juce::File& f)
      { return writeIn (f, "hit.FLAC", fixtures::flacBytes (1, 44100.0, fixtures::sineFrames (1, 2000, 220.0, 44100.0))); },
      1, 2000, 44100.0 },
    { "cut-off data chunk", [] (const juce::File& f) { return writeIn (f, "cut.wav", wavWith ({}, 500, 1000)); }, 2, 1000, 48000.0 },
    { "huge rate", [] (const juce::File& f) { return writeIn (f, "fast.wav", wavWith ({ 2, 2147483647.0, 16, false }, 600)); }, 2, 600, 2147483647.0 },
    { "40 s at 48 kHz", [] (const juce::File& f) { return writeIn (f, "long.wav", wavWith ({ 2, 48000.0, 8, false }, 40 * 48000)); }, 2, 1440000, 48000.0 },
};

TEST_F (ExternalSamples, DecodesAtMostTwoChannelsAndThirtySecondsAtTheFileRate)
{
    // Adds up channels x frames x 4 over all files, so the processor's counter must match the
    // whole table and not just the last file.
    size_t expectedBytes = 0;
    for (const auto& good : goodFiles)
    {
        SCOPED_TRACE (good.what);
        const auto file = good.make (temp.root);
        const auto* asset = load (Kind::fx, file);
        ASSERT_NE (asset, nullptr) << lastError;
        EXPECT_EQ (asset->audio.getNumChannels(), good.channels);
        EXPECT_EQ (asset->audio.getNumSamples(), good.frames);
        EXPECT_DOUBLE_EQ (asset->sampleRate, good.sampleRate);
        EXPECT_EQ (asset->name, file.getFileNameWithoutExtension());
        // A sine starts at zero, so several frames are examined, but no more than 8 because the
        // 64-channel file is only that long.
        EXPECT_GT (asset->audio.getMagnitude (0, 0, std::min (good.frames, 8)), 0.0f) << "the audio was read";
        expectedBytes += (size_t) (good.channels * good.frames * 4);
    }
    EXPECT_EQ (processor.sampleCacheBytes, expectedBytes);
    EXPECT_EQ (processor.decodedSamples.size(), goodFiles.size());
}

TEST_F (ExternalSamples, ReadsTheFirstTwoChannelsAndSilenceAfterACutOffChunk)
{
    fixtures::Frames samples;
    // Channel c holds the constant 0.1 x (c + 1), so the first two read 0.1 and 0.2, while an
    // average of all six would give 0.35.
    for (int i = 0; i < 100; ++i)
        for (int c = 0; c < 6; ++c)
            samples.push_back (0.1f * (float) (c + 1));
    const auto* six = load (Kind::fx, write ("six.wav", fixtures::wavBytes ({ 6, 48000.0, 16, false }, samples)));
    ASSERT_NE (six, nullptr);
    EXPECT_NEAR (six->audio.getSample (0, 50), 0.1f, 1e-3f);
    EXPECT_NEAR (six->audio.getSample (1, 50), 0.2f, 1e-3f);

    // 1000 values are 500 stereo frames, and the header claims 1000 frames. Frame 499 is the last
    // real one, and the 500 frames from there on must be silent.
    const auto* cut = load (Kind::fx, write ("cut.wav", fixtures::wavBytes ({}, fixtures::Frames (2 * 500, 0.5f), 1000)));
    ASSERT_NE (cut, nullptr);
    EXPECT_NEAR (cut->audio.getSample (1, 499), 0.5f, 1e-3f);
    EXPECT_EQ (cut->audio.getMagnitude (500, 500), 0.0f);
}

TEST_F (ExternalSamples, NonFiniteFloatSamplesBecomeZero)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Interleaved stereo: frame 0 is 0.25 and NaN, frame 1 both infinities, frame 2 two valid
    // values. The checks show that each bad sample is replaced alone, without touching its
    // neighbour or the frames after it.
    const fixtures::Frames samples { 0.25f, std::nanf (""), inf, -inf, 0.5f, 0.5f };
    const auto* asset = load (Kind::fx, write ("float.wav", fixtures::wavBytes ({ 2, 48000.0, 32, true }, samples)));
    ASSERT_NE (asset, nullptr);
    EXPECT_EQ (asset->audio.getSample (0, 0), 0.25f);
    EXPECT_EQ (asset->audio.getSample (1, 0), 0.0f);
    EXPECT_EQ (asset->audio.getSample (0, 1), 0.0f);
    EXPECT_EQ (asset->audio.getSample (1, 1), 0.0f);
    EXPECT_EQ (asset->audio.getSample (1, 2), 0.5f);
}

// Expected results for one file name in one family. The root counts semitones from C, so Eb is 3,
// F is 5 and A is 9, and -1 means that no root was found; a tempo of 0 means none was taken.
struct NameCase
{
    const char* fileName;
    Kind kind;
    int32_t root;
    bool tonal;
    double bpm;
};

class ExternalSampleNames : public ExternalSamples, public testing::WithParamInterface<NameCase>
{
};

TEST_P (ExternalSampleNames, SetRootTonalAndTempoByFamily)
{
    const auto& c = GetParam();
    // The audio is the same in every case, so any difference comes from the name and the family
    // alone.
    const auto* asset = load (c.kind, stereoWav (c.fileName, 400));
    ASSERT_NE (asset, nullptr) << lastError;
    EXPECT_EQ (asset->rootPitchClass, c.root);
    EXPECT_EQ (asset->tonal, c.tonal);
    EXPECT_DOUBLE_EQ (asset->sourceBpm, c.bpm);
}

// The cases show that the name alone does not decide. "Punch Kick F" is not tonal as a kick but is
// as a gabber, and plain "Kick F" is tonal. "Roar_C" yields root 0 in each family tried, yet is
// tonal only as a roar, and the tempo in "Riser_140BPM" counts only for the build fill family.
INSTANTIATE_TEST_SUITE_P (ExternalSamples, ExternalSampleNames,
                          testing::Values (NameCase { "Punch Kick F.wav", Kind::kick, 5, false, 0 },
                                           NameCase { "TopKick F.wav", Kind::kick, 5, false, 0 },
                                           NameCase { "Top Kick F.wav", Kind::kick, 5, false, 0 },
                                           NameCase { "Hard CLICK Kick F.wav", Kind::kick, 5, false, 0 },
                                           NameCase { "Attack F.wav", Kind::kick, 5, false, 0 },
                                           NameCase { "Transient F.wav", Kind::kick, 5, false, 0 },
                                           NameCase { "Punch Kick F.wav", Kind::gabber, 5, true, 0 },
                                           NameCase { "Kick F.wav", Kind::kick, 5, true, 0 },
                                           NameCase { "Roar_C.wav", Kind::roar, 0, true, 0 },
                                           NameCase { "Stab_Eb.wav", Kind::stab, 3, true, 0 },
                                           NameCase { "Roar_C.wav", Kind::fx, 0, false, 0 },
                                           NameCase { "Roar_C.wav", Kind::user, 0, false, 0 },
                                           NameCase { "Roar_C.wav", Kind::scratch, 0, false, 0 },
                                           NameCase { "Roar_C.wav", Kind::vocal, 0, false, 0 },
                                           NameCase { "Riser_140BPM.wav", Kind::buildFill, -1, false, 140 },
                                           NameCase { "Riser_140BPM.wav", Kind::fx, -1, false, 0 },
                                           NameCase { "Riser_140BPM_A.wav", Kind::buildFill, 9, false, 140 }));

TEST_F (ExternalSamples, OneEntryPerFamilyDecodedOnce)
{
    const auto file = stereoWav ("kick.wav");
    const auto* kick = load (Kind::kick, file);
    const auto* again = load (Kind::kick, file);
    const auto* gabber = load (Kind::gabber, file);
    EXPECT_EQ (kick, again);
    EXPECT_NE (kick, gabber);
    EXPECT_EQ (processor.sampleCache.size(), 2u);
    // Two entries x 2 channels x 4800 frames x 4 bytes make 76,800, so each family pays for its
    // own copy.
    EXPECT_EQ (processor.sampleCacheBytes, 2u * 2 * 4800 * 4);
    // The key is the family's number, a line break and the full path: 0 for kick and 5 for gabber.
    EXPECT_EQ (processor.sampleCache.count ("0\n" + file.getFullPathName().toStdString()), 1u);
    EXPECT_EQ (processor.sampleCache.count ("5\n" + file.getFullPathName().toStdString()), 1u);

    // With the file gone, only the cache can still return the same pointer.
    file.deleteFile();
    EXPECT_EQ (load (Kind::kick, file), kick) << "a cached file is not looked at again";
}

TEST_F (ExternalSamples, LinksAndDotDotPathsShareOneEntry)
{
    temp.root.getChildFile ("a").createDirectory();
    const auto real = fixtures::writeFile (temp.root.getChildFile ("a"), "x.wav", wavWith ({}));
    const auto link = temp.root.getChildFile ("link.wav");
    ASSERT_TRUE (real.createSymbolicLink (link, true));
    // Created without checking the path, so that the ".." is still in it when the processor
    // receives it.
    const auto dotted = juce::File::createFileWithoutCheckingPath (temp.root.getFullPathName() + "/a/../a/x.wav");

    // The real file is loaded first, because the shared asset keeps the name of whichever path was
    // decoded first.
    const auto* asset = load (Kind::roar, real);
    EXPECT_EQ (load (Kind::roar, link), asset);
    EXPECT_EQ (load (Kind::roar, dotted), asset);
    EXPECT_EQ (processor.sampleCache.size(), 1u);
    EXPECT_EQ (asset->name, "x") << "the name comes from the first file";
}

TEST_F (ExternalSamples, BudgetTakesAnAssetThatEndsExactlyAtTheLimit)
{
    // 917,504 stereo frames cost 7,340,032 bytes, 786,432 cost 6,291,456.
    const auto larger = write ("larger.wav", wavWith ({ 2, 48000.0, 8, false }, 917504));
    const auto smaller = write ("smaller.wav", wavWith ({ 2, 48000.0, 8, false }, 786432));
    // Sets the counter directly instead of decoding 250 MiB. The larger file would bring it to
    // 269,484,032, above the limit of 268,435,456, while the smaller one lands exactly on it. Both
    // last under 30 seconds, so neither is shortened.
    processor.sampleCacheBytes = 262144000;

    EXPECT_EQ (load (Kind::fx, larger), nullptr);
    EXPECT_EQ (lastError, memoryLimit);
    EXPECT_EQ (processor.sampleCacheBytes, 262144000u);

    EXPECT_NE (load (Kind::fx, smaller), nullptr) << lastError;
    EXPECT_EQ (processor.sampleCacheBytes, GrimvaneProcessor::sampleCacheLimit);

    // Two stereo frames need only 16 bytes, yet even they no longer fit.
    EXPECT_EQ (load (Kind::fx, stereoWav ("tiny.wav", 2)), nullptr) << "a full budget takes nothing more";
    EXPECT_EQ (lastError, memoryLimit);
    // This works only because the cache is searched before the budget is checked.
    EXPECT_NE (load (Kind::fx, smaller), nullptr) << "a cached file can still be chosen";
    EXPECT_EQ (processor.sampleCache.size(), 1u);
}

TEST_F (ExternalSamples, TwoThreadsDecodingOneFileShareOneAsset)
{
    // About four seconds of audio keep the decoding going long enough for the two threads to
    // overlap.
    const auto file = stereoWav ("shared.wav", 200000);
    std::array<const SampleAsset*, 2> results {};
    std::array<juce::String, 2> errors;
    std::atomic<int> ready { 0 };
    const auto decode = [&] (size_t i)
    {
        // Each thread reports in and then waits for the other, so both calls start at nearly the
        // same moment.
        ++ready;
        while (ready.load() < 2)
            std::this_thread::yield();
        // Each thread writes only its own array element, so the arrays need no lock, and they are
        // read only after both joins.
        errors[i] = processor.getOrDecodeExternalSample (Kind::stab, file, results[i]);
    };
    std::thread first (decode, 0);
    std::thread second (decode, 1);
    first.join();
    second.join();

    EXPECT_EQ (errors[0], "");
    EXPECT_EQ (errors[1], "");
    ASSERT_NE (results[0], nullptr);
    EXPECT_EQ (results[0], results[1]);
    // Even if both threads decoded the file, just one asset may be kept and counted: 2 x 200,000 x
    // 4 = 1,600,000 bytes.
    EXPECT_EQ (processor.decodedSamples.size(), 1u);
    EXPECT_EQ (processor.sampleCacheBytes, 2u * 200000 * 4);
}
} // namespace
