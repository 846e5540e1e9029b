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
    const int hit = session.sampleAt (15.5), drop = session.sampleAt (16.0);
    bool changed = false;
    for (int c = 0; c < 2; ++c)
        for (int i = session.sampleAt (1.0); i < in.getNumSamples(); ++i)
        {
            const bool inside = i >= hit && i < drop;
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
} // namespace
