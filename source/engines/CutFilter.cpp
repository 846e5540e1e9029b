#include "core/PluginProcessor.h"
#include "engines/SweepCutoff.h"

#include <array>
#include <type_traits>

namespace
{
constexpr uint8_t lowPass = 1, bandPass = 2, notch = 3;
constexpr uint8_t single = 0, serial = 1, parallel = 2;

// The tap a filter type listens to; a notch is the input minus its band.
template <uint8_t type, typename Sample>
Sample tapped (Sample x, const SweepFilter::Taps<Sample>& taps)
{
    if constexpr (type == lowPass)
        return taps.low;
    else if constexpr (type == bandPass)
        return taps.band;
    else if constexpr (type == notch)
        return x - taps.band;
    else
        return taps.high;
}

template <uint8_t value>
using Constant = std::integral_constant<uint8_t, value>;

// Calls use (Constant<type>) for a filter type known only at run time, so
// that the per-sample loop inside is compiled for that type, without a branch
// on it.
template <typename Use>
void withType (uint8_t type, Use&& use)
{
    if (type == lowPass)
        use (Constant<lowPass>());
    else if (type == bandPass)
        use (Constant<bandPass>());
    else if (type == notch)
        use (Constant<notch>());
    else
        use (Constant<0>());
}

// What one run of the two filters needs: their coefficients sample by
// sample, the wet share, and the chunk's two channels (a mono chunk's second
// is a scratch copy of its first, whose integrators are not kept).
struct FilterRun
{
    const SweepFilter::Run &first, &second;
    const float* mix;
    float blend;
    float *left, *right;
    int channels, length;
};

// Both channels in the lanes of one register, each lane a channel's own
// arithmetic.
template <uint8_t mode, uint8_t type1, uint8_t type2>
void runFilters (SweepFilter& filter1, SweepFilter& filter2, const FilterRun& run)
{
    using Stereo = SweepFilter::Stereo;
    const auto& a = run.first;
    const auto& b = run.second;
    auto s1 = filter1.stereoIntegrators();
    auto s2 = filter2.stereoIntegrators();
    for (int i = 0; i < run.length; ++i)
    {
        const auto n = (size_t) i;
        const Stereo x { run.left[i], run.right[i], 0.0f, 0.0f };
        const Stereo y1 = tapped<type1> (x, SweepFilter::step (s1, x, a.g[n], a.r2[n], a.h[n]));
        Stereo y = y1;
        if constexpr (mode == serial)
            y = tapped<type2> (y1, SweepFilter::step (s2, y1, b.g[n], b.r2[n], b.h[n]));
        else if constexpr (mode == parallel)
            y = y1 + (tapped<type2> (x, SweepFilter::step (s2, x, b.g[n], b.r2[n], b.h[n])) - y1) * run.blend;
        const float mix = run.mix[i];
        const Stereo out = mix == 0.0f ? x : x + (y - x) * mix;
        run.left[i] = out[0];
        run.right[i] = out[1];
    }
    filter1.setStereoIntegrators (s1, run.channels);
    if constexpr (mode != single)
        filter2.setStereoIntegrators (s2, run.channels);
}
} // namespace

void GrimvaneProcessor::processFxFilter (juce::AudioBuffer<float>& chunk, const FxPreset& preset, float amount)
{
    auto& engine = transitionFxEngine;
    const float a = juce::jlimit (0.0f, 1.0f, amount);
    // The ramps run from copies, which stay in registers while they fill the
    // arrays below.
    LinearRamp mixRamp = engine.cutMixRamp, sweepRamp = engine.cutSweepRamp;
    mixRamp.setTarget (a > 0.0001f ? 1.0f : 0.0f);
    sweepRamp.setTarget (a);

    const float ceiling = std::min (0.45f * (float) currentSampleRate, 19000.0f);
    const float f0 = juce::jlimit (12.0f, 19000.0f, preset.sweepStartHz);
    const float f1 = juce::jlimit (12.0f, 19000.0f, preset.sweepEndHz);
    auto& sweep = engine.cutSweep;
    sweep.setEnds (f0, f1, ceiling);
    auto& filter1 = engine.cutFilter;
    auto& filter2 = engine.cutFilter2;

    // The second filter is tuned only when it is heard; tuning brings it to the
    // same coefficients whenever it is used again.
    const uint8_t mode = preset.filter2Mode == serial || preset.filter2Mode == parallel ? preset.filter2Mode : single;
    const auto resonanceAt = [&] (float s) { return juce::jlimit (0.71f, 2.2f, 0.71f + (preset.sweepEndQ - 0.71f) * s); };
    const auto secondCutoff = [&] (float hz) { return sweep.limit (preset.filter2Ratio * hz); };
    const auto secondResonance = [] (float q) { return std::max (0.82f * q, 0.71f); };

    SweepFilter::Run first, second;
    std::array<float, SweepFilter::maximumRun> s, mix, hz, q, hz2, q2;
    const int channels = chunk.getNumChannels();
    std::array<float, SweepFilter::maximumRun> scratch;
    for (int start = 0; start < chunk.getNumSamples(); start += SweepFilter::maximumRun)
    {
        const int length = std::min (SweepFilter::maximumRun, chunk.getNumSamples() - start);
        mixRamp.fillNext (mix.data(), length);

        // Cutoff and resonance follow the sweep position only: once the sweep
        // has settled they are the same numbers, and the filters keep their
        // coefficients. While it moves, every sample of the run is tuned at once.
        if (sweepRamp.getStepsLeft() == 0)
        {
            const float settled = sweepRamp.getNextValue();
            const float cutoff = sweep.at (settled);
            const float resonance = resonanceAt (settled);
            filter1.tune (cutoff, resonance);
            filter1.fill (first, length);
            if (mode != single)
            {
                filter2.tune (secondCutoff (cutoff), secondResonance (resonance));
                filter2.fill (second, length);
            }
        }
        else
        {
            sweepRamp.fillNext (s.data(), length);
            sweep.at (s.data(), hz.data(), length);
            for (int i = 0; i < length; ++i)
                q[(size_t) i] = resonanceAt (s[(size_t) i]);
            const int last = length - 1;
            filter1.tuneRun (hz.data(), q.data(), length, first);
            filter1.tunedAs (first, last, hz[(size_t) last], q[(size_t) last]);
            if (mode != single)
            {
                for (int i = 0; i < length; ++i)
                {
                    hz2[(size_t) i] = secondCutoff (hz[(size_t) i]);
                    q2[(size_t) i] = secondResonance (q[(size_t) i]);
                }
                filter2.tuneRun (hz2.data(), q2.data(), length, second);
                filter2.tunedAs (second, last, hz2[(size_t) last], q2[(size_t) last]);
            }
        }

        if (channels == 0)
            continue;
        float* left = chunk.getWritePointer (0, start);
        if (channels == 1)
            std::copy_n (left, length, scratch.begin());
        const FilterRun run { first, second, mix.data(), preset.filter2Blend, left,
                              channels > 1 ? chunk.getWritePointer (1, start) : scratch.data(), channels, length };
        withType (preset.filterType, [&] (auto type1) {
            if (mode == single)
                runFilters<single, type1, 0> (filter1, filter2, run);
            else
                withType (preset.filter2Type, [&] (auto type2) {
                    if (mode == serial)
                        runFilters<serial, type1, type2> (filter1, filter2, run);
                    else
                        runFilters<parallel, type1, type2> (filter1, filter2, run);
                });
        });
    }
    engine.cutMixRamp = mixRamp;
    engine.cutSweepRamp = sweepRamp;
}
