#include "engines/TransitionFxEngine.h"

#include <cmath>

namespace
{
// Buffer lengths derived from the sample rate, clamped before the conversion so
// an absurd rate cannot overflow.
int samplesFor (double seconds, double sampleRate, int minimum)
{
    return std::max ((int) std::min (std::ceil (seconds * sampleRate), 1.0e8), minimum);
}

void sizeBuffer (juce::AudioBuffer<float>& buffer, int channels, int samples)
{
    if (buffer.getNumChannels() != channels || buffer.getNumSamples() != samples)
        buffer.setSize (channels, samples);
}
} // namespace

void TransitionFxEngine::prepare (double sampleRate, int maximumBlockSize)
{
    // Chunks are up to 16 samples long, so the send buffers must hold at least that.
    const int sendLength = std::max (maximumBlockSize, 16);
    sizeBuffer (sendDry, 2, sendLength);
    sizeBuffer (sendBus, 2, sendLength);
    sizeBuffer (reverbBuffer, 2, sendLength);
    sizeBuffer (spaceDelayRing, 2, samplesFor (0.12, sampleRate, 2048));
    sizeBuffer (fxLoopHistory, 2, samplesFor (32.25, sampleRate, 4096));
    sizeBuffer (inputEnvelope, 1, sendLength);
    resetFull();
}

void TransitionFxEngine::resetFull()
{
    for (auto* buffer : { &sendDry, &sendBus, &reverbBuffer, &spaceDelayRing, &fxLoopHistory })
        buffer->clear();
}
