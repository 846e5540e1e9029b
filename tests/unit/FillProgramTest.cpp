#include "support/FillFixtures.h"
#include "support/LimiterCeiling.h"
#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

namespace
{
// A fill program played as a host plays it: a 140 BPM track with the fill at the end of bar 4.
struct FillSession
{
    FillSession()
    {
        auto& p = harness.processor;
        const int first = fill::appendFillPrograms (p);
        p.setCurrentProgram (first);
        editFactoryBank (p, [] (FactoryBank::Assets& bank) {
            bank[0] = fill::makeAsset (9600, 48000.0, [] (int i) { return i % 40 < 20 ? 1.0f : -1.0f; }, 2);
        });
        harness.setParameter ("intensity", 100.0f);
    }

    // Plays the track from the start up to `quarters`; returns input and output.
    std::pair<juce::AudioBuffer<float>, juce::AudioBuffer<float>> play (double quarters, int block = 512)
    {
        const int n = (int) (quarters * 60.0 / harness.bpm * harness.sampleRate);
        juce::AudioBuffer<float> in (2, n), out (2, n);
        signals::kick (in, harness.sampleRate, 0, 20571);
        for (int done = 0; done < n; done += block)
        {
            const int size = std::min (block, n - done);
            juce::AudioBuffer<float> b (2, size);
            for (int c = 0; c < 2; ++c)
                b.copyFrom (c, 0, in, c, done, size);
            harness.process (b);
            statesSeen |= 1 << harness.processor.fillLiveState.load();
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, done, b, c, 0, size);
        }
        return { in, out };
    }

    int sampleAt (double quarters) const { return (int) std::round (quarters * 60.0 / harness.bpm * harness.sampleRate); }

    ProcessorHarness harness;
    int statesSeen = 0;
};

TEST (FillProgram, PlaysItsFillOnlyInTheLastBeatBeforeTheDropAndUnderTheCeiling)
{
    FillSession session;
    const auto [in, out] = session.play (17.0);
    EXPECT_EQ (session.statesSeen, 0b110); // armed, then playing; the drop arms the next fill at once

    // The one-beat fill's first hit is step 8 of beat 4: 15.5 quarters.
    // What the fill adds fades out over the 3 ms after the drop.
    const int hit = session.sampleAt (15.5), drop = session.sampleAt (16.0), fadeEnd = drop + 144;
    bool changed = false;
    for (int c = 0; c < 2; ++c)
        for (int i = session.sampleAt (1.0); i < in.getNumSamples(); ++i)
        {
            const bool inside = i >= hit && i < fadeEnd;
            if (! inside)
            {
                ASSERT_EQ (out.getSample (c, i), in.getSample (c, i)) << c << " " << i;
            }
            changed = changed || (inside && out.getSample (c, i) != in.getSample (c, i));
            ASSERT_LE (std::abs (out.getSample (c, i)), limiterCeiling) << i;
        }
    EXPECT_TRUE (changed);
}

TEST (FillProgram, IntensityAtZeroLeavesTheTrackAlone)
{
    FillSession session;
    session.harness.setParameter ("intensity", 0.0f);
    const auto [in, out] = session.play (17.0);
    EXPECT_EQ (session.statesSeen, 0b001);
    for (int i = 0; i < in.getNumSamples(); ++i)
        ASSERT_EQ (out.getSample (0, i), in.getSample (0, i)) << i;
}

struct EndCase
{
    bool duck;
    bool limiter;
    float stopIntensity; // 100: the fill plays on to the drop
};

class FillStop : public ::testing::TestWithParam<EndCase> {};

// A smooth track and a smooth fill sample, so that any click at the end is the engine's own.
TEST_P (FillStop, TheStepAcrossTheEndIsNoLargerThanTheStepsOfTheFillsLastBeat)
{
    const auto [duck, limiter, stopIntensity] = GetParam();
    FillSession session;
    auto& h = session.harness;
    // A sine in one channel and a cosine in the other: wherever the fill
    // ends, one channel is loud. Whole periods: the sample ends as it starts.
    SampleAsset smooth;
    smooth.sampleRate = 48000.0;
    smooth.audio.setSize (2, 9600);
    for (int i = 0; i < 9600; ++i)
        for (int c = 0; c < 2; ++c)
            smooth.audio.setSample (c, i, 0.8f * (float) std::sin (juce::MathConstants<double>::twoPi * (200.0 * i / 48000.0 + 0.25 * c)));
    editFactoryBank (h.processor, [&smooth] (FactoryBank::Assets& bank) { bank[0] = std::move (smooth); });
    h.processor.buildBlendMode.store (duck);
    h.setParameter ("limiter", limiter ? 1.0f : 0.0f);

    // Mid-fill, on a block edge, the intensity falls; or the fill reaches the drop inside a block.
    const int block = 64;
    const bool drop = stopIntensity >= 100.0f;
    const int end = drop ? session.sampleAt (16.0) : block * (session.sampleAt (15.8) / block);
    const int n = block * (end / block + 64);
    juce::AudioBuffer<float> in (2, n), out (2, n);
    signals::sine (in, 110.0, 0.5f, h.sampleRate);
    for (int done = 0; done < n; done += block)
    {
        if (done == end && ! drop)
            h.setParameter ("intensity", stopIntensity);
        juce::AudioBuffer<float> b (2, block);
        for (int c = 0; c < 2; ++c)
            b.copyFrom (c, 0, in, c, done, block);
        h.process (b);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, done, b, c, 0, block);
    }

    const int beat = session.sampleAt (1.0), fade = 144;
    for (int c = 0; c < 2; ++c)
    {
        float inside = 0.0f, across = 0.0f, added = 0.0f;
        for (int i = end - beat + 1; i < end; ++i)
        {
            inside = std::max (inside, std::abs (out.getSample (c, i) - out.getSample (c, i - 1)));
            added = std::max (added, std::abs (out.getSample (c, i) - in.getSample (c, i)));
        }
        ASSERT_GT (added, 0.1f) << "the fill sounds in its last beat";
        for (int i = end; i <= end + fade; ++i)
            across = std::max (across, std::abs (out.getSample (c, i) - out.getSample (c, i - 1)));
        EXPECT_LE (across, inside) << c;
        // The track returns as it came.
        for (int i = end + fade; i < n; ++i)
            ASSERT_EQ (out.getSample (c, i), in.getSample (c, i)) << c << " " << i;
    }
}

std::vector<EndCase> endCases()
{
    std::vector<EndCase> cases;
    for (const bool duck : { false, true })
        for (const bool limiter : { false, true })
            for (const float stop : { 100.0f, 40.0f, 0.0f })
                cases.push_back ({ duck, limiter, stop });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (DropAndStop, FillStop, ::testing::ValuesIn (endCases()),
                          [] (const auto& info) {
                              const auto& e = info.param;
                              return std::string (e.duck ? "Duck" : "Replace") + (e.limiter ? "Limited" : "Unlimited")
                                   + (e.stopIntensity >= 100.0f ? "AtTheDrop" : "IntensityTo" + std::to_string ((int) e.stopIntensity));
                          });
} // namespace
