#pragma once

#include "engines/PerformanceChunks.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <bit>
#include <cstdint>

// What one module's amount is shaped from in a chunk: the chunk's intensity,
// the curve's start and power, and the module's power parameter in percent.
struct ModuleCurveInputs
{
    float intensity = 0.0f, start = 0.0f, power = 1.0f, gainPercent = 0.0f;
};

// A module's target amount: the intensity past the curve's start, shaped by
// the S-curve and raised to the curve's power, times the module's gain.
inline float moduleCurveTarget (const ModuleCurveInputs& in) noexcept
{
    const float t = juce::jlimit (0.0f, 1.0f, (in.intensity - in.start) / std::max (1.0f - in.start, 0.001f));
    const float p = in.power < 0.2f ? 0.2f : std::min (in.power, 3.0f);
    const float gain = juce::jlimit (0.0f, 2.0f, in.gainPercent / 100.0f);
    // At either end of the curve, and for a power of 1 (every module switched
    // on outside its program), the power is exact without the call: glibc's
    // powf (x, 1) is x for every float in [0, 1], checked over all of them.
    const float shaped = smoothstep (t);
    return gain * (shaped == 0.0f || shaped == 1.0f || p == 1.0f ? shaped : std::pow (shaped, p));
}

// The last target of one module and the inputs it came from. The curve costs
// a division and a power per module and chunk; while intensity and the
// module's settings hold, the same inputs give the same target, so it is
// kept. Inputs are compared bit for bit, so the cached target is exactly the
// one the curve would give.
class ModuleCurveCache
{
public:
    float targetFor (const ModuleCurveInputs& in) noexcept
    {
        if (! (valid && sameBits (in.intensity, last.intensity) && sameBits (in.start, last.start)
               && sameBits (in.power, last.power) && sameBits (in.gainPercent, last.gainPercent)))
        {
            last = in;
            target = moduleCurveTarget (in);
            valid = true;
        }
        return target;
    }

private:
    // Field by field: the inputs were just stored as single floats, and a
    // wider load of them would wait for the stores to retire.
    static bool sameBits (float a, float b) noexcept { return std::bit_cast<uint32_t> (a) == std::bit_cast<uint32_t> (b); }

    ModuleCurveInputs last;
    float target = 0.0f;
    bool valid = false;
};
