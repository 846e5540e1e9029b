#pragma once

#include "core/FxPreset.h"
#include "engines/AirBand.h"
#include "engines/EchoTiming.h"
#include "engines/InputFollower.h"
#include "engines/JetSweep.h"
#include "engines/LagrangeDelayLine.h"
#include "engines/LinearDelayLine.h"
#include "engines/LinearRamp.h"
#include "engines/ModuleCurve.h"
#include "engines/PitchState.h"
#include "engines/PulseClock.h"
#include "engines/ShepardGlideCarry.h"
#include "engines/SpaceReverb.h"
#include "engines/SweepCutoff.h"
#include "engines/SweepFilter.h"
#include "engines/SwitchFade.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>

// The filter-transition engine: eight modules driven by one intensity, with
// loop capture, pitch shifting and stereo narrowing. The processor runs it;
// this class holds its state.
// SPACE's reverb settings for a preset.
juce::Reverb::Parameters spaceReverbParameters (const FxPreset& preset);

class TransitionFxEngine
{
public:
    static constexpr uint64_t noiseSeed = 0x4B565232;

    // Sizes every buffer and prepares the filters, delays and reverb for the
    // sample rate and the largest block; nothing is allocated after this on
    // the audio thread. The reverb starts at `space` rather than gliding
    // there from JUCE's defaults on its first use.
    void prepare (double sampleRate, int maximumBlockSize, const juce::Reverb::Parameters& space);

    // Drops all running state, delay content, reverb tails and loop history.
    void resetFull();

    // Drops the running state that a restart must not hear; delay and loop
    // contents stay, their counters keep the stale part silent.
    void invalidateRealtime();

    SweepFilter cutFilter, cutFilter2, airFilter;
    SweepCutoff cutSweep;
    LagrangeDelayLine echoDelay { 384000 };
    LinearDelayLine jetDelay;
    SpaceReverb reverb;
    PitchState bendPitch, shimmerPitch, globalPitch;
    juce::AudioBuffer<float> sendBus, reverbBuffer;
    juce::AudioBuffer<float> spaceDelayRing;
    juce::AudioBuffer<float> fxLoopHistory;
    int spaceDelayWrite = 0;
    int historyWrite = 0, historyFilled = 0, loopStart = 0, loopLengthSamples = 0, loopPosition = 0, loopDivision = -1;
    // The loop's crossfades: at each wrap the last `loopWrapFade` samples of a
    // pass blend into the audio recorded just before the slice; a switch (the
    // loop engaging, restarting or stopping) blends from `outgoingLoop`, or from
    // the live input when its length is 0, through `loopFade`.
    struct LoopPass
    {
        int start = 0, length = 0, position = 0, wrapFade = 0;
    };
    int loopWrapFade = 0;
    LoopPass outgoingLoop;
    SwitchFade loopFade, globalPitchFade;
    juce::AudioBuffer<float> switchFadeBuffer;
    float globalPitchShift = 0.0f;
    int64_t echoSamplesSinceReset = 0, jetSamplesSinceReset = 0;
    bool loopActive = false, loopWasOn = false, historyResetRequest = false, globalPitchActive = false;
    double echoLfoPhase = 0.0, jetLfoPhase = 0.0;
    JetLfoSteps jetLfoSteps;
    double shepardPosition = 0.0;
    std::array<double, 6> shepardPhases {};
    shepard::Carry shepardCarry;
    std::array<float, 2> echoDampState {};
    EchoDampingCoefficient echoDamping;
    TapeCurveCells echoTapeCurve;
    float inputEnvelopeLevel = 0.0f;
    InputFollowerCoefficients inputFollowerCoefficients { 44100.0 };
    std::array<LinearRamp, fxModule::count> moduleRamps;
    std::array<ModuleCurveCache, fxModule::count> moduleCurves;
    LinearRamp cutMixRamp, cutSweepRamp, echoAmountRamp;
    juce::AudioBuffer<float> inputEnvelope;
    uint64_t noiseState = noiseSeed;
    AirCentre airCentre;
    PulseClock pulseClock;

private:
    void clearRunningState();
};
