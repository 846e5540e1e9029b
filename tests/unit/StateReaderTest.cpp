/*
 * Loads hand-written, damaged and freshly saved state blocks into processors and compares what
 * they hold afterwards with the rules of the format. A parameter is read back through the host,
 * the engine and the next save, so a value that reached only some of them shows up. Refused blocks
 * are judged by equal snapshots from before and after the load. Tests of the nesting and UTF-8
 * rules call parseStateBlock directly, without a processor. The last tests write normalised values
 * as a host does and check what a restore brings back.
 */
#include "core/ParameterWrite.h"
#include "core/StateBlock.h"
#include "support/StateFixtures.h"

#include <gtest/gtest.h>

namespace
{
// Saves the processor, decodes the block with JUCE's own reader and returns the value of the first
// child with this id. A result of -999 means that no child has the id or that the child has no
// value; no expectation here uses that number, so either case fails the comparison.
float savedParameterValue (GrimvaneProcessor& processor, const juce::String& id)
{
    const auto block = saveState (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    for (auto* child : xml->getChildIterator())
        if (child->getStringAttribute ("id") == id)
            return (float) child->getDoubleAttribute ("value", -999.0);
    return -999.0f;
}

// The host's value, the engines' raw value and the next save agree.
void expectConsistent (GrimvaneProcessor& processor, const juce::String& id, float expected)
{
    EXPECT_FLOAT_EQ (plainValue (processor, id), expected) << id;
    EXPECT_FLOAT_EQ (rawValue (processor, id), expected) << id;
    EXPECT_FLOAT_EQ (savedParameterValue (processor, id), expected) << id;
}

// The "intensity" a block loads with holds on the next save and reload, and
// an edit made after that survives the following save and reload.
void expectLoadEditAndReloadAgree (const std::string& xml, float loaded, float edited)
{
    // Each reload goes into a new processor, so a value can only arrive there through the saved
    // block and not be left over from an earlier step.
    GrimvaneProcessor processor;
    loadState (processor, makeStateBlock (xml));
    expectConsistent (processor, "intensity", loaded);

    GrimvaneProcessor reloaded;
    loadState (reloaded, saveState (processor));
    expectConsistent (reloaded, "intensity", loaded);

    // The edit takes the host's route. If the save still carried a root property from the first
    // block, that property would win over the parameter child on reload and undo the edit.
    setPlainValueNotifyingHost (reloaded.apvts, "intensity", edited);
    GrimvaneProcessor edit;
    loadState (edit, saveState (reloaded));
    expectConsistent (edit, "intensity", edited);
}

TEST (StateReader, RootPropertyNamedLikeAParameterWinsEverywhere)
{
    // The root says 33 and the child says 80, so the load has to give 33. The later edit uses 80,
    // the value that lost at first, and must then hold.
    expectLoadEditAndReloadAgree (stateXml ("stateVersion=\"10\" intensity=\"33\"", paramXml ("intensity", "80")), 33.0f, 80.0f);
}

TEST (StateReader, ParameterChildWithoutValueIsZeroWithinItsRange)
{
    GrimvaneProcessor processor;
    // A missing value reads as 0, which stereoMin can hold, while 500 is limited to
    // buildPressure's upper end of 100.
    loadState (processor, makeStateBlock (stateXml ("stateVersion=\"10\"", "<PARAM id=\"stereoMin\"/><PARAM id=\"buildPressure\" value=\"500\"/>")));
    expectConsistent (processor, "stereoMin", 0.0f);
    expectConsistent (processor, "buildPressure", 100.0f);
}

TEST (StateReader, SameBlockLoadsTheSameIntoDifferentInstances)
{
    // The block names only intensity. Parameters it leaves out have to be set too, or the used
    // instance would keep its earlier 1.0 and 0.5 where the fresh one has its defaults.
    const auto block = makeStateBlock (stateXml ("stateVersion=\"3\"", paramXml ("intensity", "20")));
    GrimvaneProcessor fresh;
    GrimvaneProcessor used;
    used.apvts.getParameter ("buildSample")->setValueNotifyingHost (1.0f);
    used.apvts.getParameter ("buildLane1Sample")->setValueNotifyingHost (0.5f);
    loadState (fresh, block);
    loadState (used, block);
    for (const char* id : { "buildSample", "buildLane1Sample", "buildLane2Sample" })
    {
        EXPECT_FLOAT_EQ (plainValue (used, id), plainValue (fresh, id)) << id;
        // Comparing with a fixed 0 as well catches the case where both instances agree on a wrong
        // value.
        expectConsistent (used, id, 0.0f);
    }
}

TEST (StateReader, AcceptsTheStateTypeInAnyLetterCase)
{
    GrimvaneProcessor processor;
    loadState (processor, makeStateBlock (stateXml ("stateVersion=\"10\" programId=\"fx.radio_tunnel\"", {}, "valtorenstate")));
    EXPECT_EQ (processor.currentProgram.load(), 2);
}

TEST (StateReader, ValuesThatAreNoNumbersReadAsTheFormatSays)
{
    GrimvaneProcessor processor;
    // "1e39" is beyond the largest float, about 3.4e38, and ends at the upper limit of 24, as
    // "-inf" ends at the lower limit of -48. "nan" has no place in a range and reads as 0.
    loadState (processor, makeStateBlock (stateXml (
        "stateVersion=\"abc\" preset=\"-2147483648\" buildTargetBar=\"99999999999\"",
        paramXml ("intensity", "nan") + paramXml ("output", "1e39") + paramXml ("pitchShift", "-inf"))));
    EXPECT_EQ (processor.currentProgram.load(), 0);
    EXPECT_TRUE (processor.legacySampleBuildMode.load()); // read as version 1
    expectConsistent (processor, "intensity", 0.0f);
    expectConsistent (processor, "output", 24.0f);
    expectConsistent (processor, "pitchShift", -48.0f);

    loadState (processor, makeStateBlock (stateXml ("stateVersion=\"10\" buildTargetBar=\"99999999999\""
                                                    " buildTargetBarMask=\"-2147483648\" buildGridDivision=\"x\"")));
    EXPECT_EQ (processor.buildTargetBar.load(), 3);
    // -2147483648 has only bit 31 set and so selects none of the low bar bits. The mask then comes
    // from the target bar, which was limited to 3: 1 << 3 is 8.
    EXPECT_EQ (processor.buildTargetBarMask.load(), 8);
    EXPECT_EQ (processor.buildGridDivision.load(), 0);
}

// A processor whose state differs from a fresh one's everywhere a load writes.
void makeDistinct (GrimvaneProcessor& processor)
{
    // This goes through the normal load, so the tests that use it as a baseline depend on this
    // block being accepted.
    loadState (processor, makeStateBlock (stateXml (
        "stateVersion=\"10\" programId=\"fx.notch_orbit\" legacyParameterMode=\"1\" buildTargetBar=\"1\""
        " buildTargetBarMask=\"6\" buildGridDivision=\"3\" buildSourceKind=\"6\" buildDuration=\"2\" buildBlendMode=\"1\""
        " buildUserSourceRoot=\"4\" buildCustomPattern=\"1\" buildBeat2Step03=\"2\" sampleLibraryRoot=\"/lib\""
        " buildSampleChoice2=\"/gone.wav\" userSamplePath3=\"/lane3.wav\"",
        paramXml ("intensity", "61") + paramXml ("buildKeyMode", "2"))));
    // An accepted load raises this flag. Lowering it again gives later loads a quiet starting
    // point.
    processor.pendingEngineReset.store (false);
}

// Names program 11 and intensity 5, while makeDistinct sets program 3 and intensity 61. A refused
// block that was applied in part would therefore show in the snapshot.
std::string validXml()
{
    return stateXml ("stateVersion=\"10\" programId=\"fx.triple_impact\"", paramXml ("intensity", "5"));
}

// Overwrites bytes 4 to 7, low byte first: 0x80000010 becomes 10 00 00 80. The block is taken by
// value, so the caller's copy keeps its length, and it must hold at least eight bytes.
juce::MemoryBlock withLengthWord (juce::MemoryBlock block, juce::uint32 length)
{
    auto* bytes = static_cast<juce::uint8*> (block.getData());
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = (juce::uint8) (length >> (8 * i));
    return block;
}

std::vector<std::pair<const char*, juce::MemoryBlock>> refusedBlocks()
{
    const auto valid = makeStateBlock (validXml());
    auto wrongMagic = valid;
    static_cast<char*> (wrongMagic.getData())[3] = '?';
    // The length word is copied unchanged and still names the full text, of which only part is
    // left.
    juce::MemoryBlock truncated (valid.getData(), valid.getSize() / 2);
    juce::MemoryBlock eightBytes (valid.getData(), 8);
    std::string nested = "<ValtorenState>";
    // The "/>" sits inside a quoted value and closes nothing. A depth count that ignored quotes
    // would take each element as closed at once and miss the 400,000 levels.
    for (int i = 0; i < 400'000; ++i)
        nested += "<a x=\"/>\">";
    for (int i = 0; i < 400'000; ++i)
        nested += "</a>";
    nested += "</ValtorenState>";
    juce::MemoryBlock noise;
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    juce::Random random (42);
    noise.setSize (4'000'000);
    random.fillBitsRandomly (noise.getData(), noise.getSize());
    // With a valid magic number and length in front, the noise gets past the header checks and has
    // to be refused for its text.
    std::memcpy (noise.getData(), valid.getData(), 8);

    // Two literals need their exact form. The explicit 17 keeps the leading zero byte, at which a
    // plain C string would end, and the split after \xad stops the following c from being read as
    // a third hex digit.
    return {
        { "empty", juce::MemoryBlock() },
        { "eight bytes", eightBytes },
        { "truncated", truncated },
        { "wrong magic", wrongMagic },
        { "length word 0", withLengthWord (valid, 0) },
        { "length word with top bit", withLengthWord (valid, 0x80000010u) },
        { "length word shorter than text", withLengthWord (valid, 60) },
        { "not xml", makeStateBlock ("this is not xml at all") },
        { "not utf-8", makeStateBlock (stateXml ("stateVersion=\"10\"", "<a>\xff\xff\xff\xff</\xff\xff\xff\xff")) },
        { "overlong utf-8", makeStateBlock (stateXml ("stateVersion=\"10\"", "<ab\xc0\xad" "c/>")) },
        { "encoded surrogate", makeStateBlock (stateXml ("stateVersion=\"10\" userSamplePath1=\"\xED\xA0\x80x.wav\"")) },
        { "starts with zero", makeStateBlock (std::string ("\0<ValtorenState/>", 17)) },
        { "other root", makeStateBlock (stateXml ("stateVersion=\"10\"", {}, "OtherState")) },
        { "deeply nested", makeStateBlock (nested) },
        { "megabytes of noise", noise },
    };
}

TEST (StateReader, RefusedBlocksChangeNothing)
{
    for (const auto& [name, block] : refusedBlocks())
    {
        // A new processor for each block keeps a change made by one case from hiding or causing a
        // failure in the next.
        GrimvaneProcessor processor;
        makeDistinct (processor);
        const auto before = snapshot (processor);
        // Program 3 proves that makeDistinct took effect. Otherwise the snapshot would hold
        // defaults, and a load that reset the processor could pass as no change.
        ASSERT_EQ (before.program, 3);
        loadState (processor, block);
        EXPECT_TRUE (snapshot (processor) == before) << name;
    }

    GrimvaneProcessor processor;
    makeDistinct (processor);
    const auto before = snapshot (processor);
    // The size claims 100 bytes, so the null pointer itself has to be the reason to refuse.
    processor.setStateInformation (nullptr, 100);
    EXPECT_TRUE (snapshot (processor) == before);
}

TEST (StateReader, SavedBlockCutAnywhereChangesNothing)
{
    GrimvaneProcessor source;
    makeDistinct (source);
    const auto block = saveState (source);

    GrimvaneProcessor processor;
    const auto before = snapshot (processor);
    // Sizes start just past the eight-byte header and stop at least two bytes short of the whole
    // block. JUCE ends the text with a zero byte, so losing that byte alone would leave the XML
    // complete.
    for (size_t size = 9; size + 1 < block.getSize(); size += 97)
    {
        processor.setStateInformation (block.getData(), (int) size);
        ASSERT_TRUE (snapshot (processor) == before) << "cut at " << size;
    }
}

TEST (StateReader, LengthWordLongerThanTheBlockReadsToItsEnd)
{
    GrimvaneProcessor processor;
    // 0x7fffffff is the largest length that is still positive as a signed 32-bit number. It is cut
    // down to the bytes present, whereas a length with the top bit set is refused.
    loadState (processor, withLengthWord (makeStateBlock (validXml()), 0x7fffffff));
    EXPECT_EQ (processor.currentProgram.load(), 11);
    EXPECT_FLOAT_EQ (plainValue (processor, "intensity"), 5.0f);
}

TEST (StateBlock, RefusesNestingBeyondItsLimitButNotMarkupInValues)
{
    const auto parse = [] (const std::string& xml)
    {
        const auto block = makeStateBlock (xml);
        return parseStateBlock (block.getData(), (int) block.getSize(), "ValtorenState") != nullptr;
    };
    std::string deep = "<ValtorenState>";
    // The flat text stays two levels deep however long it gets. Its '<' characters in comments,
    // quoted values and entities must not count as open elements, though there are more of them
    // than maxStateNesting.
    std::string flat = "<ValtorenState a=\"&lt;&lt;\">";
    for (int i = 0; i < maxStateNesting; ++i)
    {
        deep += "<a>";
        flat += "<!-- <b> --><c v='<x'/>";
    }
    EXPECT_FALSE (parse (deep));
    EXPECT_TRUE (parse (flat + "</ValtorenState>"));
}

TEST (StateBlock, AcceptsOnlyWellFormedUtf8)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool accepted;
    };
    // The pairs sit on both sides of each limit: ed 9f bf is U+D7FF and ed a0 80 is U+D800, f4 8f
    // bf bf is U+10FFFF and f4 90 80 80 is one above it. An overlong form spells a shorter
    // character in too many bytes, as c0 ad does for '-'.
    const Case cases[] = {
        { "two bytes", "\xc2\xb7", true },
        { "three bytes", "\xe2\x82\xac", true },
        { "four bytes", "\xf0\x9f\x8e\xb5", true },
        { "highest code point", "\xf4\x8f\xbf\xbf", true },
        { "last code point below the surrogates", "\xed\x9f\xbf", true },
        { "first surrogate", "\xed\xa0\x80", false },
        { "last surrogate", "\xed\xbf\xbf", false },
        { "overlong two bytes", "\xc0\xad", false },
        { "overlong two bytes from c1", "\xc1\xbf", false },
        { "overlong three bytes", "\xe0\x80\xaf", false },
        { "overlong four bytes", "\xf0\x80\x80\xaf", false },
        { "above the highest code point", "\xf4\x90\x80\x80", false },
        { "lead byte f5", "\xf5\x80\x80\x80", false },
        { "lone continuation", "\x80", false },
        { "cut-off sequence", "\xe2\x82", false },
    };
    for (const auto& c : cases)
    {
        // The "b" after the bytes means that a cut-off sequence meets an ordinary character
        // instead of the end of the text.
        const auto block = makeStateBlock (stateXml ("name=\"a" + c.bytes + "b\""));
        EXPECT_EQ (parseStateBlock (block.getData(), (int) block.getSize(), "ValtorenState") != nullptr, c.accepted) << c.what;
    }
}

// The first copy of a repeated key holds on load, on the next save and on the
// reload after an edit.
TEST (StateReader, RepeatedKeysKeepTheirFirstCopyThroughEditSaveAndReload)
{
    struct Case
    {
        const char* what;
        std::string xml;
    };
    const Case cases[] = {
        { "repeated value attribute", stateXml ("stateVersion=\"10\"", "<PARAM id=\"intensity\" value=\"25.0\" value=\"75.0\"/>") },
        { "repeated parameter child", stateXml ("stateVersion=\"10\"", paramXml ("intensity", "25") + paramXml ("intensity", "75")) },
        { "repeated root property", stateXml ("stateVersion=\"10\" intensity=\"25\" intensity=\"75\"") },
        { "repeated child of another tag", stateXml ("stateVersion=\"10\"", paramXml ("intensity", "25") + "<X id=\"intensity\" value=\"75\"/>") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // 60 differs from both copies, so neither 25 nor 75 can pass for the edit.
        expectLoadEditAndReloadAgree (c.xml, 25.0f, 60.0f);
    }

    GrimvaneProcessor processor;
    loadState (processor, makeStateBlock (stateXml ("stateVersion=\"10\" programId=\"fx.triple_impact\" programId=\"fx.notch_orbit\"")));
    // The first id is program 11 and the second is program 3.
    EXPECT_EQ (processor.currentProgram.load(), 11);
    GrimvaneProcessor reloaded;
    loadState (reloaded, saveState (processor));
    EXPECT_EQ (reloaded.currentProgram.load(), 11);
}
} // namespace

namespace
{
// Counts value changes only; gestures are ignored because they carry no value.
struct NotificationCounter final : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { ++count; }
    void parameterGestureChanged (int, bool) override {}
    int count = 0;
};

// The values are spread over 0 to 1 without regard to a parameter's steps, so a switch may be left
// at something like 0.37.
void writeEveryParameter (GrimvaneProcessor& processor, juce::Random& random)
{
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (random.nextFloat());
}
} // namespace

TEST (StateReader, RestoredSwitchReadsExactlyItsSavedValueAndIsNotifiedOnce)
{
    GrimvaneProcessor source;
    source.apvts.getParameter ("loopOn")->setValueNotifyingHost (1.0f);
    const auto block = saveState (source);

    GrimvaneProcessor processor;
    auto* loopOn = processor.apvts.getParameter ("loopOn");
    // 0.707 already counts as on once rounded. A restore that compared rounded values would see
    // nothing to do and leave 0.707 in place of 1. The listener is added afterwards, so this write
    // is not counted.
    loopOn->setValueNotifyingHost (0.707f);
    NotificationCounter counter;
    loopOn->addListener (&counter);
    loadState (processor, block);
    // The counter is destroyed before the processor, so it must be taken off the parameter while
    // both exist.
    loopOn->removeListener (&counter);

    EXPECT_EQ (loopOn->getValue(), 1.0f);
    EXPECT_EQ (counter.count, 1);
}

// A host writes arbitrary normalised values, saves, writes others and
// restores: every parameter reads the value it was saved with, on its own
// grid (a switch 0 or 1, a choice its index).
TEST (StateReader, EveryParameterReadsItsSavedNormalisedValueAfterARestore)
{
    for (const juce::int64 seed : { 0x13369ef0LL, 0x2d583e6bLL, 0xecc91468LL, 7LL, 42LL })
    {
        SCOPED_TRACE (seed);
        juce::Random random (seed);
        GrimvaneProcessor processor;
        writeEveryParameter (processor, random);
        const auto block = saveState (processor);
        std::vector<float> saved;
        for (auto* parameter : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            // Going to the plain value and back puts the number on the parameter's own grid: a
            // switch at 0.7 becomes 1, and a choice of three at 0.4 becomes index 1, which is 0.5.
            saved.push_back (ranged->convertTo0to1 (ranged->convertFrom0to1 (parameter->getValue())));
        }

        // The same generator carries on, so the restore has different values to replace.
        writeEveryParameter (processor, random);
        loadState (processor, block);
        for (size_t i = 0; i < saved.size(); ++i)
        {
            auto* parameter = processor.getParameters()[(int) i];
            // Matching by index works because both loops walk the same processor's parameter list.
            // The tolerance leaves room for rounding in the conversions.
            EXPECT_NEAR (parameter->getValue(), saved[i], 1.0e-6f) << parameter->getName (64);
        }
    }
}
