/*
 * Keeps the most recent stereo input in a ring and marks a stretch of it as the window by start
 * and length alone. Nothing is copied on latching, so later recording eventually overwrites the
 * window, and recordedSinceLatch tells holds() how far that has gone. Until prepareRing gives the
 * ring a length, recording does nothing and no window can be latched.
 */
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
    // The cap keeps the cast within int range at huge rates; 48000 Hz gives 384000 samples.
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
    // The old samples stay in the ring, but a fill count of 0 keeps latchWindow from reaching
    // them.
    captureWrite = captureFilled = 0;
    captureResetRequest = false;
}

void StutterCapture::record (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = buffer.getNumChannels();
    if (captureRing.getNumSamples() <= 0 || channels <= 0 || buffer.getNumSamples() <= 0)
        return;

    // resetCapture leaves captureWrite alone, so the write position goes back to 0 here, before
    // the first new sample.
    if (captureResetRequest)
    {
        captureWrite = captureFilled = 0;
        captureResetRequest = false;
    }

    // A mono buffer feeds its one channel to both sides.
    recordFrames (buffer.getReadPointer (0), buffer.getReadPointer (std::min (1, channels - 1)), buffer.getNumSamples());
}

void StutterCapture::recordFrames (const float* left, const float* right, int n) noexcept
{
    const int length = captureRing.getNumSamples();
    if (length <= 0)
        return;

    // In runs up to the ring's end, the counters moved once per run.
    float* ringLeft = captureRing.getWritePointer (0);
    float* ringRight = captureRing.getWritePointer (std::min (1, captureRing.getNumChannels() - 1));
    for (int done = 0; done < n;)
    {
        // With length 384000, captureWrite 383900 and n 256, the runs are 100 and 156 frames.
        const int run = std::min (n - done, length - captureWrite);
        for (int i = 0; i < run; ++i)
        {
            ringLeft[captureWrite + i] = recordable (left[done + i]);
            ringRight[captureWrite + i] = recordable (right[done + i]);
        }
        captureWrite = captureWrite + run < length ? captureWrite + run : 0;
        captureFilled = std::min (captureFilled + run, length);
        // Stopping at the ring's length loses nothing: by then the whole window is overwritten.
        recordedSinceLatch = std::min (recordedSinceLatch + run, length);
        done += run;
    }
}

bool StutterCapture::latchWindow (int length) noexcept
{
    if (length <= 0 || captureFilled < length)
        return false;

    const int ringLength = captureRing.getNumSamples();
    windowLength = length;
    // The window ends just before captureWrite and may wrap: write 100, length 24000 and ring
    // 384000 give start 360100.
    windowStart = captureWrite >= length ? captureWrite - length : captureWrite - length + ringLength;
    windowValid = true;
    recordedSinceLatch = 0;
    return true;
}
