#include "engines/StutterCapture.h"

#include <cmath>

namespace
{
// Two beats, the longest window, plus a 4/4 bar before the next window event,
// at 45 BPM: 6 beats of 1.33 s, so 8 s.
constexpr double ringSeconds = 8.0;
constexpr double longestRing = 1.0e8;
} // namespace

void StutterCapture::prepareRing (double sampleRate)
{
    // A rate that is no number leaves the ring empty: nothing records, nothing arms.
    const double samples = std::ceil (ringSeconds * sampleRate);
    const int length = samples > 0.0 ? (int) std::min (samples, longestRing) : 0;
    if (captureRing.getNumChannels() != 2 || captureRing.getNumSamples() != length)
        captureRing.setSize (2, length);
}

void StutterCapture::stop() noexcept
{
    windowValid = stutterActive = false;
    windowStart = windowLength = 0;
    sliceId = windowEventId = 0;
    sliceLatched = windowLatched = sliceGone = false;
    lastWet.fill (0.0f);
    fadeFrom.fill (0.0f);
    fadeLeft = 0;
    voidGain = 1.0f;
    captureWrite = captureFilled = 0;
    captureResetRequest = false;
}

void StutterCapture::record (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = buffer.getNumChannels();
    if (captureRing.getNumSamples() <= 0 || channels <= 0 || buffer.getNumSamples() <= 0)
        return;

    if (captureResetRequest)
    {
        captureWrite = captureFilled = 0;
        captureResetRequest = false;
    }

    // In runs up to the ring's end, the counters moved once per run.
    const float* left = buffer.getReadPointer (0);
    const float* right = buffer.getReadPointer (std::min (1, channels - 1));
    const int length = captureRing.getNumSamples();
    float* ringLeft = captureRing.getWritePointer (0);
    float* ringRight = captureRing.getWritePointer (std::min (1, captureRing.getNumChannels() - 1));
    for (int done = 0; done < buffer.getNumSamples();)
    {
        const int n = std::min (buffer.getNumSamples() - done, length - captureWrite);
        for (int i = 0; i < n; ++i)
        {
            ringLeft[captureWrite + i] = recordable (left[done + i]);
            ringRight[captureWrite + i] = recordable (right[done + i]);
        }
        captureWrite = captureWrite + n < length ? captureWrite + n : 0;
        captureFilled = std::min (captureFilled + n, length);
        recordedSinceLatch = std::min (recordedSinceLatch + n, length);
        done += n;
    }
}

bool StutterCapture::latchWindow (int length) noexcept
{
    if (length <= 0 || captureFilled < length)
        return false;

    const int ringLength = captureRing.getNumSamples();
    windowLength = length;
    windowStart = captureWrite >= length ? captureWrite - length : captureWrite - length + ringLength;
    windowValid = true;
    recordedSinceLatch = 0;
    return true;
}
