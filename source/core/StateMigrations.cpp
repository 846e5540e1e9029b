/*
 * Translates saved states of format versions 1 to 10 into the program index, settings, step
 * pattern and parameter writes used now. The version decides which keys are read and which results
 * are fixed values, because older blocks lack or number some settings differently. The saved tree
 * is only read, and the results are returned for the caller to apply.
 */
#include "core/StateMigrations.h"

#include "core/StateValues.h"

#include <limits>

namespace
{
// The program that stands for each "preset" value 0..32 of a version-1 block.
constexpr std::array<int, 33> oldProgramToV2 { 0, 4, 7, 6, 5, 4, 8, 7, 3, 8, 9, 5, 1, 8, 2, 11, 3,
                                               4, 9, 20, 10, 8, 5, 11, 31, 12, 13, 14, 7, 15, 16, 17, 19 };

// Old fill-sample choice ("Scene", "KV Punch", "KV Gabber", "KV Hardcore",
// "KV Industrial", "User") to the lane-sample choice of the same sample.
constexpr std::array<int, 6> laneSampleOfOldChoice { 0, 1, 2, 3, 10, 13 };

// Rounds to the nearest integer within lo..hi; values far outside the int
// range land on the nearer end instead of wrapping.
int roundWithin (double x, int lo, int hi) { return juce::roundToInt (juce::jlimit ((double) lo, (double) hi, x)); }

// A count of 0 gives index 0.
int clampProgram (int index, int programCount) { return juce::jlimit (0, std::max (programCount - 1, 0), index); }

const juce::Identifier versionKey { "stateVersion" };
const juce::Identifier presetKey { "preset" };
const juce::Identifier programIdKey { "programId" };
} // namespace

int savedStateVersion (const juce::ValueTree& saved)
{
    // The version is clamped to 1..10, so a block marked 12 is read as version 10.
    return juce::jlimit (oldestStateVersion, currentStateVersion, savedInteger (saved, versionKey, oldestStateVersion));
}

int resolveSavedProgram (const juce::ValueTree& saved, int version, const ProgramArray& programs, int programCount)
{
    const int preset = savedInteger (saved, presetKey, 0);

    // Version 1 numbers go through the table before clamping: 8 becomes 3, while 24 becomes 31 and
    // then 11 in a list of 12. Numbers outside the table are clamped as they are.
    if (version <= 1)
        return clampProgram (preset >= 0 && preset < (int) oldProgramToV2.size() ? oldProgramToV2[(size_t) preset] : preset,
                             programCount);

    const auto programId = saved[programIdKey].toString();
    if (programId.isEmpty())
        return clampProgram (preset, programCount);

    // An id that is not in the list selects program 0; the saved preset number is not consulted
    // then.
    return std::max (findProgramIndex (programs, programCount, programId.toStdString()), 0);
}

// A property on the root wins over a child with that id. When neither exists the result is false
// and value is left as it was.
bool readLegacyValue (const juce::ValueTree& saved, const juce::String& id, float& value)
{
    const auto narrow = [] (const juce::var& v)
    {
        // Converting a double beyond the float range is undefined, so it is limited first.
        constexpr auto largest = (double) std::numeric_limits<float>::max();
        return (float) juce::jlimit (-largest, largest, savedNumber (v));
    };

    const juce::Identifier key { id };
    if (saved.hasProperty (key))
    {
        value = narrow (saved[key]);
        return true;
    }

    for (const auto& child : saved)
    {
        if (child[paramIdKey].toString() == id)
        {
            // A matching child without a value still counts as found and gives 0.
            value = child.hasProperty (paramValueKey) ? narrow (child[paramValueKey]) : 0.0f;
            return true;
        }
    }
    return false;
}

LegacyFlags migrateLegacyFlags (const juce::ValueTree& saved, int version)
{
    if (version <= 1)
    {
        // In version 1 the parameter mode follows from the preset number alone, being on for 25 to
        // 32.
        const int preset = savedInteger (saved, presetKey, 0);
        return { preset >= 25 && preset <= 32, true };
    }

    const bool parameterMode = savedFlag (saved, "legacyParameterMode", false);
    // Versions 2 and 3 always get the sample-build mode switched on; from version 4 it is read
    // from the block.
    return { parameterMode, version >= 4 ? savedFlag (saved, "legacySampleBuildMode", false) : true };
}

TargetBars migrateTargetBars (const juce::ValueTree& saved, int version)
{
    // Blocks before version 8 keep the initial bar 3, mask 8 and grid 2.
    TargetBars bars;
    if (version >= 8)
    {
        bars.bar = juce::jlimit (0, 3, savedInteger (saved, "buildTargetBar", 3));
        const juce::Identifier maskKey { "buildTargetBarMask" };
        if (saved.hasProperty (maskKey))
        {
            // Only the four bar bits count, and an empty mask selects the last bar: 16 becomes 0
            // and then 8.
            bars.mask = savedInteger (saved[maskKey]) & 15;
            if (bars.mask == 0)
                bars.mask = 8;
        }
        else
        {
            bars.mask = 1 << bars.bar;
        }
        bars.grid = juce::jlimit (0, 3, savedInteger (saved, "buildGridDivision", 2));
    }

    // The bar must be one of the mask's bars. With mask 5 (bars 0 and 2) and bar 1, the bar
    // becomes 2. The mask is not zero here, so a highest bit exists.
    if ((bars.mask & (1 << bars.bar)) == 0)
        bars.bar = juce::findHighestSetBit ((juce::uint32) bars.mask);
    return bars;
}

int laneSampleForOldChoice (float oldChoice)
{
    // Choice 4 gives lane sample 10, and choices above 5 give 13 like choice 5.
    return laneSampleOfOldChoice[(size_t) roundWithin (oldChoice, 0, (int) laneSampleOfOldChoice.size() - 1)];
}

std::vector<ParameterWrite> migratedParameters (const juce::ValueTree& saved, int version,
                                                std::optional<float> fillPhraseBars)
{
    std::vector<ParameterWrite> writes;

    // The version checks overlap on purpose: a version 3 block passes all three, a version 6 block
    // only the one for buildKeyMode.
    if (version <= 3)
    {
        for (const auto& [oldId, newId] : { std::pair { "buildSample", "buildLane1Sample" },
                                            std::pair { "buildAltSample", "buildLane2Sample" } })
        {
            float x = 0.0f;
            if (readLegacyValue (saved, oldId, x))
                writes.push_back ({ newId, (float) laneSampleForOldChoice (x) });
        }
    }

    if (version <= 7)
        writes.push_back ({ "buildKeyMode", 1.0f });

    if (version <= 4)
    {
        // A buildLength of 1 to 3 is taken over directly. At 0 or below the phrase length decides:
        // 0.5 bars give 1, 1 bar gives 2 and 2 bars give 3. Without a buildLength or a phrase
        // length it stays 2.
        int length = 2;
        float x = 0.0f;
        if (readLegacyValue (saved, "buildLength", x))
        {
            const int c = roundWithin (x, -1, 3);
            if (c >= 1)
                length = c;
            else if (fillPhraseBars.has_value())
                length = *fillPhraseBars <= 0.5f ? 1 : (*fillPhraseBars < 2.0f ? 2 : 3);
        }
        writes.push_back ({ "buildFillLength", (float) length });
        writes.push_back ({ "buildDropGrid", 0.0f });
    }

    return writes;
}

FillSource migrateFillSource (const juce::ValueTree& saved, int version, float lane1Sample)
{
    // Up to version 8 the source follows from the lane 1 sample: choice 13, the user sample, gives
    // kind 4 and all others kind 0. Later versions ignore lane1Sample.
    if (version <= 8)
        return { roundWithin (lane1Sample, 0, 13) >= 13 ? 4 : 0, 0, false, -1 };

    const int root = savedInteger (saved, "buildUserSourceRoot", -1);
    return { juce::jlimit (0, 8, savedInteger (saved, "buildSourceKind", 0)),
             juce::jlimit (0, 2, savedInteger (saved, "buildDuration", 0)),
             savedInteger (saved, "buildBlendMode", 0) > 0,
             root < 0 ? -1 : std::min (root, 11) };
}

SavedPattern readSavedPattern (const juce::ValueTree& saved, int version)
{
    // Versions 1 and 2 return an empty pattern that is not custom.
    SavedPattern pattern;
    pattern.custom = version >= 3 && savedFlag (saved, "buildCustomPattern", false);

    // States are limited to 0 off, 1 hit and 2 accent.
    const auto cell = [&saved] (const char* prefix, int step)
    { return juce::jlimit (0, 2, savedInteger (saved, stepKey (prefix, step), 0)); };
    // Versions 3 to 8 fill this row alone.
    auto& lastBeat = pattern.steps[3];

    if (version >= 9)
    {
        for (int row = 0; row < fillPatternRows; ++row)
        {
            const auto prefix = "buildBeat" + juce::String (row + 1) + "Step";
            for (int step = 1; step <= fillPatternSteps; ++step)
                pattern.steps[(size_t) row][(size_t) step - 1] = cell (prefix.toRawUTF8(), step);
        }
    }
    else if (version == 8)
    {
        for (int step = 1; step <= fillPatternSteps; ++step)
            lastBeat[(size_t) step - 1] = cell ("buildLane1Step", step);
    }
    else if (version == 7)
    {
        // Version 7 has eight steps, 9 to 16, which go to every second cell: step 10 lands at
        // index 2.
        for (int step = 9; step <= fillPatternSteps; ++step)
            lastBeat[(size_t) (2 * (step - 9))] = cell ("buildLane1Step", step);
    }
    else if (version >= 3)
    {
        // Versions 3 to 6 have four steps, 13 to 16, spread to indices 0, 4, 8 and 12; version 3
        // keeps them under another prefix.
        const char* prefix = version >= 4 ? "buildLane1Step" : "buildStep";
        for (int quarter = 0; quarter < 4; ++quarter)
            lastBeat[(size_t) (4 * quarter)] = cell (prefix, 13 + quarter);
    }
    return pattern;
}
