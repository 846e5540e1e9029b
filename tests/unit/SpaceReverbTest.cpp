/*
 * Feeds one generated stream through juce::Reverb and SpaceReverb and demands identical output. A
 * fixed script sets the input, level, settings, resets and rate changes, and both reverbs live
 * through the whole of it, so tails, glides and freeze carry over from one step to the next. The
 * run stops at the first differing sample and describes it in text; an empty text means that the
 * two agree.
 */
#include "engines/SpaceReverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

namespace
{
using Parameters = juce::Reverb::Parameters;

enum class Input
{
    noise,
    sine,
    silence,
    impulses,
};

// Applied once before a step's first chunk. With none, the reverbs keep their tails and their
// smoothing from the step before.
enum class Action
{
    none,
    reset,
    newRate,
};

// One stretch of the stream: what happens before it, the settings it runs
// at, what it feeds in and at what level, and for how long.
struct Step
{
    const char* what;
    Action action;
    Parameters parameters;
    Input input;
    float level;
    double seconds;
};

// The values stand in the order of JUCE's struct: room size, damping, wet level, dry level, width,
// freeze. JUCE treats a freeze value of 0.5 or more as on, so only the frozen set turns it on.
// With a dry level of 0, wetOnly leaves nothing but the reverb's own tail in the output.
constexpr Parameters defaults {};
constexpr Parameters wide { 0.92f, 0.15f, 0.8f, 0.3f, 1.0f, 0.0f };
constexpr Parameters narrow { 0.25f, 0.85f, 0.45f, 0.7f, 0.2f, 0.0f };
constexpr Parameters frozen { 0.92f, 0.15f, 0.8f, 0.3f, 0.6f, 1.0f };
constexpr Parameters wetOnly { 0.98f, 0.08f, 1.0f, 0.0f, 0.72f, 0.0f };

// The order is part of the test. Freeze is filled with impulses before it is released into
// silence, and the tiny noise arrives while the tail of the huge impulses is still in the filters.
// The first entry also has a special role: it runs before firstDifference sets any sample rate.
const Step script[] {
    { "noise at the default settings", Action::none, defaults, Input::noise, 0.5f, 0.15 },
    { "a glide to a wide, bright room", Action::none, wide, Input::sine, 0.8f, 0.12 },
    { "a glide to a narrow, dark one", Action::none, narrow, Input::noise, 0.5f, 0.12 },
    { "freeze on", Action::none, frozen, Input::impulses, 0.9f, 0.1 },
    { "freeze off into silence", Action::none, wetOnly, Input::silence, 0.0f, 0.6 },
    { "huge impulses", Action::none, wetOnly, Input::impulses, 1.0e30f, 0.05 },
    { "tiny noise", Action::none, wide, Input::noise, 1.0e-30f, 0.1 },
    { "a reset in mid-stream", Action::reset, wide, Input::sine, 0.5f, 0.08 },
    { "a second sample rate", Action::newRate, narrow, Input::noise, 0.5f, 0.1 },
    { "silence after signal", Action::none, narrow, Input::silence, 0.0f, 0.4 },
};

// Comparing the bytes tells 0.0 from -0.0, which == would call equal. Two NaNs count as the same
// whatever their bits, where == would call them different.
bool sameSample (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0 || (std::isnan (a) && std::isnan (b));
}

// Runs the script through juce::Reverb and SpaceReverb side by side, in
// chunks of 1 to 16 samples with an occasional 512, setting the settings
// before every chunk as SPACE does; returns the first difference found.
std::string firstDifference (double rate, double secondRate)
{
    juce::Reverb stock;
    SpaceReverb ours;
    // Seeded from the rate, so a failure repeats with the same noise and the same chunk sizes.
    juce::Random random (int64_t (rate) + 3);
    juce::AudioBuffer<float> theirs (2, 512), mine (2, 512);
    // The rate a juce::Reverb has from its constructor. The first step uses it just to work out
    // its length, as neither reverb has been told a rate yet.
    double currentRate = 44100.0;
    // Counts across steps, so the sine's phase and the spacing of the impulses don't start again
    // when a step begins.
    int64_t position = 0;

    for (const auto& step : script)
    {
        if (&step == &script[1])
            currentRate = rate;
        if (step.action == Action::newRate)
            currentRate = secondRate;
        // Both reverbs get the rate at the same point in the stream. The second step starts the
        // tested rate, and newRate later switches to the second one, which then holds to the end
        // of the script.
        if (&step == &script[1] || step.action == Action::newRate)
        {
            stock.setSampleRate (currentRate);
            ours.setSampleRate (currentRate);
        }
        if (step.action == Action::reset)
        {
            stock.reset();
            ours.reset();
        }

        // The length follows the rate in force: 0.1 seconds is 800 samples at 8 kHz.
        for (int done = 0, length = (int) (step.seconds * currentRate); done < length;)
        {
            // About one chunk in twelve asks for 512 samples, the full size of the buffers, and
            // the others for 1 to 16. The cap keeps the last chunk from running past the step.
            const int n = std::min (length - done, random.nextInt (12) == 0 ? 512 : 1 + random.nextInt (16));
            for (int i = 0; i < n; ++i, ++position)
                for (int c = 0; c < 2; ++c)
                {
                    float x = 0.0f;
                    switch (step.input)
                    {
                        case Input::noise: x = random.nextFloat() * 2.0f - 1.0f; break;
                        // The second channel runs at twice the frequency, so a mix-up of the
                        // channels would show.
                        case Input::sine: x = (float) std::sin (0.013 * (double) position * (c + 1)); break;
                        case Input::impulses: x = position % 997 == 0 ? 1.0f : 0.0f; break;
                        case Input::silence: break;
                    }
                    // Processing happens in place, so both buffers are filled again with the same
                    // input for each chunk.
                    theirs.setSample (c, i, x * step.level);
                    mine.setSample (c, i, x * step.level);
                }

            stock.setParameters (step.parameters);
            ours.setParameters (step.parameters);
            stock.processStereo (theirs.getWritePointer (0), theirs.getWritePointer (1), n);
            ours.processStereo (mine.getWritePointer (0), mine.getWritePointer (1), n);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    if (! sameSample (theirs.getSample (c, i), mine.getSample (c, i)))
                    {
                        // Nine significant digits are enough to tell any two different floats
                        // apart. The sample number counts from the start of the step, not of the
                        // stream.
                        std::ostringstream difference;
                        difference << step.what << ": channel " << c << ", sample " << done + i << ": "
                                   << std::setprecision (9) << theirs.getSample (c, i) << " against " << mine.getSample (c, i);
                        return difference.str();
                    }
            done += n;
        }
    }
    return {};
}

// The whole script at rates from 8 kHz to 384 kHz, with denormals flushed
// (as the plug-in runs) and without (where the undenormalising is all that
// keeps the tails normal): every output sample is JUCE's, bit for bit.
TEST (SpaceReverb, MatchesJucesReverbBitForBit)
{
    // The second rate of a pair applies to the last two steps. The pairs go both up and down, so
    // the delay lines are resized in both directions.
    const std::pair<double, double> rates[] {
        { 8000.0, 44100.0 }, { 22050.0, 96000.0 }, { 44100.0, 48000.0 },  { 48000.0, 8000.0 },
        { 88200.0, 44100.0 }, { 96000.0, 48000.0 }, { 192000.0, 96000.0 }, { 384000.0, 22050.0 },
    };
    for (const bool flushed : { true, false })
    {
        // The optional keeps the flush mode on until the end of this pass. A plain object inside
        // the if would restore the old mode before any audio ran.
        std::optional<juce::ScopedNoDenormals> noDenormals;
        if (flushed)
            noDenormals.emplace();
        for (const auto& [rate, secondRate] : rates)
            EXPECT_EQ (firstDifference (rate, secondRate), "") << rate << " Hz, denormals " << (flushed ? "flushed" : "kept");
    }
}
} // namespace
