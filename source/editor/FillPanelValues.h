#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

// What the fill panel says, worked out from plain values so each rule can be
// read (and checked) on its own.

struct ColouredText
{
    juce::String text;
    juce::Colour colour;
};

// The target bars of a mask as "2+4"; a mask with none of its low four bits
// set counts as bar 4 alone.
juce::String targetBarsText (int32_t mask);

// Beats a fill plays: 1, 2 or 4 for durations 0, 1, 2; any other counts as 0.
int fillBeats (int duration);

// The family caption of a BuildSourceKind; unknown kinds read "KICK".
juce::String familyCaption (int kind);

// A prospective transposition: "+2", "0", "-3".
juce::String tuneText (float semitones);

// Where the host stands against the next selected phrase bar.
struct PhrasePosition
{
    int64_t bar = 1;        // host bar, at least 1
    int nextBar = 4;        // 1..4: the selected bar the next fill ends on
    int distance = 0;       // bars from the host bar to it, 0..3
    int64_t dropBar = 1;    // bar + distance
    int beat = 1;           // host beat, 1..4
    float phase = 0.0f;     // within the beat, 0..0.9999
    double beatsToDrop = 0; // the live count while a fill runs, else worked out from the above
};

PhrasePosition phrasePosition (int32_t mask, int64_t hostBar, int32_t hostBeat, float beatPhase, uint8_t fillState,
                               double liveBeatsToDrop);

struct KeyFacts
{
    bool hasSample = false;
    int root = -1;               // the sample's root pitch class, -1 none
    juce::String keyModeText;    // the key mode box's text
    int manualRootIndex = 0;     // the key root box's selected item
    int liveKeyRoot = -1;        // the tracker's key, -1 none
    float liveKeyConfidence = 0; // 0..1
    float autoTuneSemitones = 0;
};

// The pitch result box: text and colour.
ColouredText keyDisplay (const KeyFacts&);

struct StatusFacts
{
    bool hasSample = false;
    int kind = 0;
    bool armed = false;
    bool positionValid = false;
    bool playing = false;
    uint8_t fillState = 0; // 0 idle, 1 armed, 2 playing
    int fillBeat = 0, fillStep = 0;
    int nextBar = 4;
    int fillBeats = 1;
    double beatsToDrop = 0;
};

// The one-line sentence that says what the fill will do next, and its colour.
ColouredText fillStatus (const StatusFacts&);
