#include "core/PluginProcessor.h"
#include "engines/PerformanceChunks.h"
#include "engines/StutterPatterns.h"

#include <cmath>

namespace
{
// Drive and mix at or below this stop the engine.
constexpr float negligible = 1.0e-4f;
constexpr int shortestWindow = 64;
constexpr int shortestSlice = 32;

// Sample counts from tempo and rate: any finite tempo is valid, so a length
// can be far beyond an int before it is clamped.
int roundedLength (double samples, int shortest, int longest)
{
    const double rounded = stutterPatterns::roundHalfAway (samples);
    if (! (rounded >= (double) shortest))
        return shortest;
    return (int) std::min (rounded, (double) std::max (longest, shortest));
}

// The window W for the preset at this tempo, at most the ring.
int windowLengthFor (const StutterPreset& preset, double samplesPerBeat, int ringLength)
{
    // Two beats at 120 BPM and 48 kHz make 48000 samples. A ring shorter than shortestWindow still
    // yields 64, which latchWindow then refuses.
    return roundedLength ((double) preset.captureBeats * samplesPerBeat, shortestWindow, ringLength);
}

double positiveMod (double x, double m)
{
    // fmod keeps the sign of x: -3 in a window of 8 gives -3, moved up to 5.
    const double r = std::fmod (x, m);
    return r < 0.0 ? r + m : r;
}

// positiveMod for the positions a slice reads, which lie within one window
// length of the window: the same value (fmod is exact, and so is x - m for
// m <= x < 2m) without the call.
double wrapped (double x, double m)
{
    if (x >= 0.0 && x < m)
        return x;
    if (x < 0.0 && x > -m)
        return x + m;
    if (x >= m && x < 2.0 * m)
        return x - m;
    return positiveMod (x, m);
}

// The per-call values of the performing engine.
struct StutterCall
{
    float drive, mix, amount, dry, levelScale;
    int declick;
};

// Where one sample of a slice reads the window, in window samples.
struct SliceRead
{
    double length, position, source, tail, edge, phase, duty;
    bool blended; // in the first edge samples, blended in from the tail (read only then)
};

// What a slice's reads share while its step holds: lengths, offset, edge and duty.
struct SliceShape
{
    int window = 0, sliceLength = 0, offset = 0;
    double length = 0.0, edge = 1.0, duty = 1.0;
    double blendPhase = 0.0; // edge / length
};

SliceShape sliceShapeFor (const StutterStep& step, int windowLength, int sliceLength, const StutterCall& call)
{
    const int W = windowLength;
    const int eighth = W / 8 < 2 ? 1 : W / 8;
    SliceShape shape;
    shape.window = W;
    shape.sliceLength = sliceLength;
    shape.offset = juce::jlimit (0, std::max (W - sliceLength, 0), step.offsetFactor * eighth);
    shape.length = sliceLength;
    shape.edge = call.declick <= 0 ? 1.0 : (double) std::min (sliceLength / 4, call.declick);
    shape.duty = std::clamp ((double) (step.duty * call.levelScale), 0.12, 1.0);
    shape.blendPhase = shape.edge / shape.length;
    return shape;
}

SliceRead sliceReadAt (const SliceShape& shape, bool reverse, double phase)
{
    const double W = shape.window;
    SliceRead r;
    r.length = shape.length;
    r.phase = phase;
    r.position = phase * r.length;
    r.source = wrapped (shape.offset + (reverse ? r.length - 1.0 - r.position : r.position), W);
    r.edge = shape.edge;
    r.blended = phase < shape.blendPhase;
    r.tail = r.blended ? wrapped (r.length + shape.offset - r.edge + r.position, W) : 0.0;
    r.duty = shape.duty;
    return r;
}

// Whether the slice reads a window sample at this sample.
bool readsWindow (const StutterCapture& state, const SliceRead& r)
{
    return r.phase < r.duty && state.windowValid && state.windowLength >= 2;
}

// Whether every window sample the slice reads here is still in the ring
// once the `unrecorded` frames before it are recorded.
bool windowHeld (const StutterCapture& state, const SliceRead& r, int unrecorded)
{
    return ! readsWindow (state, r)
           || (state.holds (r.source, unrecorded) && (! r.blended || state.holds (r.tail, unrecorded)));
}

// The slice's frame: silent past its duty cycle, blended in from the slice's
// tail over the first edge samples so that a repeat joins smoothly, and
// faded out over the last edge samples of the duty cycle.
std::array<float, 2> sliceFrame (const StutterCapture& state, const SliceRead& r)
{
    if (! readsWindow (state, r))
        return {};

    auto v = state.windowFrame (r.source);
    if (r.blended)
    {
        const auto t = state.windowFrame (r.tail);
        const auto w = (float) (r.position / r.edge);
        for (size_t c = 0; c < 2; ++c)
            v[c] = t[c] + (v[c] - t[c]) * w;
    }
    const double left = (r.duty - r.phase) * r.length;
    if (left < r.edge)
    {
        const auto f = (float) std::clamp (left / r.edge, 0.0, 1.0);
        for (auto& x : v)
            x *= f;
    }
    return v;
}
} // namespace

void GrimvaneProcessor::processStutter (juce::AudioBuffer<float>& buffer, const StutterPreset& preset, float intensity,
                                        const HostFrame& frame)
{
    auto& state = stutterCapture;
    const float mixTarget = juce::jlimit (0.0f, 1.0f, stutterMixParam->load (std::memory_order_relaxed) / 100.0f);

    // Capture mode: the audio passes and the ring records, except while the
    // host stands still at a known position.
    if (! (intensity > preset.threshold) || ! frame.playing || ! frame.bpmValid || ! frame.positionValid)
    {
        state.stutterMixRamp.setCurrentAndTarget (mixTarget);
        if (state.stutterActive)
            state.resetCapture();
        if (frame.positionValid && ! frame.playing)
            return;
        state.record (buffer);
        return;
    }

    const int numSamples = buffer.getNumSamples();
    StutterCall call;
    call.drive = smoothstep (juce::jlimit (0.0f, 1.0f, (intensity - preset.threshold) / std::max (1.0f - preset.threshold, 0.001f)));
    const float pressure = juce::jlimit (0.0f, 1.0f, buildPressureParam->load (std::memory_order_relaxed) / 100.0f);
    state.stutterMixRamp.setTarget (mixTarget);
    call.mix = state.stutterMixRamp.skip (numSamples);

    if (call.drive <= negligible || call.mix <= negligible)
    {
        if (state.stutterActive)
            state.stop();
        state.record (buffer);
        return;
    }

    const double samplesPerBeat = frame.samplesPerBeat;
    const int ringLength = state.captureRing.getNumSamples();
    const int windowLength = windowLengthFor (preset, samplesPerBeat, ringLength);
    if (! state.stutterActive)
    {
        if (state.captureFilled < shortestWindow || ! state.latchWindow (windowLength))
        {
            state.record (buffer);
            return;
        }
        state.stutterActive = true;
        state.sliceLatched = state.windowLatched = false;
        // Every arming fades the slices in, not only the first one after a reset.
        state.stutterGateRamp.setCurrentAndTarget (0.0f);
    }

    const double sr = currentSampleRate;
    const double fadeSamples = stutterPatterns::roundHalfAway ((1.8 - 1.25 * pressure) * preset.fadeMs * 0.001 * sr);
    state.fadeLength = fadeSamples >= 2.0 ? (int) std::min (fadeSamples, 1.0e9) : 1;
    call.declick = (int) std::min (stutterPatterns::roundHalfAway ((10.0 - 8.0 * pressure) * 0.001 * sr), 1.0e9);
    call.amount = preset.wetGain * call.mix * call.drive;
    call.dry = 1.0f - preset.dryDuck * call.amount;
    call.levelScale = 0.88f + (1.04f - 0.88f) * pressure;

    const int channels = std::min (buffer.getNumChannels(), 2);
    if (channels <= 0)
        return;
    float* out[2] = { buffer.getWritePointer (0), buffer.getWritePointer (channels - 1) };

    auto stepAtSample = [&] (int i)
    {
        const auto at = stutterPatterns::positionAt (frame.ppqPosition + i / samplesPerBeat, frame.barStartPpq,
                                                     frame.barLengthQuarters);
        return stutterPatterns::stepAt (preset, at);
    };

    // The step is computed at both ends of the call (a chunk of at most 16
    // samples): when one slice spans it, every sample in between shares the
    // step, and the phase, affine in the position within a slice, is
    // interpolated between the two ends. That differs from the phase
    // computed per sample only by rounding, a read position a few 1e-10
    // samples off. A call that holds a slice change runs step by step.
    const auto last = stepAtSample (numSamples - 1);
    StutterStep step;
    double runPhase = 0.0, phaseSlope = 0.0;
    int runStart = 0;
    bool inRun = false;

    // The input is recorded in runs of up to a chunk, not frame by frame:
    // the same ring, since a slice reads only window samples that recording
    // up to its sample has not overwritten (`windowHeld` counts the frames
    // still waiting), and a latch first records every frame before it.
    std::array<std::array<float, performanceChunkLength>, 2> unrecorded;
    int waiting = 0;
    auto recordWaiting = [&]
    {
        state.recordFrames (unrecorded[0].data(), unrecorded[1].data(), waiting);
        waiting = 0;
    };
    auto recordLater = [&] (float left, float right)
    {
        unrecorded[0][(size_t) waiting] = left;
        unrecorded[1][(size_t) waiting] = right;
        if (++waiting == performanceChunkLength)
            recordWaiting();
    };

    SliceShape shape;
    StutterStep shapeStep;
    float accent = 1.0f;
    bool steady = false;

    for (int i = 0; i < numSamples; ++i)
    {
        const float xL = out[0][i];
        const float xR = out[1][i];
        if (inRun)
        {
            step.phase = runPhase + phaseSlope * (i - runStart);
        }
        else
        {
            step = stepAtSample (i);
            if (i + 1 < numSamples && stutterPatterns::sameSlice (step, last))
            {
                inRun = true;
                runStart = i;
                runPhase = step.phase;
                phaseSlope = (last.phase - step.phase) / (double) (numSamples - 1 - i);
            }
        }

        // Steady: inside one slice, the gate at rest open and the window and
        // slice latched, so the gate, latch and shape steps would change nothing.
        float g = 1.0f;
        if (! steady)
        {
            state.stutterGateRamp.setTarget (step.engages ? 1.0f : 0.0f);
            g = state.stutterGateRamp.getNextValue();
            if (! step.engages && g == 0.0f)
            {
                recordLater (xL, xR);
                continue;
            }

            if (! state.windowLatched || step.windowEvent != state.windowEventId)
            {
                recordWaiting();
                if (state.latchWindow (windowLength))
                {
                    state.windowLatched = true;
                    state.windowEventId = step.windowEvent;
                }
            }

            if (! state.sliceLatched)
            {
                state.sliceLatched = true;
                state.sliceId = step.sliceId;
            }
            if (step.sliceId != state.sliceId)
            {
                state.fadeFrom = state.lastWet;
                state.fadeLeft = state.fadeLength;
                state.sliceId = step.sliceId;
                state.sliceGone = false;
            }
        }

        if (step.duck)
        {
            const float gain = 1.0f - g * call.mix * call.drive;
            for (int c = 0; c < channels; ++c)
                out[c][i] *= gain;
            state.lastWet.fill (0.0f);
        }
        else
        {
            const int W = std::max (state.windowLength, 1);
            if (! steady)
            {
                if (W != shape.window || ! stutterPatterns::sameShape (step, shapeStep))
                {
                    shape = sliceShapeFor (step, W, roundedLength (samplesPerBeat * step.sliceBeats, shortestSlice, W), call);
                    shapeStep = step;
                }
                accent = 1.0f - preset.accentDepth * call.drive * (1.0f - step.accent);
            }
            const auto read = sliceReadAt (shape, step.reverse, step.phase);
            if (! state.sliceGone && ! windowHeld (state, read, waiting))
            {
                // Out of the window's material: the rest of the slice fades to the input.
                state.sliceGone = true;
                state.fadeFrom = state.lastWet;
                state.fadeLeft = state.fadeLength;
            }
            const float fade = state.fadeLeft > 0
                                   ? (float) std::clamp (1.0 - (double) state.fadeLeft / state.fadeLength, 0.0, 1.0)
                                   : 1.0f;

            steady = inRun && g == 1.0f && state.stutterGateRamp.getStepsLeft() == 0 && state.windowLatched
                     && state.windowEventId == step.windowEvent && state.sliceId == step.sliceId;
            const auto wet = state.sliceGone ? std::array<float, 2> {} : sliceFrame (state, read);
            for (int c = 0; c < channels; ++c)
            {
                const float x = c == 0 ? xL : xR;
                // With v = dryDuck x the mix below gives back x.
                float v = state.sliceGone ? preset.dryDuck * x : wet[(size_t) c] * accent;
                if (state.fadeLeft > 0)
                    v = state.fadeFrom[(size_t) c] + (v - state.fadeFrom[(size_t) c]) * fade;

                state.lastWet[(size_t) c] = v;
                out[c][i] = x + g * (x * call.dry + call.amount * v - x);
            }
        }

        if (state.fadeLeft > 0)
            --state.fadeLeft;
        recordLater (xL, xR);
    }
    recordWaiting();
}
