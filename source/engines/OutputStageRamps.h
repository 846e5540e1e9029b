#pragma once

#include "engines/LinearRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>

// State of the output stage of the filter-transition and rhythmic-cut paths:
// the gain glides, the limiter's share crossfades and its gain reduction
// releases smoothly.
struct OutputStageRamps
{
    LinearRamp outputGainRamp;
    LinearRamp limiterBlendRamp;
    float limiterGain = 1.0f;
    // The limiter's release per sample, set for the sample rate in prepare.
    float release = 0.0f;

    // The output level in dB as a gain, taken again only when the level
    // changes: the power is a library call and the stage runs every chunk.
    float gainFor (float decibels) noexcept
    {
        if (! (decibels == gainDecibels))
        {
            gainDecibels = decibels;
            gain = juce::Decibels::decibelsToGain (decibels, -100.0f);
        }
        return gain;
    }

private:
    float gainDecibels = 0.0f, gain = 1.0f;
};
