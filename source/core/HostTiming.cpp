/*
 * Turns whatever the host reports into one HostFrame per block and publishes the bar and beat
 * position through atomics. readHostFrame fills gaps with defaults, the bar grid or its own
 * running position, then compares the position with the one predicted a block earlier to infer
 * playing and to detect jumps. It ends by storing the predictions for the next block, so it must
 * run once per processed block, in order, and before previousPlaying is updated.
 */
#include "core/PluginProcessor.h"
#include "core/WholeBars.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double boundaryOffset = WholeBars::boundaryOffset;

// Host positions can be anything; converting an out-of-range double to an
// integer is undefined, so clamp first.
int64_t floorToInt64 (double value)
{
    // Well inside the 64-bit range of about 9.22e18. A NaN fails both comparisons below and gives
    // 0.
    constexpr double limit = 4.0e18;
    if (! std::isfinite (value))
        return value > 0 ? (int64_t) limit : (value < 0 ? -(int64_t) limit : 0);
    return (int64_t) std::floor (juce::jlimit (-limit, limit, value));
}

// Subtracts as doubles, because the integer difference of two extreme times could overflow.
double sampleDistance (int64_t a, int64_t b) { return std::abs ((double) a - (double) b); }
} // namespace

GrimvaneProcessor::HostFrame GrimvaneProcessor::readHostFrame (int numSamples)
{
    HostFrame frame;
    // Without a host position in quarters, the frame carries on from where the last block ended;
    // ppqValid stays false to tell the two apart.
    frame.ppqPosition = nextBlockPpq;
    // An absent or unusable time signature reads as 4/4.
    int numerator = 4, denominator = 4;

    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            frame.positionValid = true;
            frame.hostPlaying = frame.playing = position->getIsPlaying() || position->getIsRecording();

            if (const auto bpm = position->getBpm())
            {
                // An unusable tempo leaves the default of 120 in place, and the cleared flag keeps
                // it out of the position tests below.
                frame.bpmValid = std::isfinite (*bpm) && *bpm > 0.0;
                if (frame.bpmValid)
                    frame.bpm = *bpm;
            }
            if (const auto ppq = position->getPpqPosition(); ppq && std::isfinite (*ppq))
            {
                frame.ppqPosition = *ppq;
                frame.ppqValid = true;
            }
            if (const auto barStart = position->getPpqPositionOfLastBarStart(); barStart && std::isfinite (*barStart))
            {
                frame.barStartPpq = *barStart;
                frame.barStartValid = true;
            }
            if (const auto barCount = position->getBarCount())
            {
                frame.barCount = *barCount;
                frame.barCountValid = true;
            }
            if (const auto signature = position->getTimeSignature();
                signature && signature->numerator > 0 && signature->denominator > 0)
            {
                numerator = signature->numerator;
                denominator = signature->denominator;
            }
            if (const auto time = position->getTimeInSamples())
            {
                frame.timeInSamples = *time;
                frame.timeValid = true;
            }
        }
    }

    // Meter and tempo are updated first, since the bar length, tolerance and block length in
    // quarters used below all come from them.
    meter.update (numerator, denominator);
    frame.beatLengthQuarters = meter.beat();
    frame.barLengthQuarters = meter.bar();
    blockTempo.update (frame.bpm, currentSampleRate, numSamples);
    frame.samplesPerBeat = blockTempo.samplesPerBeat();
    const double tol = blockTempo.tolerance();
    const double L = frame.barLengthQuarters;
    const double n = numSamples;

    // A bar start that does not contain the position is replaced by the grid's.
    if (frame.ppqValid && frame.barStartValid)
    {
        const double d = frame.ppqPosition - frame.barStartPpq;
        // With a bar of 4 quarters, position 17 and a reported start of 12 give d = 5, so the
        // start is rejected and the grid gives 16. The negated comparison also rejects a NaN.
        if (d < -tol || ! (d < L + tol))
        {
            frame.barStartValid = false;
            frame.barStartPpq = L * barsAtPosition.of (frame.ppqPosition, meter.perBar());
        }
    }
    else if (! frame.barStartValid)
    {
        frame.barStartPpq = L * barsAtPosition.of (frame.ppqPosition, meter.perBar());
    }

    if (! frame.barCountValid)
    {
        // Counts whole bars up to the bar start: 16 in 4/4 gives 4. The offset is added because a
        // start on a bar line can divide to just under the whole number.
        frame.barCount = floorToInt64 (meter.perBar().divide (frame.barStartPpq) + boundaryOffset);
        frame.barCountValid = true;
    }

    // Some hosts never report playing: infer it from a position that advances
    // as predicted over consecutive blocks.
    if (frame.hostPlaying)
    {
        // Once the host has reported playing, its stopped state is believed and nothing is
        // inferred while this flag is set.
        hostHasReportedPlaying = true;
        advancingBlockCount = 0;
    }
    else if (! hostHasReportedPlaying && frame.positionValid)
    {
        bool advanced = false;
        if (frame.ppqValid)
            advanced = frame.bpmValid && advanceExpectedPpqValid
                       && std::abs (frame.ppqPosition - advanceExpectedPpq) <= tol;
        else if (frame.timeValid)
            advanced = advanceExpectedTimeValid && sampleDistance (frame.timeInSamples, advanceExpectedTime) <= 16.0;

        if (advanced)
        {
            // Needs two advances in a row: the first block only makes a prediction, the second
            // raises the count to 1, and the third is taken as playing. A single miss starts over.
            if (advancingBlockCount >= 1)
                frame.playing = frame.playingInferred = true;
            advancingBlockCount = std::min (advancingBlockCount + 1, 3);
        }
        else
        {
            advancingBlockCount = 0;
        }
    }
    else
    {
        advancingBlockCount = 0;
    }

    // The position test needs a real tempo: a prediction made at the default
    // tempo would flag every block of a host that sends positions only.
    const bool ppqPredictable = frame.ppqValid && frame.bpmValid;
    if (frame.playing)
    {
        // The first block after a stop is never a jump, as there is no playing block to continue
        // from.
        if (previousPlaying && ppqPredictable)
        {
            if (expectedPpqValid)
                frame.jumped = std::abs (frame.ppqPosition - expectedPpq) > tol;
        }
        else if (previousPlaying && frame.timeValid)
        {
            // The slack grows with the block: 1024 samples for a block of 512, but at least 32 for
            // very small ones.
            if (expectedTimeValid)
                frame.jumped = sampleDistance (frame.timeInSamples, expectedTime) > std::max (32.0, 2.0 * n);
        }

        if (ppqPredictable)
        {
            expectedPpq = frame.ppqPosition + blockTempo.quarters();
            expectedPpqValid = true;
        }
        else if (frame.ppqValid)
        {
            expectedPpqValid = false;
        }
        if (frame.timeValid)
        {
            expectedTime = addSamples (frame.timeInSamples, numSamples);
            expectedTimeValid = true;
        }
    }
    else
    {
        // Dropped while stopped, so moving the position before pressing play does not count as a
        // jump.
        expectedPpqValid = false;
        expectedTimeValid = false;
    }

    // Unlike the jump predictions, these are also kept while not playing, because inferring
    // playback depends on them.
    advanceExpectedPpqValid = frame.ppqValid && frame.positionValid && frame.bpmValid;
    if (advanceExpectedPpqValid)
        advanceExpectedPpq = frame.ppqPosition + blockTempo.quarters();
    advanceExpectedTimeValid = frame.positionValid && frame.timeValid;
    if (advanceExpectedTimeValid)
        advanceExpectedTime = addSamples (frame.timeInSamples, numSamples);
    nextBlockPpq = frame.ppqPosition + blockTempo.quarters();

    publishHostFrame (frame);
    return frame;
}

void GrimvaneProcessor::publishHostFrame (const HostFrame& frame)
{
    constexpr auto relaxed = std::memory_order_relaxed;
    hostBpm.store (frame.bpm, relaxed);
    hostBpmValid.store (frame.bpmValid, relaxed);

    const double L = frame.barLengthQuarters;
    if (frame.ppqValid && frame.positionValid && frame.bpmValid && std::isfinite (L) && L > 0.0)
    {
        // In 4/4 with position 18.5, bar start 16 and bar count 4, k is 0 and p is 2.5. That
        // publishes bar 5, beat 3, beat phase 0.5 and bar phase 0.625.
        const double k = barsFromBarStart.of (frame.ppqPosition - frame.barStartPpq, meter.perBar());
        const double p = frame.ppqPosition - (frame.barStartPpq + k * L);
        // Kept just below the bar length so that the floor cannot yield an extra beat: p = 4 in
        // 4/4 still shows beat 4, not 5.
        const double c = p < 0.0 ? 0.0 : std::min (p, std::max (L - 1.0e-10, 0.0));
        const double q = meter.perBeat().divide (c);
        const double b = std::floor (q);
        const double bar = k + (double) frame.barCount;

        hostPositionValid.store (true, relaxed);
        hostPlaying.store (frame.playing, relaxed);
        // Limited before the 1 is added, so the largest result is exactly the largest int; bars
        // before the start show as 1.
        hostBarNumber.store (bar >= 0.0 ? (int) std::min (bar, 2147483646.0) + 1 : 1, relaxed);
        hostBeatNumber.store ((int) std::max (b, 0.0) + 1, relaxed);
        hostBeatPhase.store ((float) juce::jlimit (0.0, 1.0, q - b), relaxed);
        hostBarPhase.store ((float) juce::jlimit (0.0, 1.0, meter.perBar().divide (c)), relaxed);
    }
    else
    {
        clearPublishedPosition();
    }
}

// Published bars and beats count from 1, so a 0 here cannot be mistaken for a real position.
void GrimvaneProcessor::clearPublishedPosition()
{
    constexpr auto relaxed = std::memory_order_relaxed;
    hostPositionValid.store (false, relaxed);
    hostPlaying.store (false, relaxed);
    hostBarNumber.store (0, relaxed);
    hostBeatNumber.store (0, relaxed);
    hostBeatPhase.store (0.0f, relaxed);
    hostBarPhase.store (0.0f, relaxed);
}
