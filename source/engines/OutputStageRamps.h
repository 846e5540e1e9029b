#pragma once

#include "engines/LinearRamp.h"

// State of the output stage of the filter-transition and rhythmic-cut paths:
// the gain glides, the limiter's share crossfades and its gain reduction
// releases smoothly.
struct OutputStageRamps
{
    LinearRamp outputGainRamp;
    LinearRamp limiterBlendRamp;
    float limiterGain = 1.0f;
};
