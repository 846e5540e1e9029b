#include "engines/SampleVoicePool.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float halfPi = 1.5707964f;

// Keeps the host-derived double in range before it becomes an integer.
constexpr double maximumVoiceSamples = 1.0e9;

int numFrames (const SampleAsset& asset) noexcept { return asset.audio.getNumSamples(); }

// The last frame counts as in range because a reverse voice starts there. A NaN position fails
// both comparisons.
bool playable (const SampleVoice& v) noexcept
{
    if (! v.active || v.asset == nullptr)
        return false;
    const int n = numFrames (*v.asset);
    return n >= 2 && v.asset->audio.getNumChannels() > 0 && v.position >= 0.0 && v.position <= (double) (n - 1);
}

float unitClamp (float x) noexcept { return x > 0.0f ? std::min (x, 1.0f) : 0.0f; }

// A quarter sine from 0 to 1; full level costs no sine, since the float sine of halfPi is 1.
float quarterSine (float x) noexcept { return x < 1.0f ? std::sin (x * halfPi) : 1.0f; }

// The attack and end-of-data envelope, then the choke fade.
float envelope (const SampleVoice& v, int n) noexcept
{
    // Most samples of a voice lie between its attack and its end fade: no division there.
    const float a = v.age >= v.attackSamples ? 1.0f : unitClamp ((float) v.age / (float) v.attackSamples);
    const double remaining = v.increment < 0.0 ? v.position : (double) (n - 1) - v.position;
    const double fadeSpan = std::max (std::abs (v.increment), 1.0) * (double) v.attackSamples;
    const float t = remaining >= fadeSpan ? 1.0f : unitClamp ((float) (remaining / fadeSpan));
    float e = quarterSine (std::min (a, t));
    if (v.releaseLeft > 0)
        e *= quarterSine ((float) v.releaseLeft / (float) std::max (v.releaseSamples, 1));
    return e;
}
void advanceVoice (SampleVoice& v) noexcept
{
    v.position += v.increment;
    if (v.age < INT32_MAX)
        ++v.age;

    bool done = false;
    if (v.releaseLeft > 0)
        done = v.releaseLeft-- == 1;
    if (v.asset == nullptr || v.position < 0.0 || v.position >= (double) (numFrames (*v.asset) - 1))
        done = true;
    if (done)
        v = SampleVoice {};
}

// Renders and advances a playable voice from sample k of the run until the
// run ends or the voice does; returns the next sample. A voice that advances
// without ending lies inside its data again (0 <= position < n - 1), so it
// stays playable, and its position is never negative there: the integer
// conversion is the floor.
int renderPlayable (SampleVoice& voice, float* const* out, int numChannels, int k, int length) noexcept
{
    // A copy, which the stores into `out` cannot alias.
    SampleVoice v = voice;
    const int n = numFrames (*v.asset);
    const int lastChannel = v.asset->audio.getNumChannels() - 1;
    const float* x[2] {};
    for (int c = 0; c < numChannels; ++c)
        x[c] = v.asset->audio.getReadPointer (std::min (c, lastChannel));

    // Between its attack and its end fade, with no choke fade running, a
    // voice's envelope is exactly 1: most of its samples skip the envelope.
    const double fadeSpan = std::max (std::abs (v.increment), 1.0) * (double) v.attackSamples;
    const double last = (double) (n - 1);
    while (k < length)
    {
        const int i0 = std::min ((int) v.position, n - 1);
        const int i1 = std::min (i0 + 1, n - 1);
        const float frac = (float) (v.position - i0);
        const double remaining = v.increment < 0.0 ? v.position : last - v.position;
        const bool steady = v.age >= v.attackSamples && remaining >= fadeSpan && v.releaseLeft == 0;
        const float level = steady ? v.gain : envelope (v, n) * v.gain;
        for (int c = 0; c < numChannels; ++c)
            out[c][k] += (x[c][i0] + (x[c][i1] - x[c][i0]) * frac) * level;
        ++k;
        advanceVoice (v);
        if (! v.active)
            break;
    }
    voice = v;
    return k;
}
} // namespace

int32_t voiceSampleCount (double milliseconds, double sampleRate) noexcept
{
    const double samples = milliseconds * 0.001 * sampleRate;
    // Negated so that NaN also gives 1; the result is used as a divisor and must not be 0.
    if (! (samples >= 1.0))
        return 1;
    return (int32_t) std::round (std::min (samples, maximumVoiceSamples));
}

void SampleVoicePool::trigger (const SampleAsset& asset, const VoiceTrigger& t, double sampleRate) noexcept
{
    const int n = numFrames (asset);
    if (n < 2 || ! (asset.sampleRate > 0.0) || asset.audio.getNumChannels() <= 0)
        return;

    const int32_t release = voiceSampleCount (t.releaseMs, sampleRate);
    // Runs before a slot is picked, so the new voice isn't faded by its own trigger.
    if (t.choke)
    {
        for (auto& v : voices)
        {
            if (! v.active)
                continue;
            // A voice already fading keeps its level and fades on at the new length.
            if (v.releaseLeft > 0)
                v.releaseLeft = (int32_t) std::min<int64_t> (
                    release, ((int64_t) v.releaseLeft * release + v.releaseSamples - 1) / std::max (v.releaseSamples, 1));
            else
                v.releaseLeft = release;
            v.releaseSamples = release;
        }
    }

    int picked = next;
    for (int k = 0; k < size; ++k)
    {
        const int index = (next + k) % size;
        if (! voices[(size_t) index].active)
        {
            picked = index;
            break;
        }
    }
    next = (picked + 1) % size;

    const double rate = std::isfinite (t.rate) ? std::clamp (t.rate, 0.125, 8.0) : 1.0;
    // A 44.1 kHz asset at 48 kHz, 12 semitones up at rate 1, steps 0.91875 * 2 = 1.8375 frames.
    const double increment = asset.sampleRate / std::max (sampleRate, 1.0) * std::exp2 ((double) t.semitones / 12.0) * rate;

    auto& v = voices[(size_t) picked];
    // Only the address is kept, so the asset must outlive the voice.
    v.asset = &asset;
    v.position = t.reverse ? (double) (n - 1) : 0.0;
    v.increment = std::isfinite (increment) ? (t.reverse ? -increment : increment) : 1.0;
    v.gain = t.gain;
    v.age = 0;
    v.attackSamples = voiceSampleCount (t.attackMs, sampleRate);
    v.releaseLeft = 0;
    v.releaseSamples = 1;
    v.active = true;
}

void SampleVoicePool::render (float* out, int numChannels) const noexcept
{
    for (const auto& v : voices)
    {
        if (! playable (v))
            continue;

        const int n = numFrames (*v.asset);
        const int i0 = std::clamp ((int) std::floor (v.position), 0, n - 1);
        // On the last frame both indices coincide, so nothing past the data is read.
        const int i1 = std::min (i0 + 1, n - 1);
        const float frac = (float) (v.position - i0);
        const float level = envelope (v, n) * v.gain;
        const int lastChannel = v.asset->audio.getNumChannels() - 1;

        for (int c = 0; c < numChannels; ++c)
        {
            // Outputs beyond the asset's channels repeat its last one, so a mono asset feeds them
            // all.
            const float* x = v.asset->audio.getReadPointer (std::min (c, lastChannel));
            out[c] += (x[i0] + (x[i1] - x[i0]) * frac) * level;
        }
    }
}

void SampleVoicePool::advance() noexcept
{
    for (auto& v : voices)
        if (v.active)
            advanceVoice (v);
}

// A voice at a time over the whole run, so that its state stays in registers
// instead of being reloaded every sample; each sample's sum still takes the
// voices in pool order, so the result is the per-sample one exactly. No
// trigger falls inside a run, so only a voice's own end changes the pool.
void SampleVoicePool::renderRun (float* const* out, int numChannels, int length) noexcept
{
    for (auto& v : voices)
    {
        int k = 0;
        while (k < length && v.active)
        {
            if (playable (v))
                k = renderPlayable (v, out, numChannels, k, length);
            else
            {
                advanceVoice (v);
                ++k;
            }
        }
    }
}

void SampleVoicePool::freeAll() noexcept
{
    // Whatever stops a voice leaves it in the free state, so only the active
    // ones need writing: the fill frees three idle pools every block.
    for (auto& v : voices)
        if (v.active)
            v = SampleVoice {};
    next = 0;
}
