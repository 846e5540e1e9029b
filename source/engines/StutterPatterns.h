#pragma once

#include "core/StutterPreset.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

// Where one sample falls in the bar, from the host's quarter-note position.
struct StutterPosition
{
    double beat = 0.0;        // B, quarter notes
    double barLength = 4.0;   // L, quarter notes, at least 1
    double inBar = 0.0;       // Bb, 0 <= Bb < L
    double progress = 0.0;    // Bb / L
    int stage = 0;            // quarter of the bar, 0..3
    double inStage = 0.0;     // R, quarter notes into the stage
    uint64_t barKey = 0;
};

// What the pattern plays at one sample.
struct StutterStep
{
    double sliceBeats = 0.25;
    double phase = 0.0;       // N, 0..1 through the slice
    uint64_t sliceId = 0;
    uint64_t windowEvent = 0;
    bool engages = false;
    float accent = 1.0f;      // E
    float duty = 1.0f;
    int offsetFactor = 0;     // k, in eighths of the window
    bool reverse = false;
    bool duck = false;
};

namespace stutterPatterns
{
// Slice ids and window events only need to differ from their neighbours, so
// they wrap in unsigned arithmetic; positions far outside any song saturate
// before the conversion instead of overflowing it.
inline uint64_t indexOf (double value) noexcept
{
    constexpr double limit = 4.0e18;
    if (! (value == value))
        return 0;
    return (uint64_t) (int64_t) std::floor (std::clamp (value, -limit, limit));
}

// std::round without the library call where |x| < 2^52: truncation through
// an integer is exact there, and so is the fraction x - t. Elsewhere x is
// already integral, infinite or not a number, and the call decides.
inline double roundHalfAway (double x) noexcept
{
    if (! (std::abs (x) < 4503599627370496.0))
        return std::round (x);
    const double t = (double) (int64_t) x;
    const double f = x - t;
    return f >= 0.5 ? t + 1.0 : (f <= -0.5 ? t - 1.0 : t);
}

inline double frac (double value) noexcept
{
    const double f = value - std::floor (value);
    return f >= 0.0 && f < 1.0 ? f : 0.0;
}

inline StutterPosition positionAt (double beat, double barStartPpq, double barLengthQuarters) noexcept
{
    StutterPosition at;
    at.beat = beat;
    const double L = std::max (barLengthQuarters, 1.0);
    at.barLength = L;

    // Bar starts beyond this would overflow the key's 1/1024-beat grid; the
    // bar keeps its length and phase through the clamp.
    constexpr double barStartLimit = 8.0e15;
    double barStart = std::floor ((beat - barStartPpq) / L + 1.0e-10) * L + barStartPpq;
    if (! std::isfinite (barStart))
        barStart = std::floor (beat / L) * L;
    double inBar = beat - barStart;
    if (inBar < 0.0)
        inBar += L;
    at.inBar = inBar >= 0.0 && inBar < L ? inBar : 0.0;
    const double key = std::clamp (barStart, -barStartLimit, barStartLimit) * 1024.0;
    // A key that is not a number keeps llround's answer; every other one lies
    // within the integers' range.
    at.barKey = (uint64_t) (key == key ? (int64_t) roundHalfAway (key) : std::llround (key));

    at.progress = std::clamp (at.inBar / L, 0.0, 1.0);
    at.stage = std::clamp ((int) std::floor (4.0 * at.progress), 0, 3);
    at.inStage = std::max (at.inBar - at.stage * L / 4.0, 0.0);
    return at;
}

constexpr std::array<float, 8> accent332 { 1.0f, 0.58f, 0.46f, 1.0f, 0.54f, 0.42f, 1.0f, 0.72f };
// 0.84 to the power 0..3.
constexpr std::array<float, 4> burstAccent { 1.0f, 0.84f, 0.84f * 0.84f, 0.84f * 0.84f * 0.84f };

struct StageTable
{
    std::array<double, 4> sliceBeats;
    std::array<float, 4> duty;
};

constexpr StageTable pressureRampStages { { 0.5, 0.25, 0.125, 0.0625 }, { 1.0f, 0.9f, 0.72f, 0.52f } };
constexpr StageTable dragBrakeStages { { 0.0625, 0.125, 0.25, 0.5 }, { 0.52f, 0.72f, 0.9f, 1.0f } };
constexpr StageTable scatterCircuitStages { { 0.25, 0.0625, 1.0 / 12.0, 0.125 }, { 0.88f, 0.5f, 0.72f, 0.62f } };

// A slice of fixed length on the beat grid: `perBeat` slices to the beat.
inline void gridSlice (StutterStep& step, double beat, double perBeat) noexcept
{
    step.sliceBeats = 1.0 / perBeat;
    step.sliceId = indexOf (beat * perBeat);
    step.phase = frac (beat * perBeat);
}

// Slices whose length follows the bar's stage; each stage is its own window event.
inline void stagedSlice (StutterStep& step, const StutterPosition& at, const StageTable& table) noexcept
{
    const auto m = (size_t) at.stage;
    const double length = table.sliceBeats[m];
    const uint64_t index = indexOf (at.inStage / length);
    step.sliceBeats = length;
    step.sliceId = at.barKey * 4096 + (uint64_t) at.stage * 512 + index;
    step.phase = frac (at.inStage / length);
    step.windowEvent = at.barKey * 8 + (uint64_t) at.stage;
    step.duty = table.duty[m];
    step.offsetFactor = 2 * at.stage;
    step.engages = true;
}

inline void finalMachineStep (StutterStep& step, const StutterPosition& at, float level) noexcept
{
    const double d = at.inBar - std::max (at.barLength - 1.0, 0.0);
    step.accent = 1.0f;
    if (d < 0.0)
    {
        // Before the last beat nothing plays; the event differs from the last
        // beat's own, so a window latched while the gate closes is not reused.
        gridSlice (step, at.beat, 4.0);
        step.windowEvent = at.barKey * 8 + 4;
        return;
    }

    struct Segment { double from, perBeat; uint64_t idBase; float duty; int k; bool reverse, duck; };
    constexpr std::array<Segment, 4> segments { {
        { 0.0, 4.0, 0, -1.0f, 0, false, false },
        { 0.5, 8.0, 512, 0.7f, 2, false, false },
        { 0.75, 16.0, 1024, 0.5f, 4, true, false },
        { 0.875, 16.0, 1536, -1.0f, 6, false, true },
    } };
    size_t n = 0;
    while (n + 1 < segments.size() && d >= segments[n + 1].from)
        ++n;
    const auto& segment = segments[n];
    const double x = segment.perBeat * (d - segment.from);
    step.engages = true;
    step.sliceBeats = 1.0 / segment.perBeat;
    step.phase = frac (x);
    step.sliceId = at.barKey * 4096 + segment.idBase + indexOf (x);
    step.windowEvent = at.barKey * 8 + n;
    step.duty = segment.duty < 0.0f ? level : segment.duty;
    step.offsetFactor = segment.k;
    step.reverse = segment.reverse;
    step.duck = segment.duck;
}

inline void gateShuffleStep (StutterStep& step, double beat, float swing) noexcept
{
    const double h = frac (2.0 * beat) * 0.5;
    const double v = swing * 0.5;
    const bool second = h >= v;
    step.sliceBeats = 0.25;
    step.phase = std::clamp (second ? (h - v) / std::max (0.5 - v, 1.0e-6) : h / std::max (v, 1.0e-6), 0.0, 1.0);
    step.sliceId = 2 * indexOf (2.0 * beat) + (second ? 1 : 0);
    step.windowEvent = indexOf (2.0 * beat);
    step.accent = second ? 0.78f : 1.0f;
    step.engages = true;
}

// Whether two steps read their slices alike: same length, offset and duty.
inline bool sameShape (const StutterStep& a, const StutterStep& b) noexcept
{
    return a.sliceBeats == b.sliceBeats && a.offsetFactor == b.offsetFactor && a.duty == b.duty;
}

// Whether two steps of the same call lie in one slice with everything but
// the phase alike. Within a slice every other field changes at most once
// (their grids are no finer than the slice), so equal ends mean equal
// samples in between.
inline bool sameSlice (const StutterStep& a, const StutterStep& b) noexcept
{
    return a.sliceId == b.sliceId && a.windowEvent == b.windowEvent && a.engages == b.engages && a.accent == b.accent
           && a.reverse == b.reverse && a.duck == b.duck && sameShape (a, b) && b.phase >= a.phase;
}

// The pattern's step at one sample.
inline StutterStep stepAt (const StutterPreset& preset, const StutterPosition& at) noexcept
{
    StutterStep step;
    step.duty = preset.level;
    const double B = at.beat;
    const auto s = [&step] { return (int) (step.sliceId % 16); };

    switch (preset.pattern)
    {
        case StutterPattern::straightRazor16:
            gridSlice (step, B, 4.0);
            step.windowEvent = indexOf (B);
            step.engages = true;
            step.accent = s() % 4 == 0 ? 1.0f : 0.84f;
            break;
        case StutterPattern::microgrid32:
            gridSlice (step, B, 8.0);
            step.windowEvent = at.barKey;
            step.engages = at.progress >= 0.5;
            step.accent = s() % 4 == 0 ? 1.0f : 0.76f;
            break;
        case StutterPattern::tripletJackhammer:
            gridSlice (step, B, 6.0);
            step.windowEvent = indexOf (B);
            step.engages = at.progress >= 0.5;
            step.accent = s() % 6 == 0 ? 1.0f : 0.8f;
            break;
        case StutterPattern::dottedSwitchback:
            gridSlice (step, B, 1.0 / 0.75);
            step.windowEvent = at.barKey;
            step.engages = at.inBar < at.barLength - 0.25;
            step.accent = s() % 3 == 0 ? 1.0f : 0.72f;
            step.offsetFactor = s() % 4;
            break;
        case StutterPattern::pressureRamp:
            stagedSlice (step, at, pressureRampStages);
            step.accent = 1.0f - 0.07f * (float) at.stage;
            break;
        case StutterPattern::dragBrake:
            stagedSlice (step, at, dragBrakeStages);
            step.accent = 0.78f + 0.07f * (float) at.stage;
            break;
        case StutterPattern::ironCode332:
        {
            gridSlice (step, B, 4.0);
            const auto sixteenth = (size_t) (indexOf (4.0 * at.inBar) % 8);
            const int group = sixteenth < 3 ? 0 : (sixteenth < 6 ? 1 : 2);
            step.windowEvent = at.barKey * 16 + (uint64_t) group + 3 * indexOf (at.inBar / 2.0);
            step.engages = true;
            step.accent = accent332[sixteenth];
            step.offsetFactor = 3 * group;
            break;
        }
        case StutterPattern::reverseSliceRush:
            gridSlice (step, B, 4.0);
            step.windowEvent = indexOf (B);
            step.engages = true;
            step.reverse = step.sliceId % 2 == 1;
            step.accent = step.reverse ? 0.82f : 1.0f;
            step.offsetFactor = s() % 4;
            break;
        case StutterPattern::gateShuffle:
            gateShuffleStep (step, B, preset.swing);
            break;
        case StutterPattern::burstTo32:
            gridSlice (step, B, 16.0);
            step.windowEvent = at.barKey * 8 + indexOf (at.inBar);
            step.engages = indexOf (4.0 * at.inBar) % 4 == 3;
            step.accent = burstAccent[(size_t) (s() % 4)];
            break;
        case StutterPattern::scatterCircuit:
            stagedSlice (step, at, scatterCircuitStages);
            step.accent = 1.0f - 0.08f * (float) at.stage;
            step.reverse = at.stage % 2 == 1;
            break;
        case StutterPattern::finalMachine:
            finalMachineStep (step, at, preset.level);
            break;
    }
    return step;
}
} // namespace stutterPatterns
