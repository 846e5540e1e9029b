/*
 * Tests the pitch shifter by what can be heard or counted, and then against a second, simpler
 * implementation written here. The shifter works on a ring of past input and stays dry until one
 * window is filled, so the tests watch the first changed sample, the zero crossings and the fill
 * count. The comparison at the end feeds both implementations the same signal in the same uneven
 * calls, and their states must advance together for the outputs to agree.
 */
#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Index of the first sample where the shifter's output leaves its input.
int firstChangedSample (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out)
{
    // Looks at the first channel only and returns -1 when nothing differs.
    for (int i = 0; i < in.getNumSamples(); ++i)
        if (in.getSample (0, i) != out.getSample (0, i))
            return i;
    return -1;
}

// Counts sign changes, with zero taken as positive. A sine crosses twice per cycle, so the ratio
// of two counts over the same stretch is the ratio of the frequencies.
int zeroCrossings (const juce::AudioBuffer<float>& buffer, int from)
{
    int count = 0;
    for (int i = from + 1; i < buffer.getNumSamples(); ++i)
        if ((buffer.getSample (0, i - 1) < 0.0f) != (buffer.getSample (0, i) < 0.0f))
            ++count;
    return count;
}

struct DryStart
{
    double sampleRate;
    // At 48 kHz the window is 0.055 * 48000 = 2640 samples, which with 32 more gives 2672.
    int drySamples; // window + 32
};

class PitchWindow : public ::testing::TestWithParam<DryStart> {};

TEST_P (PitchWindow, StaysDryForOneWindowAfterAResetThenShifts)
{
    const auto c = GetParam();
    ProcessorHarness harness (c.sampleRate, 512);
    auto& p = harness.processor;
    juce::AudioBuffer<float> in (2, c.drySamples + 200);
    signals::sine (in, 220.0, 0.5f, c.sampleRate);
    juce::AudioBuffer<float> out (in);

    p.processPitch (out, 12.0f, 1.0f, p.transitionFxEngine.bendPitch);
    // Samples 0 to drySamples - 1 pass unchanged, and the sample with index drySamples must
    // already differ.
    EXPECT_EQ (firstChangedSample (in, out), c.drySamples);
}

INSTANTIATE_TEST_SUITE_P (PitchShifter, PitchWindow,
                          ::testing::Values (DryStart { 48000.0, 2672 },
                                             DryStart { 8000.0, 800 },       // 440-sample window raised to 768
                                             DryStart { 384000.0, 10954 })); // limited to a third of the ring

TEST (PitchShifter, LeavesBufferAndStateAloneForNegligibleShiftOrMix)
{
    ProcessorHarness harness;
    auto& p = harness.processor;
    auto& state = p.transitionFxEngine.bendPitch;
    juce::AudioBuffer<float> in (2, 4000);
    signals::sine (in, 220.0, 0.5f, 48000.0);

    for (const auto& [semitones, mix] : { std::pair { 0.0005f, 1.0f }, std::pair { 12.0f, 0.0f } })
    {
        juce::AudioBuffer<float> out (in);
        p.processPitch (out, semitones, mix, state);
        EXPECT_EQ (firstChangedSample (in, out), -1);
        // The fill count shows that the call returned before storing anything, so the state is
        // untouched as well as the sound.
        EXPECT_EQ (state.filled, 0);
    }
}

TEST (PitchShifter, AnOctaveUpDoublesTheFrequencyAndDownHalvesIt)
{
    ProcessorHarness harness;
    auto& p = harness.processor;
    juce::AudioBuffer<float> in (1, 48000);
    signals::sine (in, 300.0, 0.5f, 48000.0);
    // Skips the 2672 dry samples and the fade that follows, which would pull the count towards the
    // input's frequency.
    const int settled = 4000;
    const int inputCrossings = zeroCrossings (in, settled);

    for (const auto& [semitones, ratio] : { std::pair { 12.0f, 2.0 }, std::pair { -12.0f, 0.5 } })
    {
        juce::AudioBuffer<float> out (in);
        // Empties the history, so that the second run does not begin with samples left from the
        // first.
        p.transitionFxEngine.globalPitch.clear();
        p.processPitch (out, semitones, 1.0f, p.transitionFxEngine.globalPitch);
        EXPECT_NEAR (zeroCrossings (out, settled) / (double) inputCrossings, ratio, 0.05 * ratio);
    }
}

TEST (PitchShifter, MonoBufferUsesOnlyTheFirstRingChannel)
{
    ProcessorHarness harness;
    auto& p = harness.processor;
    auto& state = p.transitionFxEngine.shimmerPitch;
    // A marker in the second ring channel: a mono call must leave it alone.
    state.ring.setSample (1, 5, 0.75f);
    juce::AudioBuffer<float> mono (1, 100);
    signals::sine (mono, 440.0, 0.5f, 48000.0);
    p.processPitch (mono, 7.0f, 1.0f, state);

    EXPECT_EQ (state.ring.getSample (1, 5), 0.75f);
    // The ring stores the input in order, so sample 50 sits at index 50. The buffer still holds
    // its input, because 100 samples are far too few to fill the window.
    EXPECT_EQ (state.ring.getSample (0, 50), mono.getSample (0, 50));
    EXPECT_EQ (state.filled, 100);
}

// The shifter in its plain per-sample form: the phase summed sample by
// sample, the crossfade from std::cos, each tap's place from std::floor of its
// delay behind the sample, every index wrapped by a remainder.
struct PlainShifter
{
    static constexpr int length = PitchState::ringLength;
    std::vector<float> ring[2] { std::vector<float> (length), std::vector<float> (length) };
    int writeIndex = 0, filled = 0;
    // Position in the crossfade cycle, kept from 0 up to but not including 1.
    double phase = 0.0;

    void process (juce::AudioBuffer<float>& buffer, float semitones, float mix, double rate)
    {
        // Leaves before anything is stored or advanced. The fill count and phase compared at the
        // end depend on both implementations skipping such calls alike.
        if (std::abs (semitones) <= 0.001f)
            return;
        const double ratio = std::pow (2.0, semitones / 12.0);
        const int window = std::clamp ((int) std::round (0.055 * rate), 768, length / 3);
        // The delay changes by the increment times the window, |ratio - 1| samples per sample,
        // which makes a tap read at the wanted speed. An octave up at 48 kHz gives 1 / 2640, one
        // cycle in 2640 samples.
        const double increment = std::abs (ratio - 1.0) / window;
        const int fadeLength = SwitchFade::lengthFor (rate);
        const int channels = buffer.getNumChannels();

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // The input is stored before the buffer is overwritten further down, so the ring holds
            // dry signal only.
            for (int c = 0; c < channels; ++c)
                ring[(size_t) c][(size_t) writeIndex] = buffer.getSample (c, i);

            // Reaches zero when the longest possible delay, window + 32, is covered by stored
            // samples; from there the shifted signal fades in.
            const int sinceFull = filled - (window + 32);
            if (sinceFull >= 0)
            {
                const float share = mix * SwitchFade::weightAt (sinceFull, fadeLength);
                const double cosine = std::cos (2.0 * M_PI * phase);
                // The two weights add up to 1. Each tap's delay jumps when its own phase wraps,
                // and its weight is 0 at that moment, so the jump is not heard.
                const auto weightA = (float) (0.5 - 0.5 * cosine), weightB = (float) (0.5 + 0.5 * cosine);
                const double phaseB = phase < 0.5 ? phase + 0.5 : phase - 0.5;
                for (int c = 0; c < channels; ++c)
                {
                    const auto tap = [&] (double tapPhase) {
                        // Shifting up, the delay shrinks from window + 32 to 32 over a cycle;
                        // shifting down, it grows the other way. The fixed 32 keeps both
                        // interpolated samples behind the write position.
                        const double position = writeIndex - ((ratio >= 1.0 ? 1.0 - tapPhase : tapPhase) * window + 32);
                        const double whole = std::floor (position);
                        // The position is negative soon after the write index wraps, and a C++
                        // remainder keeps the sign. Writing at 10 with a delay of 42 gives -32,
                        // which becomes length - 32.
                        const int index = ((int) whole % length + length) % length;
                        const float a = ring[(size_t) c][(size_t) index], b = ring[(size_t) c][(size_t) ((index + 1) % length)];
                        return a + (b - a) * (float) (position - whole);
                    };
                    const float wet = tap (phase) * weightA + tap (phaseB) * weightB;
                    const float dry = buffer.getSample (c, i);
                    buffer.setSample (c, i, dry + (wet - dry) * share);
                }
            }

            writeIndex = (writeIndex + 1) % length;
            // Stops at the ring's length, so the count cannot overflow on long input.
            filled = std::min (filled + 1, length);
            phase += increment;
            phase -= std::floor (phase);
        }
    }
};

struct ShiftRun
{
    double sampleRate;
    float semitones, wobble; // the shift moves by up to `wobble` from call to call
    float mix;
    int channels;
};

// Noise over a sine, different in each channel, in calls of 1 to 16 samples
// as the engine's chunks and now and then a longer block, for about a second
// and a half: past the window filling up mid-call, across the end of the
// ring and many crossfade periods, the engine stays within -120 dBFS of the
// plain form.
TEST (PitchShifter, MatchesThePlainPerSampleShifter)
{
    // The run without shift or wobble checks that both sides leave the signal alone; the one with
    // a wobble of 6 passes through zero and so changes direction while running.
    const ShiftRun runs[] {
        { 48000.0, -7.0f, 0.0f, 1.0f, 2 },   { 44100.0, -12.0f, 0.0f, 1.0f, 2 }, { 96000.0, 12.0f, 0.0f, 0.6f, 2 },
        { 48000.0, 0.3f, 0.0f, 1.0f, 2 },    { 48000.0, 24.0f, 0.0f, 1.0f, 1 },  { 8000.0, 5.0f, 0.0f, 1.0f, 2 },
        { 384000.0, -24.0f, 0.0f, 1.0f, 2 }, { 48000.0, 0.0f, 0.0f, 1.0f, 2 },   { 48000.0, 0.0f, 6.0f, 0.8f, 2 },
        { 44100.0, -5.0f, 2.0f, 1.0f, 1 },
    };
    for (const auto& run : runs)
    {
        // A fresh harness and plain shifter for each run, so both start from empty rings and phase
        // 0.
        ProcessorHarness harness (run.sampleRate, 512);
        auto& p = harness.processor;
        auto& state = p.transitionFxEngine.globalPitch;
        PlainShifter plain;
        juce::Random random (11);
        // The lower bound of 44100 gives the 8 kHz run 66150 samples instead of 12000, enough to
        // pass the end of the ring.
        const int total = (int) (1.5 * std::max (run.sampleRate, 44100.0));
        juce::AudioBuffer<float> signal (run.channels, total);
        signals::noise (signal, 0.3f, random);
        for (int c = 0; c < run.channels; ++c)
            for (int i = 0; i < total; ++i)
                signal.addSample (c, i, 0.4f * (float) std::sin (2.0 * M_PI * (330.0 + 110.0 * c) * i / run.sampleRate));

        float worst = 0.0f;
        int call = 0;
        // The start moves at the bottom of the loop by the length just processed; the header only
        // counts calls.
        for (int start = 0; start < total; ++call)
        {
            // Seven has no common factor with 16, so the lengths wander through 1 to 16: 1, 8, 15,
            // 6 and so on. Each ninth call takes 100 samples, and the last one is cut to what
            // remains.
            const int n = std::min (call % 9 == 8 ? 100 : 1 + call * 7 % 16, total - start);
            // The shift changes slowly, one wobble cycle in about 126 calls.
            const float semitones = run.semitones + run.wobble * (float) std::sin (call * 0.05);
            juce::AudioBuffer<float> ours (run.channels, n), theirs (run.channels, n);
            for (int c = 0; c < run.channels; ++c)
            {
                ours.copyFrom (c, 0, signal, c, start, n);
                theirs.copyFrom (c, 0, signal, c, start, n);
            }
            p.processPitch (ours, semitones, run.mix, state);
            plain.process (theirs, semitones, run.mix, run.sampleRate);
            for (int c = 0; c < run.channels; ++c)
                for (int i = 0; i < n; ++i)
                    worst = std::max (worst, std::abs (ours.getSample (c, i) - theirs.getSample (c, i)));
            start += n;
        }

        const auto label = ::testing::Message() << run.sampleRate << " Hz, " << run.semitones << " +- " << run.wobble << " semitones";
        // The worst sample of the whole run counts, and 1.0e-6 of full scale is -120 dB.
        EXPECT_LE (worst, 1.0e-6f) << label;
        EXPECT_EQ (state.filled, plain.filled) << label;
        // The phase gets a small tolerance, since sums built up in a different way may round
        // differently; the fill count is an integer and must match exactly.
        EXPECT_NEAR (state.phase, plain.phase, 1.0e-9) << label;
    }
}
} // namespace
