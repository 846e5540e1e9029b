/*
 * Checks the embedded factory samples in three stages: their raw WAV bytes, the audio decoded from
 * them, and the bank that processor instances share. One index joins the stages: a position in
 * `rows` is also the position in BinaryData's lists, the bank id and the parameter of the
 * per-sample tests. Those tests read the bank through one processor that lives for the whole run,
 * and the DecodeWav tests borrow the same processor to decode made-up files. The last two tests
 * build their own instances and compare asset addresses, so they show sharing and not just equal
 * content.
 */
#include "core/PluginProcessor.h"
#include "samples/PitchDetector.h"
#include "support/AudioFileFixtures.h"
#include "support/StateFixtures.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace
{
struct FactoryRow
{
    const char* resource;
    const char* fileName;
    const char* name;
    // Size of the whole file: a 44-byte header plus 6 bytes a frame, so 7680 frames give 7680 * 6
    // + 44 = 46124.
    int bytes;
    int frames;
    // Pitch class counted in semitones from C (0 is C, 5 is F, 9 is A), or -1 for a sample without
    // a pitch, which must then not be marked tonal.
    int32_t root;
};

// Bank order.
constexpr FactoryRow rows[] = {
    { "kv_hard_punch_wav", "kv_hard_punch.wav", "KV Punch", 132524, 22080, -1 },
    { "kv_gabber_body_wav", "kv_gabber_body.wav", "KV Gabber", 201644, 33600, 9 },
    { "kv_hardcore_tail_wav", "kv_hardcore_tail.wav", "KV Hardcore", 273644, 45600, 5 },
    { "kv_sub_kick_c_wav", "kv_sub_kick_c.wav", "KV Sub C", 207404, 34560, 0 },
    { "kv_steel_snare_wav", "kv_steel_snare.wav", "KV Steel Snare", 138284, 23040, -1 },
    { "kv_hard_clap_wav", "kv_hard_clap.wav", "KV Hard Clap", 112364, 18720, -1 },
    { "kv_closed_hat_wav", "kv_closed_hat.wav", "KV Closed Hat", 46124, 7680, -1 },
    { "kv_open_hat_wav", "kv_open_hat.wav", "KV Open Hat", 195884, 32640, -1 },
    { "kv_rave_ride_wav", "kv_rave_ride.wav", "KV Rave Ride", 311084, 51840, -1 },
    { "kv_industrial_metal_wav", "kv_industrial_metal.wav", "KV Industrial", 409004, 68160, -1 },
    { "kv_low_tom_c_wav", "kv_low_tom_c.wav", "KV Low Tom C", 218924, 36480, 0 },
    { "kv_noise_fill_wav", "kv_noise_fill.wav", "KV Noise Fill", 265004, 44160, -1 },
    { "kv_vox_roar_c_wav", "kv_vox_roar_c.wav", "KV Vox Roar C", 426284, 71040, 0 },
    { "kv_rave_stab_c_wav", "kv_rave_stab_c.wav", "KV Rave Stab C", 161324, 26880, 0 },
};

// Built on first use and kept until the program ends, so from then on the decoded bank always has
// a holder. Tests that count decodes must allow for that.
const GrimvaneProcessor& sharedProcessor()
{
    static const GrimvaneProcessor processor;
    return processor;
}

// Reads from the highest byte down, so the bytes 80 BB 00 00 give 0xBB80 = 48000. Up to four bytes
// fit the result.
uint32_t little (const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    for (int b = bytes - 1; b >= 0; --b)
        value = (value << 8) | p[b];
    return value;
}

// Magnitudes of a Hann-windowed, zero-padded FFT of the channel mean from `start`.
std::vector<float> spectrum (const juce::AudioBuffer<float>& audio, int start, int order, bool window)
{
    const int size = 1 << order;
    // Twice the FFT size, because JUCE's frequency-only transform works in place and needs the
    // room for complex values. What the audio does not fill stays zero and is the padding.
    std::vector<float> data ((size_t) (2 * size), 0.0f);
    const int length = std::min (audio.getNumSamples() - start, size);
    for (int i = 0; i < length; ++i)
    {
        const float w = window ? 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) (length - 1)) : 1.0f;
        data[(size_t) i] = w * 0.5f * (audio.getSample (0, start + i) + audio.getSample (1, start + i));
    }
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());
    // Keeps bins 0 to size / 2 - 1, so bin b stands for b * rate / size Hz and the Nyquist bin is
    // dropped.
    data.resize ((size_t) size / 2);
    return data;
}

// The strongest frequency from 35 Hz to 1 kHz after the first 50 ms,
// refined by a parabola through the log magnitudes around the peak bin.
double strongestPitchHz (const juce::AudioBuffer<float>& audio)
{
    constexpr int order = 18;
    const auto magnitudes = spectrum (audio, 2400, order, true);
    // 48000 / 262144 is about 0.183 Hz a bin. The search therefore runs from bin 191 (34.97 Hz) to
    // bin 5460 (999.8 Hz).
    const double binHz = 48000.0 / (1 << order);
    size_t best = (size_t) (35.0 / binHz);
    for (size_t b = best; b < (size_t) (1000.0 / binHz); ++b)
        if (magnitudes[b] > magnitudes[best])
            best = b;
    const double a = std::log (magnitudes[best - 1]), m = std::log (magnitudes[best]), c = std::log (magnitudes[best + 1]);
    // The fraction moves towards the louder neighbour: log magnitudes 1, 3, 2 give 0.5 * (1 - 2) /
    // (1 - 6 + 2) = +0.17 bins.
    return ((double) best + 0.5 * (a - c) / (a - 2.0 * m + c)) * binHz;
}

// The parameter indexes `rows` unchecked, so the table needs a row for each id below
// factorySampleCount.
class FactorySamples : public testing::TestWithParam<int>
{
protected:
    const FactoryRow& row() const { return rows[GetParam()]; }
    const SampleAsset& asset() const { return sharedProcessor().factoryBank[(size_t) GetParam()]; }
};

TEST_P (FactorySamples, MatchTheirTableRow)
{
    const auto& r = row();
    // Starts at a value no resource can have, so a lookup that leaves the size unwritten fails the
    // comparison below.
    int size = -1;
    const char* data = BinaryData::getNamedResource (r.resource, size);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (size, r.bytes);
    // The lists are compared by position, so a resource added or moved out of bank order fails
    // here even if its lookup by name still works.
    EXPECT_STREQ (BinaryData::namedResourceList[GetParam()], r.resource);
    EXPECT_STREQ (BinaryData::originalFilenames[GetParam()], r.fileName);

    const auto& a = asset();
    EXPECT_EQ (a.audio.getNumChannels(), 2);
    EXPECT_EQ (a.audio.getNumSamples(), r.frames);
    EXPECT_EQ (a.sampleRate, 48000.0);
    EXPECT_EQ (a.name, r.name);
    EXPECT_EQ (a.rootPitchClass, r.root);
    EXPECT_EQ (a.tonal, r.root >= 0);
    EXPECT_EQ (a.sourceBpm, 0.0);
}

TEST_P (FactorySamples, HoldOnlyAPlainHeaderAndOneDataChunk)
{
    int size = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*> (BinaryData::getNamedResource (row().resource, size));
    // Stops before the fixed offsets below, which reach up to byte 43, could read past a short
    // resource.
    ASSERT_GE (size, 44);
    EXPECT_EQ (std::memcmp (bytes, "RIFF", 4), 0);
    // The RIFF length leaves out its own 8 bytes of tag and size.
    EXPECT_EQ (little (bytes + 4, 4), (uint32_t) size - 8);
    EXPECT_EQ (std::memcmp (bytes + 8, "WAVEfmt ", 8), 0);
    // A 16-byte format chunk starting at byte 20 ends at byte 36, which is why the data tag is
    // expected exactly there.
    EXPECT_EQ (little (bytes + 16, 4), 16u);
    EXPECT_EQ (little (bytes + 20, 2), 1u) << "PCM";
    EXPECT_EQ (little (bytes + 22, 2), 2u);
    EXPECT_EQ (little (bytes + 24, 4), 48000u);
    // Bytes a second: 2 channels of 3 bytes make a frame of 6.
    EXPECT_EQ (little (bytes + 28, 4), 48000u * 6);
    EXPECT_EQ (little (bytes + 32, 2), 6u);
    EXPECT_EQ (little (bytes + 34, 2), 24u);
    EXPECT_EQ (std::memcmp (bytes + 36, "data", 4), 0);
    EXPECT_EQ (little (bytes + 40, 4), (uint32_t) row().frames * 6);
    EXPECT_EQ (size, 44 + row().frames * 6) << "nothing follows the data";
}

TEST_P (FactorySamples, PeakBelowMinusOneDecibelWithoutDcAndEndInSilence)
{
    const auto& audio = asset().audio;
    ASSERT_EQ (audio.getNumChannels(), 2);
    const int tenMs = 480;
    // The louder channel counts, so one channel may be quieter than the range checked below, a
    // gain of about 0.84 to 0.89.
    const float peak = std::max (audio.getMagnitude (0, 0, audio.getNumSamples()), audio.getMagnitude (1, 0, audio.getNumSamples()));
    EXPECT_LE (juce::Decibels::gainToDecibels (peak), -1.0f);
    EXPECT_GE (juce::Decibels::gainToDecibels (peak), -1.5f) << "normalised, not quiet";
    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE (c);
        const auto* s = audio.getReadPointer (c);
        const int n = audio.getNumSamples();
        // Summed in double, so that rounding over tens of thousands of floats does not blur a mean
        // compared with 1e-4.
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += s[i];
        EXPECT_LT (std::abs (sum / n), 1e-4) << "DC";
        EXPECT_LT (std::abs (s[0]), 1e-3f) << "starts near zero";
        EXPECT_GT (audio.getMagnitude (c, 0, tenMs), 0.01f) << "the sound starts at once";
        EXPECT_LT (juce::Decibels::gainToDecibels (audio.getMagnitude (c, n - tenMs, tenMs)), -60.0f) << "decays to silence";
    }
}

TEST_P (FactorySamples, KicksSitLowAndTonalOnesSoundAtTheirRoot)
{
    const auto& audio = asset().audio;
    // The first four rows are the kicks. A reordered bank has to move this bound with them.
    if (GetParam() <= 3)
    {
        // No window and no skipped start: a Hann window would fade out the attack, which belongs
        // to the energy being shared out. At 131072 points even the longest kick, 45600 frames,
        // fits whole.
        const auto magnitudes = spectrum (audio, 0, 17, false);
        const double binHz = 48000.0 / (1 << 17);
        double low = 0.0, total = 0.0;
        for (size_t b = 0; b < magnitudes.size(); ++b)
        {
            const double energy = (double) magnitudes[b] * magnitudes[b];
            total += energy;
            low += (double) b * binHz < 150.0 ? energy : 0.0;
        }
        EXPECT_GT (low / total, 0.5) << "most energy below 150 Hz";
    }
    if (row().root >= 0)
    {
        const double hz = strongestPitchHz (audio);
        // Semitones above the root's pitch class in MIDI numbering. For root 9, 55 Hz is note 33
        // and gives 24, a whole number of octaves.
        const double semitones = 12.0 * std::log2 (hz / 440.0) + 69.0 - row().root;
        // Distance to the nearest octave of the root, so the octave itself is free. With root 9,
        // 55 Hz is 0 cents off, while 56 Hz is about 31 and fails.
        const double cents = 100.0 * (semitones - 12.0 * std::round (semitones / 12.0));
        EXPECT_LT (std::abs (cents), 25.0) << hz << " Hz";
        // The search begins a little below 35 Hz, so a maximum stuck at its lower edge does not
        // pass as a pitch.
        EXPECT_GE (hz, 35.0);
    }
}

// A roar and a stab, not a sine at the root: the plug-in's own detector hears
// C in them (the spectrum's strongest partial is a C, above), the root
// partial holds a small share of the energy (a sine: 95 % and more) and
// their overtones reach above 1.5 kHz, the roar's rasp most of all.
TEST (FactoryBank, TheRoarAndTheStabAreRichAtTheirRoot)
{
    struct Case
    {
        int id;
        double highestRootShare, leastShareAbove1500Hz;
    };
    const Case cases[] = { { 12, 0.3, 0.15 }, { 13, 0.3, 0.03 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (rows[c.id].name);
        const auto& asset = sharedProcessor().factoryBank[(size_t) c.id];
        EXPECT_EQ (detectPitchClass (asset, false), 0);

        constexpr int order = 18;
        const auto magnitudes = spectrum (asset.audio, 2400, order, true);
        const double binHz = 48000.0 / (1 << order), rootHz = 130.8128;
        double total = 0.0, root = 0.0, high = 0.0;
        // Bin 0 is left out, so a constant offset does not add to the total and shrink both
        // shares.
        for (size_t b = 1; b < magnitudes.size(); ++b)
        {
            const double energy = (double) magnitudes[b] * magnitudes[b], hz = (double) b * binHz;
            total += energy;
            // Within 3 % of the C at 130.8 Hz, about 126.9 to 134.7 Hz: roughly half a semitone to
            // each side, wide enough for the windowed peak.
            root += std::abs (hz / rootHz - 1.0) < 0.03 ? energy : 0.0;
            high += hz > 1500.0 ? energy : 0.0;
        }
        EXPECT_LT (root / total, c.highestRootShare);
        EXPECT_GT (high / total, c.leastShareAbove1500Hz);
    }
}

// Test names may hold only letters, digits and underscores, and must differ. Cutting at the last
// underscore turns "kv_hard_punch_wav" into "kv_hard_punch".
INSTANTIATE_TEST_SUITE_P (FactoryBank, FactorySamples, testing::Range (0, factorySampleCount),
                          [] (const auto& info) { return juce::String (rows[info.param].resource).upToLastOccurrenceOf ("_", false, false).toStdString(); });

TEST (FactoryBank, ResourceLookupsFollowTheTable)
{
    int size = -1;
    EXPECT_EQ (BinaryData::getNamedResource ("kv_open_hat_wav", size), BinaryData::kv_open_hat_wav);
    EXPECT_EQ (size, 195884);
    for (const char* missing : { "kv_open_hat", "", "kv_open_hat_wav ", static_cast<const char*> (nullptr) })
    {
        // Reset for each name, so the zero checked below was written by this lookup and not left
        // by the one before.
        size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (missing, size), nullptr) << (missing == nullptr ? "null" : missing);
        EXPECT_EQ (size, 0);
    }
    // Selection is by hash alone: a different name with the same hash finds the same resource.
    EXPECT_EQ (BinaryData::getNamedResource ("kv_open_hat_wbW", size), BinaryData::kv_open_hat_wav);

    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("kv_vox_roar_c_wav"), "kv_vox_roar_c.wav");
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("kv_open_hat_wbW"), nullptr) << "compared byte for byte";
    // This lookup takes the resource name, with an underscore before "wav"; the file name itself
    // finds nothing.
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("kv_vox_roar_c.wav"), nullptr);
    EXPECT_EQ (BinaryData::namedResourceListSize, 14);
}

class DecodeWav : public testing::Test
{
protected:
    void decode (const juce::MemoryBlock& bytes) { sharedProcessor().decodeWav (bytes.getData(), bytes.getSize(), "Decoded", asset); }
    void decode (fixtures::PcmLayout layout, int frames)
    {
        decode (fixtures::wavBytes (layout, fixtures::sineFrames (layout.channels, frames, 100.0, layout.sampleRate)));
    }

    // Gives the asset known values before a decode that should fail. The decode is passed the name
    // "Decoded", so even a write of the name alone shows up in expectUnchanged().
    void presetAsset()
    {
        asset.audio.setSize (1, 10);
        asset.audio.clear();
        asset.sampleRate = 22050.0;
        asset.name = "before";
    }

    void expectUnchanged() const
    {
        EXPECT_EQ (asset.audio.getNumChannels(), 1);
        EXPECT_EQ (asset.audio.getNumSamples(), 10);
        EXPECT_EQ (asset.sampleRate, 22050.0);
        EXPECT_EQ (asset.name, "before");
    }

    SampleAsset asset;
};

TEST_F (DecodeWav, KeepsOneOrTwoChannelsAndThirtySeconds)
{
    struct Case
    {
        fixtures::PcmLayout layout;
        int frames, channels, decodedFrames;
    };
    const Case cases[] = {
        { { 1, 48000.0, 16, false }, 100, 1, 100 },
        { { 6, 48000.0, 16, false }, 100, 2, 100 },
        { { 2, 44100.0, 8, false }, 40 * 44100, 2, 1323000 },
        { { 1, 48000.0, 8, false }, 40 * 48000, 1, 1440000 },
        { { 2, 48000.0, 32, true }, 2, 2, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.frames);
        // Starts each case from a fresh asset, so a decode that does nothing cannot pass on the
        // previous case's result.
        asset = SampleAsset();
        decode (c.layout, c.frames);
        EXPECT_EQ (asset.audio.getNumChannels(), c.channels);
        EXPECT_EQ (asset.audio.getNumSamples(), c.decodedFrames);
        EXPECT_EQ (asset.sampleRate, c.layout.sampleRate);
        EXPECT_EQ (asset.name, "Decoded");
    }
}

TEST_F (DecodeWav, GivesTheFirstTwoOfSixChannels)
{
    fixtures::Frames samples;
    for (int i = 0; i < 50; ++i)
        for (int c = 0; c < 6; ++c)
            samples.push_back (c == 1 ? -0.5f : 0.05f * (float) (c + 1));
    decode (fixtures::wavBytes ({ 6, 48000.0, 24, false }, samples));
    EXPECT_NEAR (asset.audio.getSample (0, 20), 0.05f, 1e-5f);
    EXPECT_NEAR (asset.audio.getSample (1, 20), -0.5f, 1e-5f);
}

TEST_F (DecodeWav, LeavesTheAssetAloneWhenTheFileGivesNothing)
{
    const std::pair<const char*, juce::MemoryBlock> files[] = {
        { "one frame", fixtures::wavBytes ({}, fixtures::sineFrames (2, 1, 100.0, 48000.0)) },
        { "zero rate", fixtures::wavBytes ({ 2, 0.0, 16, false }, fixtures::sineFrames (2, 100, 100.0, 48000.0)) },
        { "not a WAV", fixtures::aiffBytes ({}, fixtures::sineFrames (2, 100, 100.0, 48000.0)) },
        { "empty", juce::MemoryBlock() },
        { "12-bit", fixtures::wavBytes ({ 2, 48000.0, 12, false }, fixtures::Frames (200, 0.0f)) },
    };
    for (const auto& [what, bytes] : files)
    {
        SCOPED_TRACE (what);
        // Set again for each file, so one that does change the asset does not make the following
        // files fail too.
        presetAsset();
        decode (bytes);
        expectUnchanged();
    }
    presetAsset();
    // A null pointer with a length that is not zero: the length alone must not lead to a read.
    sharedProcessor().decodeWav (nullptr, 100, "Decoded", asset);
    expectUnchanged();
}

// Hosts build instances on several threads at once; they share one decode.
TEST (FactoryBank, InstancesBuiltOnEightThreadsAtOnceShareOneDecodedBank)
{
    const int decodesBefore = FactoryBank::decodeCount();
    constexpr int threads = 8, perThread = 2;
    std::vector<std::unique_ptr<GrimvaneProcessor>> instances (threads * perThread);
    std::atomic<int> waiting { threads };
    std::vector<std::thread> builders;
    for (int t = 0; t < threads; ++t)
        builders.emplace_back ([&, t] {
            --waiting;
            // Holds each thread until all eight have started, so that the constructors overlap as
            // much as possible.
            while (waiting.load() > 0)
                std::this_thread::yield();
            for (int k = 0; k < perThread; ++k)
                instances[(size_t) (t * perThread + k)] = std::make_unique<GrimvaneProcessor>();
        });
    for (auto& b : builders)
        b.join();

    // One decode when this test runs alone, none when the shared processor of earlier tests
    // already holds the bank.
    EXPECT_LE (FactoryBank::decodeCount() - decodesBefore, 1);
    const auto& first = *instances.front();
    for (const auto& p : instances)
    {
        for (size_t id = 0; id < (size_t) factorySampleCount; ++id)
            EXPECT_EQ (&p->factoryBank[id], &first.factoryBank[id]) << id;
        // No choice was made, so this is the slot's default asset, and it too must point into the
        // shared bank.
        EXPECT_EQ (p->buildSlotAssets[1].load(), &first.factoryBank[12]);
    }
    EXPECT_EQ (first.factoryBank[12].audio.getNumSamples(), rows[12].frames);
}

// The bank lives while any instance holds it, whichever instance decoded it;
// choices made by a state load or a chooser point into it.
TEST (FactoryBank, OutlivesTheInstanceThatDecodedItAndChoicesPointIntoIt)
{
    auto decoder = std::make_unique<GrimvaneProcessor>();
    GrimvaneProcessor kept;
    // Read once both instances exist and before the first one goes, so `kept` already holds the
    // bank when `decoder` lets go of it.
    const int decodes = FactoryBank::decodeCount();
    decoder.reset();

    GrimvaneProcessor later;
    EXPECT_EQ (FactoryBank::decodeCount(), decodes) << "no new decode while an instance holds the bank";
    EXPECT_EQ (&later.factoryBank[13], &kept.factoryBank[13]);

    ASSERT_TRUE (kept.selectBuildSampleChoice (BuildSourceKind::gabber, "factory:3").wasOk());
    // The choice is made in one instance and compared with the other's bank, so it must be a
    // pointer into the shared bank, not a copy. The state load below does the same the other way
    // round.
    EXPECT_EQ (kept.buildSlotAssets[5].load(), &later.factoryBank[3]);
    loadState (later, makeStateBlock (stateXml ("stateVersion=\"10\" buildSampleChoice3=\"factory:9\"")));
    EXPECT_EQ (later.buildSlotAssets[3].load(), &kept.factoryBank[9]);

    const auto* stab = kept.buildSlotAssets[2].load();
    ASSERT_NE (stab, nullptr);
    EXPECT_EQ (stab->name, "KV Rave Stab C");
    EXPECT_EQ (stab->audio.getNumSamples(), rows[13].frames);
}
} // namespace
