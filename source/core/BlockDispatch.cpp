/*
 * Runs one audio block from the host's buffer to the finished output, in place. processBlock reads
 * the host timing and the intensity, decides whether the engines must start afresh, lets
 * dispatchBlock pick an idle path or the program's engine, and finishes with the fades that cover
 * stops and resets. Members such as previousIntensity, previousBlockProgram and previousPlaying
 * carry the last block's state, so changes show up as edges between two blocks. The reset decision
 * must therefore read them before processBlock and trackPlayState overwrite them.
 */
#include "core/PluginProcessor.h"

#include <bit>
#include <cstdint>

namespace
{
// On the 0..1 scale, so a parameter value of 0.01 percent or less counts as idle.
constexpr float idleIntensity = 1.0e-4f;

// A run's bits ORed together, without the sign: 0 only when every sample is
// +0 or -0.
uint32_t magnitudeBits (const float* data, int count) noexcept
{
    uint32_t bits = 0;
    for (int i = 0; i < count; ++i)
        bits |= std::bit_cast<uint32_t> (data[i]);
    // The shift drops the sign bit: -0.0f is 0x80000000 and becomes 0, while the smallest
    // denormal, 0x00000001, becomes 2 and counts as sound.
    return bits << 1;
}

// By the bits: under the block's flush-to-zero mode a denormal compares equal
// to 0, yet it is input. Sixteen samples at a time, so the test vectorises and
// still stops soon after the first sound.
bool isAllZero (const juce::AudioBuffer<float>& buffer)
{
    constexpr int run = 16;
    const int n = buffer.getNumSamples();
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const float* data = buffer.getReadPointer (c);
        int i = 0;
        for (; i + run <= n; i += run)
            if (magnitudeBits (data + i, run) != 0)
                return false;
        // The remainder is 0 to 15 samples: with n = 40 the loop stops at i = 32 and 8 are left.
        // An empty remainder gives 0 bits and so counts as silent.
        if (magnitudeBits (data + i, n - i) != 0)
            return false;
    }
    return true;
}
} // namespace

void GrimvaneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    // Leaves the buffer as it came and any pending reset request still pending.
    if (n <= 0 || buffer.getNumChannels() <= 0 || ! prepared.load (std::memory_order_relaxed))
        return;

    // Read once, so the whole block runs on one program even if currentProgram is stored to
    // meanwhile.
    const int p = clampedProgram();
    const auto& program = programs[(size_t) p];
    const HostFrame frame = readHostFrame (n);
    const float intensity = juce::jlimit (0.0f, 1.0f, intensityParam->load (std::memory_order_relaxed) / 100.0f);

    // Must come before dispatchBlock, which overwrites the buffer that holds the input.
    resetTail.noteInput (buffer);
    const bool fullReset = takeFullResetDecision (frame, p);
    if (fullReset)
    {
        runFullReset (intensity);
        resetTail.start();
    }
    else if (previousIntensity > idleIntensity && intensity <= idleIntensity && program.engine == EngineKind::sampleBuild)
    {
        // Runs on the block where intensity falls to idle, say from 0.5 to 0, and not on the idle
        // blocks after it, because previousIntensity is then idle too. Unlike a full reset it
        // passes false for forgetKey and leaves the ramps alone.
        sampleBuildEngine.stopSounding (0);
        resetEngines (false);
    }

    // The exchange is reached only for a sampleBuild program, so a request made while another
    // engine is selected waits until one runs.
    if (program.engine == EngineKind::sampleBuild && keyRelearnRequested.exchange (false))
        sampleBuildEngine.keyTracker.startNewGeneration();

    previousBlockProgram = p;
    trackPlayState (frame);

    previousIntensity = dispatchBlock (buffer, program, intensity, frame, fullReset);
    // Called even when dispatchBlock returned early through bypass, a jump or idle intensity, so a
    // stop noted on those paths is still handled.
    if (program.engine == EngineKind::sampleBuild)
        fadeFillStop (buffer);
    resetTail.finish (buffer);
}

void GrimvaneProcessor::trackPlayState (const HostFrame& frame)
{
    // Without a valid position the last known play state is kept. A host that was playing, lost
    // its position and comes back stopped is thus still seen as having stopped.
    if (frame.positionValid)
        previousPlaying = frame.playing;
    previousPositionValid = frame.positionValid;
}

// Takes any pending request before the other conditions are tested, so a request that coincides
// with a jump or a stop is used up by the same reset instead of causing a second one on the next
// block. The stop and the lost position are edges, true for one block each.
bool GrimvaneProcessor::takeFullResetDecision (const HostFrame& frame, int program)
{
    // Read first: a request is rare, and the exchange is a locked
    // read-modify-write on every block.
    const bool requested = pendingEngineReset.load (std::memory_order_relaxed) && pendingEngineReset.exchange (false);
    const bool stopped = frame.positionValid && previousPlaying && ! frame.playing;
    const bool positionLost = ! frame.positionValid && previousPositionValid;
    return requested || frame.jumped || stopped || positionLost || program != previousBlockProgram;
}

// The part shared by full resets, the fall to idle and bypass. Ramps and fades are left to the
// callers.
void GrimvaneProcessor::resetEngines (bool forgetKey)
{
    transitionFxEngine.invalidateRealtime();
    sampleBuildEngine.invalidateRealtime (forgetKey);
    stutterCapture.resetCapture();
    outputLimiter.reset();
    showFillIdle();
    fillBeatsToDrop.store (0.0, std::memory_order_relaxed);
}

void GrimvaneProcessor::runFullReset (float intensity)
{
    resetEngines (true);
    fillEndFade.clear();
    // Zero makes dispatchBlock see the engine as faded out, while the intensity ramp jumps to the
    // current value so that it does not glide from one that belongs to the time before the reset.
    performanceActiveRamp.setCurrentAndTarget (0.0f);
    performanceIntensityRamp.setCurrentAndTarget (intensity);
    outputStageRamps.limiterGain = 1.0f;
    stutterCapture.stutterGateRamp.setCurrentAndTarget (0.0f);
    stutterCapture.stutterMixRamp.setCurrentAndTarget (
        juce::jlimit (0.0f, 1.0f, stutterMixParam->load (std::memory_order_relaxed) / 100.0f));
}

void GrimvaneProcessor::showFillIdle()
{
    constexpr auto relaxed = std::memory_order_relaxed;
    fillLiveStep.store (-1, relaxed);
    fillLiveBeat.store (-1, relaxed);
    fillLiveProgress.store (0.0f, relaxed);
    fillLiveState.store (0, relaxed);
}

// The gates, idle paths and engine dispatch of one block; returns the
// intensity that the next block compares against.
float GrimvaneProcessor::dispatchBlock (juce::AudioBuffer<float>& buffer, const ProgramDescriptor& program,
                                        float intensity, const HostFrame& frame, bool fullResetRan)
{
    const EngineKind engine = program.engine;

    // This gate holds back sampleBuild alone; with the other engines the block goes on below.
    // bypassResetDone limits the reset to the first block of a bypassed stretch.
    if (bypassParam->load (std::memory_order_relaxed) > 0.5f && engine == EngineKind::sampleBuild)
    {
        if (! bypassResetDone)
        {
            resetEngines (true);
            fillEndFade.clear();
        }
        bypassResetDone = true;
        return intensity;
    }
    bypassResetDone = false;
    // A jump has already forced a full reset in this block, so the engines sit this one out.
    if (frame.jumped)
        return intensity;

    // The sample scan stands last in the condition, so its cost falls only on blocks where the
    // host is known to be stopped.
    if (engine == EngineKind::transitionFx && frame.positionValid && ! frame.playing && isAllZero (buffer))
    {
        // Once per silent stretch, and not at all when runFullReset has just done the same work.
        if (! fullResetRan && ! silenceResetDone)
        {
            // The engines' tail fades as at a full reset, and the limiter
            // meets the next onset at unity.
            transitionFxEngine.invalidateRealtime();
            outputLimiter.reset();
            outputStageRamps.limiterGain = 1.0f;
            resetTail.start();
        }
        silenceResetDone = true;
        return intensity;
    }
    silenceResetDone = false;

    const bool engineFaded = performanceActiveRamp.getCurrentValue() == 0.0f;
    // sampleBuild leaves here at once. The other two leave only when the active ramp is exactly 0;
    // until then they go on to the switch, so a fall from 0.5 to 0 is not cut off while the ramp
    // is still up.
    if (intensity <= idleIntensity)
    {
        if (engine == EngineKind::sampleBuild)
        {
            observeSampleInput (buffer, frame.positionValid && frame.playing, frame.samplesPerBeat);
            showFillIdle();
            return 0.0f;
        }
        if (engine == EngineKind::stutter && engineFaded)
        {
            processStutter (buffer, stutterPresets[(size_t) program.presetIndex], 0.0f, frame);
            return 0.0f;
        }
        if (engine == EngineKind::transitionFx && engineFaded)
        {
            captureFxLoopHistory (buffer);
            return 0.0f;
        }
    }

    switch (engine)
    {
        case EngineKind::transitionFx:
            processPerformance (buffer, program, intensity, frame);
            break;
        case EngineKind::stutter:
            // A host that gives no valid position is treated as running here, whereas sampleBuild
            // below needs a valid position that is playing.
            if (! frame.positionValid || frame.playing)
                processPerformance (buffer, program, intensity, frame);
            else
                stutterCapture.resetCapture();
            break;
        case EngineKind::sampleBuild:
            if (frame.positionValid && frame.playing)
            {
                const bool fillStopped = processSampleBuild (buffer, sampleBuildPresets[(size_t) program.presetIndex],
                                                             intensity, frame, legacySampleBuildMode.load());
                applyFillOutputRuns (buffer, fillStopped);
            }
            else
            {
                sampleBuildEngine.invalidateRealtime (true);
                showFillIdle();
            }
            break;
    }
    return intensity;
}

// The fill output stage runs only where the fill plays; the limiter starts
// fresh at every run edge inside the block so that it never carries the
// fill's gain reduction onto the untouched track.
void GrimvaneProcessor::applyFillOutputRuns (juce::AudioBuffer<float>& buffer, bool fillStopped)
{
    const auto& gate = sampleBuildEngine.outputStageGate;
    // The shortest of the three lengths bounds both the gate reads and the buffer writes; a gate
    // length of 0 means no output stage at all.
    const int m = std::min ({ buffer.getNumSamples(), sampleBuildEngine.outputStageGateLength, gate.getNumSamples() });
    const float* g = gate.getReadPointer (0);

    // With the gate at 0 0 1 1 1 0, start becomes 2 and end 5: the stage runs on 3 samples from 2,
    // with a limiter reset on either side. The next pass finds no further run and breaks.
    for (int cursor = 0; cursor < m;)
    {
        int start = cursor;
        while (start < m && g[start] < 0.5f)
            ++start;
        if (start >= m)
            break;

        int end = start + 1;
        while (end < m && g[end] >= 0.5f)
            ++end;
        const bool endsInside = end < m;

        // A run that begins at sample 0 may continue one from the previous block, so the limiter
        // keeps its state there; likewise for a run that reaches m.
        if (start > 0)
            outputLimiter.reset();
        applyOutputStage (buffer, start, end - start);
        if (endsInside)
            outputLimiter.reset();
        cursor = end;
    }

    // Needed for a run that reaches m, where endsInside is false and the loop has not reset the
    // limiter.
    if (fillStopped)
        outputLimiter.reset();
}

// After the output stage, so that what fades is what was heard.
void GrimvaneProcessor::fadeFillStop (juce::AudioBuffer<float>& buffer)
{
    auto& stop = sampleBuildEngine.fillStop;
    // A negative sample means that no stop was noted.
    if (stop.sample >= 0)
        fillEndFade.start (buffer, stop.sample, stop.track);
    // Consumed here, so the next block does not start the same fade again.
    stop = {};
    fillEndFade.finish (buffer);
}
