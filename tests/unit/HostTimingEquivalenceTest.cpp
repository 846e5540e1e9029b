/*
 * Runs the processor's block timing and a plain division-based model side by side over 200000
 * generated blocks, and compares frames, carried state and published values bit by bit. A seeded
 * random transport writes each block's host data into a fake play head, which both sides then read
 * with the same block length and sample rate. Both carry predictions from one block to the next,
 * so they must see the same blocks in the same order, and one divergence can spread to later
 * blocks. Two further tests hold the reciprocal divider and the cached bar counter against
 * ordinary division.
 */
#include "core/ExactDivisor.h"
#include "core/WholeBars.h"
#include "core/PluginProcessor.h"
#include "support/FakePlayHead.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <random>

// The block timing keeps what it can from block to block and multiplies by
// exact reciprocals; this holds it against the straightforward arithmetic,
// written out here as the reference, over random and hostile transports.
namespace
{
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// Added to a bar quotient before flooring, so a position a rounding error short of a bar line
// counts as on it. With four-quarter bars, 8 - 1e-10 divides to 1.999999999975 and the offset
// lifts it past 2.
constexpr double boundaryOffset = 1.0e-10;

// Comparing bit patterns is stricter than comparing values: 0.0 and -0.0 differ, while a NaN
// equals a NaN with the same bits.
uint64_t bitsOf (double x) { return std::bit_cast<uint64_t> (x); }
uint32_t bitsOf (float x) { return std::bit_cast<uint32_t> (x); }

// Clamping to 4e18 keeps the cast inside the int64_t range, since converting a larger double would
// be undefined. Infinities go to the matching limit, and NaN gives 0 because it fails both
// comparisons.
int64_t referenceFloorToInt64 (double value)
{
    constexpr double limit = 4.0e18;
    if (! std::isfinite (value))
        return value > 0 ? (int64_t) limit : (value < 0 ? -(int64_t) limit : 0);
    return (int64_t) std::floor (juce::jlimit (-limit, limit, value));
}

// Converts before subtracting, so counts at opposite ends of the range cannot overflow. Beyond
// 2^53 the conversion rounds, which the processor's result has to reproduce.
double referenceSampleDistance (int64_t a, int64_t b) { return std::abs ((double) a - (double) b); }

// Every value the timing publishes for the editor.
struct Published
{
    double bpm = 120.0;
    bool bpmValid = false, positionValid = false, playing = false;
    int bar = 0, beat = 0;
    float beatPhase = 0.0f, barPhase = 0.0f;
};

// The block-to-block timing with every quotient divided out afresh.
struct ReferenceTiming
{
    // Call once per block, in playing order: it compares the host's data with predictions left by
    // the previous call, then stores new ones. It publishes after the play and jump decisions,
    // because the published play state includes inferred playback.
    HostFrame read (const juce::AudioPlayHead* head, int numSamples)
    {
        HostFrame frame;
        // Stands in when the host gives no usable position, so the beat position runs on from the
        // previous block's prediction.
        frame.ppqPosition = nextBlockPpq;

        if (head != nullptr)
        {
            if (const auto position = head->getPosition())
            {
                frame.positionValid = true;
                frame.hostPlaying = frame.playing = position->getIsPlaying() || position->getIsRecording();

                if (const auto bpm = position->getBpm())
                {
                    // A zero, negative or non-finite tempo is refused, and the frame keeps the
                    // tempo it started with, which is still used for the divisions below.
                    frame.bpmValid = std::isfinite (*bpm) && *bpm > 0.0;
                    if (frame.bpmValid)
                        frame.bpm = *bpm;
                }
                if (const auto ppq = position->getPpqPosition(); ppq && std::isfinite (*ppq))
                {
                    frame.ppqPosition = *ppq;
                    frame.ppqValid = true;
                }
                if (const auto barStart = position->getPpqPositionOfLastBarStart(); barStart && std::isfinite (*barStart))
                {
                    frame.barStartPpq = *barStart;
                    frame.barStartValid = true;
                }
                if (const auto barCount = position->getBarCount())
                {
                    frame.barCount = *barCount;
                    frame.barCountValid = true;
                }
                if (const auto signature = position->getTimeSignature();
                    signature && signature->numerator > 0 && signature->denominator > 0)
                {
                    // The beat is the denominator's note in quarters: 6/8 gives 4 / 8 = 0.5, and a
                    // bar of 6 * 0.5 = 3 quarters. Extreme signatures are clamped, so a
                    // denominator of 64 yields 0.125 rather than 0.0625.
                    frame.beatLengthQuarters = juce::jlimit (0.125, 4.0, 4.0 / signature->denominator);
                    frame.barLengthQuarters = juce::jlimit (1.0, 32.0, signature->numerator * frame.beatLengthQuarters);
                }
                if (const auto time = position->getTimeInSamples())
                {
                    frame.timeInSamples = *time;
                    frame.timeValid = true;
                }
            }
        }

        frame.samplesPerBeat = sampleRate * 60.0 / frame.bpm;
        // Keeps the divisor at one or more samples when an enormous tempo drives the beat length
        // towards zero.
        const double S = std::max (frame.samplesPerBeat, 1.0);
        // Sixteen samples expressed in quarters: at 48000 Hz and 120 BPM a beat is 24000 samples,
        // so the tolerance is about 0.00067. The lower bound takes over when beats are extremely
        // long.
        const double tol = std::max (16.0 / S, 1.0e-7);
        const double L = frame.barLengthQuarters;
        const double n = numSamples;

        if (frame.ppqValid && frame.barStartValid)
        {
            const double d = frame.ppqPosition - frame.barStartPpq;
            // The host's bar start is kept only if the position lies within one bar of it, give or
            // take the tolerance. In 4/4, position 9 with bar start 4 is 5 quarters in, so the
            // start is recomputed as 4 * floor(2.25) = 8. The negated comparison also rejects a
            // difference that overflowed to infinity.
            if (d < -tol || ! (d < L + tol))
            {
                frame.barStartValid = false;
                frame.barStartPpq = L * std::floor (frame.ppqPosition / L + boundaryOffset);
            }
        }
        else if (! frame.barStartValid)
        {
            frame.barStartPpq = L * std::floor (frame.ppqPosition / L + boundaryOffset);
        }

        if (! frame.barCountValid)
        {
            // Counts bars from zero at position 0: a bar start of 8 with four-quarter bars gives
            // 2, which is published as bar 3.
            frame.barCount = referenceFloorToInt64 (frame.barStartPpq / L + boundaryOffset);
            frame.barCountValid = true;
        }

        if (frame.hostPlaying)
        {
            // Never cleared here, so one report of playing or recording ends the inference below
            // for the lifetime of this object.
            hostHasReportedPlaying = true;
            advancingBlockCount = 0;
        }
        else if (! hostHasReportedPlaying && frame.positionValid)
        {
            bool advanced = false;
            // Position takes precedence over sample time. A host that sends a position without a
            // valid tempo is not judged by its time instead, and counts as not advancing.
            if (frame.ppqValid)
                advanced = frame.bpmValid && advanceExpectedPpqValid && std::abs (frame.ppqPosition - advanceExpectedPpq) <= tol;
            else if (frame.timeValid)
                advanced = advanceExpectedTimeValid && referenceSampleDistance (frame.timeInSamples, advanceExpectedTime) <= 16.0;

            if (advanced)
            {
                // Playback is inferred on the second consecutive block that lands where predicted.
                // The first match only raises the count to 1, and a miss resets it. Capping at 3
                // keeps the counter bounded.
                if (advancingBlockCount >= 1)
                    frame.playing = frame.playingInferred = true;
                advancingBlockCount = std::min (advancingBlockCount + 1, 3);
            }
            else
            {
                advancingBlockCount = 0;
            }
        }
        else
        {
            advancingBlockCount = 0;
        }

        const bool ppqPredictable = frame.ppqValid && frame.bpmValid;
        if (frame.playing)
        {
            // A jump needs a previous playing block to compare with, so the block that starts
            // playback is not flagged. Sample time is consulted only when position and tempo are
            // not both available.
            if (previousPlaying && ppqPredictable)
            {
                if (expectedPpqValid)
                    frame.jumped = std::abs (frame.ppqPosition - expectedPpq) > tol;
            }
            else if (previousPlaying && frame.timeValid)
            {
                if (expectedTimeValid)
                    frame.jumped = referenceSampleDistance (frame.timeInSamples, expectedTime) > std::max (32.0, 2.0 * n);
            }

            if (ppqPredictable)
            {
                expectedPpq = frame.ppqPosition + n / S;
                expectedPpqValid = true;
            }
            else if (frame.ppqValid)
            {
                // A position without a tempo cannot be projected forward, so the old prediction is
                // dropped. With no position at all, a playing block leaves the earlier prediction
                // in place.
                expectedPpqValid = false;
            }
            if (frame.timeValid)
            {
                expectedTime = addSamples (frame.timeInSamples, numSamples);
                expectedTimeValid = true;
            }
        }
        else
        {
            expectedPpqValid = false;
            expectedTimeValid = false;
        }

        // These predictions are refreshed whether or not the transport plays, because inference
        // needs them while the host reports it stopped. When one becomes invalid its old number
        // stays, and the comparison checks that number too.
        advanceExpectedPpqValid = frame.ppqValid && frame.positionValid && frame.bpmValid;
        if (advanceExpectedPpqValid)
            advanceExpectedPpq = frame.ppqPosition + n / S;
        advanceExpectedTimeValid = frame.positionValid && frame.timeValid;
        if (advanceExpectedTimeValid)
            advanceExpectedTime = addSamples (frame.timeInSamples, numSamples);

        publish (frame);

        // A block without host position data leaves the previous play state untouched instead of
        // recording a stop.
        if (frame.positionValid)
            previousPlaying = frame.playing;
        previousPositionValid = frame.positionValid;
        nextBlockPpq = frame.ppqPosition + numSamples / std::max (frame.samplesPerBeat, 1.0);
        return frame;
    }

    // Turns a finished frame into display values. Without a valid position and tempo, everything
    // but the tempo falls back to the defaults of Published.
    void publish (const HostFrame& frame)
    {
        published.bpm = frame.bpm;
        published.bpmValid = frame.bpmValid;

        const double L = frame.barLengthQuarters;
        if (frame.ppqValid && frame.positionValid && frame.bpmValid && std::isfinite (L) && L > 0.0)
        {
            // Usually 0, but the bar-start tolerance lets the position sit slightly outside its
            // bar. With bar start 4, position 8 and four-quarter bars, k is 1 and p is 0, so the
            // next bar is shown; a position just before the start gives -1.
            const double k = std::floor ((frame.ppqPosition - frame.barStartPpq) / L + boundaryOffset);
            const double p = frame.ppqPosition - (frame.barStartPpq + k * L);
            // The boundary offset can make p slightly negative, which is pinned to 0. The upper
            // bound stays just under the bar length, so four beats of one quarter never show a
            // fifth.
            const double c = p < 0.0 ? 0.0 : std::min (p, std::max (L - 1.0e-10, 0.0));
            // In 6/8, c = 1.25 gives q = 2.5: beat 3 at phase 0.5, with a bar phase of 1.25 / 3.
            const double q = c / frame.beatLengthQuarters;
            const double b = std::floor (q);
            const double bar = k + (double) frame.barCount;

            published.positionValid = true;
            published.playing = frame.playing;
            // Capping at 2147483646 before adding 1 makes INT_MAX the largest result. Bars before
            // the first are shown as 1.
            published.bar = bar >= 0.0 ? (int) std::min (bar, 2147483646.0) + 1 : 1;
            published.beat = (int) std::max (b, 0.0) + 1;
            published.beatPhase = (float) juce::jlimit (0.0, 1.0, q - b);
            published.barPhase = (float) juce::jlimit (0.0, 1.0, c / L);
        }
        else
        {
            published = { frame.bpm, frame.bpmValid };
        }
    }

    double sampleRate = 48000.0;
    double nextBlockPpq = 0.0;
    int64_t expectedTime = 0;
    bool expectedTimeValid = false;
    double expectedPpq = 0.0;
    bool expectedPpqValid = false;
    double advanceExpectedPpq = 0.0;
    bool advanceExpectedPpqValid = false;
    int64_t advanceExpectedTime = 0;
    bool advanceExpectedTimeValid = false;
    int advancingBlockCount = 0;
    bool hostHasReportedPlaying = false;
    bool previousPlaying = false;
    bool previousPositionValid = false;
    Published published;
};

// The awkward values a host may send, beside ordinary ones.
const double awkwardPositions[] = { 0.0, -0.0, 1.0e-320, -1.0e-320, 1.0e-10, -1.0e-10, 0.5, 3.0, 4.0,
                                    std::nextafter (4.0, 0.0), 4.0 - 1.0e-10, 7.75, -3.5, 12345.678, 1.0e15,
                                    9007199254740992.0, 9007199254740994.0, 1.0e300, -1.0e300, DBL_MAX, -DBL_MAX,
                                    DBL_MIN, inf, -inf, nan };
// The subnormal 1e-320 is finite and positive, so it passes as a tempo, yet it makes the beat
// length overflow to infinity.
const double awkwardTempos[] = { 0.0, -0.0, 1.0e-320, 1.0e-300, 1.0, 20.0, 120.0, 140.0, 174.5, 999.0,
                                 1.0e300, DBL_MAX, inf, -inf, nan, -90.0 };
const int awkwardSignatureParts[] = { INT_MIN, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 31, 32, 33, 64, 1000, INT_MAX };
// The last entry is 2^53 + 1, which a double cannot hold, so it exposes a count that takes a
// different route through floating point.
const int64_t awkwardCounts[] = { std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                                  std::numeric_limits<int64_t>::max() - 10, 0, -1, 1, 9007199254740993LL };
const int blockLengths[] = { 1, 2, 16, 63, 64, 100, 480, 512, 4096, 65536 };
const double sampleRates[] = { 1.0, 8000.0, 22050.5, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 };

// A transport that mostly plays on as a host would, with its fields now and
// then replaced by anything at all.
class RandomHost
{
public:
    // A fixed seed repeats the same sequence with the same standard library, so a failing block
    // number can be reached again.
    explicit RandomHost (uint64_t seed) : random (seed) {}

    template <typename T, size_t N>
    T pick (const T (&values)[N])
    {
        return values[std::uniform_int_distribution<size_t> (0, N - 1) (random)];
    }

    bool chance (double p) { return std::bernoulli_distribution (p) (random); }
    double uniform (double lo, double hi) { return std::uniform_real_distribution<double> (lo, hi) (random); }

    // Any double: a random sign, mantissa and exponent.
    double anyMagnitude() { return (chance (0.5) ? -1.0 : 1.0) * std::ldexp (uniform (0.5, 1.0), (int) uniform (-80.0, 80.0)); }

    // About 60% of blocks land as predicted, 20% are off by up to 0.002 quarters, 8% take an
    // awkward value and 12% go elsewhere. At 48000 Hz and 140 BPM the jump tolerance is about
    // 0.00078, so the small errors fall on both sides of it. The result becomes the next starting
    // point, so a NaN persists until another value is drawn.
    double position (double predicted)
    {
        if (chance (0.6))
            return predicted;
        if (chance (0.5))
            return predicted + uniform (-2.0e-3, 2.0e-3);
        if (chance (0.4))
            return pick (awkwardPositions);
        return chance (0.5) ? uniform (-100.0, 1.0e5) : anyMagnitude();
    }

    // Moves the transport on by one block and writes it into the play head.
    void next (FakePlayHead& head, int numSamples, double sampleRate)
    {
        if (chance (0.02))
            bpm = chance (0.5) ? pick (awkwardTempos) : uniform (20.0, 300.0);
        if (chance (0.02))
        {
            numerator = chance (0.7) ? pick (awkwardSignatureParts) : (int) uniform (1.0, 40.0);
            denominator = chance (0.7) ? pick (awkwardSignatureParts) : (int) uniform (1.0, 40.0);
        }
        if (chance (0.03))
            playing = ! playing;
        if (chance (0.01))
            head.present = ! head.present;
        // Draws 0 to 127, one bit per optional field, so hosts that omit different combinations of
        // data are covered. Bit 64 instead selects whether a running transport is reported as
        // recording or as playing.
        if (chance (0.05))
            fields = (int) uniform (0.0, 128.0);

        // The same advance that the timing predicts: 512 samples at 140 BPM and 48000 Hz make
        // about 0.0249 quarters. An unusable tempo gives no movement.
        const double step = std::isfinite (bpm) && bpm > 0.0 ? numSamples * bpm / (60.0 * sampleRate) : 0.0;
        ppq = position (ppq + (playing || chance (0.5) ? step : 0.0));
        time = chance (0.9) ? movedOn (time, numSamples, chance (0.1) ? (int64_t) uniform (-64.0, 64.0) : 0)
                            : (chance (0.5) ? pick (awkwardCounts) : (int64_t) uniform (-1.0e9, 1.0e9));

        juce::AudioPlayHead::PositionInfo info;
        if (fields & 1) info.setBpm (bpm);
        if (fields & 2) info.setPpqPosition (ppq);
        if (fields & 4)
        {
            // Assumes four-quarter bars whatever the signature, so other signatures often receive
            // a bar start that must be rejected. In 3/4, position 7.5 yields 4, which is 3.5
            // quarters back and too far for a three-quarter bar.
            const double barStart = chance (0.1) ? pick (awkwardPositions)
                                                 : std::floor (ppq / 4.0) * 4.0 + (chance (0.2) ? uniform (-1.0, 1.0) : 0.0);
            info.setPpqPositionOfLastBarStart (barStart);
        }
        if (fields & 8) info.setBarCount (chance (0.3) ? pick (awkwardCounts) : (int64_t) uniform (-10.0, 1.0e4));
        if (fields & 16) info.setTimeSignature (juce::AudioPlayHead::TimeSignature { numerator, denominator });
        if (fields & 32) info.setTimeInSamples (time);
        info.setIsPlaying (playing && (fields & 64) == 0);
        info.setIsRecording (playing && (fields & 64) != 0);
        head.info = info;
    }

private:
    // A host time moved on by a block and jittered, saturating at either end
    // as a host's own counter would rather than overflowing.
    static int64_t movedOn (int64_t time, int numSamples, int64_t jitter)
    {
        const int64_t moved = addSamples (time, numSamples);
        if (jitter > 0)
            return addSamples (moved, (int) jitter);
        // The test is arranged so that it cannot overflow itself. A jitter of -5 is dropped when
        // the moved time is less than 5 above the minimum.
        return moved < std::numeric_limits<int64_t>::min() - jitter ? moved : moved + jitter;
    }

    std::mt19937_64 random;
    double bpm = 140.0, ppq = 0.0;
    int64_t time = 0;
    int numerator = 4, denominator = 4;
    bool playing = true;
    int fields = 127;
};

// Doubles are compared by bits, so even a last-place rounding difference fails. The trace adds the
// block number to each failure message.
void expectSameFrame (const HostFrame& a, const HostFrame& b, int block)
{
    SCOPED_TRACE (testing::Message() << "block " << block);
    EXPECT_EQ (bitsOf (a.bpm), bitsOf (b.bpm));
    EXPECT_EQ (bitsOf (a.samplesPerBeat), bitsOf (b.samplesPerBeat));
    EXPECT_EQ (bitsOf (a.ppqPosition), bitsOf (b.ppqPosition));
    EXPECT_EQ (bitsOf (a.barStartPpq), bitsOf (b.barStartPpq));
    EXPECT_EQ (bitsOf (a.barLengthQuarters), bitsOf (b.barLengthQuarters));
    EXPECT_EQ (bitsOf (a.beatLengthQuarters), bitsOf (b.beatLengthQuarters));
    EXPECT_EQ (a.timeInSamples, b.timeInSamples);
    EXPECT_EQ (a.barCount, b.barCount);
    EXPECT_EQ (a.playing, b.playing);
    EXPECT_EQ (a.hostPlaying, b.hostPlaying);
    EXPECT_EQ (a.playingInferred, b.playingInferred);
    EXPECT_EQ (a.positionValid, b.positionValid);
    EXPECT_EQ (a.bpmValid, b.bpmValid);
    EXPECT_EQ (a.ppqValid, b.ppqValid);
    EXPECT_EQ (a.barStartValid, b.barStartValid);
    EXPECT_EQ (a.barCountValid, b.barCountValid);
    EXPECT_EQ (a.timeValid, b.timeValid);
    EXPECT_EQ (a.jumped, b.jumped);
}

// Valid only after trackPlayState has handled the same block that the model has read. Predictions
// are compared even when their flags are false, so the processor must also leave stale values
// exactly as the model does.
void expectSameTracking (const GrimvaneProcessor& p, const ReferenceTiming& r, int block)
{
    SCOPED_TRACE (testing::Message() << "block " << block);
    EXPECT_EQ (bitsOf (p.nextBlockPpq), bitsOf (r.nextBlockPpq));
    EXPECT_EQ (p.expectedPpqValid, r.expectedPpqValid);
    EXPECT_EQ (bitsOf (p.expectedPpq), bitsOf (r.expectedPpq));
    EXPECT_EQ (p.expectedTimeValid, r.expectedTimeValid);
    EXPECT_EQ (p.expectedTime, r.expectedTime);
    EXPECT_EQ (p.advanceExpectedPpqValid, r.advanceExpectedPpqValid);
    EXPECT_EQ (bitsOf (p.advanceExpectedPpq), bitsOf (r.advanceExpectedPpq));
    EXPECT_EQ (p.advanceExpectedTimeValid, r.advanceExpectedTimeValid);
    EXPECT_EQ (p.advanceExpectedTime, r.advanceExpectedTime);
    EXPECT_EQ (p.advancingBlockCount, r.advancingBlockCount);
    EXPECT_EQ (p.hostHasReportedPlaying, r.hostHasReportedPlaying);
    EXPECT_EQ (p.previousPlaying, r.previousPlaying);
    EXPECT_EQ (p.previousPositionValid, r.previousPositionValid);

    const auto& pub = r.published;
    EXPECT_EQ (bitsOf (p.hostBpm.load()), bitsOf (pub.bpm));
    EXPECT_EQ (p.hostBpmValid.load(), pub.bpmValid);
    EXPECT_EQ (p.hostPositionValid.load(), pub.positionValid);
    EXPECT_EQ (p.hostPlaying.load(), pub.playing);
    EXPECT_EQ (p.hostBarNumber.load(), pub.bar);
    EXPECT_EQ (p.hostBeatNumber.load(), pub.beat);
    EXPECT_EQ (bitsOf (p.hostBeatPhase.load()), bitsOf (pub.beatPhase));
    EXPECT_EQ (bitsOf (p.hostBarPhase.load()), bitsOf (pub.barPhase));
}

TEST (HostTimingEquivalence, EveryFrameDecisionAndPublishedFieldMatchesTheDividedOutForm)
{
    GrimvaneProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    FakePlayHead head;
    ReferenceTiming reference;
    RandomHost host (17);
    int numSamples = 512;

    // Stops at the first failing block, since state that has diverged would make later blocks fail
    // as well.
    for (int block = 0; block < 200000 && ! testing::Test::HasFailure(); ++block)
    {
        // Changes the rate on both sides without preparing the processor again, so predictions
        // made at the old rate carry into the new one.
        if (block % 5000 == 0)
            processor.currentSampleRate = reference.sampleRate = host.pick (sampleRates);
        if (host.chance (0.02))
            numSamples = host.chance (0.8) ? host.pick (blockLengths) : (int) host.uniform (1.0, 2000.0);
        const bool headless = host.chance (0.005);
        processor.setPlayHead (headless ? nullptr : &head);

        // The transport has to move first, because both readers take their data from the play head
        // it fills.
        host.next (head, numSamples, reference.sampleRate);
        const auto expected = reference.read (headless ? nullptr : &head, numSamples);
        const auto frame = processor.readHostFrame (numSamples);
        processor.trackPlayState (frame);

        expectSameFrame (frame, expected, block);
        expectSameTracking (processor, reference, block);
    }
    // The play head is declared after the processor and so destroyed before it; clearing the
    // pointer keeps the processor from outliving what it points to.
    processor.setPlayHead (nullptr);
}

// Reciprocal multiplication against division, for the divisors a time
// signature can give and a few beyond, over awkward and random dividends.
TEST (ExactDivisor, DividesBitForBitLikeTheDivision)
{
    // Among finite nonzero divisors only powers of two can have an exact reciprocal, so 3, 7 and
    // 4/3 check that the others still give the true quotient. The extreme powers have reciprocals
    // at the edges of the double range, and infinity and zero have no ordinary one.
    const double divisors[] = { 0.125, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 32.0, 4.0 / 3.0, 3.0, 3.5, 7.0, 4.0 / 7.0 * 5.0,
                                0.121212, 1.0e-300, std::ldexp (1.0, -1022), std::ldexp (1.0, -1023), std::ldexp (1.0, 1023),
                                std::ldexp (1.0, 600), DBL_MAX, inf, 0.0 };
    RandomHost values (5);
    for (const double d : divisors)
    {
        const ExactDivisor divisor (d);
        for (const double x : awkwardPositions)
            EXPECT_EQ (bitsOf (divisor.divide (x)), bitsOf (x / d)) << x << " / " << d;
        for (int i = 0; i < 20000; ++i)
        {
            // Even draws stay within moderate exponents, while odd ones span nearly the whole
            // double range, including subnormals.
            const double x = i % 2 == 0 ? values.anyMagnitude() : std::ldexp (values.uniform (-1.0, 1.0), (int) values.uniform (-1074.0, 1024.0));
            ASSERT_EQ (bitsOf (divisor.divide (x)), bitsOf (x / d)) << x << " / " << d;
        }
    }
}
} // namespace

// The kept bar count against the division, for positions that play on
// across bar lines in steps from whole blocks down to single ulps, and for
// positions that jump anywhere, while the bar length changes now and then.
TEST (WholeBars, CountsLikeTheDivisionAcrossBarLinesAndJumps)
{
    const double bars[] = { 1.0, 3.0, 3.5, 4.0, 4.0 / 3.0 * 5.0, 6.0, 7.0, 32.0 };
    RandomHost values (23);
    // One cache serves the whole run, so a count kept for one bar length must not survive the
    // change to another, which comes every 2000 steps.
    WholeBars cache;
    double x = values.uniform (-50.0, 50.0);
    for (int i = 0; i < 800000; ++i)
    {
        const double bar = bars[(i / 2000) % std::size (bars)];
        const ExactDivisor perBar (bar);
        const int kind = (int) values.uniform (0.0, 10.0);
        if (kind < 6)
            x += values.uniform (0.0, 0.05);
        else if (kind < 8)
            x = std::nextafter (x, inf);
        else if (kind < 9)
            x = std::round (x / bar) * bar + values.uniform (-1.0e-9, 1.0e-9);
        else
            x = values.chance (0.5) ? values.pick (awkwardPositions) : values.anyMagnitude();
        ASSERT_EQ (bitsOf (cache.of (x, perBar)), bitsOf (std::floor (x / bar + boundaryOffset))) << x << " in bars of " << bar;
        // Small steps cannot leave infinity or NaN, so the position restarts from 0 once that
        // value has been checked.
        if (! std::isfinite (x))
            x = 0.0;
    }
}
