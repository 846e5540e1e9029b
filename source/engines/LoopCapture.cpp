#include "core/PluginProcessor.h"
#include "engines/InputBound.h"
#include "engines/LoopSlice.h"
#include "engines/RingIndex.h"

#include <cmath>
#include <cstring>

namespace
{
// A position in [0, length) moved on by n >= 0 samples. Chunks and blocks are
// far shorter than the ring, so one subtraction wraps them; the division,
// tens of cycles on every chunk, is left for a block longer than the ring.
int advanceInRing (int position, int n, int length) noexcept
{
    if (n < length)
    {
        const int next = position + n;
        return next >= length ? next - length : next;
    }
    return (int) ((position + (int64_t) n) % length);
}

// ringIndex for the indices the loop reads, which lie within one ring length
// of the ring: one addition or subtraction instead of a division per sample.
int nearRingIndex (int index, int length) noexcept
{
    const int r = index < 0 ? index + length : (index >= length ? index - length : index);
    return (unsigned) r < (unsigned) length ? r : ringIndex (index, length);
}

// Appends a buffer to the history ring; a mono buffer fills both ring
// channels. The ring keeps the samples as they came and readLoop bounds what
// it reads, so that recording, which every idle block does, is a plain copy:
// bounding on the way in cost a third more than the copy itself.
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
        // In runs that end at the ring's end.
        for (int done = 0, write = engine.historyWrite; done < n; write = 0)
        {
            const int run = std::min (n - done, length - write);
            std::memcpy (ring + write, in + done, sizeof (float) * (size_t) run);
            done += run;
        }
    }
    engine.historyWrite = advanceInRing (engine.historyWrite, n, length);
    engine.historyFilled = (int) std::min ((int64_t) engine.historyFilled + n, (int64_t) length);
}

void stopLoop (TransitionFxEngine& engine, int division)
{
    engine.loopActive = false;
    engine.loopLengthSamples = engine.loopPosition = engine.loopWrapFade = 0;
    engine.loopDivision = division;
}

using LoopPass = TransitionFxEngine::LoopPass;

LoopPass currentPass (const TransitionFxEngine& engine)
{
    return { engine.loopStart, engine.loopLengthSamples, engine.loopPosition, engine.loopWrapFade };
}

// The samples recorded before a slice that its wraps blend in: a few
// milliseconds, at most half the slice and what the ring holds besides it.
int wrapFadeFor (const TransitionFxEngine& engine, int sliceLength)
{
    const int beside = engine.fxLoopHistory.getNumSamples() - sliceLength;
    return std::max (0, std::min ({ engine.loopFade.getLength(), sliceLength / 2, beside }));
}

// Writes a pass's next samples into `out`, bounded as the engines take their
// input, and advances it. The last samples before each wrap blend into the
// audio just before the slice, which the slice's first sample continues, so
// the wrap does not step.
void readLoop (const juce::AudioBuffer<float>& history, LoopPass& pass, juce::AudioBuffer<float>& out, int n)
{
    const int length = history.getNumSamples();
    for (int c = 0; c < out.getNumChannels(); ++c)
    {
        const float* ring = history.getReadPointer (std::min (c, history.getNumChannels() - 1));
        float* data = out.getWritePointer (c);
        int position = pass.position;
        for (int i = 0; i < n; ++i)
        {
            const float x = boundedInput (ring[nearRingIndex (pass.start + position, length)]);
            const int toWrap = pass.length - position;
            if (toWrap <= pass.wrapFade)
            {
                const float before = boundedInput (ring[nearRingIndex (pass.start - toWrap, length)]);
                data[i] = x + (before - x) * SwitchFade::weightAt (pass.wrapFade - toWrap, pass.wrapFade);
            }
            else
            {
                data[i] = x;
            }
            position = position + 1 < pass.length ? position + 1 : 0;
        }
    }
    pass.position = advanceInRing (pass.position, n, pass.length);
}

// Replaces the chunk by the loop's next samples.
void playLoop (TransitionFxEngine& engine, juce::AudioBuffer<float>& chunk)
{
    auto pass = currentPass (engine);
    readLoop (engine.fxLoopHistory, pass, chunk, chunk.getNumSamples());
    engine.loopPosition = pass.position;
}

// Starts the switch crossfade from what the chunk would have carried.
void startSwitchFade (TransitionFxEngine& engine, bool wasLooping, const LoopPass& before)
{
    engine.outgoingLoop = wasLooping ? before : LoopPass {};
    engine.loopFade.start();
}
} // namespace

void GrimvaneProcessor::processFxLoop (juce::AudioBuffer<float>& chunk, const HostFrame& chunkFrame)
{
    auto& engine = transitionFxEngine;
    const bool wasLooping = engine.loopActive;
    const LoopPass before = currentPass (engine);
    const int n = chunk.getNumSamples();

    if (loopOnParam->load (std::memory_order_relaxed) <= 0.5f)
    {
        // Switching the loop off empties the history at the next recording.
        if (engine.loopWasOn)
            engine.historyResetRequest = true;
        engine.loopWasOn = false;
        stopLoop (engine, -1);
        recordHistory (engine, chunk);
    }
    else
    {
        engine.loopWasOn = true;
        const int division = loopDivisionIndex (loopLengthParam->load (std::memory_order_relaxed));
        const int length = loopSliceLength (division, chunkFrame.samplesPerBeat, engine.fxLoopHistory.getNumSamples());
        const bool unchanged = engine.loopActive && engine.loopDivision == division && engine.loopLengthSamples == length;

        if (! unchanged)
        {
            const int wrapFade = wrapFadeFor (engine, length);
            if (engine.historyFilled < length + wrapFade)
            {
                // Too little history for this slice: start again from an empty one.
                if (engine.loopActive)
                    engine.historyResetRequest = true;
                stopLoop (engine, division);
                recordHistory (engine, chunk);
            }
            else
            {
                // The loop replays the slice that ends where the recording stopped.
                engine.loopStart = ringIndex (engine.historyWrite - length, engine.fxLoopHistory.getNumSamples());
                engine.loopLengthSamples = length;
                engine.loopPosition = 0;
                engine.loopWrapFade = wrapFade;
                engine.loopDivision = division;
                engine.loopActive = true;
                startSwitchFade (engine, wasLooping, before);
            }
        }
    }
    if (wasLooping && ! engine.loopActive)
        startSwitchFade (engine, true, before);

    const bool fading = engine.loopFade.active() && n <= engine.switchFadeBuffer.getNumSamples();
    juce::AudioBuffer<float> outgoing (engine.switchFadeBuffer.getArrayOfWritePointers(),
                                       std::min (chunk.getNumChannels(), engine.switchFadeBuffer.getNumChannels()), 0,
                                       fading ? n : 0);
    if (fading)
    {
        if (engine.outgoingLoop.length > 0)
            readLoop (engine.fxLoopHistory, engine.outgoingLoop, outgoing, n);
        else
            for (int c = 0; c < outgoing.getNumChannels(); ++c)
                outgoing.copyFrom (c, 0, chunk, c, 0, n);
    }

    if (engine.loopActive)
        playLoop (engine, chunk);

    if (fading)
    {
        for (int c = 0; c < chunk.getNumChannels(); ++c)
            engine.loopFade.mix (chunk.getWritePointer (c), outgoing.getReadPointer (std::min (c, outgoing.getNumChannels() - 1)), n);
        engine.loopFade.advance (n);
    }
}

void GrimvaneProcessor::captureFxLoopHistory (const juce::AudioBuffer<float>& buffer)
{
    recordHistory (transitionFxEngine, buffer);
}
