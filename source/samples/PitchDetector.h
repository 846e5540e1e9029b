#pragma once

#include "samples/SampleAsset.h"

// The pitch class (0 = C .. 11 = B) of a decoded sample by autocorrelation of
// its channel mean between 25 ms and 475 ms, or -1 when no clear period is
// found. Kick-like families search 35-220 Hz, the others 55-900 Hz. Runs on
// the caller's thread; its cost grows with the square of the sample rate.
int32_t detectPitchClass (const SampleAsset& asset, bool kickLike);
