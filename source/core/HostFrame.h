#pragma once

#include <cstdint>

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
