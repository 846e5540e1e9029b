#include "core/PluginProcessor.h"
#include "engines/LoopSlice.h"
#include "engines/RingIndex.h"

#include <cmath>

namespace
{
// Appends a buffer to the history ring; a mono buffer fills both ring
// channels, and non-finite samples are stored as silence.
void recordHistory (TransitionFxEngine& engine, const juce::AudioBuffer<float>& buffer)
{
    auto& history = engine.fxLoopHistory;
    const int length = history.getNumSamples();
    const int channels = buffer.getNumChannels();
    if (length == 0 || channels == 0)
        return;

    if (engine.historyResetRequest)
    {
        engine.historyWrite = engine.historyFilled = 0;
        engine.historyResetRequest = false;
    }

    const int n = buffer.getNumSamples();
    for (int c = 0; c < history.getNumChannels(); ++c)
    {
        const float* in = buffer.getReadPointer (std::min (c, channels - 1));
        float* ring = history.getWritePointer (c);
        // In runs that end at the ring's end, so that each run is a plain loop
        // the compiler turns into vector copies.
        for (int done = 0, write = engine.historyWrite; done < n; write = 0)
        {
            const int run = std::min (n - done, length - write);
            float* out = ring + write;
            for (int i = 0; i < run; ++i)
                out[i] = std::isfinite (in[done + i]) ? in[done + i] : 0.0f;
            done += run;
        }
    }
    engine.historyWrite = (int) ((engine.historyWrite + (int64_t) n) % length);
    engine.historyFilled = (int) std::min ((int64_t) engine.historyFilled + n, (int64_t) length);
}

void stopLoop (TransitionFxEngine& engine, int division)
{
    engine.loopActive = false;
    engine.loopLengthSamples = engine.loopPosition = 0;
    engine.loopDivision = division;
}

// Replaces the chunk by the loop's next samples.
void playLoop (TransitionFxEngine& engine, juce::AudioBuffer<float>& chunk)
{
    const auto& history = engine.fxLoopHistory;
    const int length = history.getNumSamples();
    const int loopLength = engine.loopLengthSamples;
    const int n = chunk.getNumSamples();

    for (int c = 0; c < chunk.getNumChannels(); ++c)
    {
        const float* ring = history.getReadPointer (std::min (c, history.getNumChannels() - 1));
        float* out = chunk.getWritePointer (c);
        int position = engine.loopPosition;
        for (int i = 0; i < n; ++i)
        {
            out[i] = ring[ringIndex (engine.loopStart + position, length)];
            position = position + 1 < loopLength ? position + 1 : 0;
        }
    }
    engine.loopPosition = (int) ((engine.loopPosition + (int64_t) n) % loopLength);
}
} // namespace

void GrimvaneProcessor::processFxLoop (juce::AudioBuffer<float>& chunk, const HostFrame& chunkFrame)
{
    auto& engine = transitionFxEngine;

    if (loopOnParam->load (std::memory_order_relaxed) <= 0.5f)
    {
        // Switching the loop off empties the history at the next recording.
        if (engine.loopWasOn)
            engine.historyResetRequest = true;
        engine.loopWasOn = false;
        stopLoop (engine, -1);
        recordHistory (engine, chunk);
        return;
    }

    engine.loopWasOn = true;
    const int division = loopDivisionIndex (loopLengthParam->load (std::memory_order_relaxed));
    const int length = loopSliceLength (division, chunkFrame.samplesPerBeat, engine.fxLoopHistory.getNumSamples());
    const bool unchanged = engine.loopActive && engine.loopDivision == division && engine.loopLengthSamples == length;

    if (! unchanged)
    {
        if (engine.historyFilled < length)
        {
            // Too little history for this slice: start again from an empty one.
            if (engine.loopActive)
                engine.historyResetRequest = true;
            stopLoop (engine, division);
            recordHistory (engine, chunk);
            return;
        }

        // The loop replays the slice that ends where the recording stopped.
        engine.loopStart = ringIndex (engine.historyWrite - length, engine.fxLoopHistory.getNumSamples());
        engine.loopLengthSamples = length;
        engine.loopPosition = 0;
        engine.loopDivision = division;
        engine.loopActive = true;
    }

    playLoop (engine, chunk);
}

void GrimvaneProcessor::captureFxLoopHistory (const juce::AudioBuffer<float>& buffer)
{
    recordHistory (transitionFxEngine, buffer);
}
