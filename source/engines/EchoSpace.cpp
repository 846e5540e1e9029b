#include "core/PluginProcessor.h"
#include "engines/EchoTiming.h"
#include "engines/InputFollower.h"
#include "engines/PolynomialMath.h"
#include "engines/RotatingPhasor.h"
#include "engines/RingIndex.h"
#include "engines/SpacePreDelay.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// The wet output and the line input of one echo channel pair.
struct EchoStep
{
    float wetLeft, wetRight, lineLeft, lineRight;
};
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

    // The times move with the LFO in the wobbling modes and otherwise only with
    // the ramped amount (tape mode), so they are recomputed only then.
    const bool wobbles = echoWobbles (mode);
    EchoTimes times;
    float timesAmount = std::numeric_limits<float>::quiet_NaN();
    RotatingPhasor lfo (engine.echoLfoPhase, lfoStep);

    for (int i = 0; i < numSamples; ++i)
    {
        const float ramped = engine.echoAmountRamp.getNextValue();
        if (wobbles || ! (ramped == timesAmount))
        {
            times = echoDelayTimes (mode, preset.delayBeatsLeft, preset.delayBeatsRight, chunkFrame.samplesPerBeat,
                                    preset.delayModDepthMs, lfo.sine, lfo.cosine, ramped, currentSampleRate);
            timesAmount = ramped;
        }
        float yL = engine.echoDelay.popSample (0, times.left);
        float yR = engine.echoDelay.popSample (1, times.right);
        if (! echoLineReady (engine.echoSamplesSinceReset, times.left))
            yL = 0.0f;
        if (! echoLineReady (engine.echoSamplesSinceReset, times.right))
            yR = 0.0f;

        const float xL = left[i], xR = right[i];
        EchoStep step {};
        switch (mode)
        {
            case EchoMode::damped:
            {
                auto& state = engine.echoDampState;
                state[0] = damping * state[0] + (1.0f - damping) * yL;
                state[1] = damping * state[1] + (1.0f - damping) * yR;
                step = { xL + level * state[0], xR + level * state[1],
                         polynomial::hyperbolicTangent (drive * (xL + feedback * state[0])) / drive,
                         polynomial::hyperbolicTangent (drive * (xR + feedback * state[1])) / drive };
                break;
            }
            case EchoMode::pingPong:
                // The sum enters on the left only; each repeat crosses to the other side.
                step = { xL + level * yL, xR + level * yR, 0.5f * (xL + xR) + feedback * yR, feedback * yL };
                break;
            case EchoMode::plain:
            case EchoMode::modulated:
            case EchoMode::tape:
                step = { xL + level * yL, xR + level * yR, xL + feedback * yL, xR + feedback * yR };
                break;
        }

        engine.echoDelay.pushSample (0, step.lineLeft);
        engine.echoDelay.pushSample (1, step.lineRight);
        left[i] = step.wetLeft;
        right[i] = step.wetRight;

        lfo.advance();
        engine.echoLfoPhase += lfoStep;
        if (engine.echoLfoPhase >= twoPi)
            engine.echoLfoPhase -= twoPi;
        ++engine.echoSamplesSinceReset;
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

    for (int c = 0; c < 2; ++c)
    {
        const float* send = engine.sendBus.getReadPointer (c);
        float* ring = engine.spaceDelayRing.getWritePointer (c);
        float* toReverb = engine.reverbBuffer.getWritePointer (c);
        int write = engine.spaceDelayWrite;
        // The read position follows the write one, so it wraps the same way
        // instead of taking a modulo every sample.
        int read = ringIndex (write - preDelay, ringLength);
        for (int i = 0; i < numSamples; ++i)
        {
            const float delayed = ring[read];
            ring[write] = send[i];
            toReverb[i] = sendsDirect ? 0.7f * send[i] + 0.42f * delayed : delayed;
            write = write + 1 < ringLength ? write + 1 : 0;
            read = read + 1 < ringLength ? read + 1 : 0;
        }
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
    const InputFollowerCoefficients coefficients (currentSampleRate);
    float* envelope = engine.inputEnvelope.getWritePointer (0);
    float level = engine.inputEnvelopeLevel;

    for (int i = 0; i < chunk.getNumSamples(); ++i)
    {
        float peak = 0.0f;
        for (int c = 0; c < chunk.getNumChannels(); ++c)
            peak = std::max (peak, std::abs (chunk.getSample (c, i)));
        level = followInput (level, peak, coefficients);
        envelope[i] = level;
    }
    engine.inputEnvelopeLevel = level;
}
