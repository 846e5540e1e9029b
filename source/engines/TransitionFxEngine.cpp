/*
 * Sizes and clears the state that the transition engine's processing runs on. prepare() allocates
 * for the sample rate and block size, clears through resetFull() and then sets the ramps and
 * fades, so it has to run before any audio. Afterwards resetFull() wipes stored audio too, while
 * invalidateRealtime() leaves the echo, jet and loop memory in place; both zero the counters and
 * phases through clearRunningState().
 */
#include "engines/TransitionFxEngine.h"
#include "engines/JetSweep.h"

#include <cmath>

namespace
{
// Buffer lengths derived from the sample rate, clamped before the conversion so
// an absurd rate cannot overflow.
int samplesFor (double seconds, double sampleRate, int minimum)
{
    return std::max ((int) std::min (std::ceil (seconds * sampleRate), 1.0e8), minimum);
}

// A buffer that already has the wanted size keeps its old samples, and setSize() called this way
// promises no zeros, so the caller must clear whatever has to start silent.
void sizeBuffer (juce::AudioBuffer<float>& buffer, int channels, int samples)
{
    if (buffer.getNumChannels() != channels || buffer.getNumSamples() != samples)
        buffer.setSize (channels, samples);
}

void setRamp (LinearRamp& ramp, double milliseconds, double sampleRate)
{
    ramp.setLength (LinearRamp::stepsFor (milliseconds, sampleRate));
    ramp.setCurrentAndTarget (0.0f);
}
} // namespace

void TransitionFxEngine::prepare (double sampleRate, int maximumBlockSize, const juce::Reverb::Parameters& space)
{
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) maximumBlockSize, 2 };
    for (auto* filter : { &cutFilter, &cutFilter2, &airFilter })
        filter->prepare (spec);
    echoDelay.prepare (spec);
    jetDelay.prepare (2, (int) jetLongestDelay);
    // Below about 200 Hz the reverb's comb buffers would have no samples.
    // Setting the rate also ends the glide towards the settings given first.
    reverb.setParameters (space);
    reverb.setSampleRate (std::max (sampleRate, 8000.0));

    for (auto* pitch : { &bendPitch, &shimmerPitch, &globalPitch })
        sizeBuffer (pitch->ring, PitchState::ringChannels, PitchState::ringLength);

    // Chunks are up to 16 samples long, so the buffers that hold one chunk must
    // hold at least that even when the host announces smaller blocks.
    const int chunkBufferLength = std::max (maximumBlockSize, 16);
    sizeBuffer (sendBus, 2, chunkBufferLength);
    sizeBuffer (reverbBuffer, 2, chunkBufferLength);
    // At 48 kHz this ring gets 0.12 x 48000 = 5760 samples; at 8 kHz the product is only 960 and
    // the minimum of 2048 applies.
    sizeBuffer (spaceDelayRing, 2, samplesFor (0.12, sampleRate, 2048));
    sizeBuffer (fxLoopHistory, 2, samplesFor (32.25, sampleRate, 4096));
    resetFull();

    for (auto& ramp : moduleRamps)
        setRamp (ramp, 10.0, sampleRate);
    setRamp (cutMixRamp, 5.0, sampleRate);
    setRamp (cutSweepRamp, 15.0, sampleRate);
    setRamp (echoAmountRamp, 20.0, sampleRate);

    sizeBuffer (inputEnvelope, 1, chunkBufferLength);
    inputFollowerCoefficients = InputFollowerCoefficients (sampleRate);
    sizeBuffer (switchFadeBuffer, 2, chunkBufferLength);
    // resetFull() stopped the fades at their previous length. This moves the position to the new
    // length as well, because a position below the length counts as a running fade.
    loopFade.prepare (sampleRate);
    globalPitchFade.prepare (sampleRate);
}

void TransitionFxEngine::clearRunningState()
{
    spaceDelayWrite = historyWrite = historyFilled = loopStart = loopLengthSamples = loopPosition = 0;
    loopDivision = -1;
    echoSamplesSinceReset = jetSamplesSinceReset = 0;
    loopActive = loopWasOn = globalPitchActive = false;
    loopWrapFade = 0;
    outgoingLoop = {};
    loopFade.stop();
    globalPitchFade.stop();
    echoLfoPhase = jetLfoPhase = shepardPosition = 0.0;
    shepardPhases.fill (0.0);
    echoDampState.fill (0.0f);
    inputEnvelopeLevel = 0.0f;
    pulseClock.restart();
}

void TransitionFxEngine::invalidateRealtime()
{
    // Zeroes the integrators but keeps each filter's type, cutoff and resonance.
    for (auto* filter : { &cutFilter, &cutFilter2, &airFilter })
        filter->reset();
    reverb.reset();
    for (auto* pitch : { &bendPitch, &shimmerPitch, &globalPitch })
        pitch->restart();
    // JUCE keeps this flag set until write access is taken, so a ring untouched since the last
    // clear costs nothing here.
    if (! spaceDelayRing.hasBeenCleared())
        spaceDelayRing.clear();
    clearRunningState();
    // clearRunningState() leaves this flag alone, so each caller sets it: raised here, where old
    // history samples remain, and lowered in resetFull(), which clears them.
    historyResetRequest = true;
}

void TransitionFxEngine::resetFull()
{
    for (auto* filter : { &cutFilter, &cutFilter2, &airFilter })
        filter->reset();
    echoDelay.reset();
    jetDelay.reset();
    reverb.reset();
    for (auto* pitch : { &bendPitch, &shimmerPitch, &globalPitch })
        pitch->clear();
    for (auto* buffer : { &sendBus, &reverbBuffer, &spaceDelayRing, &fxLoopHistory })
        buffer->clear();
    clearRunningState();
    historyResetRequest = false;
    // Reseeding makes the noise repeat the same sequence after a full reset; invalidateRealtime()
    // lets it run on.
    noiseState = noiseSeed;
}
