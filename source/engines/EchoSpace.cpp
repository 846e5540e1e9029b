#include "core/PluginProcessor.h"
#include "engines/EchoTiming.h"
#include "engines/InputFollower.h"
#include "engines/PolynomialMath.h"
#include "engines/RotatingPhasor.h"
#include "engines/RingIndex.h"
#include "engines/SpacePreDelay.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// The echo goes through in passes of at most this many samples: a pass works
// out both lines' delays for all its samples first, then runs the lines.
constexpr int echoPassLength = 16;

// The wet output and the line input of one echo channel pair.
struct EchoStep
{
    float wetLeft, wetRight, lineLeft, lineRight;
};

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

// Reads both lines, feeds them the steps `feedback` makes of each input and
// line output, and leaves the wet samples in the buffers. One instance per
// mode, so the mode is not decided again every sample.
template <typename Feedback>
void runEchoLines (TransitionFxEngine& engine, float* left, float* right, const EchoTimes* times, int n,
                   Feedback&& feedback)
{
    auto& line = engine.echoDelay;
    const int64_t samplesSinceReset = engine.echoSamplesSinceReset;
    for (int i = 0; i < n; ++i)
    {
        float yL = line.popSample (0, times[i].left);
        float yR = line.popSample (1, times[i].right);
        if (! echoLineReady (samplesSinceReset + i, times[i].left))
            yL = 0.0f;
        if (! echoLineReady (samplesSinceReset + i, times[i].right))
            yR = 0.0f;

        const EchoStep step = feedback (left[i], right[i], yL, yR);
        line.pushSample (0, step.lineLeft);
        line.pushSample (1, step.lineRight);
        left[i] = step.wetLeft;
        right[i] = step.wetRight;
    }
    engine.echoSamplesSinceReset = samplesSinceReset + n;
}
} // namespace

void GrimvaneProcessor::processFxEcho (const FxPreset& preset, float amount, const HostFrame& chunkFrame, int numSamples)
{
    auto& engine = transitionFxEngine;
    const auto sampleRate = (float) currentSampleRate;
    const float feedback = juce::jlimit (0.0f, 0.86f, preset.delayFeedbackGain * (0.55f + 0.3f * amount));
    const float level = juce::jlimit (0.0f, 0.92f, preset.delayReturnLevel * amount);
    const float damping = std::exp (-juce::MathConstants<float>::twoPi * juce::jlimit (200.0f, 19000.0f, preset.delayDampingHz) / sampleRate);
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
        EchoTimes times[echoPassLength];
        if (mode == EchoMode::tape)
        {
            const TapeCurve tape (tapeRest (ramped[0]));
            for (int i = 0; i < n; ++i)
                times[i] = i > 0 && ramped[i] == ramped[i - 1]
                               ? times[i - 1]
                               : tapeEchoTimes (tape.at (tapeRest (ramped[i])), currentSampleRate);
        }
        else if (wobbles)
        {
            RotatingPhasor lfo (engine.echoLfoPhase, lfoStep);
            for (int i = 0; i < n; ++i)
            {
                times[i] = echoDelayTimes (mode, preset.delayBeatsLeft, preset.delayBeatsRight, chunkFrame.samplesPerBeat,
                                           preset.delayModDepthMs, lfo.sine, lfo.cosine, ramped[i], currentSampleRate);
                lfo.advance();
            }
        }
        else
        {
            std::fill_n (times, n, echoDelayTimes (mode, preset.delayBeatsLeft, preset.delayBeatsRight, chunkFrame.samplesPerBeat,
                                                   preset.delayModDepthMs, 0.0, 1.0, ramped[0], currentSampleRate));
        }
        for (int i = 0; i < n; ++i)
        {
            engine.echoLfoPhase += lfoStep;
            if (engine.echoLfoPhase >= twoPi)
                engine.echoLfoPhase -= twoPi;
        }

        float* l = left + start;
        float* r = right + start;
        switch (mode)
        {
            case EchoMode::damped:
            {
                auto state = engine.echoDampState;
                // tanh (x) / drive = 1 / drive - (2 / drive) / (e^2x + 1): the
                // saturation and the division by the drive in one division for
                // both lines, in double and rounded to float once, where
                // tanh's float divided by the drive rounds twice; the two
                // differ by at most a unit in the last place of a float.
                const double inverseDrive = 1.0 / drive, twiceInverseDrive = 2.0 / drive;
                runEchoLines (engine, l, r, times, n, [&] (float xL, float xR, float yL, float yR) {
                    state[0] = damping * state[0] + (1.0f - damping) * yL;
                    state[1] = damping * state[1] + (1.0f - damping) * yR;
                    const polynomial::Double2 doubled { 2.0 * (double) (drive * (xL + feedback * state[0])),
                                                        2.0 * (double) (drive * (xR + feedback * state[1])) };
                    const polynomial::Double2 line = inverseDrive - twiceInverseDrive / (polynomial::exponentials (doubled) + 1.0);
                    return EchoStep { xL + level * state[0], xR + level * state[1], (float) line[0], (float) line[1] };
                });
                engine.echoDampState = state;
                break;
            }
            case EchoMode::pingPong:
                // The sum enters on the left only; each repeat crosses to the other side.
                runEchoLines (engine, l, r, times, n, [&] (float xL, float xR, float yL, float yR) {
                    return EchoStep { xL + level * yL, xR + level * yR, 0.5f * (xL + xR) + feedback * yR, feedback * yL };
                });
                break;
            case EchoMode::plain:
            case EchoMode::modulated:
            case EchoMode::tape:
                runEchoLines (engine, l, r, times, n, [&] (float xL, float xR, float yL, float yR) {
                    return EchoStep { xL + level * yL, xR + level * yR, xL + feedback * yL, xR + feedback * yR };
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
