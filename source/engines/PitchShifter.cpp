#include "core/PluginProcessor.h"
#include "engines/PolynomialMath.h"
#include "engines/SwitchFade.h"

#include <array>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr int minimumDelay = 32;

// The buffer goes through in passes: a pass writes its input to the ring
// first, then works out every tap, then reads them for all channels. A tap
// reads at least minimumDelay - 1 samples behind the sample it is for, never a
// sample written later in the same pass.
constexpr int passLength = PitchState::passLength;
static_assert (passLength < minimumDelay && passLength % 4 == 0);

constexpr int ringLength = PitchState::ringLength;
// Positions run round the ring's first `span` samples; the last repeats the first.
constexpr int span = ringLength - 1;

// The taps are worked out in doubles two samples to a register, and stored
// and read four samples at a time.
using polynomial::Double2;
using Int2 = int __attribute__ ((vector_size (8)));
using Int4 = int __attribute__ ((vector_size (16)));
using Float2 = float __attribute__ ((vector_size (8)));
using Float4 = float __attribute__ ((vector_size (16)));

// Two pairs of doubles as four floats. SSE2's conversions leave each pair in
// the low half of a register, and one move joins them; the compiler's own
// two-float vectors take a few more moves.
Float4 narrowed (Double2 low, Double2 high) noexcept
{
#if defined(__SSE2__)
    return (Float4) _mm_movelh_ps (_mm_cvtpd_ps ((__m128d) low), _mm_cvtpd_ps ((__m128d) high));
#else
    return __builtin_shufflevector (__builtin_convertvector (low, Float2), __builtin_convertvector (high, Float2), 0, 1, 2, 3);
#endif
}

template <typename Vector, typename Value>
Vector loadVector (const Value* from) noexcept
{
    Vector v;
    std::memcpy (&v, from, sizeof v);
    return v;
}

template <typename Vector, typename Value>
void storeVector (Value* to, Vector v) noexcept
{
    std::memcpy (to, &v, sizeof v);
}

// For the non-negative positions and phases here (all below 2^31) the whole
// part is the truncation.
Double2 wholeParts (Double2 x) noexcept { return __builtin_convertvector (__builtin_convertvector (x, Int2), Double2); }

double wholePart (double x) noexcept { return (double) (int) x; }

// 55 ms of crossfade window, at least 768 samples and at most a third of the ring.
int pitchWindow (double sampleRate)
{
    const auto w = (int) std::round (0.055 * sampleRate);
    return w < 768 ? 768 : std::min (w, ringLength / 3);
}

void updateShape (PitchState::Shape& shape, float semitones, double sampleRate)
{
    if (semitones == shape.semitones && sampleRate == shape.sampleRate)
        return;

    shape.semitones = semitones;
    shape.sampleRate = sampleRate;
    const double ratio = std::pow (2.0, (double) semitones / 12.0);
    shape.up = ratio >= 1.0;
    shape.window = pitchWindow (sampleRate);
    shape.fadeLength = SwitchFade::lengthFor (sampleRate);
    shape.increment = std::abs (ratio - 1.0) / shape.window;
    for (size_t i = 0; i < (size_t) passLength; ++i)
    {
        const double turn = polynomial::twoPi * ((double) i * shape.increment);
        shape.stepCosines[i] = polynomial::cosine (turn);
        shape.stepSines[i] = polynomial::sine (turn);
    }
}

// One pass of taps, sample by sample: each tap reads between the samples at
// `index` and `index + 1` at `fraction`, and the pair is crossfaded by its
// weights and mixed into the dry signal by `wet`.
struct PassTaps
{
    int indexA[passLength], indexB[passLength];
    float fractionA[passLength], fractionB[passLength], weightA[passLength], weightB[passLength], wet[passLength];
};

// Where a tap reads for four samples, from its positions plus one span (in
// [0, 2 span), never negative): one subtraction wraps the whole parts.
void placeTap (Double2 low, Double2 high, int* index, float* fraction) noexcept
{
#if defined(__SSE2__)
    const __m128i wholeLow = _mm_cvttpd_epi32 ((__m128d) low), wholeHigh = _mm_cvttpd_epi32 ((__m128d) high);
    const auto whole = (Int4) _mm_unpacklo_epi64 (wholeLow, wholeHigh);
    const auto fractionLow = low - (Double2) _mm_cvtepi32_pd (wholeLow), fractionHigh = high - (Double2) _mm_cvtepi32_pd (wholeHigh);
#else
    const Int2 wholeLow = __builtin_convertvector (low, Int2), wholeHigh = __builtin_convertvector (high, Int2);
    const Int4 whole = __builtin_shufflevector (wholeLow, wholeHigh, 0, 1, 2, 3);
    const Double2 fractionLow = low - __builtin_convertvector (wholeLow, Double2);
    const Double2 fractionHigh = high - __builtin_convertvector (wholeHigh, Double2);
#endif
    storeVector (index, whole - ((whole >= span) & span));
    storeVector (fraction, narrowed (fractionLow, fractionHigh));
}

// Four places in the ring, held as values: what a channel's stores could
// touch must not be read again for the next channel.
using Places = std::array<int, 4>;

Places placesAt (const int* index) noexcept
{
    return { index[0], index[1], index[2], index[3] };
}

// The ring's samples at four places in `low` and the samples after them in
// `high`. SSE2 loads each side-by-side pair at once, two pairs to a register,
// and two shuffles sort them into lanes.
void gatherPairs (const float* ring, Places at, Float4& low, Float4& high) noexcept
{
#if defined(__SSE2__)
    const auto pairs = [ring] (int first, int second) {
        const __m128 low = _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (ring + first)));
        return _mm_loadh_pi (low, reinterpret_cast<const __m64*> (ring + second));
    };
    const __m128 front = pairs (at[0], at[1]), back = pairs (at[2], at[3]);
    low = (Float4) _mm_shuffle_ps (front, back, _MM_SHUFFLE (2, 0, 2, 0));
    high = (Float4) _mm_shuffle_ps (front, back, _MM_SHUFFLE (3, 1, 3, 1));
#else
    low = Float4 { ring[at[0]], ring[at[1]], ring[at[2]], ring[at[3]] };
    high = Float4 { ring[at[0] + 1], ring[at[1] + 1], ring[at[2] + 1], ring[at[3] + 1] };
#endif
}

// The pass's taps for samples [from, to) mixed into each channel's `data`,
// four samples at a time (`to` rounds up to a multiple of four: `data` must
// hold those samples). The channels share each sample's taps.
template <int channels>
void mixTaps (const float* const* rings, float* const* data, int from, int to, const PassTaps& taps) noexcept
{
    std::array<const float*, channels> ring;
    std::array<float*, channels> out;
    std::copy_n (rings, channels, ring.begin());
    std::copy_n (data, channels, out.begin());
    for (int i = from; i < to; i += 4)
    {
        const auto fractionA = loadVector<Float4> (taps.fractionA + i), fractionB = loadVector<Float4> (taps.fractionB + i);
        const auto weightA = loadVector<Float4> (taps.weightA + i), weightB = loadVector<Float4> (taps.weightB + i);
        const auto wetShare = loadVector<Float4> (taps.wet + i);
        const Places atA = placesAt (taps.indexA + i), atB = placesAt (taps.indexB + i);
        for (size_t c = 0; c < channels; ++c)
        {
            Float4 a, afterA, b, afterB;
            gatherPairs (ring[c], atA, a, afterA);
            gatherPairs (ring[c], atB, b, afterB);
            const Float4 tapA = a + (afterA - a) * fractionA;
            const Float4 tapB = b + (afterB - b) * fractionB;
            const Float4 wet = tapA * weightA + tapB * weightB;
            const Float4 dry = loadVector<Float4> (out[c] + i);
            storeVector (out[c] + i, dry + (wet - dry) * wetShare);
        }
    }
}

// The first `channels` of a buffer's channel pointers from `start` on, taken
// one by one: as a loop they became a library call to copy them.
std::array<float*, PitchState::ringChannels> channelPointers (juce::AudioBuffer<float>& buffer, int channels, int start) noexcept
{
    static_assert (PitchState::ringChannels == 2);
    return { channels > 0 ? buffer.getWritePointer (0, start) : nullptr, channels > 1 ? buffer.getWritePointer (1, start) : nullptr };
}

void mixTaps (int channels, const float* const* rings, float* const* data, int from, int to, const PassTaps& taps) noexcept
{
    if (channels == 2)
        mixTaps<2> (rings, data, from, to, taps);
    else if (channels == 1)
        mixTaps<1> (rings, data, from, to, taps);
}
} // namespace

void GrimvaneProcessor::processPitch (juce::AudioBuffer<float>& buffer, float semitones, float mix, PitchState& state)
{
    const float m = juce::jlimit (0.0f, 1.0f, mix);
    const int numSamples = buffer.getNumSamples();
    if (std::abs (semitones) <= 0.001f || m <= 0.0001f || state.ring.getNumSamples() < ringLength || numSamples <= 0)
        return;

    auto& shape = state.shape;
    updateShape (shape, semitones, currentSampleRate);
    const double increment = shape.increment;
    const int channels = std::min (buffer.getNumChannels(), state.ring.getNumChannels());
    const int minimumFill = shape.window + minimumDelay;
    const auto rings = channelPointers (state.ring, channels, 0);

    int writeIndex = state.writeIndex;
    int filled = state.filled;
    double phase = state.phase;

    for (int start = 0; start < numSamples; start += passLength)
    {
        const int n = std::min (passLength, numSamples - start);

        for (int c = 0; c < channels; ++c)
        {
            const float* input = buffer.getReadPointer (c, start);
            float* ring = rings[(size_t) c];
            const bool wraps = writeIndex + n > span;
            if (n == passLength && ! wraps)
                std::memcpy (ring + writeIndex, input, sizeof (float) * passLength);
            else
                for (int i = 0; i < n; ++i)
                    ring[writeIndex + i < span ? writeIndex + i : writeIndex + i - span] = input[i];
            if (writeIndex == 0 || wraps)
                ring[span] = ring[0];
        }

        // Until a full window of new samples is in the ring the output stays dry.
        const int firstWet = juce::jlimit (0, n, minimumFill - filled);
        if (firstWet < n)
        {
            // Every sample's phase comes from the pass's first, and its
            // crossfade cosine from the first's by the sum of angles with the
            // step turns: each within a few units in the last place of the
            // exact value, with nothing carried from sample to sample. The
            // whole pass is worked out; samples outside [firstWet, n) go unread.
            PassTaps taps;
            const double startAngle = polynomial::twoPi * phase;
            const auto startTurn = polynomial::sineAndCosine (startAngle);
            const double startCosine = startTurn[1], startSine = startTurn[0];
            // A tap reads at `writeIndex + i - delay`, its delay (up ? 1 - phase :
            // phase) * window + 32; plus one span that is `positionStart + i +
            // slope * phase`, which rounds apart from the delay's own form by
            // about 1e-11 of a sample at most.
            const double side = shape.up ? -1.0 : 1.0;
            const double positionStart = writeIndex + span - minimumDelay - (shape.up ? shape.window : 0);
            const double slope = -side * shape.window;
            Double2 steps { 0.0, 1.0 };
            for (int i = 0; i < passLength; i += 4, steps += 4.0)
            {
                Double2 positionA[2], positionB[2], cosine[2];
                for (int half = 0; half < 2; ++half)
                {
                    const Double2 at = steps + 2.0 * half;
                    const Double2 advanced = phase + at * increment;
                    const Double2 phaseA = advanced - wholeParts (advanced);
                    const Double2 halfOn = phaseA + 0.5; // in [0.5, 1.5)
                    const Double2 phaseB = halfOn - (halfOn >= 1.0 ? Double2 { 1.0, 1.0 } : Double2 {});
                    positionA[half] = positionStart + at + slope * phaseA;
                    positionB[half] = positionStart + at + slope * phaseB;
                    const size_t from = (size_t) (i + 2 * half);
                    cosine[half] = startCosine * loadVector<Double2> (shape.stepCosines.data() + from)
                                   - startSine * loadVector<Double2> (shape.stepSines.data() + from);
                }
                placeTap (positionA[0], positionA[1], taps.indexA + i, taps.fractionA + i);
                placeTap (positionB[0], positionB[1], taps.indexB + i, taps.fractionB + i);
                // The taps are half a period apart: cos 2pi pB = -cos 2pi pA, one cosine for both.
                storeVector (taps.weightA + i, narrowed (0.5 - 0.5 * cosine[0], 0.5 - 0.5 * cosine[1]));
                storeVector (taps.weightB + i, narrowed (0.5 + 0.5 * cosine[0], 0.5 + 0.5 * cosine[1]));
            }

            // The shifted sound fades in once the window is full.
            if (std::min (filled + firstWet, ringLength) - minimumFill < shape.fadeLength)
                for (int i = 0; i < passLength; ++i)
                {
                    const int sinceFull = std::min (filled + i, ringLength) - minimumFill;
                    taps.wet[i] = m * SwitchFade::weightAt (sinceFull, shape.fadeLength);
                }
            else
                std::fill_n (taps.wet, passLength, m);

            const auto data = channelPointers (buffer, channels, start);
            if (firstWet == 0 && n == passLength)
                mixTaps (channels, rings.data(), data.data(), 0, passLength, taps);
            else
            {
                // A partial pass is mixed in a whole one's room.
                float staged[PitchState::ringChannels][passLength] {};
                float* room[PitchState::ringChannels] { staged[0], staged[1] };
                for (size_t c = 0; c < (size_t) channels; ++c)
                    std::copy_n (data[c], n, staged[c]);
                mixTaps (channels, rings.data(), room, firstWet & ~3, n, taps);
                for (size_t c = 0; c < (size_t) channels; ++c)
                    std::copy (staged[c] + firstWet, staged[c] + n, data[c] + firstWet);
            }
        }

        const double advanced = phase + n * increment;
        phase = advanced - wholePart (advanced);
        writeIndex = writeIndex + n < span ? writeIndex + n : writeIndex + n - span;
        filled = std::min (filled + n, ringLength);
    }

    state.writeIndex = writeIndex;
    state.filled = filled;
    state.phase = phase;
}
