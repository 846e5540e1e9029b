/*
 * Renders programs, fill presets and cut patterns afresh and holds every kept sample to the stored
 * render of the same name. Each of the three parameterised suites turns its parameters into a file
 * name and a vector of floats, then hands both to expectMatchesStored(), which loads the stored
 * floats and compares them in order. Name and render must come from the same parameters, or a
 * render is measured against another case's file.
 */
#include "support/FillReferenceRenders.h"
#include "support/ReferenceRenders.h"

#include <gtest/gtest.h>

#include <tuple>

namespace
{
// -120 dBFS peak: far below anything audible, far above the rounding of a
// reordered sum.
constexpr float tolerance = 1.0e-6f;

std::vector<float> readReference (const std::string& name)
{
    // An absent file leaves this block empty, so the caller gets an empty vector and its size
    // check reports it.
    juce::MemoryBlock data;
    juce::File (KORVATH_REFERENCE_DIR).getChildFile (name).loadFileAsData (data);
    // Whole floats only: 4n + 3 bytes give n samples, and the copy below is sized from the vector,
    // not from the file.
    std::vector<float> samples (data.getSize() / sizeof (float));
    data.copyTo (samples.data(), 0, samples.size() * sizeof (float));
    return samples;
}

// The render matches the stored one of that name within the tolerance.
void expectMatchesStored (const std::string& name, const std::vector<float>& actual)
{
    const auto expected = readReference (name);
    // A mismatch ends this function here, because the loop below indexes `expected` by positions
    // in `actual`.
    ASSERT_EQ (expected.size(), actual.size()) << name << " is missing or from another layout";

    size_t worst = 0;
    float worstDifference = 0.0f;
    for (size_t i = 0; i < actual.size(); ++i)
    {
        const float difference = std::abs (actual[i] - expected[i]);
        // A NaN on either side fails too.
        if (! (difference <= worstDifference))
        {
            // Infinity stands in for NaN: a NaN kept here would make the next comparison false
            // too, and an ordinary difference such as 0.0 would then replace it and hide the
            // failure. No finite difference replaces infinity.
            worstDifference = std::isnan (difference) ? INFINITY : difference;
            worst = i;
        }
    }
    EXPECT_LE (worstDifference, tolerance) << name << " at kept sample " << worst << " of " << actual.size() << ": expected "
                                           << expected[worst] << ", got " << actual[worst];
}

using ReferenceCase = std::tuple<int, int>; // program, render case

struct ReferenceRender : ::testing::TestWithParam<ReferenceCase>
{
};

TEST_P (ReferenceRender, MatchesTheStoredRender)
{
    const auto [program, caseIndex] = GetParam();
    // The second parameter is a position in renderCases, so the instantiation's range has to
    // follow that table's size.
    const auto& c = references::renderCases[(size_t) caseIndex];
    expectMatchesStored (references::fileName (program, c), references::render (program, c));
}

using FillReferenceCase = std::tuple<int, int, bool>; // preset, voices, duck

struct FillReferenceRender : ::testing::TestWithParam<FillReferenceCase>
{
};

TEST_P (FillReferenceRender, MatchesTheStoredRender)
{
    const auto [preset, voices, duck] = GetParam();
    expectMatchesStored (fill_references::fileName (preset, voices, duck), fill_references::render (preset, voices, duck));
}

INSTANTIATE_TEST_SUITE_P (EveryFillPreset, FillReferenceRender,
                          ::testing::Combine (::testing::Range (0, fill_references::presetCount),
                                              ::testing::ValuesIn (fill_references::voiceCounts), ::testing::Bool()),
                          [] (const auto& info) {
                              // GoogleTest accepts only letters, digits and underscores in these
                              // names. Preset 3 with 2 voices and no ducking becomes
                              // preset3_2voices_replace.
                              return "preset" + std::to_string (std::get<0> (info.param)) + "_"
                                     + std::to_string (std::get<1> (info.param)) + "voices_"
                                     + (std::get<2> (info.param) ? "duck" : "replace");
                          });

INSTANTIATE_TEST_SUITE_P (EveryProgram, ReferenceRender,
                          ::testing::Combine (::testing::Range (0, references::programCount),
                                              ::testing::Range (0, (int) references::renderCases.size())),
                          [] (const auto& info) {
                              return "program" + std::to_string (std::get<0> (info.param)) + "_"
                                     + references::renderCases[(size_t) std::get<1> (info.param)].name;
                          });

using CutReferenceCase = std::tuple<int, int>; // pattern, pressure

struct CutReferenceRender : ::testing::TestWithParam<CutReferenceCase>
{
};

TEST_P (CutReferenceRender, MatchesTheStoredRender)
{
    const auto [pattern, pressure] = GetParam();
    expectMatchesStored (references::cutFileName (pattern, pressure), references::renderCut (pattern, pressure));
}

INSTANTIATE_TEST_SUITE_P (EveryPattern, CutReferenceRender,
                          ::testing::Combine (::testing::Range (0, stutterPresetCount),
                                              ::testing::ValuesIn (references::cutPressures)),
                          [] (const auto& info) {
                              return "pattern" + std::to_string (std::get<0> (info.param)) + "_pressure"
                                     + std::to_string (std::get<1> (info.param));
                          });
} // namespace
