#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

// SPACE's stereo reverb: juce::Reverb's interface, tunings and arithmetic
// (eight damped combs summed per channel, then four all-passes in series;
// the same smoothed damping, feedback and gains, the same buffer sizes per
// rate, freeze and width, and the same +0.1/-0.1 undenormalising), so every
// output sample comes from the same float operations in the same order and
// is bit for bit the same. Only the loops differ: juce::Reverb calls each of
// its 24 filters once per sample and wraps every index with an integer %.
// Here the samples go in runs no longer than the shortest filter, so within
// a run no filter reads what it writes: the combs' feedback runs four combs
// to a register, each channel's all-passes four samples to a register, and
// an index wraps by a comparison where a run reaches a buffer's end.
class SpaceReverb
{
public:
    using Parameters = juce::Reverb::Parameters;

    // Starts at the default settings and 44.1 kHz, as juce::Reverb does.
    SpaceReverb();

    // Cheap when nothing changed: the engine sets its settings every chunk.
    void setParameters (const Parameters& newParameters) noexcept;

    // Sizes and clears the buffers (allocates: call off the audio thread) and
    // ends any glide of the smoothed settings.
    void setSampleRate (double sampleRate);

    // Clears the buffers and the combs' damping state.
    void reset() noexcept;

    void processStereo (float* left, float* right, int numSamples) noexcept;

private:
    static constexpr int numCombs = 8, numAllPasses = 4, combsPerGroup = 4;
    static constexpr int numCombGroups = 2 * numCombs / combsPerGroup;
    // The longest run taken at once, when every filter is at least this long.
    static constexpr int longestRun = 32;

    using Float4 = float __attribute__ ((vector_size (16)));

    // Four combs of one channel, in the order their outputs are summed.
    struct CombGroup
    {
        std::array<float*, combsPerGroup> data {};
        std::array<int, combsPerGroup> size {}, index {};
        Float4 last {};
    };

    struct AllPass
    {
        float* data = nullptr;
        int size = 0, index = 0;
    };

    // One run's per-sample values, each the same in every lane.
    struct RunValues
    {
        Float4 input[longestRun], damp[longestRun], undamped[longestRun], feedback[longestRun];
    };

    void applyParameters (const Parameters& newParameters) noexcept;
    void processRun (float* left, float* right, int numSamples) noexcept;
    void runCombs (const RunValues& values, float* sumLeft, float* sumRight, int numSamples) noexcept;
    void runAllPasses (float* left, float* right, int numSamples) noexcept;
    static void fillSmoothed (juce::SmoothedValue<float>& value, float* out, int numSamples) noexcept;

    Parameters parameters;
    float gain = 0.0f;
    int runLength = 1;
    std::vector<float> storage;
    std::array<CombGroup, numCombGroups> combGroups;
    std::array<std::array<AllPass, numAllPasses>, 2> allPasses;
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;
};
