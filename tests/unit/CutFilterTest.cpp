#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{
// CUT as a plain per-sample loop: the ramps advanced, the sweep's cutoff and
// resonance taken and both filters tuned and run one sample at a time, from
// copies of the engine's own state. The engine must give these samples.
struct CutModel
{
    explicit CutModel (const TransitionFxEngine& engine)
        : first (engine.cutFilter), second (engine.cutFilter2), sweep (engine.cutSweep),
          mixRamp (engine.cutMixRamp), sweepRamp (engine.cutSweepRamp)
    {
    }

    static juce::dsp::StateVariableTPTFilterType typeFor (uint8_t type)
    {
        using Type = juce::dsp::StateVariableTPTFilterType;
        return type == 1 ? Type::lowpass : (type == 0 ? Type::highpass : Type::bandpass);
    }

    static float run (SweepFilter& filter, int channel, float x, uint8_t type)
    {
        const float y = filter.processSample (channel, x);
        return type == 3 ? x - y : y;
    }

    void process (juce::AudioBuffer<float>& chunk, const FxPreset& preset, float amount, double sampleRate)
    {
        const float a = juce::jlimit (0.0f, 1.0f, amount);
        mixRamp.setTarget (a > 0.0001f ? 1.0f : 0.0f);
        sweepRamp.setTarget (a);
        sweep.setEnds (juce::jlimit (12.0f, 19000.0f, preset.sweepStartHz), juce::jlimit (12.0f, 19000.0f, preset.sweepEndHz),
                       std::min (0.45f * (float) sampleRate, 19000.0f));
        first.setType (typeFor (preset.filterType));
        second.setType (typeFor (preset.filter2Type));
        for (int i = 0; i < chunk.getNumSamples(); ++i)
        {
            const float s = sweepRamp.getNextValue();
            const float mix = mixRamp.getNextValue();
            const float cutoff = sweep.at (s);
            const float q = juce::jlimit (0.71f, 2.2f, 0.71f + (preset.sweepEndQ - 0.71f) * s);
            first.tune (cutoff, q);
            if (preset.filter2Mode != 0)
                second.tune (sweep.limit (preset.filter2Ratio * cutoff), std::max (0.82f * q, 0.71f));
            for (int c = 0; c < chunk.getNumChannels(); ++c)
            {
                float* data = chunk.getWritePointer (c);
                const float x = data[i];
                const float y1 = run (first, c, x, preset.filterType);
                float y = y1;
                if (preset.filter2Mode == 1)
                    y = run (second, c, y1, preset.filter2Type);
                else if (preset.filter2Mode == 2)
                    y = y1 + (run (second, c, x, preset.filter2Type) - y1) * preset.filter2Blend;
                data[i] = mix == 0.0f ? x : x + (y - x) * mix;
            }
        }
    }

    SweepFilter first, second;
    SweepCutoff sweep;
    LinearRamp mixRamp, sweepRamp;
};

struct CutCase
{
    const char* name;
    uint8_t type, type2, mode;
    int channels;
    double sampleRate;
};

// The preset's sweep: its ends, its last resonance, the second filter's
// cutoff ratio and blend.
struct Sweep
{
    float startHz, endHz, endQ, ratio, blend;
};

class CutFilter : public ::testing::TestWithParam<CutCase>
{
protected:
    // Noise through CUT and through the model, chunk k lengthOf (k) samples
    // long at amountOf (k): the number of samples that differ.
    template <typename Length, typename Amount>
    int mismatchesWithTheModel (const Sweep& sweep, int chunks, int seed, Length&& lengthOf, Amount&& amountOf) const
    {
        const auto& c = GetParam();
        ProcessorHarness harness (c.sampleRate);
        auto& p = harness.processor;
        FxPreset& preset = p.fxPresets[0];
        preset.filterType = c.type;
        preset.filter2Type = c.type2;
        preset.filter2Mode = c.mode;
        preset.sweepStartHz = sweep.startHz;
        preset.sweepEndHz = sweep.endHz;
        preset.sweepEndQ = sweep.endQ;
        preset.filter2Ratio = sweep.ratio;
        preset.filter2Blend = sweep.blend;
        CutModel model (p.transitionFxEngine);

        juce::Random random (seed);
        int mismatches = 0;
        for (int k = 0; k < chunks; ++k)
        {
            const int length = lengthOf (k);
            const float amount = amountOf (k);
            juce::AudioBuffer<float> chunk (c.channels, length), expected (c.channels, length);
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < length; ++i)
                    chunk.setSample (ch, i, random.nextFloat() - 0.5f);
            expected.makeCopyOf (chunk);
            p.processFxFilter (chunk, preset, amount);
            model.process (expected, preset, amount, c.sampleRate);
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < length; ++i)
                    mismatches += chunk.getSample (ch, i) != expected.getSample (ch, i);
        }
        return mismatches;
    }
};

// Noise through CUT in chunks of 16 and of odd lengths (one longer than a
// run), its amount moving every chunk, then held (the sweep settles), then at
// 0 (the wet share fades out) and back: every sample is the model's. The
// second cutoff meets the ceiling.
TEST_P (CutFilter, SweepsAsThePerSampleLoopDoes)
{
    constexpr std::array<int, 4> lengths { 16, 16, 7, 37 };
    const auto lengthOf = [&] (int k) { return lengths[(size_t) k % lengths.size()]; };
    const auto amountOf = [] (int k) {
        return k < 500 ? 0.5f + 0.5f * std::sin ((float) k * 0.05f) : (k < 800 ? 0.8f : (k < 1000 ? 0.0f : 1.0f));
    };
    EXPECT_EQ (mismatchesWithTheModel ({ 30.0f, 9000.0f, 2.0f, 3.0f, 0.4f }, 1200, 17, lengthOf, amountOf), 0);
}

// Chunks of every length from 1 to 18 samples in turn (the odd ones end in a
// lone sample, the short ones end before a run is under way), a falling sweep
// moving every chunk: every sample is the model's, and so are the filters'
// tunings at the end, which the held chunks after them start from.
TEST_P (CutFilter, ChunksOfEveryLengthSweepAsThePerSampleLoopDoes)
{
    const auto lengthOf = [] (int k) { return 1 + k % 18; };
    const auto amountOf = [] (int k) { return k < 300 ? 0.5f + 0.5f * std::sin ((float) k * 0.13f) : 0.3f; };
    EXPECT_EQ (mismatchesWithTheModel ({ 8000.0f, 60.0f, 1.6f, 0.6f, 0.7f }, 500, 29, lengthOf, amountOf), 0);
}

INSTANTIATE_TEST_SUITE_P (
    PerformancePath, CutFilter,
    ::testing::Values (CutCase { "high_pass", 0, 0, 0, 2, 44100.0 }, CutCase { "low_pass_mono", 1, 0, 0, 1, 48000.0 },
                       CutCase { "band_pass", 2, 0, 0, 2, 96000.0 }, CutCase { "notch", 3, 0, 0, 2, 48000.0 },
                       CutCase { "serial_high_then_band", 0, 2, 1, 2, 44100.0 },
                       CutCase { "serial_notches_mono", 3, 3, 1, 1, 48000.0 },
                       CutCase { "parallel_band_and_high", 2, 0, 2, 2, 96000.0 },
                       CutCase { "parallel_low_and_notch", 1, 3, 2, 2, 44100.0 }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace
