#pragma once

#include "support/CutPrograms.h"
#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// Fixed renders of every filter-transition program and every cut pattern,
// stored in the repository, so that a change meant to keep the sound (a faster
// oscillator, a cheaper tangent, a slice read tuned once per step) is checked sample for sample against what the code played before.
// The reference tool writes them; the reference test compares with them.
namespace references
{
struct RenderCase
{
    const char* name;
    double sampleRate;
    int blockSize;
    double seconds;
    bool allModules; // every module on, or the program's own switches
    int kind;        // what moves during the render, see intensityPercent
};

constexpr int steady = 0, moving = 1, sweep = 2, loop = 3, pitch = 4;

// Host blocks of 100 samples split into chunks of 16 with a short one at the end.
constexpr std::array<RenderCase, 5> renderCases { {
    { "steady", 48000.0, 512, 1.5, true, steady },
    { "moving", 44100.0, 100, 1.5, true, moving },
    { "sweep", 48000.0, 512, 1.5, false, sweep },
    { "loop", 48000.0, 512, 1.5, true, loop },
    { "pitch", 96000.0, 256, 1.0, true, pitch },
} };

constexpr int programCount = 12;

// Only windows of the render are kept, to keep the files small: 256 frames
// out of every 2048. Anything that differs earlier lives on in the filters',
// delays' and reverb's state and shows in the later windows.
constexpr int windowLength = 256, windowPeriod = 2048;

inline double intensityPercent (const RenderCase& c, double seconds)
{
    switch (c.kind)
    {
        case moving: return 50.0 + 50.0 * std::sin (2.0 * M_PI * 1.7 * seconds); // new value every block
        case sweep: return seconds < 0.75 ? seconds / 0.75 * 100.0 : std::max (0.0, 100.0 - (seconds - 0.75) / 0.6 * 100.0);
        case pitch: return 80.0;
        default: return 100.0;
    }
}

// Windows of `length` frames out of every `period`, planar: all of the left
// channel's windows, then the right's.
inline std::vector<float> keptWindows (const juce::AudioBuffer<float>& audio, int length, int period)
{
    std::vector<float> kept;
    for (int ch = 0; ch < 2; ++ch)
        for (int start = 0; start + length <= audio.getNumSamples(); start += period)
            kept.insert (kept.end(), audio.getReadPointer (ch, start), audio.getReadPointer (ch, start) + length);
    return kept;
}

// The kept windows of one program's render, planar: all of the left channel's
// windows, then the right's.
inline std::vector<float> render (int program, const RenderCase& c)
{
    ProcessorHarness harness (c.sampleRate, c.blockSize);
    harness.processor.setCurrentProgram (program);
    if (c.allModules)
        harness.setAllModules (true);
    if (c.kind == pitch)
    {
        harness.setParameter ("pitchOn", 1.0f);
        harness.setParameter ("pitchShift", -7.0f);
    }

    const int total = (int) (c.seconds * c.sampleRate);
    juce::AudioBuffer<float> audio (2, total);
    juce::Random random (11);
    signals::track (audio, c.sampleRate, 0, random);
    audio.applyGain (0.6f);

    for (int start = 0; start < total; start += c.blockSize)
    {
        const double seconds = start / c.sampleRate;
        if (c.kind == loop)
            harness.setParameter ("loopOn", seconds >= 0.6 ? 1.0f : 0.0f);
        harness.setParameter ("intensity", (float) intensityPercent (c, seconds));
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, std::min (c.blockSize, total - start));
        harness.process (block);
    }

    return keptWindows (audio, windowLength, windowPeriod);
}

// The twelve rhythmic-cut patterns, two bars at 120 BPM through processBlock
// in blocks of 100 (so a short chunk ends each block), at these "buildPressure"
// values. Slices change every few hundred samples, so shorter windows keep
// the files small and still land in every kind of slice.
constexpr std::array<int, 3> cutPressures { 0, 50, 100 };
constexpr int cutWindowLength = 64;

inline std::vector<float> renderCut (int pattern, int pressure)
{
    ProcessorHarness harness (48000.0, 100);
    harness.bpm = 120.0;
    harness.setTransport (true);
    harness.processor.setCurrentProgram (appendCutPrograms (harness.processor) + pattern);
    harness.setParameter ("intensity", 90.0f);
    harness.setParameter ("buildPressure", (float) pressure);

    const int total = 4 * 48000;
    juce::AudioBuffer<float> audio (2, total);
    juce::Random random (11);
    signals::track (audio, 48000.0, 0, random);
    audio.applyGain (0.6f);
    for (int start = 0; start < total; start += 100)
    {
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, 100);
        harness.process (block);
    }
    return keptWindows (audio, cutWindowLength, windowPeriod);
}

inline std::string cutFileName (int pattern, int pressure)
{
    char name[64];
    std::snprintf (name, sizeof (name), "cut-%02d-pressure-%03d.f32", pattern, pressure);
    return name;
}

inline std::string fileName (int program, const RenderCase& c)
{
    char name[64];
    std::snprintf (name, sizeof (name), "program-%02d-%s.f32", program, c.name);
    return name;
}
} // namespace references
