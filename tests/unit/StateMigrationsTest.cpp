/*
 * Checks how properties read from a saved state become usable values: integers, flags, the format
 * version, the program, the target bars, the fill settings and single parameters. The inputs are
 * small value trees with text values, passed straight to the migration functions, so no block is
 * parsed and no state is loaded. Much of what is tested is what happens to text that is missing,
 * out of range or not a number.
 */
#include "core/PluginProcessor.h"
#include "core/StateMigrations.h"
#include "core/StateValues.h"

#include <gtest/gtest.h>

namespace
{
// The properties are mostly given as text, which is the form they have after being read from XML.
juce::ValueTree treeOf (std::initializer_list<juce::NamedValueSet::NamedValue> properties)
{
    return juce::ValueTree ("ValtorenState", properties);
}

TEST (StateMigrations, ReadsIntegersLikeTheValueTreeWithoutOverflow)
{
    // Reading stops at the first character that doesn't fit, so "3.9" gives 3, and a leading plus
    // gives 0. Values too large for an int stop at its limits. The lowest int is written as
    // -2147483647 - 1 because 2147483648 itself doesn't fit in an int.
    struct Case { const char* text; int value; };
    for (const auto& c : { Case { "12abc", 12 }, Case { "  -7", -7 }, Case { "abc", 0 }, Case { "", 0 },
                           Case { "3.9", 3 }, Case { "+4", 0 }, Case { "99999999999", 2147483647 },
                           Case { "-2147483648", -2147483647 - 1 }, Case { "-99999999999", -2147483647 - 1 } })
        EXPECT_EQ (savedInteger (juce::var (c.text)), c.value) << c.text;

    // The words count in any letter case and with spaces around them, and so does any number other
    // than 0.
    EXPECT_TRUE (savedFlag (juce::var ("YES")));
    EXPECT_TRUE (savedFlag (juce::var (" true ")));
    EXPECT_TRUE (savedFlag (juce::var ("-3")));
    EXPECT_FALSE (savedFlag (juce::var ("no")));
}

TEST (StateMigrations, VersionIsLimitedToTheKnownFormats)
{
    // The version is limited to 1 to 10. Text without a number reads as 0 and so becomes 1, the
    // same as a missing property.
    struct Case { const char* text; int version; };
    for (const auto& c : { Case { "12", 10 }, Case { "10", 10 }, Case { "7", 7 }, Case { "abc", 1 }, Case { "0", 1 },
                           Case { "-3", 1 } })
        EXPECT_EQ (savedStateVersion (treeOf ({ { "stateVersion", c.text } })), c.version) << c.text;
    EXPECT_EQ (savedStateVersion (treeOf ({})), 1);
}

TEST (StateMigrations, ResolvesTheSavedProgram)
{
    const GrimvaneProcessor processor;
    const auto& programs = processor.programs;
    const int count = processor.programCount;
    struct Case { int version; const char* preset; const char* programId; int program; };
    // Version 1 goes by its own preset numbers and ignores the id: preset 3 gives program 6. From
    // version 2 on, a non-empty id decides, must match in letter case, and gives program 0 when
    // unknown, even if the preset number is valid. With an empty id the preset number is used,
    // limited to the programs there are, so 40 gives 11.
    for (const auto& c : { Case { 1, "19", "", 11 }, Case { 1, "12", "", 1 }, Case { 1, "40", "", 11 },
                           Case { 1, "-1", "", 0 }, Case { 1, "3", "fx.triple_impact", 6 },
                           Case { 10, "5", "fx.unknown", 0 }, Case { 10, "5", "", 5 }, Case { 10, "5", "FX.RADIO_TUNNEL", 0 },
                           Case { 2, "1", "fx.shimmer_crown", 8 }, Case { 10, "-4", "", 0 }, Case { 10, "40", "", 11 } })
    {
        const auto tree = treeOf ({ { "preset", c.preset }, { "programId", c.programId } });
        EXPECT_EQ (resolveSavedProgram (tree, c.version, programs, count), c.program)
            << c.version << " " << c.preset << " " << c.programId;
    }
}

TEST (StateMigrations, TargetBarsKeepTheBarInsideTheMask)
{
    struct Case { const char* bar; const char* mask; const char* grid; TargetBars expected; };
    // Only the low four mask bits count, one for each bar. Mask 21 is binary 10101 and becomes 5,
    // bars 0 and 2; bar 3 isn't among them, so the bar moves to 2, while bar 0 stays. A missing
    // mask is made from the bar, so bar 1 gives mask 2, but a mask of 0 gives bar 3 with mask 8.
    // The grid is limited to 0 to 3.
    for (const auto& c : { Case { "1", nullptr, "2", { 1, 2, 2 } }, Case { "1", "0", "2", { 3, 8, 2 } },
                           Case { "3", "0", "2", { 3, 8, 2 } }, Case { "3", "21", "2", { 2, 5, 2 } },
                           Case { "0", "21", "9", { 0, 5, 3 } }, Case { "7", nullptr, "-2", { 3, 8, 0 } } })
    {
        auto tree = treeOf ({ { "buildTargetBar", c.bar }, { "buildGridDivision", c.grid } });
        // Leaves the property out altogether for a null mask, which the migration treats
        // differently from a saved "0".
        if (c.mask != nullptr)
            tree.setProperty ("buildTargetBarMask", c.mask, nullptr);
        const auto bars = migrateTargetBars (tree, 8);
        EXPECT_EQ (bars.bar, c.expected.bar) << c.bar << " " << (c.mask ? c.mask : "-");
        EXPECT_EQ (bars.mask, c.expected.mask) << c.bar << " " << (c.mask ? c.mask : "-");
        EXPECT_EQ (bars.grid, c.expected.grid) << c.grid;
    }
    // With 7 in place of 8 as the second argument, even a matching bar and mask are replaced by
    // bar 3 and mask 8.
    const auto old = migrateTargetBars (treeOf ({ { "buildTargetBar", "1" }, { "buildTargetBarMask", "2" } }), 7);
    EXPECT_EQ (old.bar, 3);
    EXPECT_EQ (old.mask, 8);
}

TEST (StateMigrations, OldFillSamplesAndLengthsMapOntoTheirSuccessors)
{
    struct Case { float old; int lane; };
    // Choices 0 to 3 keep their number, 4 becomes 10 and 5 becomes 13. Values outside 0 to 5 take
    // the nearest end, including 1.0e30, which is too large to convert to an int directly.
    for (const auto& c : { Case { 0, 0 }, Case { 1, 1 }, Case { 3, 3 }, Case { 4, 10 }, Case { 5, 13 }, Case { 7.6f, 13 },
                           Case { -2, 0 }, Case { 1.0e30f, 13 } })
        EXPECT_EQ (laneSampleForOldChoice (c.old), c.lane) << c.old;

    const auto fillLength = [] (const char* length, std::optional<float> phraseBars)
    {
        auto tree = treeOf ({});
        if (length != nullptr)
            tree.setProperty ("buildLength", length, nullptr);
        for (const auto& write : migratedParameters (tree, 4, phraseBars))
            if (write.id == "buildFillLength")
                return write.value;
        // No fill length is negative, so -1 shows that the migration wrote none.
        return -1.0f;
    };
    // A length of 1 or more is used, up to 3. At 0 or below, the phrase bars decide: 0.5 gives 1,
    // 1 gives 2, 2 gives 3, and no phrase value gives 2. A missing length gives 2 whatever the
    // phrase bars say.
    EXPECT_EQ (fillLength ("2", {}), 2.0f);
    EXPECT_EQ (fillLength ("9", {}), 3.0f);
    EXPECT_EQ (fillLength (nullptr, 0.5f), 2.0f);
    EXPECT_EQ (fillLength ("0", {}), 2.0f);
    EXPECT_EQ (fillLength ("0", 0.5f), 1.0f);
    EXPECT_EQ (fillLength ("0", 1.0f), 2.0f);
    EXPECT_EQ (fillLength ("-1", 2.0f), 3.0f);
    EXPECT_TRUE (migratedParameters (treeOf ({ { "buildLength", "2" } }), 5, {}).size() == 1); // only the key mode
}

TEST (StateMigrations, LegacyValueComesFromTheBlockAsParsed)
{
    // The root property is preferred to the child with the same id. For "output" the first child
    // with that id decides, whatever its tag; it has no value and so reads as 0, and the later 3
    // is not reached.
    auto tree = treeOf ({ { "intensity", "12.5" } });
    tree.appendChild (juce::ValueTree ("PARAM", { { "id", "intensity" }, { "value", "80" } }), nullptr);
    tree.appendChild (juce::ValueTree ("OTHER", { { "id", "output" } }), nullptr);
    tree.appendChild (juce::ValueTree ("PARAM", { { "id", "output" }, { "value", "3" } }), nullptr);

    float value = -1.0f;
    EXPECT_TRUE (readLegacyValue (tree, "intensity", value));
    EXPECT_FLOAT_EQ (value, 12.5f);
    EXPECT_TRUE (readLegacyValue (tree, "output", value));
    EXPECT_FLOAT_EQ (value, 0.0f);
    // Set back to -1 so that the last check can show that a failed read leaves the caller's value
    // alone.
    value = -1.0f;
    EXPECT_FALSE (readLegacyValue (tree, "stereoMin", value));
    EXPECT_FLOAT_EQ (value, -1.0f);
}
} // namespace
