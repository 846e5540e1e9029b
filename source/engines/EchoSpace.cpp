#include "core/PluginProcessor.h"
#include "engines/EchoTiming.h"
#include "engines/InputFollower.h"
#include "engines/PolynomialMath.h"
#include "engines/RotatingPhasor.h"
#include "engines/RingIndex.h"
#include "engines/SpacePreDelay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// The echo goes through in passes of at most this many samples: a pass works
// out both lines' delays for all its samples first, then runs the lines.
constexpr int echoPassLength = 16;

// `count` samples of a ring from `start` on, wrapping at its end.
void copyAcrossWrap (float* destination, const float* ring, int start, int count, int ringLength)
{
    const int first = std::min (count, ringLength - start);
    std::copy (ring + start, ring + start + first, destination);
    std::copy (ring, ring + count - first, destination + first);
}

void copyIntoWrap (float* ring, int start, const float* source, int count, int ringLength)
{
    const int first = std::min (count, ringLength - start);
    std::copy (source, source + first, ring + start);
    std::copy (source + first, source + count, ring);
}

// tanh (x) / drive as x P(x^2) / (Q(x^2) drive), a rational fit of degree
// 5 over 5 in x^2 on [-9, 9], clamped there (NaN to -9; past 9 tanh rounds
// to 1 as a float). It is within 4e-11 relative of the double tanh, so the
// float rounds to the same one but for under one value in 100, by one unit
// in the last place (checked over every float up to 12), where the
// exponential and a second division cost twice as much. Two samples of both
// lines share one division, 1 / (Qa Qb drive), each then taking the other's
// Q: a few more roundings of a double, far below the fit's error.
struct SaturationTerms
{
    polynomial::Double2 numerator, denominator;
};

SaturationTerms saturationTerms (polynomial::Double2 x) noexcept
{
    using Double2 = polynomial::Double2;
    constexpr double p0 = 0.9999999999880842, p1 = 0.1410174193660128, p2 = 0.004429314265477239,
                     p3 = 4.2359637039670566e-05, p4 = 1.1165950015806001e-07, p5 = 3.703685951502253e-11;
    constexpr double q1 = 0.4743507524482578, q2 = 0.029212898942901695, q3 = 0.0005014791423251179,
                     q4 = 2.6117674599894445e-06, q5 = 2.968843601249698e-09;
    x = polynomial::clamped (x, -9.0, 9.0);
    const Double2 t = x * x;
    const Double2 p = ((((p5 * t + p4) * t + p3) * t + p2) * t + p1) * t + p0;
    const Double2 q = ((((q5 * t + q4) * t + q3) * t + q2) * t + q1) * t + 1.0;
    return { x * p, q };
}

// The saturated line inputs of `n` samples of both lines, two samples a division.
void saturate (const float* left, const float* right, float* lineLeft, float* lineRight, int n, double drive) noexcept
{
    using Double2 = polynomial::Double2;
    for (int i = 0; i < n; i += 2)
    {
        const int next = std::min (i + 1, n - 1);
        const auto a = saturationTerms (Double2 { (double) left[i], (double) right[i] });
        const auto b = saturationTerms (Double2 { (double) left[next], (double) right[next] });
        const Double2 shared = 1.0 / (a.denominator * b.denominator * drive);
        const Double2 first = a.numerator * b.denominator * shared, second = b.numerator * a.denominator * shared;
        lineLeft[i] = (float) first[0];
        lineRight[i] = (float) first[1];
        lineLeft[next] = (float) second[0];
        lineRight[next] = (float) second[1];
    }
}

// One run of both lines: the samples read from them, and the wet output
// and the line inputs the mode makes of those and the input.
struct EchoRun
{
    int length;
    float* left;
    float* right;
    float readLeft[echoPassLength], readRight[echoPassLength];
    float lineLeft[echoPassLength], lineRight[echoPassLength];
};

// The shortest of a pass's delays (all at least one sample), four at a time,
// where a running minimum would wait on each comparison in turn; the slots
// past `n` are filled with the longest delay first.
float shortestDelay (float (&left)[echoPassLength], float (&right)[echoPassLength], int n)
{
    using Float4 = float __attribute__ ((vector_size (16)));
    std::fill (left + n, left + echoPassLength, (float) echoLongestDelay);
    std::fill (right + n, right + echoPassLength, (float) echoLongestDelay);
    const auto at = [] (const float* delays) {
        Float4 v;
        std::memcpy (&v, delays, sizeof (v));
        return v;
    };
    Float4 shortest = at (left);
    for (int i = 0; i < echoPassLength; i += 4)
        for (const float* delays : { left + i, right + i })
        {
            const Float4 v = at (delays);
            shortest = v < shortest ? v : shortest;
        }
    return std::min (std::min (shortest[0], shortest[1]), std::min (shortest[2], shortest[3]));
}

// Runs both lines through a pass: reads them, lets `feedback` turn each run's
// reads and inputs into the wet samples (left in the buffers) and the line
// inputs, and writes those. One instance per mode, so the mode is not decided
// again every sample. A run reads all its samples before it writes any, the
// same as reading and writing sample by sample while no read reaches back
// into the run: so a run is as long as the shortest delay of the pass allows
// (a repeat at least 17 samples late, as every program's is, allows the whole
// pass).
template <typename Feedback>
void runEchoLines (TransitionFxEngine& engine, float* left, float* right, float (&delaysLeft)[echoPassLength],
                   float (&delaysRight)[echoPassLength], int n, Feedback&& feedback)
{
    auto& line = engine.echoDelay;
    const int runLength = std::clamp ((int) shortestDelay (delaysLeft, delaysRight, n) - 1, 1, n);
    for (int start = 0; start < n; start += runLength)
    {
        EchoRun run;
        run.length = std::min (runLength, n - start);
        run.left = left + start;
        run.right = right + start;
        line.popRun (0, delaysLeft + start, run.readLeft, run.length);
        line.popRun (1, delaysRight + start, run.readRight, run.length);
        const int64_t samplesSinceReset = engine.echoSamplesSinceReset;
        for (int i = 0; i < run.length && ! echoLinesAlwaysReady (samplesSinceReset); ++i)
        {
            if (! echoLineReady (samplesSinceReset + i, delaysLeft[start + i]))
                run.readLeft[i] = 0.0f;
            if (! echoLineReady (samplesSinceReset + i, delaysRight[start + i]))
                run.readRight[i] = 0.0f;
        }

        feedback (run);
        line.pushRun (0, run.lineLeft, run.length);
        line.pushRun (1, run.lineRight, run.length);
        engine.echoSamplesSinceReset = samplesSinceReset + run.length;
    }
}
} // namespace

void GrimvaneProcessor::processFxEcho (const FxPreset& preset, float amount, const HostFrame& chunkFrame, int numSamples)
{
    auto& engine = transitionFxEngine;
    const auto sampleRate = (float) currentSampleRate;
    const float feedback = juce::jlimit (0.0f, 0.86f, preset.delayFeedbackGain * (0.55f + 0.3f * amount));
    const float level = juce::jlimit (0.0f, 0.92f, preset.delayReturnLevel * amount);
    const float drive = std::max (preset.delayDrive, 1.0f);
    const EchoMode mode = echoModeOf (preset.delayMode);
    const double lfoStep = twoPi * preset.delayModRateHz / currentSampleRate;
    engine.echoAmountRamp.setTarget (amount);

    float* left = engine.sendBus.getWritePointer (0);
    float* right = engine.sendBus.getWritePointer (1);
    const bool wobbles = echoWobbles (mode);

    for (int start = 0; start < numSamples; start += echoPassLength)
    {
        const int n = std::min (echoPassLength, numSamples - start);

        // The times move with the LFO in the wobbling modes and otherwise only
        // with the ramped amount (tape mode), so they are recomputed only then.
        float ramped[echoPassLength];
        engine.echoAmountRamp.fillNext (ramped, n);
        float delaysLeft[echoPassLength], delaysRight[echoPassLength];
        const auto store = [&] (int i, EchoTimes times) {
            delaysLeft[i] = times.left;
            delaysRight[i] = times.right;
        };
        if (mode == EchoMode::tape)
        {
            // The times are a function of the ramped amount alone: a held
            // amount takes them once, a moving one two samples at a time (a
            // last odd sample is its own pair).
            auto& tape = engine.echoTapeCurve;
            if (std::all_of (ramped, ramped + n, [&] (float a) { return a == ramped[0]; }))
            {
                const EchoTimes times = tapeEchoTimes (tape.at (tapeRest (ramped[0])), currentSampleRate);
                std::fill_n (delaysLeft, n, times.left);
                std::fill_n (delaysRight, n, times.right);
            }
            else
                for (int i = 0; i < n; i += 2)
                {
                    const int next = std::min (i + 1, n - 1);
                    const auto times = tapeEchoTimes (tape.at (polynomial::Double2 { tapeRest (ramped[i]), tapeRest (ramped[next]) }),
                                                      currentSampleRate);
                    store (i, times[0]);
                    store (next, times[1]);
                }
        }
        else if (wobbles)
        {
            RotatingPhasor lfo (engine.echoLfoPhase, lfoStep);
            for (int i = 0; i < n; ++i)
            {
                store (i, echoDelayTimes (mode, preset.delayBeatsLeft, preset.delayBeatsRight, chunkFrame.samplesPerBeat,
                                          preset.delayModDepthMs, lfo.sine, lfo.cosine, ramped[i], currentSampleRate));
                lfo.advance();
            }
        }
        else
        {
            const EchoTimes times = echoDelayTimes (mode, preset.delayBeatsLeft, preset.delayBeatsRight, chunkFrame.samplesPerBeat,
                                                    preset.delayModDepthMs, 0.0, 1.0, ramped[0], currentSampleRate);
            std::fill_n (delaysLeft, n, times.left);
            std::fill_n (delaysRight, n, times.right);
        }
        for (int i = 0; i < n; ++i)
        {
            engine.echoLfoPhase += lfoStep;
            if (engine.echoLfoPhase >= twoPi)
                engine.echoLfoPhase -= twoPi;
        }

        float* l = left + start;
        float* r = right + start;
        const auto runLines = [&] (auto&& feedback) {
            runEchoLines (engine, l, r, delaysLeft, delaysRight, n, feedback);
        };
        switch (mode)
        {
            case EchoMode::damped:
            {
                const float damping = engine.echoDamping (-juce::MathConstants<float>::twoPi
                                                          * juce::jlimit (200.0f, 19000.0f, preset.delayDampingHz) / sampleRate);
                // The low-pass runs sample by sample first; the saturation of
                // its outputs then has no chain from one sample to the next.
                // The saturation and the division by the drive in double,
                // rounded to float once, where tanh's float divided by the
                // drive rounds twice; the two differ by at most a unit in the
                // last place of a float.
                runLines ([&] (EchoRun& e) {
                    auto state = engine.echoDampState;
                    float drivenLeft[echoPassLength], drivenRight[echoPassLength];
                    for (int i = 0; i < e.length; ++i)
                    {
                        state[0] = damping * state[0] + (1.0f - damping) * e.readLeft[i];
                        state[1] = damping * state[1] + (1.0f - damping) * e.readRight[i];
                        drivenLeft[i] = drive * (e.left[i] + feedback * state[0]);
                        drivenRight[i] = drive * (e.right[i] + feedback * state[1]);
                        e.left[i] += level * state[0];
                        e.right[i] += level * state[1];
                    }
                    engine.echoDampState = state;

                    saturate (drivenLeft, drivenRight, e.lineLeft, e.lineRight, e.length, drive);
                });
                break;
            }
            case EchoMode::pingPong:
                // The sum enters on the left only; each repeat crosses to the other side.
                runLines ([&] (EchoRun& e) {
                    for (int i = 0; i < e.length; ++i)
                    {
                        const float xL = e.left[i], xR = e.right[i], yL = e.readLeft[i], yR = e.readRight[i];
                        e.lineLeft[i] = 0.5f * (xL + xR) + feedback * yR;
                        e.lineRight[i] = feedback * yL;
                        e.left[i] = xL + level * yL;
                        e.right[i] = xR + level * yR;
                    }
                });
                break;
            case EchoMode::plain:
            case EchoMode::modulated:
            case EchoMode::tape:
                runLines ([&] (EchoRun& e) {
                    for (int i = 0; i < e.length; ++i)
                    {
                        const float xL = e.left[i], xR = e.right[i], yL = e.readLeft[i], yR = e.readRight[i];
                        e.lineLeft[i] = xL + feedback * yL;
                        e.lineRight[i] = xR + feedback * yR;
                        e.left[i] = xL + level * yL;
                        e.right[i] = xR + level * yR;
                    }
                });
                break;
        }
    }
}

juce::Reverb::Parameters spaceReverbParameters (const FxPreset& preset)
{
    juce::Reverb::Parameters parameters;
    parameters.roomSize = juce::jlimit (0.18f, 0.98f, preset.reverbRoomSize);
    parameters.damping = juce::jlimit (0.08f, 0.86f, preset.reverbDamping);
    parameters.wetLevel = 1.0f;
    parameters.dryLevel = 0.0f;
    parameters.width = preset.reverbMode == 2 ? 0.72f : 1.0f;
    parameters.freezeMode = 0.0f;
    return parameters;
}

void GrimvaneProcessor::processFxSpace (const FxPreset& preset, float amount, int numSamples)
{
    auto& engine = transitionFxEngine;
    const int ringLength = engine.spaceDelayRing.getNumSamples();
    const int preDelay = spacePreDelaySamples (preset.reverbPreDelayMs, currentSampleRate, ringLength);
    const bool sendsDirect = preset.reverbMode == 0;

    // The ring is read before it is written, so the first `preDelay` samples
    // of the chunk come out of it and any later ones straight from this
    // chunk's send; both sides are copied in runs split at the ring's end.
    const int fromRing = std::min (numSamples, preDelay);
    const int read = ringIndex (engine.spaceDelayWrite - preDelay, ringLength);
    for (int c = 0; c < 2; ++c)
    {
        const float* send = engine.sendBus.getReadPointer (c);
        float* ring = engine.spaceDelayRing.getWritePointer (c);
        float* toReverb = engine.reverbBuffer.getWritePointer (c);
        copyAcrossWrap (toReverb, ring, read, fromRing, ringLength);
        std::copy (send, send + numSamples - fromRing, toReverb + fromRing);
        copyIntoWrap (ring, engine.spaceDelayWrite, send, numSamples, ringLength);
        if (sendsDirect)
            for (int i = 0; i < numSamples; ++i)
                toReverb[i] = 0.7f * send[i] + 0.42f * toReverb[i];
    }
    engine.spaceDelayWrite = ringIndex (engine.spaceDelayWrite + numSamples, ringLength);

    // Only this chunk's samples of the send buffers, which are sized for the largest block.
    juce::AudioBuffer<float> chunkSend (engine.reverbBuffer.getArrayOfWritePointers(), 2, 0, numSamples);
    if (preset.reverbMode == 3)
        processPitch (chunkSend, 12.0f, juce::jlimit (0.28f, 0.72f, 0.26f + 0.3f * amount), engine.shimmerPitch);

    engine.reverb.setParameters (spaceReverbParameters (preset));
    engine.reverb.processStereo (chunkSend.getWritePointer (0), chunkSend.getWritePointer (1), numSamples);

    const float level = juce::jlimit (0.0f, 0.9f, preset.reverbSend * amount);
    for (int c = 0; c < 2; ++c)
        engine.sendBus.addFrom (c, 0, chunkSend, c, 0, numSamples, level);
}

void GrimvaneProcessor::processInputFollower (const juce::AudioBuffer<float>& chunk)
{
    auto& engine = transitionFxEngine;
    const int numSamples = chunk.getNumSamples();
    float* envelope = engine.inputEnvelope.getWritePointer (0);

    // The peaks over the channels first, in a loop the compiler vectorises;
    // the follower itself then runs over them in place.
    std::fill (envelope, envelope + numSamples, 0.0f);
    for (int c = 0; c < chunk.getNumChannels(); ++c)
    {
        const float* x = chunk.getReadPointer (c);
        for (int i = 0; i < numSamples; ++i)
            envelope[i] = std::max (envelope[i], std::abs (x[i]));
    }

    // A local copy, so the stores into the envelope need not reload them.
    const InputFollowerCoefficients coefficients = engine.inputFollowerCoefficients;
    engine.inputEnvelopeLevel = followInputRun (engine.inputEnvelopeLevel, envelope, numSamples, coefficients);
}
