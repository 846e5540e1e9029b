/*
 * Feeds test signals through a processor's observeSampleInput and checks what its input follower
 * and key tracker hold afterwards. Observer prepares a processor at 48 kHz and hands each buffer
 * over in blocks of at most 512 samples. The follower's state carries on from one observe call to
 * the next, so a test can build a level up and then let it fade. The envelope is a squared level,
 * so its square root is what compares with an amplitude.
 */
#include "support/FillFixtures.h"
#include "support/ParameterValues.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

namespace
{
juce::AudioBuffer<float> sine (float amplitude, int n, int channels = 1)
{
    juce::AudioBuffer<float> b (channels, n);
    signals::sine (b, 1000.0, amplitude, 48000.0);
    return b;
}

struct Observer
{
    Observer() { processor.prepareToPlay (48000.0, 512); }

    // The default of 19200 samples per beat is 0.4 s at 48 kHz, or 150 beats per minute. A length
    // that is no multiple of 512 ends in a short block: 4800 samples make nine full blocks and one
    // of 192.
    void observe (const juce::AudioBuffer<float>& b, bool playing = true, double samplesPerBeat = 19200.0)
    {
        for (int start = 0; start < b.getNumSamples(); start += 512)
        {
            const int n = std::min (512, b.getNumSamples() - start);
            juce::AudioBuffer<float> block (b.getNumChannels(), n);
            for (int c = 0; c < b.getNumChannels(); ++c)
                block.copyFrom (c, 0, b, c, start, n);
            processor.observeSampleInput (block, playing, samplesPerBeat);
        }
    }

    FillInputFollower& follower() { return processor.sampleBuildEngine.inputFollower; }

    GrimvaneProcessor processor;
};

TEST (InputObserver, AQuietSineBecomesPresentOnceItsLevelBuildsUp)
{
    Observer o;
    o.observe (sine (0.005f, 1)); // sin 0
    EXPECT_FALSE (o.follower().inputActive);
    o.observe (sine (0.005f, 48000));
    EXPECT_TRUE (o.follower().inputActive);
    // Still at the full reload of one beat, because the sine was present up to the last block.
    EXPECT_EQ (o.follower().recentInputSamples, 19200);
    const float rms = std::sqrt (o.follower().inputEnvelope);
    // A sine with a peak of 0.005 has a true RMS of 0.005 / sqrt 2, about 0.00354.
    EXPECT_GT (rms, 0.0035f); // rising faster than falling, it leans to the peaks
    EXPECT_LT (rms, 0.005f);

    // Fading to a peak of 0.0002: still active, no longer present, so the countdown runs out.
    o.observe (sine (0.0002f, 4800));
    EXPECT_TRUE (o.follower().inputActive);
    EXPECT_EQ (o.follower().recentInputSamples, 19200 - 4800);
}

TEST (InputObserver, ASineOf00002IsNeverPresent)
{
    Observer o;
    o.observe (sine (0.0002f, 96000));
    EXPECT_FALSE (o.follower().inputActive);
    EXPECT_EQ (o.follower().recentInputSamples, 0);
}

TEST (InputObserver, ATransportThatDoesNotPlayChangesNothing)
{
    Observer o;
    o.observe (sine (0.5f, 4800), false);
    EXPECT_EQ (o.follower().inputEnvelope, 0.0f);
    EXPECT_FALSE (o.follower().inputActive);
    EXPECT_EQ (o.follower().recentInputSamples, 0);
}

TEST (InputObserver, ANotANumberChannelIsIgnored)
{
    Observer o;
    auto b = sine (0.5f, 4800, 2);
    // Channel 0 keeps its sine, so the level has to come from it alone. A single NaN let into the
    // envelope would stay, as arithmetic on NaN gives NaN again.
    for (int i = 0; i < b.getNumSamples(); ++i)
        b.setSample (1, i, std::nanf (""));
    o.observe (b);
    EXPECT_TRUE (std::isfinite (o.follower().inputEnvelope));
    EXPECT_GT (o.follower().inputEnvelope, 0.0f);
    EXPECT_TRUE (o.follower().inputActive);
    EXPECT_GT (o.follower().recentInputSamples, 0);
}

TEST (InputObserver, TheCountdownLastsABeatAndAtMostTwoSeconds)
{
    // Three seconds at 44.1 kHz, 132300 samples, come down to 88200, while beats below one sample,
    // negative or NaN give 1. The value 1e300 does not fit an int32_t, so the limit has to apply
    // before the conversion.
    const std::tuple<double, double, int32_t> cases[] {
        { 22050.0, 44100.0, 22050 }, { 44100.0, 44100.0, 44100 }, { 132300.0, 44100.0, 88200 },
        { 0.4, 44100.0, 1 },         { -5.0, 44100.0, 1 },        { std::nan (""), 44100.0, 1 },
        { INFINITY, 48000.0, 96000 }, { 1.0e300, 48000.0, 96000 },
    };
    for (const auto& [samplesPerBeat, rate, reload] : cases)
        EXPECT_EQ (FillInputFollower::reloadFor (samplesPerBeat, rate), reload) << samplesPerBeat;
}

TEST (InputObserver, AResetForgetsTheTrackOnlyWhenTheKeyIsForgotten)
{
    Observer o;
    o.observe (sine (0.5f, 4800));
    o.processor.sampleBuildEngine.invalidateRealtime (false);
    EXPECT_GT (o.follower().recentInputSamples, 0);
    // Read between the two resets, so the + 1 below counts the second one alone.
    const auto generation = o.processor.sampleBuildEngine.keyTracker.generation.load();
    o.processor.sampleBuildEngine.invalidateRealtime (true);
    EXPECT_EQ (o.follower().recentInputSamples, 0);
    EXPECT_EQ (o.follower().inputEnvelope, 0.0f);
    EXPECT_EQ (o.processor.sampleBuildEngine.keyTracker.generation.load(), generation + 1);
}
// The tracker's ring has no storage in this system; given some, the feed shows what it would queue.
TEST (InputObserver, OffersTheTrackToTheKeyTrackerOnlyInAutoMode)
{
    struct Case
    {
        float keyMode;
        int channels;
        float expected; // the first fed sample, left 0.4 and right -0.8 (or NaN)
        bool nanRight;
    };
    // Stereo is mixed as 0.75 left plus 0.25 right: 0.3 - 0.2 = 0.1. With NaN on the right, the
    // left keeps its weight and gives 0.3; mono passes 0.4 unweighted.
    const Case cases[] { { 1.0f, 1, 0.4f, false }, { 1.0f, 2, 0.75f * 0.4f - 0.25f * 0.8f, false },
                         { 1.0f, 2, 0.75f * 0.4f, true }, { 2.0f, 2, 0.0f, false }, { 0.0f, 1, 0.0f, false } };
    for (const auto& c : cases)
    {
        Observer o;
        setPlainValue (o.processor, "buildKeyMode", c.keyMode);
        auto& tracker = o.processor.sampleBuildEngine.keyTracker;
        tracker.inputRing.resize (8);
        juce::AudioBuffer<float> b (c.channels, 20);
        for (int i = 0; i < 20; ++i)
        {
            b.setSample (0, i, 0.4f);
            if (c.channels > 1)
                b.setSample (1, i, c.nanRight ? std::nanf ("") : -0.8f);
        }
        o.observe (b);
        const bool feeds = c.keyMode == 1.0f;
        EXPECT_EQ (tracker.samplesWritten.load(), feeds ? 8u : 0u) << c.keyMode; // a full ring drops the rest
        EXPECT_FLOAT_EQ (tracker.inputRing[0].sample, c.expected) << c.keyMode << " " << c.channels;
        EXPECT_EQ (tracker.inputRing[0].generation, feeds ? (int32_t) tracker.generation.load() : 0);
    }
}
} // namespace
