/*
 * Turns the host position of each block into a timed fill over the track. processSampleBuild
 * clears the output gate and leaves early when the transport or intensity does not allow a fill;
 * otherwise a FillBlock reads the settings once and walks the samples. The state kept in the
 * engine goes from idle to armed when a fill is scheduled, to playing when the track sounds inside
 * the fill's window, and ends at the drop. Played samples are collected into runs, which flushRun
 * renders before a voice changes, a fill ends or the block is over. A return value of true means a
 * fill ended or was cut off in this block.
 */
#include "core/PluginProcessor.h"
#include "core/RawChoice.h"
#include "engines/KeyTrackerFeed.h"

namespace
{
// Column stride for each grid setting: setting 0 looks at every eighth column, setting 3 at every
// column.
constexpr std::array<int, 4> gridDivisors { 8, 4, 2, 1 };
constexpr float firingThreshold = 1.00000095f; // 1.000001 as a float
constexpr double clockTolerance = 1.0e-12;
// Added in bar units before the floor, so a position a rounding error short of a bar line counts
// as the new bar: 1.99999999999 bars gives bar 2, not 1.
constexpr double barEdgeOffset = 1.0e-10;
constexpr double scheduleTolerance = 1.0e-9;
constexpr uint8_t userKind = 4, lastKind = 8;

// Step count and first row belong together: with 16 steps to a row, 64 steps start at row 0, 32 at
// row 2 and 16 at row 3, so each length finishes on the same last row. Change one only with the
// other.
int stepCountOf (uint8_t duration) { return duration == 1 ? 32 : duration == 2 ? 64 : 16; }
int firstRowOf (uint8_t duration) { return duration == 1 ? 2 : duration == 2 ? 0 : 3; }

// Fill length in quarters: a beat, two beats or the bar, from the frame's limited lengths.
double fillLengthFor (uint8_t duration, const HostFrame& frame)
{
    const double bar = frame.barLengthQuarters;
    // The beat is at least an eighth of a quarter, so the step length divided by later cannot be
    // zero. With a bar of 4 and a beat of 1 the three lengths are 1, 2 and 4; with a bar of 3 and
    // a beat of 0.5 they are 0.5, 1 and 3.
    const double beat = frame.beatLengthQuarters < 0.125 ? 0.125 : std::min (bar, frame.beatLengthQuarters);
    if (duration == 1)
        return std::min (bar, 2.0 * beat);
    if (duration == 2)
        return std::max (bar, beat);
    return beat;
}

// A host-derived double as an integer index, clamped first.
int64_t clampedIndex (double x)
{
    // Casting a double outside the int64_t range is undefined behaviour; this limit lies well
    // inside it, and NaN or infinity becomes 0.
    constexpr double limit = 4.0e18;
    return std::isfinite (x) ? (int64_t) std::clamp (x, -limit, limit) : 0;
}

// A user cell: hits sit on a threshold that rises off the beat; accents sit lower.
BuildStep customCell (int32_t value, int row, int column)
{
    if (value <= 0)
        return {};
    // An accent at row 1, column 2 gets 0.34 + 0.025 - 0.08 = 0.285. At row 0, column 0 the sum
    // would be 0, so the floor of 0.03 applies. The highest value, 0.62 + 0.075 at row 3, is still
    // below the firing threshold, so a user cell that is set can fire.
    const float onBeat = column % 4 == 0 ? 0.08f : column % 2 == 0 ? 0.34f : 0.62f;
    const float threshold = onBeat + 0.025f * (float) row;
    BuildStep cell;
    cell.state = value == 1 ? 1 : 2;
    cell.level = value == 1 ? 0.8f : 1.0f;
    cell.threshold = value == 1 ? threshold : std::max (threshold - 0.08f, 0.03f);
    return cell;
}

// Stricter than hasHit, which looks at the state alone: a cell with a threshold above 1 counts as
// a hit there but does not fire.
bool cellFires (const BuildStep& cell) { return cell.state != 0 && cell.threshold <= firingThreshold; }

bool hasHit (const FillPattern& pattern, uint8_t duration, int grid)
{
    const int divisor = gridDivisors[(size_t) grid];
    for (int row = firstRowOf (duration); row < fillPatternRows; ++row)
        for (int column = 0; column < fillPatternSteps; column += divisor)
            if (pattern[(size_t) row][(size_t) column].state != 0)
                return true;
    return false;
}

// The root of the tracker's key when it is confident enough, else -1.
int confidentKeyRoot (const KeyTracker& tracker)
{
    const auto state = tracker.readPublished();
    return state.confidence >= key_tracker_feed::confidentKey ? state.root : -1;
}

void publishFillStatus (GrimvaneProcessor& processor, int32_t step, int32_t beat, float progress, uint8_t state,
                        double beatsToDrop)
{
    // The stores are independent and relaxed, so a reader may see a new step beside an old
    // progress value. Don't use one field to tell that another is up to date.
    constexpr auto relaxed = std::memory_order_relaxed;
    processor.fillLiveStep.store (step, relaxed);
    processor.fillLiveBeat.store (beat, relaxed);
    processor.fillLiveProgress.store (progress, relaxed);
    processor.fillLiveState.store (state, relaxed);
    processor.fillBeatsToDrop.store (beatsToDrop, relaxed);
}

void publishFillIdle (GrimvaneProcessor& processor) { publishFillStatus (processor, -1, -1, 0.0f, SampleBuildEngine::idle, 0.0); }

// Leaves the block untouched; the follower still listens to the track.
bool idleExit (GrimvaneProcessor& processor, const juce::AudioBuffer<float>& buffer, const HostFrame& frame, bool reset,
               bool result)
{
    if (reset)
    {
        processor.sampleBuildEngine.stopSounding (0);
        processor.sampleBuildEngine.invalidateRealtime (false);
    }
    processor.observeSampleInput (buffer, frame.playing, frame.samplesPerBeat);
    publishFillIdle (processor);
    return result;
}

// One block of the fill engine: the settings read at its top and the
// per-sample state machine.
class FillBlock
{
public:
    FillBlock (GrimvaneProcessor& p, juce::AudioBuffer<float>& b, const SampleBuildPreset& pr, const HostFrame& f, bool legacy)
        : processor (p), engine (p.sampleBuildEngine), buffer (b), preset (pr), frame (f)
    {
        constexpr auto relaxed = std::memory_order_relaxed;
        // The low four bits choose bars of a four-bar phrase. An empty choice becomes the fourth
        // bar, so schedule can count on at least one bit being set.
        mask = processor.buildTargetBarMask.load (relaxed) & 15;
        if (mask == 0)
            mask = 8;
        // Clamped because it indexes gridDivisors directly.
        grid = std::clamp ((int) processor.buildGridDivision.load (relaxed), 0, 3);
        kind = std::min (processor.buildSourceKind.load (relaxed), lastKind);
        duration = processor.buildDuration.load (relaxed);
        blendMode = processor.buildBlendMode.load (relaxed) ? 1 : 0;
        keyMode = roundedChoice (processor.buildKeyModeParam, -1000, 1000);
        keyRoot = roundedChoice (processor.buildKeyRootParam, 0, 11);
        const int laneSample = roundedChoice (processor.buildLaneSampleParams[0], 0, 13);

        // The asset and kind must be set before sourceRootOf runs, as it reads both members.
        asset = processor.resolveBuildSourceAsset (preset, (BuildSourceKind) kind, laneSample, legacy);
        sourceRoot = sourceRootOf (processor.buildUserSourceRoot.load (relaxed));
        // At -80 dB and below the gain is exactly zero. The -1000 replaces JUCE's own floor for
        // minus infinity, so the cut-off is decided here alone.
        blockFillGain = preset.gainDb > -80.0f ? juce::Decibels::decibelsToGain (preset.gainDb, -1000.0f) : 0.0f;
        reload = FillInputFollower::reloadFor (frame.samplesPerBeat, processor.currentSampleRate);
    }

    // Returns true when a fill ended or was stopped.
    bool run()
    {
        const int gateLength = engine.outputStageGateLength;
        engine.freeVoices (1);

        // A playing fill goes on when the current setting has no asset, because it holds the asset
        // it started with in engine.fillAsset.
        if (asset == nullptr && engine.fillState != SampleBuildEngine::playing)
            return idleExit (true, false);

        // Done before the state is read below, so the rest of the block works with whatever state
        // the invalidation leaves. A playing fill is not tested and keeps its schedule.
        if (engine.fillState == SampleBuildEngine::armed && scheduleChanged())
            engine.invalidateRealtime (false);

        const bool wasPlaying = engine.fillState == SampleBuildEngine::playing;
        const bool wasIdle = engine.fillState == SampleBuildEngine::idle;
        bool freshInForce = false;
        if (! wasPlaying)
        {
            // The copy can fail. An armed fill then keeps its earlier snapshot, while an idle
            // engine has no pattern to fall back on and leaves. A playing fill takes no copy, so
            // edits do not alter it midway.
            const bool copied = copyPattern();
            if (wasIdle && ! copied)
                return idleExit (true, false);
            if (wasIdle)
                freshInForce = true;
            else if (copied)
                engine.patternSnapshot = fresh;
        }

        // An idle engine has no schedule yet, so the new pattern is tested with this block's
        // duration and grid; otherwise the test uses the values the fill was scheduled with.
        const bool hit = freshInForce ? hasHit (fresh, duration, grid)
                                      : hasHit (engine.patternSnapshot, engine.scheduledDuration, engine.scheduledGrid);
        if (! hit)
            return idleExit (! freshInForce, wasPlaying);

        engine.prepareMix (preset, processor.currentSampleRate);
        feedKey = key_tracker_feed::wanted (engine.keyTracker, keyMode);
        // A reschedule above reset the gate's length; the rendered samples still need their output stage.
        engine.outputStageGateLength = gateLength;
        for (int j = 0; j < buffer.getNumSamples(); ++j)
            processSample (j);
        // A run that reaches the end of the block is still waiting here; without this call those
        // samples would stay plain track.
        flushRun();
        return ended;
    }

private:
    bool idleExit (bool reset, bool result) { return ::idleExit (processor, buffer, frame, reset, result); }

    int32_t sourceRootOf (int32_t userRoot) const
    {
        // -1 stands for no known root, which is also the result for an untonal asset and for the
        // kinds not named below.
        int32_t root = -1;
        if (asset == nullptr)
            return root;
        if (kind == userKind)
            root = userRoot;
        else if (kind == 0 || kind == 1 || kind == 2 || kind == 5)
            root = asset->tonal ? asset->rootPitchClass : -1;
        return std::clamp (root, -1, 11);
    }

    bool scheduleChanged() const
    {
        // Only what decides the fill's timing and steps is compared. Source, blend mode, key and
        // gain are left out because start reads them when playing begins.
        return std::abs (engine.scheduledBarLength - frame.barLengthQuarters) > scheduleTolerance
            || std::abs (engine.fillLengthQuarters - fillLengthFor (duration, frame)) > scheduleTolerance
            || engine.scheduledDuration != duration || engine.scheduledMask != mask || engine.scheduledGrid != grid;
    }

    bool copyPattern()
    {
        FillPatternCopy copy;
        if (! readFillPattern (processor.patternRevision, processor.buildCustomPattern, processor.buildBeatSteps, copy))
            return false;
        for (int row = 0; row < fillPatternRows; ++row)
            for (int column = 0; column < fillPatternSteps; ++column)
                fresh[(size_t) row][(size_t) column] = copy.custom
                                                           ? customCell (copy.cells[(size_t) row][(size_t) column], row, column)
                                                           : preset.beatSteps[(size_t) row][(size_t) column];
        return true;
    }

    void processSample (int j)
    {
        auto& follower = engine.inputFollower;
        // The follower reads sample j before any run containing it is rendered, so it hears the
        // track and not the fill mixed over it.
        const bool present = follower.step (buffer, j);
        if (present)
            follower.recentInputSamples = reload;

        if (j < playingHold)
            extendRun (j);
        else
            dispatch (j, present);

        // Only absent samples count down. With 24000 samples to a beat at 48 kHz, the reload is
        // 24000, and dispatch treats the track as recent for that many samples after it goes
        // quiet.
        if (! present && follower.recentInputSamples > 0)
            --follower.recentInputSamples;
        // A played sample is offered once rendered, with its run.
        if (feedKey && ! (runLength > 0 && runStart + runLength - 1 == j))
            key_tracker_feed::offer (engine.keyTracker, buffer, j);
    }

    void dispatch (int j, bool present)
    {
        const double p = positionAt (j);
        // Half a sample in quarters. Adding it to the position puts an event on the nearest
        // sample: a drop 0.4 samples after sample j is taken at j, not at j + 1.
        const double half = 0.5 / frame.samplesPerBeat;
        const auto& follower = engine.inputFollower;

        // Tested before presence, so a fill ends on time over a silent track, and an armed one
        // that never started lapses here too.
        if (engine.fillState != SampleBuildEngine::idle && p + half >= engine.fillEndPpq)
            endFill (j);
        else if (follower.recentInputSamples > 0)
        {
            if (engine.fillState == SampleBuildEngine::idle)
                schedule (p, present, j);
            else if (engine.fillState == SampleBuildEngine::armed)
                start (p, half, present, j);
            else
                play (p, half, j);
        }
        else if (engine.fillState == SampleBuildEngine::playing)
            play (p, half, j);
        else if (engine.fillState == SampleBuildEngine::armed)
            publishArmed (p);
        else
            publishIdle();
    }

    void schedule (double p, bool present, int j)
    {
        const double bar = frame.barLengthQuarters;
        if (! std::isfinite (p) || ! std::isfinite (bar) || bar <= 0.0)
            return;

        // Counted from the bar start the host reported, so samples later in the block that cross a
        // bar line get index 1 and their own bar start.
        const double barIndex = std::floor ((p - frame.barStartPpq) / bar + barEdgeOffset);
        const double barStart = frame.barStartPpq + barIndex * bar;
        if (! std::isfinite (barStart))
            return;
        // Only the bar number's phrase position matters; unsigned arithmetic wraps modulo 4 safely.
        const uint64_t barNumber = (uint64_t) clampedIndex (barIndex) + (uint64_t) frame.barCount;

        // Counts the bar ends from here to the nearest drop, starting above the largest possible
        // result. With mask 8 and bar number 5, t is 3 and d is (4 - 5) & 3 = 3, so the fill ends
        // three bars after this bar's start. A d of 0 means that bar has just passed and comes
        // round again in four.
        int barEnds = 5;
        for (int t = 0; t < 4; ++t)
        {
            if ((mask & (1 << t)) == 0)
                continue;
            const int d = (int) (((uint64_t) t + 1 - barNumber) & 3);
            barEnds = std::min (barEnds, d == 0 ? 4 : d);
        }

        const double length = fillLengthFor (duration, frame);
        // With barStart 20, a bar of 4 and three bar ends, the fill ends at 32, and a one-beat
        // fill starts at 31.
        engine.fillEndPpq = barStart + barEnds * bar;
        engine.fillStartPpq = engine.fillEndPpq - length;
        engine.fillLengthQuarters = length;
        engine.scheduledBarLength = bar;
        engine.scheduledDuration = duration;
        engine.scheduledMask = mask;
        engine.scheduledGrid = grid;
        engine.patternSnapshot = fresh;
        engine.lastStep = engine.firstStep = -1;
        engine.mixRamp = 0.0f;
        engine.targetKey = -1;
        engine.fillState = SampleBuildEngine::armed;
        publishArmed (p);

        // Tried on the same sample, since the window may already be open, for example when
        // playback starts inside it.
        start (p, 0.5 / frame.samplesPerBeat, present, j);
    }

    double stepLength() const { return engine.fillLengthQuarters / stepCountOf (engine.scheduledDuration); }

    int currentStep (double p, double half) const
    {
        const double length = engine.fillLengthQuarters;
        // For a one-beat fill of 16 steps, a position 0.4 quarters in gives 6.4, so step 6. The
        // clamp keeps a position at the very end on the last step, inside the pattern.
        const double step = std::floor ((std::clamp (p - engine.fillStartPpq, 0.0, length) + half) / stepLength());
        return std::isfinite (step) ? (int) std::clamp (step, 0.0, (double) (stepCountOf (engine.scheduledDuration) - 1)) : 0;
    }

    bool canFire (int step) const
    {
        const int column = step % fillPatternSteps;
        if (column % gridDivisors[(size_t) engine.scheduledGrid] != 0)
            return false;
        const int row = firstRowOf (engine.scheduledDuration) + step / fillPatternSteps;
        return cellFires (engine.patternSnapshot[(size_t) row][(size_t) column]);
    }

    void start (double p, double half, bool present, int j)
    {
        // Recent presence is enough to schedule, but starting needs the track to sound on this
        // very sample.
        if (p + half < engine.fillStartPpq || ! present)
        {
            publishArmed (p);
            return;
        }

        const int i = currentStep (p, half);
        // More than half a sample past its start, step i has been missed and the search begins at
        // the next one. The tolerance keeps rounding from turning an exact half into a miss.
        const bool afterStepStart = std::abs (p - (engine.fillStartPpq + i * stepLength())) > half + clockTolerance;
        const int from = afterStepStart ? i + 1 : i;

        int found = -1;
        if (asset != nullptr)
            for (int c = from; c < stepCountOf (engine.scheduledDuration) && found < 0; ++c)
                if (canFire (c))
                    found = c;

        // Nothing left to fire in this window: the fill stays armed, and dispatch retires it once
        // the end passes.
        if (found < 0)
        {
            engine.inputFollower.recentInputSamples = reload;
            publishArmed (p);
            return;
        }

        engine.fillState = SampleBuildEngine::playing;
        engine.firstStep = found;
        // Entering late marks step i as already handled, so play does not fire it off the beat.
        // Entering on time leaves -1, so play sees a new step and can fire it on this sample.
        engine.lastStep = afterStepStart ? i : -1;
        // Held for the whole fill: changes to these settings while it plays wait for the next one.
        engine.fillAsset = asset;
        engine.fillKind = kind;
        engine.fillBlendMode = blendMode;
        engine.fillSourceRoot = sourceRoot;
        engine.fillGain = blockFillGain;
        // Modes above 1 take the chosen root, mode 1 asks the tracker once at the start, and the
        // rest leave no target.
        engine.targetKey = keyMode > 1 ? keyRoot : keyMode == 1 ? confidentKeyRoot (engine.keyTracker) : -1;
        engine.mixRamp = 0.0f;

        play (p, half, j);
    }

    void play (double p, double half, int j)
    {
        const int i = currentStep (p, half);
        // Until the first hit the state is playing but the status says armed, and no run is built:
        // the track passes without the fill's filter or gain, and the fade-in begins with the
        // first hit.
        if (engine.firstStep >= 0 && i < engine.firstStep)
        {
            publishArmed (p);
            return;
        }

        // A step is handled once, on the first sample that falls in it, whether or not its cell
        // fires.
        if (i != engine.lastStep)
        {
            engine.lastStep = i;
            if (engine.fillAsset != nullptr && canFire (i))
            {
                // The voices change here: the samples before render with the voices as they were.
                flushRun();
                const int firstRow = firstRowOf (engine.scheduledDuration);
                engine.fireStep (engine.patternSnapshot[(size_t) (firstRow + i / fillPatternSteps)][(size_t) (i % fillPatternSteps)],
                                 preset, frame, processor.currentSampleRate);
            }
        }

        extendRun (j);
        runStep = i;
        // Set after the step is handled, so the samples skipped by the test all belong to step i
        // with its voices already fired.
        playingHold = holdUntil (i, half);
    }

    // Computed from the sample index rather than summed, so rounding does not build up and
    // flushRun gets the same position dispatch saw.
    double positionAt (int j) const { return frame.ppqPosition + j / frame.samplesPerBeat; }

    void extendRun (int j)
    {
        // A run must be contiguous, as it is rendered in one piece; a gap closes the old run
        // first.
        if (runLength == 0 || runStart + runLength != j)
        {
            flushRun();
            runStart = j;
        }
        ++runLength;
    }

    // The step and the end test are monotonic in the sample index, so until a
    // little before the first sample where either could change, a playing
    // sample is played as the last one was: the sample before that point
    // lies a margin of two samples short of the estimate, far beyond the
    // estimate's rounding. Returns the first sample to test again.
    int holdUntil (int step, double half) const
    {
        const int stepCount = stepCountOf (engine.scheduledDuration);
        // With 24000 samples to a beat and 16 steps in it, a fill starting at sample 0 changes
        // step at 1500: floor (1500 - 0.5) - 2 = 1497, so testing resumes there. The last step has
        // no successor, so only the fill's end limits it.
        double change = engine.fillEndPpq - half;
        if (step < stepCount - 1)
            change = std::min (change, engine.fillStartPpq + (step + 1) * stepLength() - half);
        const double sample = std::floor ((change - frame.ppqPosition) * frame.samplesPerBeat) - 2.0;
        // Zero makes the next sample be tested as usual, which is also the outcome when the change
        // is too near.
        return sample > 0.0 ? (int) std::min (sample, (double) buffer.getNumSamples()) : 0;
    }

    // Renders the samples the playing branch took since the last voice change
    // as one run, and publishes the status of the last of them: the editor
    // reads the live fields at no particular sample, and after each run they
    // hold what publishing every sample would have left there.
    void flushRun()
    {
        if (runLength == 0)
            return;
        // The gate may be shorter than the block, so only the part of the run inside it is marked
        // with 1; the remaining samples stay at the 0 written at the block's start.
        const int gated = std::clamp (engine.outputStageGateLength - runStart, 0, runLength);
        juce::FloatVectorOperations::fill (engine.outputStageGate.getWritePointer (0) + runStart, 1.0f, gated);
        engine.renderFillRun (buffer, runStart, runLength, preset);
        if (feedKey)
            for (int k = runStart; k < runStart + runLength; ++k)
                key_tracker_feed::offer (engine.keyTracker, buffer, k);

        const double p = positionAt (runStart + runLength - 1);
        const double progress = std::clamp ((p - engine.fillStartPpq) / engine.fillLengthQuarters, 0.0, 1.0);
        publishFillStatus (processor, runStep % fillPatternSteps, firstRowOf (engine.scheduledDuration) + runStep / fillPatternSteps,
                           (float) progress, SampleBuildEngine::playing, beatsToDrop (p));
        runLength = 0;
    }

    void endFill (int j)
    {
        // Must come first: samples before the drop still need the voices as they were, and
        // flushRun publishes a playing status that publishIdle then replaces.
        flushRun();
        playingHold = 0;
        engine.endFill (j);
        publishIdle();
        ended = true;
    }

    double beatsToDrop (double p) const { return std::max (engine.fillEndPpq - p, 0.0); }

    void publishIdle() { publishFillIdle (processor); }
    void publishArmed (double p) { publishFillStatus (processor, -1, -1, 0.0f, SampleBuildEngine::armed, beatsToDrop (p)); }

    // The references need to outlive this object, which holds for a temporary made and run within
    // one processSampleBuild call.
    GrimvaneProcessor& processor;
    SampleBuildEngine& engine;
    juce::AudioBuffer<float>& buffer;
    const SampleBuildPreset& preset;
    const HostFrame& frame;

    int32_t mask = 8;
    int grid = 2;
    uint8_t kind = 0, duration = 0, blendMode = 0;
    int keyMode = 0, keyRoot = 0;
    const SampleAsset* asset = nullptr;
    int32_t sourceRoot = -1;
    float blockFillGain = 1.0f;
    int32_t reload = 1;
    FillPattern fresh {};
    bool feedKey = false;
    bool ended = false;

    // The run of played samples not yet rendered and the step of its last;
    // samples before playingHold play on without a test.
    int runStart = 0, runLength = 0;
    int runStep = 0;
    int playingHold = 0;
};

bool frameRuns (const HostFrame& frame, float intensity)
{
    // Later code divides by samplesPerBeat, so zero, negative and non-finite values are refused
    // here. Intensity acts as a switch at 0.5, and a NaN counts as off.
    return frame.playing && frame.positionValid && frame.bpmValid && frame.ppqValid && std::isfinite (frame.samplesPerBeat)
        && frame.samplesPerBeat > 0.0 && intensity >= 0.5f;
}
} // namespace

bool GrimvaneProcessor::processSampleBuild (juce::AudioBuffer<float>& buffer, const SampleBuildPreset& preset, float intensity,
                                            const HostFrame& frame, bool legacy)
{
    auto& engine = sampleBuildEngine;
    // Limited to the gate's own size, as the block may be larger. It is cleared before the early
    // exit too, so a block without a fill leaves no marks from the last one.
    engine.outputStageGateLength = std::min (engine.outputStageGate.getNumSamples(), buffer.getNumSamples());
    engine.outputStageGate.clear (0, 0, engine.outputStageGateLength);

    if (! frameRuns (frame, intensity))
        return idleExit (*this, buffer, frame, engine.fillState != SampleBuildEngine::idle,
                         engine.fillState == SampleBuildEngine::playing);
    return FillBlock (*this, buffer, preset, frame, legacy).run();
}
