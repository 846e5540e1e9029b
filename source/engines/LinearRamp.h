#pragma once

#include <algorithm>
#include <cmath>

// A value that glides linearly to its target over a fixed number of steps.
// juce::SmoothedValue in JUCE 7 compares targets exactly, so a target that
// differs only by rounding restarts the glide; this one ignores such targets.
class LinearRamp
{
public:
    // The number of steps of a ramp lasting `milliseconds`, floored.
    static int stepsFor (double milliseconds, double sampleRate) noexcept
    {
        return (int) std::clamp (std::floor (milliseconds * sampleRate / 1000.0), 0.0, 1.0e9);
    }

    void setLength (int steps) noexcept { length = steps; }
    int getLength() const noexcept { return length; }

    void setCurrentAndTarget (float value) noexcept
    {
        current = target = value;
        stepsLeft = 0;
    }

    void setTarget (float value) noexcept
    {
        if (sameValue (value, target))
            return;

        if (length <= 0)
        {
            setCurrentAndTarget (value);
            return;
        }

        target = value;
        stepsLeft = length;
        step = (target - current) / (float) length;
    }

    float getNextValue() noexcept
    {
        if (stepsLeft <= 0)
            return target;

        --stepsLeft;
        current = stepsLeft > 0 ? current + step : target;
        return current;
    }

    // The next n values into `out`; at rest they are all the target, so the
    // per-value test and step are left out. The loop runs on a local copy:
    // in place, each value stored could alias the ramp's own fields, and
    // every step would wait on a store and a reload.
    void fillNext (float* out, int n) noexcept
    {
        if (stepsLeft <= 0)
        {
            std::fill (out, out + n, target);
            return;
        }
        LinearRamp ramp = *this;
        for (int i = 0; i < n; ++i)
            out[i] = ramp.getNextValue();
        *this = ramp;
    }

    // Advances by n values at once and returns the value reached.
    float skip (int n) noexcept
    {
        if (stepsLeft > n)
        {
            current += (float) n * step;
            stepsLeft -= n;
        }
        else
        {
            current = target;
            stepsLeft = 0;
        }
        return current;
    }

    float getCurrentValue() const noexcept { return current; }
    int getStepsLeft() const noexcept { return stepsLeft; }

private:
    static bool sameValue (float a, float b) noexcept
    {
        if (! std::isfinite (a) || ! std::isfinite (b))
            return a == b;
        const float difference = std::abs (a - b);
        return difference <= 1.17549435e-38f || difference <= 1.1920929e-7f * std::max (std::abs (a), std::abs (b));
    }

    float current = 0.0f, target = 0.0f, step = 0.0f;
    int stepsLeft = 0, length = 0;
};
