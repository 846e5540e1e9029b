/*
 * Drives the fill engine with host frames and assets no sane host would send, and checks its
 * output sample by sample. A clean frame advances steadily while a spoilt copy goes to each call,
 * and the engine's output gate then decides whether a sample must be finite or identical to the
 * input. A second test shows that the same grid, length and starting point do produce a fill, so
 * the first cannot pass merely because the engine stays idle.
 */
#include "support/FillFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
struct HostileCase
{
    const char* name;
    std::function<void (HostFrame&)> spoil;
    int channels = 2;
    int assetFrames = 4800;
    double assetRate = 48000.0;
};

void atTempo (HostFrame& f, double bpm)
{
    // Tempo and beat length change together, as in a real frame: 150 BPM gives 19200 samples,
    // while 0 BPM gives an infinite beat length.
    f.bpm = bpm;
    f.samplesPerBeat = 48000.0 * 60.0 / bpm;
}

const HostileCase hostileCases[] {
    { "steady", [] (HostFrame&) {} },
    { "NaN tempo", [] (HostFrame& f) { atTempo (f, std::nan ("")); } },
    { "infinite tempo", [] (HostFrame& f) { atTempo (f, INFINITY); } },
    { "zero tempo", [] (HostFrame& f) { atTempo (f, 0.0); } },
    { "negative tempo", [] (HostFrame& f) { atTempo (f, -140.0); } },
    { "a crawling 1e-9 BPM", [] (HostFrame& f) { atTempo (f, 1.0e-9); } },
    { "a racing 1e9 BPM", [] (HostFrame& f) { atTempo (f, 1.0e9); } },
    { "position of 1e15 quarters", [] (HostFrame& f) { f.ppqPosition = f.barStartPpq = 1.0e15; } },
    { "bar count at the int64 maximum", [] (HostFrame& f) { f.barCount = INT64_MAX; } },
    { "bar count at the int64 minimum", [] (HostFrame& f) { f.barCount = INT64_MIN; } },
    { "7/8", [] (HostFrame& f) { f.barLengthQuarters = 3.5; f.beatLengthQuarters = 0.5; } },
    { "32/1 bars of 1/32 beats", [] (HostFrame& f) { f.barLengthQuarters = 32.0; f.beatLengthQuarters = 0.125; } },
    { "NaN bar start", [] (HostFrame& f) { f.barStartPpq = std::nan (""); } },
    { "mono", [] (HostFrame&) {}, 1 },
    { "a two-frame asset at 1 Hz", [] (HostFrame&) {}, 2, 2, 1.0 },
    { "a two-frame asset at 768 kHz", [] (HostFrame&) {}, 2, 2, 768000.0 },
};

class HostileInput : public ::testing::TestWithParam<HostileCase> {};

// Whatever the host sends: rendered samples stay finite and every other sample passes bit for bit.
TEST_P (HostileInput, RendersFiniteSamplesAndPassesTheRestUntouched)
{
    const auto& c = GetParam();
    fill::Engine e;
    e.setKick (fill::makeAsset (c.assetFrames, c.assetRate, [] (int i) { return i % 2 == 0 ? 0.9f : -0.9f; }, 2));
    e.processor.buildGridDivision.store (3);
    // Length 2 is the whole bar 12..16, so the start at 12.9 already lies inside the fill.
    e.processor.buildDuration.store (2);

    juce::Random random (7);
    auto frame = fill::frameAt (12.9);
    for (int block = 0; block < 200; ++block)
    {
        // Every fifth block is a single sample; the others hold 1 to 512.
        const int n = block % 5 == 0 ? 1 : 1 + random.nextInt (512);
        juce::AudioBuffer<float> in (c.channels, n);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < n; ++i)
                in.setSample (ch, i, random.nextInt (50) == 0 ? std::nanf ("") : 0.3f * (random.nextFloat() - 0.5f));
        auto out = in;

        // Spoiling a fresh copy keeps the damage from building up in the frame that advances.
        HostFrame spoilt = frame;
        c.spoil (spoilt);
        e.processor.processSampleBuild (out, e.processor.sampleBuildPresets[1], 1.0f, spoilt, false);

        const auto& gate = e.engine().outputStageGate;
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < c.channels; ++ch)
            {
                // About one input sample in 50 is NaN, which never equals itself, so untouched
                // samples are compared by their bytes.
                const float a = in.getSample (ch, i), b = out.getSample (ch, i);
                if (gate.getSample (0, i) >= 0.5f)
                    ASSERT_TRUE (std::isfinite (b)) << block << " " << i;
                else
                    ASSERT_EQ (std::memcmp (&a, &b, sizeof (float)), 0) << block << " " << i;
            }
        frame = fill::advanced (frame, n);
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, HostileInput, ::testing::ValuesIn (hostileCases),
                          [] (const auto& info) { return fill::caseName (info.param.name); });

TEST (HostileInput, TheSteadyCaseReallyPlaysAFill)
{
    fill::Engine e;
    e.processor.buildGridDivision.store (3);
    e.processor.buildDuration.store (2);
    auto frame = fill::frameAt (12.9);
    // 48000 samples are 2.5 beats, ending at 15.4, so the drop at 16 has not yet ended the fill.
    e.render (frame, 48000, 512, 0.1f, 2, &e.processor.sampleBuildPresets[1]);
    EXPECT_NE (e.processor.fillLiveState.load(), 0);
    EXPECT_GT (e.engine().lastStep, 0);
}
} // namespace
