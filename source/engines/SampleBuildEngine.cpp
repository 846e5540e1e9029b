/*
 * Sizes the fill's buffers and filters, and takes a fill down in two ways. endFill ends it at a
 * given sample, recording the stop through stopSounding; invalidateRealtime also resets the
 * schedule and latched settings, but records no stop.
 */
#include "engines/SampleBuildEngine.h"

void SampleBuildEngine::prepare (double sampleRate, int maximumBlockSize)
{
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) maximumBlockSize, 2 };
    fillFilter.prepare (spec);
    trackFilter.prepare (spec);
    // Resized only when the size differs, so preparing again with the same block size leaves the
    // buffer alone.
    if (outputStageGate.getNumChannels() != 1 || outputStageGate.getNumSamples() != maximumBlockSize)
        outputStageGate.setSize (1, maximumBlockSize);
    if (fillVoices.getNumSamples() != maximumBlockSize)
        fillVoices.setSize (2, maximumBlockSize);
}

void SampleBuildEngine::freeVoices (int firstLane)
{
    for (size_t lane = (size_t) firstLane; lane < voicePools.size(); ++lane)
        voicePools[lane].freeAll();
}

void SampleBuildEngine::invalidateRealtime (bool forgetKey)
{
    fillFilter.reset();
    trackFilter.reset();
    freeVoices (0);

    lastStep = firstStep = -1;
    fillState = idle;
    fillStartPpq = fillEndPpq = fillLengthQuarters = 0.0;
    scheduledBarLength = 4.0;
    scheduledMask = scheduledGrid = -1;
    scheduledDuration = 0;
    patternSnapshot = FillPattern {};
    fillAsset = nullptr;
    fillKind = 0;
    fillBlendMode = 0;
    fillSourceRoot = -1;
    fillGain = 1.0f;

    if (forgetKey)
    {
        inputFollower.reset();
        keyTracker.startNewGeneration();
    }

    mixRamp = 0.0f;
    outputStageGateLength = 0;
    targetKey = -1;
    // Cleared directly, leaving fillStop as it was: a stopSounding call after this records
    // nothing.
    sounding = false;
}

void SampleBuildEngine::stopSounding (int j) noexcept
{
    // A second call in a row finds sounding false, so the first stop's sample and track level
    // stand.
    if (sounding)
        fillStop = { j, lastTrack };
    sounding = false;
}

void SampleBuildEngine::endFill (int j)
{
    stopSounding (j);
    fillFilter.reset();
    trackFilter.reset();
    freeVoices (0);
    fillState = idle;
    lastStep = firstStep = -1;
    mixRamp = 0.0f;
    targetKey = -1;
    // 0 here, whereas a full reset sets -1.
    scheduledMask = 0;
    scheduledGrid = -1;
    fillAsset = nullptr;
    fillSourceRoot = -1;
}
