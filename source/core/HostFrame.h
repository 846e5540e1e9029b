#pragma once

#include <cstdint>
#include <limits>

// One block's host timing, built afresh at the start of every block.
struct HostFrame
{
    double bpm = 120.0;
    double samplesPerBeat = 22050.0;
    double ppqPosition = 0.0;
    double barStartPpq = 0.0;
    double barLengthQuarters = 4.0;
    double beatLengthQuarters = 1.0;
    int64_t timeInSamples = 0;
    int64_t barCount = 0;
    bool playing = false;
    bool hostPlaying = false;
    bool playingInferred = false;
    bool positionValid = false;
    bool bpmValid = false;
    bool ppqValid = false;
    bool barStartValid = false;
    bool barCountValid = false;
    bool timeValid = false;
    bool jumped = false;
};

// A host sample time moved on by a block or chunk; hosts can send any value,
// so the sum saturates instead of overflowing.
inline int64_t addSamples (int64_t time, int numSamples) noexcept
{
    return time > std::numeric_limits<int64_t>::max() - numSamples ? std::numeric_limits<int64_t>::max()
                                                                   : time + numSamples;
}
