/*
 * Checks how a sample's file name is read for a musical key and a tempo. A table of names is run
 * through both parsers, so each row also shows that the text meant for one does not mislead the
 * other. The remaining tests cover sharp and flat signs outside ASCII, the accepted tempo range,
 * and very long names. A name without a usable key gives -1 and one without a usable tempo gives
 * 0.
 */
#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
struct NameCase
{
    const char* name;
    // Semitones above C, from 0 for C to 11 for B; -1 when no single key is found. Zero is a real
    // key, so it cannot stand for none.
    int32_t root;
    // Beats per minute, with 0 for no tempo.
    double bpm;
};

class FileNames : public testing::TestWithParam<NameCase>
{
};

TEST_P (FileNames, GiveTheirKeyAndTempo)
{
    const auto& c = GetParam();
    EXPECT_EQ (GrimvaneProcessor::parseRootPitchClass (c.name), c.root);
    EXPECT_DOUBLE_EQ (GrimvaneProcessor::parseSourceBpm (c.name), c.bpm);
}

// A letter alone is not enough: "Loop A" has a key, "A Loop" has none. Two different keys cancel
// out, as in "Kick_F_vs_G", while a repeated one, as in "Kick_F_F", still counts. Bare numbers
// pass as a tempo only within range, so "Fill_174_01" gives 174 and "Fill 2" gives 0.
INSTANTIATE_TEST_SUITE_P (NameParsing, FileNames,
                          testing::Values (NameCase { "Kick_F#_150BPM", 6, 150 },
                                           NameCase { "Screech Am", 9, 0 },
                                           NameCase { "Hard Kick A", 9, 0 },
                                           NameCase { "Loop A", 9, 0 },
                                           NameCase { "A Loop", -1, 0 },
                                           NameCase { "Stab_Eb", 3, 0 },
                                           NameCase { "Stab_Bb", 10, 0 },
                                           NameCase { "Stab B", 11, 0 },
                                           NameCase { "Roar C2", 0, 0 },
                                           NameCase { "Roar_C#3min", 1, 0 },
                                           NameCase { "Kick_F_vs_G", -1, 0 },
                                           NameCase { "Kick_F_F", 5, 0 },
                                           NameCase { "Atonal Kick C", -1, 0 },
                                           NameCase { "Bass Drop", -1, 0 },
                                           NameCase { "Build 128 BPM", -1, 128 },
                                           NameCase { "BPM140 Riser", -1, 140 },
                                           NameCase { "Loop 150", -1, 150 },
                                           NameCase { "Fill_174_01", -1, 174 },
                                           NameCase { "Fill 2", -1, 0 },
                                           NameCase { "Riser 140.5BPM", -1, 140.5 },
                                           NameCase { "Rise 1.2.3", -1, 0 },
                                           // Enharmonic edges of the letter table.
                                           NameCase { "Stab B#", 0, 0 },
                                           NameCase { "Stab Cb", 11, 0 },
                                           NameCase { "Stab E#", 5, 0 },
                                           NameCase { "Stab Fb", 4, 0 },
                                           NameCase { "Synth Gbmajor", 6, 0 },
                                           // Markers: before BPM wins over after, LOOP prefix, tabs split tempo tokens.
                                           NameCase { "90 BPM 150", -1, 90 },
                                           NameCase { "BPM 150", -1, 150 },
                                           NameCase { "Loop140 Rave", -1, 140 },
                                           NameCase { "Fill\t128", -1, 128 },
                                           NameCase { "Kick_Wet_A_Dry", 9, 0 },
                                           NameCase { "", -1, 0 },
                                           NameCase { "_-.()[]{}", -1, 0 }));

TEST (NameParsing, MusicSignsReadAsSharpAndFlat)
{
    // The signs are written as UTF-8 bytes and need fromUTF8, because JUCE's plain char
    // constructor is meant for ASCII text.
    EXPECT_EQ (GrimvaneProcessor::parseRootPitchClass (juce::String::fromUTF8 ("Stab F\xe2\x99\xaf")), 6);
    EXPECT_EQ (GrimvaneProcessor::parseRootPitchClass (juce::String::fromUTF8 ("Roar E\xe2\x99\xad")), 3);
    EXPECT_EQ (GrimvaneProcessor::parseRootPitchClass (juce::String::fromUTF8 ("Roar E\xe2\x99\xad Eb")), 3) << "both spellings give one key";
}

// Both limits are included: 40 and 400 pass, 39.9 and 400.1 do not. A trailing point is allowed,
// so "150." reads as 150, whereas "1." fails for being below 40. Leading zeros are harmless.
TEST (NameParsing, TempoNumbersStayWithinFortyAndFourHundred)
{
    const std::pair<const char*, double> cases[] = {
        { "40", 40 }, { "400", 400 }, { "39.9", 0 }, { "400.1", 0 }, { ".", 0 }, { "12a", 0 }, { "1.", 0 }, { ".5", 0 },
        { "150.", 150 }, { "BPM", 0 }, { "0128BPM", 128 },
    };
    for (const auto& [token, bpm] : cases)
        EXPECT_DOUBLE_EQ (GrimvaneProcessor::parseSourceBpm (token), bpm) << token;
    // The literal is split after the accented letter because a hex escape takes in all hex digits
    // that follow, and would swallow the 50. The first word is rejected whole, and the search goes
    // on to 140.
    EXPECT_DOUBLE_EQ (GrimvaneProcessor::parseSourceBpm (juce::String::fromUTF8 ("1\xc3\xa9" "50 140")), 140) << "a character above ASCII spoils a number";
    // Five hundred nines are more than a double can hold, so the parser has to cope with overflow
    // as well as with a long token.
    EXPECT_DOUBLE_EQ (GrimvaneProcessor::parseSourceBpm (juce::String::repeatedString ("9", 500)), 0) << "a huge number is out of range";
}

TEST (NameParsing, LongAndNonAsciiNamesParse)
{
    // The key comes after 10000 characters, so a parser that stopped early or kept a fixed number
    // of words would miss it.
    const auto longName = juce::String::repeatedString ("Kick_", 2000) + "F#";
    EXPECT_EQ (GrimvaneProcessor::parseRootPitchClass (longName), 6);
    EXPECT_EQ (GrimvaneProcessor::parseRootPitchClass (juce::String::repeatedString ("x", 10000)), -1);
    EXPECT_DOUBLE_EQ (GrimvaneProcessor::parseSourceBpm (juce::String::repeatedString ("Loop ", 2000) + "150"), 150);
    // The first word is three characters of three bytes each; it must neither count as a key nor
    // hide the D after it.
    EXPECT_EQ (GrimvaneProcessor::parseRootPitchClass (juce::String::fromUTF8 ("\xe3\x82\xad\xe3\x83\x83\xe3\x82\xaf Roar D")), 2);
}
} // namespace
