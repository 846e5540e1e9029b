#include "engines/StutterCapture.h"

#include <cmath>
#include <utility>

namespace
{
// Two beats, the longest window, plus a 4/4 bar before the next window event,
// at 45 BPM: 6 beats of 1.33 s, so 8 s.
constexpr double ringSeconds = 8.0;
constexpr double longestRing = 1.0e8;

// A sample that is not a finite number would come back from every window
// that holds it.
float recordable (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }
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

    const float* left = buffer.getReadPointer (0);
    const float* right = buffer.getReadPointer (std::min (1, channels - 1));
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        recordFrame (left[i], right[i]);
}

void StutterCapture::recordFrame (float left, float right) noexcept
{
    const int length = captureRing.getNumSamples();
    if (length <= 0)
        return;

    captureRing.setSample (0, captureWrite, recordable (left));
    for (int c = 1; c < captureRing.getNumChannels(); ++c)
        captureRing.setSample (c, captureWrite, recordable (right));
    captureWrite = captureWrite + 1 < length ? captureWrite + 1 : 0;
    captureFilled = std::min (captureFilled + 1, length);
    recordedSinceLatch = std::min (recordedSinceLatch + 1, length);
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

namespace
{
// The two window indices a read at this position interpolates between.
std::pair<int, int> readIndices (double position, int windowLength) noexcept
{
    const int i0 = std::clamp ((int) std::floor (position), 0, windowLength - 1);
    return { i0, i0 + 1 < windowLength ? i0 + 1 : 0 };
}
} // namespace

bool StutterCapture::holds (double position) const noexcept
{
    // The ring overwrites the window from its start, one sample per sample recorded.
    const int firstHeld = recordedSinceLatch + windowLength - captureRing.getNumSamples();
    if (firstHeld <= 0)
        return true;
    const auto [i0, i1] = readIndices (position, windowLength);
    return std::min (i0, i1) >= firstHeld;
}

float StutterCapture::windowSample (int channel, double position) const noexcept
{
    const int ringLength = captureRing.getNumSamples();
    const double first = std::floor (position);
    const auto [i0, i1] = readIndices (position, windowLength);
    const auto t = (float) (position - first);

    auto ringAt = [&] (int i)
    {
        const int index = windowStart + i;
        return captureRing.getSample (channel, index < ringLength ? index : index - ringLength);
    };
    const float a = ringAt (i0);
    return a + (ringAt (i1) - a) * t;
}
