/*
 * Checks how the fill is mixed with the track and which sampler voice each hit starts. The mix
 * tests render a constant track through an engine, starting exactly on a hit, and use a silent
 * kick to separate the track from the fill. The firing tests either set the engine's latched
 * fields and call fireStep directly, or set parameters and render a few samples, then read the
 * first voices of the first pool. In the second form, settings and samples have to be in place
 * before the render that reaches the hit.
 */
#include "support/FillFixtures.h"
#include "support/ParameterValues.h"

#include <gtest/gtest.h>

namespace
{
using fill::frameAt;

// Renders from the start of the fill's first hit (step 8 at 15.5) for n samples.
juce::AudioBuffer<float> renderFromHit (fill::Engine& e, int n, float track, const SampleBuildPreset& preset)
{
    // A beat is 19200 samples, or 0.4 s at 48 kHz, so the frame starts 64 samples before the hit.
    // The first render uses up those samples and its output is dropped, which makes sample 0 of
    // the returned buffer the hit itself.
    auto frame = frameAt (15.5 - 64.0 / 19200.0);
    e.render (frame, 64, 64, track, 2, &preset);
    return e.render (frame, n, 512, track, 2, &preset);
}

SampleAsset silence() { return fill::makeAsset (4800, 48000.0, [] (int) { return 0.0f; }); }

TEST (FillMix, ReplaceFadesTheTrackOutOverTwelveMilliseconds)
{
    fill::Engine e;
    e.setKick (silence());
    const auto& preset = e.processor.sampleBuildPresets[0];
    const auto out = renderFromHit (e, 600, 0.1f, preset);

    // The first rendered sample has 1/576 of the fade-in: the track is almost at full level.
    EXPECT_NEAR (out.getSample (0, 0), 0.1f, 1.0e-5f);
    // The first sample must be below full level yet within 1e-5 of it. A linear fade would give
    // 0.1 * 575/576, about 0.09983, and miss that band, so the curve has to leave full level
    // gently.
    EXPECT_LT (out.getSample (0, 0), 0.1f);
    for (int i = 1; i < 576; ++i)
        ASSERT_LE (out.getSample (0, i), out.getSample (0, i - 1)) << i;
    // After 12 ms only the fill remains (here silent).
    for (int i = 575; i < 600; ++i)
        ASSERT_NEAR (out.getSample (0, i), 0.0f, 1.0e-6f) << i;
}

// The fill's own part of a render: the same render with a silent kick taken away.
juce::AudioBuffer<float> fillPart (bool duck, int n, const SampleBuildPreset& preset)
{
    // Both engines get the same track, preset and blend mode and differ in the kick alone, so
    // subtracting the quiet render cancels the track and leaves the fill.
    fill::Engine loud, quiet;
    quiet.setKick (silence());
    for (auto* e : { &loud, &quiet })
        e->processor.buildBlendMode.store (duck);
    auto out = renderFromHit (loud, n, 0.1f, preset);
    const auto track = renderFromHit (quiet, n, 0.1f, preset);
    for (int c = 0; c < 2; ++c)
        out.addFrom (c, 0, track, c, 0, n, -1.0f);
    return out;
}

TEST (FillMix, DuckKeepsTheTrackAt042AndPlaysTheFillAt058)
{
    fill::Engine duckedTrack;
    duckedTrack.setKick (silence());
    duckedTrack.processor.buildBlendMode.store (true);
    const auto& preset = duckedTrack.processor.sampleBuildPresets[0];
    const auto track = renderFromHit (duckedTrack, 4000, 0.1f, preset);
    EXPECT_NEAR (track.getSample (0, 3999), 0.042f, 1.0e-5f);

    const auto ducked = fillPart (true, 2000, preset);
    const auto replaced = fillPart (false, 2000, preset);
    // Without an audible fill at this point, the ratio check below could pass by comparing silence
    // with silence.
    ASSERT_GT (std::abs (replaced.getSample (0, 1000)), 0.1f);
    for (int i = 600; i < 2000; i += 97)
        EXPECT_NEAR (ducked.getSample (0, i), 0.58f * replaced.getSample (0, i), 1.0e-5f) << i;
}

TEST (FillMix, AStepLevelOfMinus100DbSilencesEveryStep)
{
    // -100 dB is where decibelsToGain returns exactly 0. At -99.9 dB the gain is still about 1e-5,
    // so the fill must leave a trace.
    for (const float db : { -100.0f, -99.9f })
    {
        auto preset = fill::Engine().processor.sampleBuildPresets[0];
        preset.stepLevelDb = db;
        EXPECT_EQ (fillPart (false, 2000, preset).getMagnitude (0, 2000) > 0.0f, db > -100.0f) << db;
    }
}

TEST (FillMix, ABrokenTrackSampleCountsAsSilenceOnlyWhereTheFillRenders)
{
    fill::Engine e;
    const auto& preset = e.processor.sampleBuildPresets[0];
    // The block begins 64 samples before the hit, which puts index 10 ahead of the fill and index
    // 100 inside it.
    auto frame = frameAt (15.5 - 64.0 / 19200.0);
    juce::AudioBuffer<float> block (2, 512);
    fill::fillConstant (block, 0.1f);
    block.setSample (0, 10, std::nanf (""));  // untouched: before the hit
    block.setSample (1, 100, INFINITY);       // rendered
    e.processor.processSampleBuild (block, preset, 1.0f, frame, false);

    EXPECT_TRUE (std::isnan (block.getSample (0, 10)));
    // Checked to the end of the block, so the infinity must not linger in later samples either.
    for (int c = 0; c < 2; ++c)
        for (int i = 64; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (block.getSample (c, i))) << c << " " << i;
}

// The fill's latched values and one firing cell, checked on the voice it starts.
struct FiringCase
{
    const char* name;
    uint8_t kind;
    int frames;
    double sourceBpm;
    int root, target;
    float tune;
    BuildRhythm rhythm;
    uint8_t flags;
    // Source frames per output sample; a negative value plays the sample backwards.
    double increment;
    int attackSamples;
    bool chokes;
};

// Attacks are counted at 48 kHz: 0.35 ms is 16.8, rounded to 17, and the preset's 2.5 ms is 120.
// Tonal intervals are folded before the tune is added: root 9 to key 2 is -7, which becomes +5,
// and a tune of 1 makes it 6 semitones. A loop's speed is the host tempo over its own, as in 175 /
// 140 = 1.25.
const FiringCase firingCases[] {
    { "a kick gets a 0.35 ms attack and overlaps", 0, 4800, 0.0, -1, -1, 0.0f, {}, 0, 1.0, 17, false },
    { "a roar gets the full attack and chokes", 1, 4800, 0.0, -1, -1, 0.0f, {}, 0, 1.0, 120, true },
    { "a user hit of 2.0 s is short", 4, 96000, 0.0, -1, -1, 0.0f, {}, 0, 1.0, 17, false },
    { "a user sample of 2.01 s chokes", 4, 96480, 0.0, -1, -1, 0.0f, {}, 0, 1.0, 120, true },
    { "a 140 BPM loop under 175 BPM plays at 1.25", 8, 4800, 140.0, -1, -1, 0.0f, {}, 0, 1.25, 120, true },
    { "a loop without a tempo plays at 1", 8, 4800, 0.0, -1, -1, 0.0f, {}, 0, 1.0, 120, true },
    { "an fx sample ignores its root, the key and the tune", 3, 4800, 0.0, 0, 5, 5.0f, {}, 0, 1.0, 120, true },
    { "a tonal sample moves by the interval and the tune", 2, 4800, 0.0, 9, 2, 1.0f, {}, 0, std::exp2 (6.0 / 12.0), 17, false },
    { "an interval of +6 stays +6", 2, 4800, 0.0, 0, 6, 0.0f, {}, 0, std::exp2 (6.0 / 12.0), 17, false },
    { "an interval of -7 folds to +5", 2, 4800, 0.0, 7, 0, 0.0f, {}, 0, std::exp2 (5.0 / 12.0), 17, false },
    { "without a key the tune does not sound", 2, 4800, 0.0, 9, -1, 3.0f, {}, 0, 1.0, 17, false },
    { "rhythm 7 reverses every hit", 0, 4800, 0.0, -1, -1, 0.0f, BuildRhythm::reverse, 0, -1.0, 17, false },
    { "a reverse flag reverses its hit", 0, 4800, 0.0, -1, -1, 0.0f, {}, 1, -1.0, 17, false },
};

class FillFiring : public ::testing::TestWithParam<FiringCase> {};

TEST_P (FillFiring, AsksTheSamplerForTheFamilysVoice)
{
    const auto& c = GetParam();
    fill::Engine e;
    auto& engine = e.engine();
    engine.invalidateRealtime (false);
    auto asset = fill::makeAsset (c.frames);
    asset.sourceBpm = c.sourceBpm;
    auto preset = e.processor.sampleBuildPresets[0];
    preset.attackMs = 2.5f;
    preset.rhythm = c.rhythm;
    engine.fillAsset = &asset;
    engine.fillKind = c.kind;
    engine.fillSourceRoot = c.root;
    engine.targetKey = c.target;

    BuildStep cell;
    cell.state = 1;
    cell.level = 0.5f;
    cell.tune = c.tune;
    cell.flags = c.flags;
    const auto frame = frameAt (0.0, 175.0);
    engine.fireStep (cell, preset, frame, 48000.0);
    // The second hit shows what the first voice does when another arrives: a choking family puts
    // it into release, the others let it ring.
    engine.fireStep (cell, preset, frame, 48000.0);

    const auto& first = engine.voicePools[0].voices[0];
    const auto& second = engine.voicePools[0].voices[1];
    ASSERT_TRUE (first.active && second.active);
    EXPECT_NEAR (second.increment, c.increment, 1.0e-12);
    EXPECT_EQ (second.attackSamples, c.attackSamples);
    EXPECT_EQ (first.releaseLeft > 0, c.chokes);
    EXPECT_EQ (second.releaseLeft, 0);
    EXPECT_FLOAT_EQ (second.gain, 0.5f * juce::Decibels::decibelsToGain (preset.stepLevelDb));
}

INSTANTIATE_TEST_SUITE_P (Cases, FillFiring, ::testing::ValuesIn (firingCases),
                          [] (const auto& info) { return fill::caseName (info.param.name); });

TEST (FillFiring, AManualKeyTransposesTheProgramsTonalKick)
{
    // Only mode 2 uses the key set below: from A (9) to D (2) is -7, folded to +5. The other modes
    // must leave targetKey at -1 and the speed at 1.
    for (const float mode : { 2.0f, 1.0f, 0.0f })
    {
        fill::Engine e;
        auto kick = fill::makeAsset (4800);
        kick.tonal = true;
        kick.rootPitchClass = 9; // A
        e.setKick (std::move (kick));
        setPlainValue (e.processor, "buildKeyMode", mode);
        setPlainValue (e.processor, "buildKeyRoot", 2.0f); // D: +5 from A
        renderFromHit (e, 4, 0.1f, e.processor.sampleBuildPresets[0]);
        const double expected = mode == 2.0f ? std::exp2 (5.0 / 12.0) : 1.0; // Auto knows no key
        EXPECT_NEAR (e.engine().voicePools[0].voices[0].increment, expected, 1.0e-9) << mode;
        EXPECT_EQ (e.engine().targetKey, mode == 2.0f ? 2 : -1) << mode;
    }
}

TEST (FillFiring, AUserSampleIsTunedFromTheRootTheUserDeclared)
{
    for (const int declaredRoot : { 7, -1 })
    {
        fill::Engine e;
        const auto user = fill::makeAsset (4800); // its own root plays no part
        // The slot holds the address of this local asset, so it has to outlive the render and the
        // pointer comparison below.
        e.processor.userSampleAssets[0].store (&user);
        e.processor.buildSourceKind.store ((uint8_t) BuildSourceKind::user);
        e.processor.buildUserSourceRoot.store (declaredRoot);
        setPlainValue (e.processor, "buildKeyMode", 2.0f);
        setPlainValue (e.processor, "buildKeyRoot", 2.0f); // D: -5 from G
        renderFromHit (e, 4, 0.1f, e.processor.sampleBuildPresets[0]);
        const auto& voice = e.engine().voicePools[0].voices[0];
        ASSERT_EQ (voice.asset, &user) << declaredRoot;
        EXPECT_NEAR (voice.increment, declaredRoot >= 0 ? std::exp2 (-5.0 / 12.0) : 1.0, 1.0e-9) << declaredRoot;
    }
}

TEST (FillFiring, FillFiltersStayStableAtLowSampleRates)
{
    // Half of these rates is 11025 and 12000 Hz, so the 19000 Hz filter end set below lies beyond
    // what either can represent.
    for (const double rate : { 22050.0, 24000.0 })
    {
        fill::Engine e (rate);
        auto preset = e.processor.sampleBuildPresets[0];
        preset.fillFilterEndHz = 19000.0f;
        auto frame = frameAt (15.5 - 64.0 / (rate * 0.4), 150.0, rate);
        const auto out = e.render (frame, 8000, 512, 0.5f, 2, &preset);
        // A NaN fails this comparison as well, so it catches both runaway levels and broken
        // samples.
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_LT (std::abs (out.getSample (0, i)), 4.0f) << rate << " " << i;
    }
}
} // namespace
