#include "engines/AirBand.h"
#include "engines/AirRun.h"
#include "engines/JetSweep.h"
#include "engines/PulseClock.h"
#include "engines/ShepardGlide.h"
#include "engines/TransitionFxEngine.h"

#include "support/ModuleFixture.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <span>
#include <vector>

namespace
{
TEST (AirNoise, FollowsTheDrand48SequenceFromItsSeed)
{
    // The C library's generator, started from the same 48-bit state.
    unsigned short seed[3] { 0x5232, 0x4B56, 0x0000 };
    seed48 (seed);

    uint64_t state = TransitionFxEngine::noiseSeed;
    for (int i = 0; i < 10000; ++i)
    {
        const auto bits = (uint32_t) std::ldexp (drand48(), 32);
        const float unit = std::min ((float) bits * 0x1p-32f, 1.0f - 0x1p-23f);
        ASSERT_EQ (nextAirNoise (state), 2.0f * unit - 1.0f) << "draw " << i;
    }
}

TEST (AirNoise, IsZeroMeanAndInsideMinusOneToOne)
{
    uint64_t state = TransitionFxEngine::noiseSeed;
    double sum = 0.0;
    float lowest = 1.0f, highest = -1.0f;
    constexpr int draws = 200000;
    for (int i = 0; i < draws; ++i)
    {
        const float v = nextAirNoise (state);
        sum += v;
        lowest = std::min (lowest, v);
        highest = std::max (highest, v);
    }
    EXPECT_NEAR (sum / draws, 0.0, 0.01);
    EXPECT_GE (lowest, -1.0f);
    EXPECT_LT (highest, 1.0f);
    EXPECT_LT (lowest, -0.999f);
    EXPECT_GT (highest, 0.999f);
}

TEST (AirNoise, RunsOfDrawsMatchSingleDraws)
{
    // Runs of every length the engine asks for (one channel or two, whole
    // chunks or short ones), in a shuffled order: the same bits as one draw
    // at a time, and the state left where those leave it.
    uint64_t single = TransitionFxEngine::noiseSeed, runs = single;
    juce::Random random (11);
    air::NoiseRun out;
    for (int run = 0; run < 3000; ++run)
    {
        const auto length = (size_t) random.nextInt ((int) air::maximumNoiseRun + 1);
        air::fillNoise (runs, out, length);
        for (size_t i = 0; i < length; ++i)
            ASSERT_EQ (out[i], nextAirNoise (single)) << "run " << run << ", draw " << i;
        ASSERT_EQ (runs, single) << "run " << run << " of " << length;
    }
}

// The band-pass tap of the state-variable filter in double precision, tuned
// from the exact tangent: what both float filters approximate.
struct ExactBandPass
{
    double step (int c, double x)
    {
        const double high = h * (x - z1[c] * (g + r2) - z2[c]);
        const double band = high * g + z1[c];
        z1[c] = high * g + band;
        z2[c] = band * g + (band * g + z2[c]);
        return band;
    }

    void tune (double hz, double resonance, double rate)
    {
        g = std::tan (M_PI * hz / rate);
        r2 = 1.0 / resonance;
        h = 1.0 / (1.0 + r2 * g + g * g);
    }

    double g = 0.0, r2 = 0.0, h = 0.0;
    double z1[2] {}, z2[2] {};
};

TEST (AirBand, StateStepMatchesJucesBandPassWhileSweeping)
{
    // Stereo noise through JUCE's band-pass and the state step, retuned every
    // 16 samples as AIR is: centres swept from 80 Hz to the ceiling and back
    // and jumping at random (an intensity jump), resonances 1.2 .. 2.2, at
    // four rates, ten seconds each. The step keeps within 2.5e-6 of JUCE's
    // output relative to its peak (both round differently), and it is no
    // further from the filter in double precision than JUCE's own is.
    for (const double rate : { 22050.0, 44100.0, 48000.0, 96000.0 })
    {
        juce::dsp::StateVariableTPTFilter<float> stock;
        SweepFilter tuning;
        ExactBandPass exact;
        const juce::dsp::ProcessSpec spec { rate, 16, 2 };
        stock.prepare (spec);
        tuning.prepare (spec);
        stock.setType (juce::dsp::StateVariableTPTFilterType::bandpass);
        auto state = air::BandPass::packed (tuning.stereoIntegrators());
        const float ceiling = std::min (18000.0f, 0.45f * (float) rate);
        juce::Random random (7);
        uint64_t noise = TransitionFxEngine::noiseSeed;
        float worst = 0.0f, peak = 0.0f;
        double stepError = 0.0, stockError = 0.0;
        const int chunks = (int) (10.0 * rate / 16.0);
        for (int chunk = 0; chunk < chunks; ++chunk)
        {
            const double s = 0.5 - 0.5 * std::cos (2.0 * M_PI * 4.0 * chunk / chunks);
            const float amount = random.nextInt (50) == 0 ? random.nextFloat() : (float) s;
            const auto centre = (float) (80.0 * std::pow (ceiling / 80.0, amount));
            const float resonance = 1.2f + amount;
            stock.setCutoffFrequency (centre);
            stock.setResonance (resonance);
            tuning.tune (centre, resonance);
            exact.tune (centre, resonance, rate);
            const air::BandPass bandPass (tuning);
            for (int i = 0; i < 16; ++i)
            {
                const float x[2] { nextAirNoise (noise), nextAirNoise (noise) };
                const auto band = bandPass.step (state, SweepFilter::Stereo { x[0], x[1], x[0], x[1] });
                for (int c = 0; c < 2; ++c)
                {
                    const float expected = stock.processSample (c, x[c]);
                    const double exactBand = exact.step (c, x[c]);
                    worst = std::max (worst, std::abs (band[c] - expected));
                    peak = std::max (peak, std::abs (expected));
                    stepError = std::max (stepError, std::abs (band[c] - exactBand));
                    stockError = std::max (stockError, std::abs (expected - exactBand));
                }
            }
        }
        EXPECT_GT (peak, 0.5f) << rate;
        EXPECT_LE (worst, 2.5e-6f * peak) << rate << " Hz: " << worst << " of " << peak;
        EXPECT_LE (stepError, stockError) << rate << " Hz";
    }
}

TEST (AirBand, CentreSweepsFromStartToEnd)
{
    EXPECT_FLOAT_EQ (airCentreHz (900.0f, 12000.0f, 0.0f, 48000.0), 900.0f);
    EXPECT_NEAR (airCentreHz (900.0f, 12000.0f, 0.5f, 48000.0), 3286.3f, 0.5f);
    EXPECT_FLOAT_EQ (airCentreHz (900.0f, 12000.0f, 1.0f, 48000.0), 12000.0f);
    EXPECT_FLOAT_EQ (airCentreHz (900.0f, 12000.0f, 2.0f, 48000.0), 12000.0f);
    EXPECT_FLOAT_EQ (airCentreHz (40.0f, 9000.0f, 0.0f, 48000.0), 80.0f);
    EXPECT_FLOAT_EQ (airCentreHz (900.0f, 30000.0f, 1.0f, 96000.0), 18000.0f);
}

TEST (AirBand, CentreStaysBelowNyquistAtLowSampleRates)
{
    EXPECT_FLOAT_EQ (airCentreHz (900.0f, 12000.0f, 1.0f, 24000.0), 10800.0f);
    EXPECT_FLOAT_EQ (airCentreHz (900.0f, 12000.0f, 1.0f, 22050.0), 9922.5f);
    EXPECT_FLOAT_EQ (airCentreHz (900.0f, 12000.0f, 1.0f, 40000.0), 12000.0f);
}

TEST (AirBand, CentreMatchesThePowerOfTheBandAcrossEveryAmount)
{
    // The bands of the factory programs and a falling one, amounts 0 .. 1.1
    // in steps of 1e-5, three rates: within two units in the last place of
    // start * powf (end / start, amount), exactly the start at amount 0.
    const float bands[][2] { { 1200.0f, 9000.0f }, { 900.0f, 12000.0f }, { 40.0f, 9000.0f }, { 12000.0f, 300.0f } };
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& band : bands)
        {
            const float ceiling = std::min (18000.0f, 0.45f * (float) rate);
            float worst = 0.0f;
            for (int i = 0; i <= 110000; ++i)
            {
                const float amount = (float) i * 1.0e-5f;
                const float power = band[0] * std::pow (band[1] / std::max (band[0], 80.0f), std::min (amount, 1.0f));
                const float expected = std::min (std::max (power, 80.0f), ceiling);
                const float centre = airCentreHz (band[0], band[1], amount, rate);
                worst = std::max (worst, std::abs (centre - expected) / expected);
                if (i == 0)
                {
                    ASSERT_EQ (centre, std::min (std::max (band[0], 80.0f), ceiling));
                }
            }
            EXPECT_LE (worst, 2.5e-7f) << band[0] << " .. " << band[1] << " Hz at " << rate;
        }
}

TEST (AirBand, RememberedCentreFollowsEveryChangeOfItsInputs)
{
    // Repeats, then each input changed alone, and an amount that is not a
    // number: always what airCentreHz gives for the inputs of that call.
    struct Inputs
    {
        float startHz, endHz, amount;
        double sampleRate;
    };
    AirCentre centre;
    for (const auto in : { Inputs { 900.0f, 12000.0f, 0.5f, 48000.0 }, Inputs { 900.0f, 12000.0f, 0.5f, 48000.0 },
                           Inputs { 900.0f, 12000.0f, 0.6f, 48000.0 }, Inputs { 1200.0f, 12000.0f, 0.6f, 48000.0 },
                           Inputs { 1200.0f, 9000.0f, 0.6f, 48000.0 }, Inputs { 1200.0f, 9000.0f, 0.6f, 96000.0 },
                           Inputs { 900.0f, 12000.0f, 1.0f, 22050.0 }, Inputs { 900.0f, 12000.0f, NAN, 22050.0 },
                           Inputs { 900.0f, 12000.0f, 0.5f, 48000.0 } })
    {
        const float expected = airCentreHz (in.startHz, in.endHz, in.amount, in.sampleRate);
        const float remembered = centre (in.startHz, in.endHz, in.amount, in.sampleRate);
        if (std::isnan (expected))
            EXPECT_TRUE (std::isnan (remembered));
        else
            EXPECT_EQ (remembered, expected) << in.startHz << " " << in.endHz << " " << in.amount << " " << in.sampleRate;
    }
}

TEST (AirBand, TheBandPassStaysBoundedAt22050Hz)
{
    // Air Pressure's top end at the lowest common rate, at full amount.
    juce::dsp::StateVariableTPTFilter<float> filter;
    filter.prepare ({ 22050.0, 64, 1 });
    filter.setType (juce::dsp::StateVariableTPTFilterType::bandpass);
    filter.setCutoffFrequency (airCentreHz (900.0f, 12000.0f, 1.0f, 22050.0));
    filter.setResonance (2.2f);

    uint64_t state = TransitionFxEngine::noiseSeed;
    float peak = 0.0f;
    for (int i = 0; i < 22050; ++i)
        peak = std::max (peak, std::abs (filter.processSample (0, nextAirNoise (state))));
    EXPECT_TRUE (std::isfinite (peak));
    EXPECT_LT (peak, 4.0f);
}

struct Glide
{
    explicit Glide (double semitonesPerSecond, double sampleRate)
        : step (semitonesPerSecond / 12.0 / sampleRate), rate (sampleRate)
    {
    }

    float next() { return nextShepardSample (position, phases, step, rate); }

    double position = 0.0;
    std::array<double, shepardPartials> phases {};
    double step, rate;
};

TEST (ShepardGlide, WrapsOncePerSecondAt12SemitonesPerSecond)
{
    Glide glide (12.0, 48000.0);
    std::vector<int> wraps;
    for (int i = 0; i < 3 * 48000 + 10; ++i)
    {
        const double before = glide.position;
        glide.next();
        if (glide.position < before)
            wraps.push_back (i + 1);
    }
    ASSERT_EQ (wraps.size(), 3u);
    for (size_t w = 0; w < wraps.size(); ++w)
        EXPECT_NEAR (wraps[w], 48000 * (int) (w + 1), 1) << "wrap " << w;
}

TEST (ShepardGlide, StaysContinuousAcrossEveryWrap)
{
    // Ten wraps at 44.1 kHz. Across a wrap only the top partial (weight 0.044)
    // leaves and a new one enters at phase 0, so the step there is no larger
    // than the glide's ordinary sample-to-sample movement.
    Glide glide (12.0, 44100.0);
    float previous = glide.next();
    float largestStep = 0.0f, largestWrapStep = 0.0f;
    bool wrapped = false;
    for (int i = 0; i < 10 * 44100 + 100; ++i)
    {
        const double before = glide.position;
        const float v = glide.next();
        // The sample after a position wrap is the first one with the moved partials.
        float& largest = wrapped ? largestWrapStep : largestStep;
        largest = std::max (largest, std::abs (v - previous));
        wrapped = glide.position < before;
        previous = v;
    }
    EXPECT_GT (largestStep, 0.0f);
    EXPECT_LT (largestWrapStep, largestStep + 0.03f);
}

TEST (ShepardGlide, OutputIsANormalisedMixOfSines)
{
    Glide glide (10.0, 48000.0);
    float peak = 0.0f;
    for (int i = 0; i < 48000; ++i)
        peak = std::max (peak, std::abs (glide.next()));
    EXPECT_LE (peak, 1.0f);
    EXPECT_GT (peak, 0.3f);
}

// The glide straight from its definition, with the maths library, one sample
// at a time; weights and sines summed in single precision.
struct DirectGlide
{
    float next()
    {
        float sum = 0.0f, weights = 0.0f;
        for (size_t k = 0; k < phases.size(); ++k)
        {
            const double x = position + (double) k;
            phases[k] += 2.0 * M_PI * 42.0 * std::exp2 (x) / rate;
            if (phases[k] >= 2.0 * M_PI)
                phases[k] -= 2.0 * M_PI;
            const double z = (x - 2.8) / 1.28;
            const auto w = (float) std::exp (-0.5 * z * z);
            sum += w * (float) std::sin (phases[k]);
            weights += w;
        }
        position += step;
        if (position >= 1.0)
        {
            position -= 1.0;
            for (size_t k = phases.size() - 1; k > 0; --k)
                phases[k] = phases[k - 1];
            phases[0] = 0.0;
        }
        return sum / std::max (weights, 0.001f);
    }

    // The largest difference between a rendered run and the next samples of the direct sum.
    float worstOver (std::span<const float> run)
    {
        float worst = 0.0f;
        for (const float y : run)
            worst = std::max (worst, std::abs (y - next()));
        return worst;
    }

    // Whether a render that ended at this position and these phases kept to the direct sum's.
    testing::AssertionResult sameState (double renderedPosition, const std::array<double, shepardPartials>& renderedPhases) const
    {
        if (std::abs (renderedPosition - position) > 1.0e-9)
            return testing::AssertionFailure() << "position " << renderedPosition << ", direct " << position;
        for (size_t k = 0; k < phases.size(); ++k)
            if (std::abs (std::remainder (renderedPhases[k] - phases[k], 2.0 * M_PI)) > 1.0e-8)
                return testing::AssertionFailure() << "partial " << k << " at " << renderedPhases[k] << ", direct " << phases[k];
        return testing::AssertionSuccess();
    }

    double step, rate;
    double position = 0.0;
    std::array<double, shepardPartials> phases {};
};

TEST (ShepardGlide, RenderedRunsMatchTheDirectSumOfSines)
{
    // Twelve seconds of glide in uneven runs (1 to 40 samples, so runs start
    // anywhere and cross wraps), at rates where the step's turn is taken
    // whole and where it has to be halved, and at glide speeds up to 48
    // semitones a second: within a float's resolution of the direct sum,
    // with the phases kept exactly.
    struct Case
    {
        double rate, semitonesPerSecond;
    };
    for (const auto c : { Case { 44100.0, 10.0 }, Case { 48000.0, 48.0 }, Case { 96000.0, 10.0 },
                          Case { 22050.0, 24.0 }, Case { 1000.0, 10.0 }, Case { 200.0, 30.0 } })
    {
        const double step = c.semitonesPerSecond / 12.0 / c.rate;
        DirectGlide direct { step, c.rate };
        double position = 0.0;
        std::array<double, shepardPartials> phases {};
        juce::Random runs (17);
        std::array<float, 40> out;
        float worst = 0.0f;
        int wraps = 0;
        for (int done = 0; done < (int) (12.0 * c.rate);)
        {
            const auto length = (size_t) runs.nextInt ({ 1, 41 });
            const double before = position;
            renderShepardGlide (position, phases, step, c.rate, std::span (out.data(), length));
            wraps += position < before ? 1 : 0;
            worst = std::max (worst, direct.worstOver (std::span (out.data(), length)));
            done += (int) length;
            ASSERT_TRUE (direct.sameState (position, phases)) << c.rate << " Hz";
        }
        EXPECT_GE (wraps, (int) (c.semitonesPerSecond / 12.0 * 12.0) - 1) << c.rate;
        EXPECT_LE (worst, 2.0e-7f) << c.rate << " Hz, " << c.semitonesPerSecond << " semitones/s";
    }
}

TEST (ShepardGlide, CarriedRendersMatchTheDirectSumOfSines)
{
    // Renders that carry their sines and cosines from one to the next, as the
    // engine runs them, in 16-sample chunks or uneven ones: twenty seconds
    // with the glide speed changed halfway (the factors worked out again) and
    // the position and phases reset at a quarter and three quarters, as a
    // transport reset does (the carried values no longer fit and are
    // dropped). Many carried stretches of 64 runs, many wraps: within a
    // float's resolution of the direct sum throughout.
    struct Case
    {
        double rate, semitonesPerSecond, laterSemitonesPerSecond;
        bool unevenChunks;
    };
    for (const auto c : { Case { 44100.0, 10.0, 30.0, false }, Case { 48000.0, 48.0, 10.0, true },
                          Case { 96000.0, 10.0, 12.0, false }, Case { 22050.0, 24.0, 5.0, true } })
    {
        const int total = (int) (20.0 * c.rate);
        DirectGlide direct { c.semitonesPerSecond / 12.0 / c.rate, c.rate };
        double position = 0.0;
        std::array<double, shepardPartials> phases {};
        shepard::Carry carry;
        juce::Random runs (23);
        std::array<float, 40> out;
        float worst = 0.0f;
        int wraps = 0;
        bool resetEarly = false, changedSpeed = false, resetLate = false;
        for (int done = 0; done < total;)
        {
            if (! resetEarly && done >= total / 4)
            {
                resetEarly = true;
                position = direct.position = 0.0;
                phases.fill (0.0);
                direct.phases.fill (0.0);
            }
            if (! changedSpeed && done >= total / 2)
            {
                changedSpeed = true;
                direct.step = c.laterSemitonesPerSecond / 12.0 / c.rate;
            }
            if (! resetLate && done >= 3 * total / 4)
            {
                resetLate = true;
                position = direct.position = 0.0;
                phases.fill (0.0);
                direct.phases.fill (0.0);
            }
            const auto length = c.unevenChunks ? (size_t) runs.nextInt ({ 1, 41 }) : size_t { 16 };
            const double before = position;
            renderShepardGlide (position, phases, direct.step, c.rate, std::span (out.data(), length), carry);
            wraps += position < before ? 1 : 0;
            worst = std::max (worst, direct.worstOver (std::span (out.data(), length)));
            done += (int) length;
            ASSERT_TRUE (direct.sameState (position, phases)) << c.rate << " Hz at " << done;
        }
        EXPECT_GE (wraps, 10) << c.rate;
        EXPECT_LE (worst, 2.0e-7f) << c.rate << " Hz, " << c.semitonesPerSecond << " semitones/s";
    }
}

TEST (JetSweep, DelayRunsFrom055MsUpToDepthTimes8Ms)
{
    EXPECT_NEAR (jetDelaySamples (0.78f, 0.0, 48000.0), 26.4f, 1.0e-3f);
    EXPECT_NEAR (jetDelaySamples (0.78f, 1.0, 48000.0), 26.4f + 0.78f * 384.0f, 1.0e-2f);
    EXPECT_FLOAT_EQ (jetDelaySamples (1.0f, 1.0, 3.0e6), jetLongestDelay);
    EXPECT_NEAR (jetLfo (0.0, 0), 0.5, 1.0e-12);
    EXPECT_NEAR (jetLfo (0.0, 1), 0.5 + 0.5 * std::sin (2.03), 1.0e-12);
    EXPECT_LT (jetSamplesSinceReady (28, 26.4f), 0) << "not ready";
    EXPECT_GE (jetSamplesSinceReady (29, 26.4f), 0) << "ready";
}

// Both channels' taps at once against the delay and split of each channel
// alone, bit for bit: over whole turns of the LFO, at depths and rates that
// reach past the line's end, on a short line that clamps what the delay
// allows, and for a sine and cosine beyond the unit circle or not finite.
TEST (JetSweep, PairedTapsMatchEachChannelsDelayAndSplit)
{
    const auto bits = [] (float x) { return std::bit_cast<uint32_t> (x); };
    struct Case
    {
        float depth;
        double sampleRate;
        int capacity;
    };
    for (const Case c : { Case { 0.78f, 48000.0, 16384 }, Case { 0.0f, 44100.0, 16384 }, Case { 1.0f, 8000.0, 16384 },
                          Case { 1.0f, 3.0e6, 16384 }, Case { 0.9f, 96000.0, 300 } })
    {
        LinearDelayLine line;
        line.prepare (2, c.capacity);
        std::vector<std::pair<double, double>> points;
        for (int i = 0; i < 5000; ++i)
            points.emplace_back (std::sin (i * 0.0137), std::cos (i * 0.0137));
        for (const double beyond : { -3.0, 3.0, 1.0e300, -1.0e300, std::nan ("") })
        {
            points.emplace_back (beyond, 0.0);
            points.emplace_back (0.0, beyond);
        }
        for (const auto& [sine, cosine] : points)
        {
            JetTaps taps;
            jetTaps (polynomial::Double2 { sine, sine * jetCosOffset + cosine * jetSinOffset }, c.depth, c.sampleRate, line, taps);
            for (int channel = 0; channel < 2; ++channel)
            {
                const float delay = jetDelaySamples (c.depth, jetLfo (sine, cosine, channel), c.sampleRate);
                const auto tap = line.tapAt (delay);
                ASSERT_EQ (bits (taps.delay[channel]), bits (delay)) << sine << ", " << cosine << " channel " << channel;
                ASSERT_EQ (taps.tap[channel].whole, tap.whole) << sine << ", " << cosine << " channel " << channel;
                ASSERT_EQ (bits (taps.tap[channel].fraction), bits (tap.fraction)) << sine << ", " << cosine;
            }
        }
    }
}

// Over a chunk, at LFO rates from the slowest program's up to the top of the
// audio band and from phases round the turn, both channels' waves stay on the
// sines of the summed phase (and of it plus 2.03), and the delays they make
// are the ones the exact LFO makes to within a float's rounding.
TEST (JetSweep, ChunkWavesStayOnThePhase)
{
    for (const double step : { 1.0e-5, 3.4e-5, 2.0e-3, 0.3, 2.9 })
    {
        JetLfoSteps steps;
        steps.prepare (step);
        for (const double start : { 0.0, 1.0, 3.14, 4.0, 6.28 })
            for (size_t i = 0; i < JetLfoSteps::length; ++i)
            {
                const double phase = start + (double) i * step;
                const auto wave = steps.waveAt (i, std::sin (start), std::cos (start));
                ASSERT_NEAR (wave[0], std::sin (phase), 5.0e-14) << step << " from " << start << " after " << i;
                ASSERT_NEAR (wave[1], std::sin (phase + 2.03), 5.0e-14) << step << " from " << start << " after " << i;
                const float delay = jetDelaySamples (0.78f, 0.5 + 0.5 * wave[1], 96000.0);
                const float exact = jetDelaySamples (0.78f, 0.5 + 0.5 * std::sin (phase + 2.03), 96000.0);
                ASSERT_NEAR (delay, exact, 2.4e-7f * exact) << step << " from " << start << " after " << i;
            }
    }
}

TEST (PulseGain, DipsAtEachPeriodStartAndRecovers)
{
    EXPECT_FLOAT_EQ (pulseGain (3.0, 0.7f), 0.3f);
    EXPECT_NEAR (pulseGain (3.0 - 1.0e-9, 0.7f), 1.0 - 0.7 * std::exp (-6.5), 1.0e-6);
    EXPECT_NEAR (pulseGain (2.5, 0.7f), 1.0 - 0.7 * std::exp (-3.25), 1.0e-6);
    EXPECT_FLOAT_EQ (pulseGain (-0.25, 0.5f), (float) (1.0 - 0.5 * std::exp (-6.5 * 0.75)));
}

TEST (PulseGain, RenderedChunksMatchTheGainAtEverySample)
{
    // Tempos from 40 to 999 BPM and beyond (several period starts in one
    // chunk), starts on the beat, just before it and negative, periods from
    // the shortest up: every chunk's gains within a float's resolution of
    // pulseGain at each sample's position, and exactly 1 - depth on every
    // sample that lands on a period start.
    struct Case
    {
        double samplesPerBeat, period, start;
    };
    for (const auto c : { Case { 24000.0, 1.0, 0.0 }, Case { 22050.0, 0.5, 3.0 - 1.0e-12 }, Case { 72000.0, 4.0, -2.3 },
                          Case { 2648.6486, 0.03125, 17.123 }, Case { 9.0, 0.03125, 0.0 }, Case { 1.0e9, 1.0, 7.5 },
                          Case { 12345.678, 0.75, 1.0e6 + 0.1 } })
    {
        const float depth = 0.78f;
        std::array<float, 16> gains;
        float worst = 0.0f;
        int onStarts = 0;
        for (int chunk = 0; chunk < 20000; ++chunk)
        {
            const double start = c.start + chunk * 16 / c.samplesPerBeat;
            renderPulseGains (start, c.samplesPerBeat, c.period, depth, gains);
            for (int i = 0; i < 16; ++i)
            {
                const double position = (start + i / c.samplesPerBeat) / c.period;
                worst = std::max (worst, std::abs (gains[(size_t) i] - pulseGain (position, depth)));
                if (position == std::floor (position))
                {
                    ++onStarts;
                    ASSERT_EQ (gains[(size_t) i], 1.0f - depth) << "chunk " << chunk << " sample " << i;
                }
            }
        }
        EXPECT_LE (worst, 1.2e-7f) << c.samplesPerBeat << " samples a beat from " << c.start;
        if (c.samplesPerBeat == 24000.0)
        {
            EXPECT_GT (onStarts, 10) << "120 BPM at 48 kHz puts a sample on every beat";
        }
    }
}

TEST (PulseGain, RenderedChunksReadAnUnusablePositionAsAPeriodStart)
{
    // Positions that are not numbers or too large for a fraction, and a host
    // with no tempo at all: every sample sits at the dip, as pulseGain has it.
    struct Case
    {
        double start, samplesPerBeat;
    };
    std::array<float, 16> gains;
    for (const auto c : { Case { std::nan (""), 24000.0 }, Case { INFINITY, 24000.0 }, Case { 1.0e300, 24000.0 },
                          Case { 1.25, 0.0 } })
    {
        renderPulseGains (c.start, c.samplesPerBeat, 1.0, 0.5f, gains);
        for (const float g : gains)
            ASSERT_EQ (g, 0.5f) << c.start << ", " << c.samplesPerBeat;
    }
}

TEST (PulseClock, FollowsAPlayingHostAsItComes)
{
    PulseClock clock;
    EXPECT_DOUBLE_EQ (clock.chunkStart (true, 4.0, 16, 24000.0), 4.0);
    // A playing host that jumps is followed at once.
    EXPECT_DOUBLE_EQ (clock.chunkStart (true, 32.0, 16, 24000.0), 32.0);
}

TEST (PulseClock, RunsOnByItselfWhileTheHostIsStopped)
{
    // A stopped host reports 3.0 for every block; the pump's position must
    // advance by each chunk rather than restart at 3.0.
    PulseClock clock;
    double expected = 3.0;
    for (int chunk = 0; chunk < 3000; ++chunk)
    {
        ASSERT_NEAR (clock.chunkStart (false, 3.0, 16, 24000.0), expected, 1.0e-9) << "chunk " << chunk;
        expected += 16.0 / 24000.0;
    }
    // Playing again hands the position back to the host; after a restart a
    // stopped host's position is taken afresh.
    EXPECT_DOUBLE_EQ (clock.chunkStart (true, 9.0, 16, 24000.0), 9.0);
    clock.restart();
    EXPECT_DOUBLE_EQ (clock.chunkStart (false, 1.0, 16, 24000.0), 1.0);
}
TEST (GeneratedModules, StaySilentOnASilentInput)
{
    FxPreset preset;
    preset.noiseLevel = 0.5f;
    preset.shepardLevel = 0.18f;
    ModuleFixture fixture;
    auto buffer = silence (2, 4800);
    fixture.inChunks (buffer, [&] (juce::AudioBuffer<float>& chunk, const GrimvaneProcessor::HostFrame&) {
        fixture.processor.processInputFollower (chunk);
        fixture.processor.processFxAir (chunk, preset, 1.0f);
        fixture.processor.processFxRise (chunk, preset, 1.0f);
    });
    EXPECT_EQ (buffer.getMagnitude (0, 0, 4800), 0.0f);
    EXPECT_EQ (buffer.getMagnitude (1, 0, 4800), 0.0f);
}

TEST (GeneratedModules, AirRendersRepeatablyFromAFullReset)
{
    FxPreset preset;
    preset.noiseStartHz = 900.0f;
    preset.noiseEndHz = 12000.0f;
    preset.noiseLevel = 0.17f;
    ModuleFixture fixture;
    const auto render = [&] {
        fixture.processor.transitionFxEngine.resetFull();
        auto buffer = noise (2, 4800, 0.3f);
        fixture.inChunks (buffer, [&] (juce::AudioBuffer<float>& chunk, const GrimvaneProcessor::HostFrame&) {
            fixture.processor.processInputFollower (chunk);
            fixture.processor.processFxAir (chunk, preset, 0.8f);
        });
        return buffer;
    };
    const auto first = render();
    const auto second = render();
    const auto dry = noise (2, 4800, 0.3f);
    for (int i = 0; i < 4800; ++i)
        ASSERT_EQ (first.getSample (1, i), second.getSample (1, i)) << i;
    EXPECT_NE (first.getSample (1, 4000), dry.getSample (1, 4000));
}

TEST (GeneratedModules, AirAddsBandPassedNoiseDrawnChannelByChannel)
{
    // On a mono and a stereo track: the track plus JUCE's band-pass of the
    // noise, one draw per channel each sample in channel order, at the
    // followed level; within a float's rounding of that model.
    FxPreset preset;
    preset.noiseStartHz = 900.0f;
    preset.noiseEndHz = 12000.0f;
    preset.noiseLevel = 0.17f;
    const float amount = 0.8f;
    for (const int channels : { 1, 2 })
    {
        ModuleFixture fixture;
        juce::dsp::StateVariableTPTFilter<float> stock;
        stock.prepare ({ 48000.0, 16, (juce::uint32) channels });
        stock.setType (juce::dsp::StateVariableTPTFilterType::bandpass);
        stock.setCutoffFrequency (airCentreHz (900.0f, 12000.0f, amount, 48000.0));
        stock.setResonance (amount + 1.2f);
        uint64_t state = fixture.processor.transitionFxEngine.noiseState;

        auto buffer = noise (channels, 4800, 0.3f);
        const auto dry = noise (channels, 4800, 0.3f);
        float worst = 0.0f, largestAdded = 0.0f;
        int start = 0;
        fixture.inChunks (buffer, [&] (juce::AudioBuffer<float>& chunk, const GrimvaneProcessor::HostFrame&) {
            fixture.processor.processInputFollower (chunk);
            fixture.processor.processFxAir (chunk, preset, amount);
            const float* envelope = fixture.processor.transitionFxEngine.inputEnvelope.getReadPointer (0);
            for (int i = 0; i < chunk.getNumSamples(); ++i)
            {
                const float gain = 0.17f * amount * 0.25f * juce::jlimit (0.0f, 1.0f, 4.0f * envelope[i]);
                for (int c = 0; c < channels; ++c)
                {
                    const float added = stock.processSample (c, nextAirNoise (state)) * gain;
                    worst = std::max (worst, std::abs (chunk.getSample (c, i) - (dry.getSample (c, start + i) + added)));
                    largestAdded = std::max (largestAdded, std::abs (added));
                }
            }
            start += chunk.getNumSamples();
        });
        EXPECT_GT (largestAdded, 0.01f) << channels;
        EXPECT_LE (worst, 1.0e-6f) << channels << " channels";
    }
}

TEST (GeneratedModules, AirStaysBoundedAtLowSampleRates)
{
    // Air Pressure's band at full amount near Nyquist.
    for (const double rate : { 22050.0, 24000.0 })
    {
        FxPreset preset;
        preset.noiseStartHz = 900.0f;
        preset.noiseEndHz = 12000.0f;
        preset.noiseLevel = 0.17f;
        ModuleFixture fixture (rate);
        auto buffer = noise (2, (int) rate, 0.5f);
        fixture.inChunks (buffer, [&] (juce::AudioBuffer<float>& chunk, const GrimvaneProcessor::HostFrame&) {
            fixture.processor.processInputFollower (chunk);
            fixture.processor.processFxAir (chunk, preset, 2.0f);
        });
        EXPECT_LT (buffer.getMagnitude (0, 0, buffer.getNumSamples()), 2.0f) << rate;
    }
}

TEST (GeneratedModules, JetPassesDryUntilItsLineIsFresh)
{
    // Depth 0.78 at LFO 0.5 and 48 kHz: 176.16 samples of delay, so the first
    // 179 samples after an invalidation pass dry.
    FxPreset preset;
    preset.flangerDepth = 0.78f;
    preset.flangerMix = 0.62f;
    preset.flangerFeedback = 0.68f;
    ModuleFixture fixture;
    auto before = noise (2, 4800, 0.5f, 3);
    const auto jet = [&] (juce::AudioBuffer<float>& chunk, const GrimvaneProcessor::HostFrame&) {
        fixture.processor.processFxJet (chunk, preset, 1.0f);
    };
    fixture.inChunks (before, jet);
    fixture.processor.transitionFxEngine.invalidateRealtime();

    auto buffer = noise (2, 400, 0.5f, 4);
    const auto dry = noise (2, 400, 0.5f, 4);
    fixture.inChunks (buffer, jet);
    for (int i = 0; i < 179; ++i)
        ASSERT_EQ (buffer.getSample (0, i), dry.getSample (0, i)) << i;
    // The LFO lengthens the delay as it moves, so the wet sound follows a little later.
    EXPECT_NE (buffer.getSample (0, 200), dry.getSample (0, 200));
}

// The channels run through their own delays, so a mono track gets what the
// left channel of a stereo one gets, from the first dry samples on.
TEST (GeneratedModules, JetOnAMonoTrackMatchesTheLeftChannelOfAStereoOne)
{
    FxPreset preset;
    preset.flangerDepth = 0.78f;
    preset.flangerMix = 0.62f;
    preset.flangerFeedback = 0.68f;
    ModuleFixture stereoFixture, monoFixture;
    auto stereo = noise (2, 4800, 0.5f, 5);
    juce::AudioBuffer<float> mono (1, stereo.getNumSamples());
    mono.copyFrom (0, 0, stereo, 0, 0, stereo.getNumSamples());
    const auto jet = [&] (ModuleFixture& fixture, juce::AudioBuffer<float>& buffer) {
        fixture.inChunks (buffer, [&] (juce::AudioBuffer<float>& chunk, const GrimvaneProcessor::HostFrame&) {
            fixture.processor.processFxJet (chunk, preset, 1.0f);
        });
    };
    jet (stereoFixture, stereo);
    jet (monoFixture, mono);
    for (int i = 0; i < mono.getNumSamples(); ++i)
        ASSERT_EQ (mono.getSample (0, i), stereo.getSample (0, i)) << i;
}

// PULSE on a constant input, whose output is the pump gain itself.
struct PulseRig
{
    PulseRig()
    {
        preset.pumpBeats = 1.0f;
        preset.pumpDepth = 0.7f;
    }

    // Blocks of `blockSize` from `startPpq`; a stopped host repeats the first
    // block's position.
    juce::AudioBuffer<float> render (int blocks, int blockSize, bool playing, double startPpq = 0.0)
    {
        juce::AudioBuffer<float> out (1, blocks * blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            fixture.frame.playing = playing;
            fixture.frame.ppqPosition = startPpq + (playing ? b * blockSize / fixture.frame.samplesPerBeat : 0.0);
            juce::AudioBuffer<float> block (1, blockSize);
            block.clear();
            for (int i = 0; i < blockSize; ++i)
                block.setSample (0, i, 1.0f);
            fixture.inChunks (block, [&] (juce::AudioBuffer<float>& chunk, const GrimvaneProcessor::HostFrame& chunkFrame) {
                fixture.processor.processFxPulse (chunk, preset, 1.0f, chunkFrame);
            });
            out.copyFrom (0, b * blockSize, block, 0, 0, blockSize);
        }
        return out;
    }

    ModuleFixture fixture;
    FxPreset preset;
};

TEST (PulseModule, DipsOnEveryBeatOfAPlayingHost)
{
    // 120 BPM at 48 kHz: a beat every 24000 samples.
    PulseRig rig;
    const auto out = rig.render (200, 480, true);
    for (int beat = 0; beat < 4; ++beat)
    {
        EXPECT_NEAR (out.getSample (0, beat * 24000), 0.3f, 1.0e-6f) << "beat " << beat;
        EXPECT_NEAR (out.getSample (0, beat * 24000 + 23999), 1.0f - 0.7f * std::exp (-6.5f), 1.0e-4f) << "beat " << beat;
    }
}

TEST (PulseModule, KeepsItsPeriodWhileTheHostIsStopped)
{
    // A stopped host gives the same position for every block; the pump must
    // not restart at each block but run on with the beat's period. The start
    // is off the sample grid so that no sample sits exactly on a beat.
    PulseRig playing, stopped;
    const auto reference = playing.render (150, 512, true, 0.1234567);
    const auto out = stopped.render (150, 512, false, 0.1234567);
    for (int i = 0; i < out.getNumSamples(); ++i)
        ASSERT_NEAR (out.getSample (0, i), reference.getSample (0, i), 1.0e-5f) << i;
}

} // namespace
