/*
 * Checks how a pool of sample voices starts, steals, fades and ends its voices, and that its block
 * renderer agrees with its per-sample one. The table cases each get a fresh pool and a 4800-sample
 * asset, trigger voices, step the pool and read the voices' fields directly. Rendering reads the
 * current sample and advance() moves on to the next, so a test that wants a signal alternates the
 * two. The last test fills the voices by hand instead, to reach mixtures of states that triggers
 * would not readily give.
 */
#include "support/FillFixtures.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;

float renderOne (const SampleVoicePool& pool)
{
    float out[2] = { 0.0f, 0.0f };
    pool.render (out, 1);
    return out[0];
}

VoiceTrigger hit (float gain = 1.0f, float attackMs = 0.0f)
{
    VoiceTrigger t;
    t.gain = gain;
    t.attackMs = attackMs;
    t.releaseMs = 1.0f; // 48 samples
    return t;
}

// Level of a choke's fade: releaseLeft of 0 means no fade is running, hence 1. Being a ratio, it
// stays comparable when a second choke changes releaseSamples, which the bare count would not.
float fadeOf (const SampleVoice& v) { return v.releaseLeft > 0 ? (float) v.releaseLeft / (float) v.releaseSamples : 1.0f; }

struct VoiceCase
{
    const char* name;
    std::function<void (SampleVoicePool&, const SampleAsset&)> check;
};

const VoiceCase voiceCases[] {
    { "a 65th trigger steals the voice at the cursor and moves the cursor on",
      [] (SampleVoicePool& pool, const SampleAsset& asset)
      {
          // The gain marks which trigger filled which voice: gains 0 to 63 land in voices 0 to 63
          // and bring the cursor back to 0.
          for (int k = 0; k < 64; ++k)
              pool.trigger (asset, hit ((float) k), rate);
          ASSERT_EQ (pool.next, 0);
          pool.trigger (asset, hit (100.0f), rate);
          EXPECT_EQ (pool.voices[0].gain, 100.0f);
          EXPECT_EQ (pool.voices[0].releaseLeft, 0);
          EXPECT_EQ (pool.voices[1].gain, 1.0f);
          EXPECT_EQ (pool.next, 1);
      } },
    { "a choke fades every sounding voice and starts the new one unfaded",
      [] (SampleVoicePool& pool, const SampleAsset& asset)
      {
          pool.trigger (asset, hit(), rate);
          pool.trigger (asset, hit(), rate);
          auto choke = hit();
          choke.choke = true;
          pool.trigger (asset, choke, rate);
          for (int k : { 0, 1 })
          {
              EXPECT_EQ (pool.voices[(size_t) k].releaseLeft, 48);
              EXPECT_EQ (pool.voices[(size_t) k].releaseSamples, 48);
          }
          EXPECT_EQ (pool.voices[2].releaseLeft, 0);
          // The 1 ms release is 48 samples, far less than the 4800 in the asset, so voices 0 and 1
          // can only have ended by their fade.
          for (int s = 0; s < 48; ++s)
              pool.advance();
          EXPECT_FALSE (pool.voices[0].active);
          EXPECT_FALSE (pool.voices[1].active);
          EXPECT_TRUE (pool.voices[2].active);
      } },
    { "a second choke never raises a fading voice",
      [] (SampleVoicePool& pool, const SampleAsset& asset)
      {
          // Equal and longer second releases: 20 samples into a 48-sample fade the level is about
          // 28/48 = 0.58, and simply starting a 2 ms fade afresh (96/96) would jump back to 1.
          for (const float secondReleaseMs : { 1.0f, 2.0f, 5.0f })
          {
              pool.freeAll();
              pool.trigger (asset, hit(), rate);
              auto choke = hit();
              choke.choke = true;
              pool.trigger (asset, choke, rate);
              for (int s = 0; s < 20; ++s)
                  pool.advance();
              const float before = fadeOf (pool.voices[0]);
              choke.releaseMs = secondReleaseMs;
              pool.trigger (asset, choke, rate);
              EXPECT_LE (fadeOf (pool.voices[0]), before + 1.0e-6f) << secondReleaseMs;
              EXPECT_GT (pool.voices[0].releaseLeft, 0) << secondReleaseMs;
              float last = fadeOf (pool.voices[0]);
              // Advances before each check and stops once the voice is inactive, because fadeOf()
              // would read a finished release as 1.
              for (pool.advance(); pool.voices[0].active; pool.advance())
              {
                  EXPECT_LE (fadeOf (pool.voices[0]), last);
                  last = fadeOf (pool.voices[0]);
              }
          }
      } },
    { "a reversed voice starts at the last sample and stops below 0",
      [] (SampleVoicePool& pool, const SampleAsset& asset)
      {
          auto t = hit();
          t.reverse = true;
          pool.trigger (asset, t, rate);
          const int n = asset.audio.getNumSamples();
          EXPECT_EQ (pool.voices[0].position, n - 1);
          EXPECT_EQ (pool.voices[0].increment, -1.0);
          // n - 1 steps of -1 land exactly on sample 0, which must still sound; one more step
          // leaves the data and ends the voice.
          for (int s = 0; s < n - 1; ++s)
              pool.advance();
          EXPECT_TRUE (pool.voices[0].active);
          pool.advance();
          EXPECT_FALSE (pool.voices[0].active);
      } },
    { "rates are limited to 0.125..8 and a non-finite rate plays at 1",
      [] (SampleVoicePool& pool, const SampleAsset& asset)
      {
          // Pairs of asked and played rate. Infinity plays at 1, not at the upper limit of 8, so
          // the finite check has to come before the limiting.
          const std::pair<double, double> rates[] { { 0.01, 0.125 }, { 100.0, 8.0 }, { std::nan (""), 1.0 },
                                                    { INFINITY, 1.0 }, { 1.25, 1.25 } };
          for (const auto& [asked, played] : rates)
          {
              // The check below reads voice 0, so the pool has to start again from there for each
              // rate.
              pool.freeAll();
              auto t = hit();
              t.rate = asked;
              pool.trigger (asset, t, rate);
              EXPECT_DOUBLE_EQ (pool.voices[0].increment, played) << asked;
          }
      } },
    { "an attack of 0 ms lasts one sample",
      [] (SampleVoicePool& pool, const SampleAsset& asset)
      {
          pool.trigger (asset, hit (1.0f, 0.0f), rate);
          // With a length of one, the sample at age 0 is silent and the next is at full level.
          EXPECT_EQ (pool.voices[0].attackSamples, 1);
          EXPECT_EQ (renderOne (pool), 0.0f);
          pool.advance();
          EXPECT_FLOAT_EQ (renderOne (pool), 1.0f);
      } },
    { "a 10-sample voice under a 480-sample attack never reaches full level",
      [] (SampleVoicePool& pool, const SampleAsset&)
      {
          // Static because the voice keeps a pointer to its asset and the pool outlives this
          // lambda.
          static const auto shortAsset = fill::makeAsset (10);
          pool.trigger (shortAsset, hit (1.0f, 10.0f), rate);
          ASSERT_EQ (pool.voices[0].attackSamples, 480);
          float loudest = 0.0f;
          while (pool.voices[0].active)
          {
              loudest = std::max (loudest, renderOne (pool));
              pool.advance();
          }
          EXPECT_GT (loudest, 0.0f);
          // The bound is the attack's quarter sine at sample 5 of 480, about 0.016. The attack
          // alone would reach about 0.029 at sample 9, so the voice must also be falling towards
          // its end by then.
          EXPECT_LT (loudest, std::sin (5.0f / 480.0f * 1.5707964f) + 1.0e-6f);
      } },
    { "an attack rises smoothly rather than in steps",
      [] (SampleVoicePool& pool, const SampleAsset& asset)
      {
          pool.trigger (asset, hit (1.0f, 1.0f), rate);
          float previous = renderOne (pool);
          // Stays within the 48-sample attack, where two equal neighbours would already mean a
          // step.
          for (int s = 1; s < 48; ++s)
          {
              pool.advance();
              const float now = renderOne (pool);
              EXPECT_GT (now, previous) << s;
              previous = now;
          }
      } },
    { "assets that cannot play start nothing",
      [] (SampleVoicePool& pool, const SampleAsset&)
      {
          static const auto oneFrame = fill::makeAsset (1);
          static const auto noRate = fill::makeAsset (100, 0.0);
          pool.trigger (oneFrame, hit(), rate);
          pool.trigger (noRate, hit(), rate);
          for (const auto& v : pool.voices)
              EXPECT_FALSE (v.active);
      } },
};

class SampleVoices : public ::testing::TestWithParam<VoiceCase> {};

TEST_P (SampleVoices, BehaveAsTheSamplerPromises)
{
    SampleVoicePool pool;
    const auto asset = fill::makeAsset (4800);
    GetParam().check (pool, asset);
}

// The case names are sentences, so caseName() has to make them into valid test names.
INSTANTIATE_TEST_SUITE_P (Cases, SampleVoices, ::testing::ValuesIn (voiceCases),
                          [] (const auto& info) { return fill::caseName (info.param.name); });

TEST (SampleVoices, ExtremeAssetRatesRenderFiniteSamples)
{
    // Against the 48 kHz output these rates are ratios of 1/48000 and 16, on an asset of two
    // frames: one voice hardly moves, the other can leave its data at once.
    for (const double assetRate : { 1.0, 768000.0 })
    {
        SampleVoicePool pool;
        const auto asset = fill::makeAsset (2, assetRate, [] (int i) { return i == 0 ? 0.5f : -0.5f; }, 2);
        for (int k = 0; k < 3; ++k)
            pool.trigger (asset, hit(), rate);
        for (int s = 0; s < 100; ++s)
        {
            float out[2] = { 0.0f, 0.0f };
            pool.render (out, 2);
            EXPECT_TRUE (std::isfinite (out[0]) && std::isfinite (out[1]));
            pool.advance();
        }
    }
}
// A pool with every kind of voice: in its attack, before its end fade,
// choking, backwards, faster and slower than the data, mono data on two
// channels, one starting outside its data, one on a two-sample asset.
SampleVoicePool mixedPool (const SampleAsset& stereo, const SampleAsset& mono, const SampleAsset& tiny)
{
    SampleVoicePool pool;
    for (int k = 0; k < SampleVoicePool::size; ++k)
    {
        const SampleAsset& asset = k % 7 == 3 ? mono : k % 11 == 5 ? tiny : stereo;
        const int frames = asset.audio.getNumSamples();
        auto& v = pool.voices[(size_t) k];
        v.asset = &asset;
        // Speeds run from 0.37 to 3.52, and every fourth voice goes backwards: voice 1 moves by
        // -0.42, voice 13 by -1.02.
        v.increment = (0.37 + 0.05 * k) * (k % 4 == 1 ? -1.0 : 1.0);
        // Voice 10 starts before its data and, at 0.87 a sample, enters it at 0.12 after one step.
        // The others start inside.
        v.position = k == 10 ? -0.75 : std::fmod (101.3 * k, (double) (frames - 1));
        v.gain = 0.1f + 0.01f * (float) k;
        v.age = 3 * k;
        v.attackSamples = 1 + (k * 17) % 200;
        // Voice 0 has one sample of release left, so a voice ends early even within the 7-sample
        // run.
        v.releaseLeft = k % 3 == 0 ? 5 * k + 1 : 0;
        v.releaseSamples = k % 3 == 0 ? 300 : 1;
        // Voices 12, 25, 38 and 51 are filled in but inactive, which shows up a renderer that does
        // not look at the flag.
        v.active = k % 13 != 12;
    }
    return pool;
}

TEST (SampleVoices, ARunRendersExactlyAsRenderAndAdvanceDoPerSample)
{
    const auto stereo = fill::makeAsset (3000, 44100.0, [] (int i) { return std::sin (0.07f * (float) i); }, 2);
    const auto mono = fill::makeAsset (900, 48000.0, [] (int i) { return std::cos (0.011f * (float) i); }, 1);
    const auto tiny = fill::makeAsset (2, 48000.0, [] (int i) { return i == 0 ? 0.5f : -0.25f; }, 2);
    for (const int channels : { 1, 2 })
        for (const int length : { 1, 7, 4000 })
        {
            auto perSample = mixedPool (stereo, mono, tiny);
            // Copied before anything advances, so both paths start from the same state and point
            // at the same assets.
            auto run = perSample;
            std::vector<float> expected[2] { std::vector<float> ((size_t) length), std::vector<float> ((size_t) length) };
            for (int k = 0; k < length; ++k)
            {
                float out[2] = { 0.0f, 0.0f };
                perSample.render (out, channels);
                perSample.advance();
                for (int c = 0; c < channels; ++c)
                    expected[c][(size_t) k] = out[c];
            }

            std::vector<float> actual[2] { std::vector<float> ((size_t) length), std::vector<float> ((size_t) length) };
            float* out[2] = { actual[0].data(), actual[1].data() };
            run.renderRun (out, channels, length);
            // Exact equality, not a tolerance: the run has to add the voices in the same order and
            // step the position in the same way, as start + n * increment can round differently
            // from n additions.
            for (int c = 0; c < channels; ++c)
                ASSERT_EQ (actual[c], expected[c]) << channels << " channels, " << length << " samples";
            // The state left behind must agree too, so that whatever renders next carries on from
            // the same place.
            for (int k = 0; k < SampleVoicePool::size; ++k)
            {
                const auto& a = run.voices[(size_t) k];
                const auto& b = perSample.voices[(size_t) k];
                ASSERT_EQ (a.active, b.active) << k;
                ASSERT_EQ (a.position, b.position) << k;
                ASSERT_EQ (a.age, b.age) << k;
                ASSERT_EQ (a.releaseLeft, b.releaseLeft) << k;
            }
        }
}
} // namespace
