#include "engines/SweepCutoff.h"
#include "engines/SweepFilter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{
// Noise through both filters while the cutoff sweeps 12 Hz .. 0.45 fs and the
// resonance 0.71 .. 2.2 every sample, as CUT does, at three rates and for each
// tap: the inline filter stays within -120 dBFS of JUCE's.
TEST (SweepFilter, MatchesJucesStateVariableFilterWhileSweeping)
{
    using Type = juce::dsp::StateVariableTPTFilterType;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto type : { Type::lowpass, Type::bandpass, Type::highpass })
        {
            juce::dsp::StateVariableTPTFilter<float> stock;
            SweepFilter ours;
            const juce::dsp::ProcessSpec spec { rate, 512, 2 };
            stock.prepare (spec);
            ours.prepare (spec);
            stock.setType (type);
            ours.setType (type);
            juce::Random random (5);

            float worst = 0.0f;
            constexpr int length = 48000;
            for (int i = 0; i < length; ++i)
            {
                const double s = 0.5 - 0.5 * std::cos (2.0 * M_PI * 3.0 * i / length);
                const auto cutoff = (float) (12.0 * std::pow (0.45 * rate / 12.0, s));
                const auto resonance = (float) (0.71 + 1.49 * s);
                stock.setResonance (resonance);
                stock.setCutoffFrequency (cutoff);
                ours.tune (cutoff, resonance);
                for (int c = 0; c < 2; ++c)
                {
                    const float x = random.nextFloat() - 0.5f;
                    worst = std::max (worst, std::abs (ours.processSample (c, x) - stock.processSample (c, x)));
                }
            }
            EXPECT_LE (worst, 1.0e-6f) << rate << " Hz, type " << (int) type;
        }
}
} // namespace

namespace
{
// Sweeps up and down between the ends the presets use, at many positions and
// with the ceiling of each rate: the cutoff is within two units in the last
// place of start * powf (end / start, s) (one in the power, one more in the
// product), rarely differs at all, and is exact at the start.
TEST (SweepCutoff, MatchesThePowerWithinAUnitInTheLastPlace)
{
    const float ends[][2] { { 12.0f, 19000.0f }, { 19000.0f, 12.0f }, { 40.0f, 12000.0f }, { 8000.0f, 150.0f }, { 300.0f, 300.0f } };
    for (const float ceiling : { 19000.0f, 0.45f * 44100.0f })
        for (const auto& e : ends)
        {
            const SweepCutoff sweep (e[0], e[1], ceiling);
            int differing = 0;
            constexpr int positions = 200000;
            for (int i = 0; i <= positions; ++i)
            {
                const float s = (float) i / (float) positions;
                const float expected = std::min (std::max (e[0] * std::pow (e[1] / e[0], s), 12.0f), ceiling);
                const float cutoff = sweep.at (s);
                ASSERT_LE (std::abs (cutoff - expected), 2.4e-7f * expected)
                    << e[0] << " to " << e[1] << " Hz at " << s;
                differing += cutoff != expected ? 1 : 0;
            }
            EXPECT_LT (differing, positions / 500) << e[0] << " to " << e[1] << " Hz";
            EXPECT_EQ (sweep.at (0.0f), std::min (e[0], ceiling));
        }
}
} // namespace

namespace
{
// A sweep tuned run by run (full runs and short odd ones, cutoffs up to 0.7 fs
// so that some lanes lie past the Nyquist frequency) gives each sample the
// coefficients tune() gives it: two steps from rest, which depend on all
// three, come out the same in every tap. Past the Nyquist frequency the
// filter is unstable, so each sample is probed from rest rather than run on.
// The filter is left tuned to the run's last cutoff and resonance.
TEST (SweepFilter, TunedRunByRunMatchesTunedSampleBySample)
{
    for (const double rate : { 44100.0, 96000.0 })
        for (const int runLength : { SweepFilter::maximumRun, 7, 1 })
        {
            const juce::dsp::ProcessSpec spec { rate, 512, 2 };
            SweepFilter bySample, byRun;
            bySample.prepare (spec);
            byRun.prepare (spec);
            SweepFilter::Run run;
            std::array<float, SweepFilter::maximumRun> hz, resonance;
            int mismatches = 0;
            constexpr int length = 20000;
            for (int start = 0; start < length; start += runLength)
            {
                for (int i = 0; i < runLength; ++i)
                {
                    const double s = 0.5 - 0.5 * std::cos (2.0 * M_PI * 3.0 * (start + i) / length);
                    hz[(size_t) i] = (float) (12.0 * std::pow (0.7 * rate / 12.0, s));
                    resonance[(size_t) i] = (float) (0.71 + 1.49 * s);
                }
                byRun.tuneRun (hz.data(), resonance.data(), runLength, run);
                byRun.tunedAs (run, runLength - 1, hz[(size_t) runLength - 1], resonance[(size_t) runLength - 1]);
                for (int i = 0; i < runLength; ++i)
                {
                    const auto n = (size_t) i;
                    bySample.tune (hz[n], resonance[n]);
                    SweepFilter::Integrators<float> probe;
                    for (const float x : { 1.0f, -0.5f })
                    {
                        const auto taps = SweepFilter::step (probe, x, run.g[n], run.r2[n], run.h[n]);
                        for (const auto& [type, tap] : { std::pair { SweepFilter::Type::highpass, taps.high },
                                                        std::pair { SweepFilter::Type::bandpass, taps.band },
                                                        std::pair { SweepFilter::Type::lowpass, taps.low } })
                        {
                            bySample.setType (type);
                            bySample.reset();
                            const float first = bySample.processSample (0, 1.0f);
                            const float expected = x == 1.0f ? first : bySample.processSample (0, x);
                            mismatches += tap != expected;
                        }
                    }
                }
            }
            EXPECT_EQ (mismatches, 0) << rate << " Hz, runs of " << runLength;
            EXPECT_EQ (byRun.getCutoffFrequency(), bySample.getCutoffFrequency());
            EXPECT_EQ (byRun.getResonance(), bySample.getResonance());
            byRun.reset();
            bySample.reset();
            byRun.setType (SweepFilter::Type::lowpass);
            bySample.setType (SweepFilter::Type::lowpass);
            for (const float x : { 1.0f, -0.5f })
                EXPECT_EQ (byRun.processSample (0, x), bySample.processSample (0, x)) << "tuned as the run's last sample";
        }
}

// The cutoffs of many positions at once are those of each position alone,
// for an odd count too.
TEST (SweepCutoff, ManyPositionsAtOnceMatchOneByOne)
{
    const SweepCutoff sweep (28.0f, 4800.0f, 0.45f * 44100.0f);
    std::array<float, 15> positions, cutoffs;
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = 0.37f + 0.0417f * (float) i;
    sweep.at (positions.data(), cutoffs.data(), (int) positions.size());
    for (size_t i = 0; i < positions.size(); ++i)
        EXPECT_EQ (cutoffs[i], sweep.at (positions[i])) << positions[i];
}
} // namespace

namespace
{
// Cutoffs from 12 Hz to 0.45 fs and resonances over CUT's and AIR's range,
// tuned in runs at three rates: every coefficient is the float JUCE's filter
// takes from the library's tangent and its double arithmetic.
TEST (SweepFilter, TunesToTheFloatsOfJucesFormula)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SweepFilter filter;
        filter.prepare ({ rate, 512, 2 });
        SweepFilter::Run run;
        std::array<float, SweepFilter::maximumRun> hz, resonance;
        int mismatches = 0;
        constexpr int runs = 20000;
        for (int r = 0; r < runs; ++r)
        {
            for (int i = 0; i < SweepFilter::maximumRun; ++i)
            {
                const int k = r * SweepFilter::maximumRun + i;
                hz[(size_t) i] = (float) (12.0 * std::pow (0.45 * rate / 12.0, (double) k / (runs * SweepFilter::maximumRun)));
                resonance[(size_t) i] = (float) (0.71 + 1.49 * std::fmod (k * 0.618034, 1.0));
            }
            filter.tuneRun (hz.data(), resonance.data(), SweepFilter::maximumRun, run);
            for (size_t i = 0; i < (size_t) SweepFilter::maximumRun; ++i)
            {
                const auto g = (float) std::tan (M_PI * hz[i] / rate);
                const auto r2 = (float) (1.0 / resonance[i]);
                const auto h = (float) (1.0 / (1.0 + r2 * g + g * g));
                mismatches += (run.g[i] != g) + (run.r2[i] != r2) + (run.h[i] != h);
            }
        }
        EXPECT_EQ (mismatches, 0) << rate << " Hz";
    }
}
} // namespace
