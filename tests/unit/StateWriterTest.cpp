/*
 * Checks the exact block a processor saves: its binary frame, the order and text of its
 * attributes, and its parameter elements. The first test compares raw bytes with an expected text
 * built here, while the others parse the block back into XML and look at single keys. Fresh,
 * directly modified and previously loaded processors are covered, the last to show that unknown
 * keys and children survive a save.
 */
#include "support/StateFixtures.h"

#include <gtest/gtest.h>

namespace
{
// The root attributes of a fresh processor, written out from the key table.
std::string freshRootAttributes()
{
    std::string text = "preset=\"0\" programId=\"fx.razor_lift\" stateVersion=\"10\" legacyParameterMode=\"0\""
                       " legacySampleBuildMode=\"0\" buildTargetBar=\"3\" buildTargetBarMask=\"8\" buildGridDivision=\"2\""
                       " buildSourceKind=\"0\" buildDuration=\"0\" buildBlendMode=\"0\" buildUserSourceRoot=\"-1\""
                       " buildCustomPattern=\"0\" sampleLibraryRoot=\"\" buildSampleChoice0=\"scene\""
                       " buildSampleChoice1=\"factory:12\" buildSampleChoice2=\"factory:13\" buildSampleChoice3=\"factory:11\""
                       " buildSampleChoice4=\"\" buildSampleChoice5=\"factory:1\" buildSampleChoice6=\"\""
                       " buildSampleChoice7=\"\" buildSampleChoice8=\"\" userSamplePath=\"\" userSamplePath1=\"\""
                       " userSamplePath2=\"\" userSamplePath3=\"\" userSamplePath4=\"\"";
    // Several key names store the same grid row. Row 3 is written as buildStep, buildBeat4Step and
    // buildLane1Step, while buildBeat1Step shares row 0 with buildLane2Step.
    const char* families[] = { "buildStep", "buildBeat1Step", "buildLane2Step", "buildBeat2Step", "buildLane3Step",
                               "buildBeat3Step", "buildLane4Step", "buildBeat4Step", "buildLane1Step" };
    // The step is the outer loop, so the nine names for step 01 come before any name for step 02.
    // Swapping the loops would give the same keys in an order the byte comparison rejects.
    for (int step = 1; step <= 16; ++step)
        for (const char* family : families)
            text += std::string (" ") + family + (step < 10 ? "0" : "") + std::to_string (step) + "=\"0\"";
    return text;
}

// Saves the processor and parses the block back. The caller owns the result, which is null if the
// block does not have the expected binary header.
std::unique_ptr<juce::XmlElement> savedXml (GrimvaneProcessor& processor)
{
    const auto block = saveState (processor);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

TEST (StateWriter, FreshProcessorWritesTheBlockByteForByte)
{
    GrimvaneProcessor processor;
    const auto block = saveState (processor);
    const auto* bytes = static_cast<const char*> (block.getData());
    const auto size = block.getSize();

    // Stops the test on a short block, since size - 9 would wrap around and the reads below would
    // leave the buffer.
    ASSERT_GT (size, 9u);
    EXPECT_EQ (std::string (bytes, 4), "VC2!");
    // Nine bytes surround the text: four of magic, four of little-endian length and one closing
    // zero. The length counts the text alone.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) (size - 9));
    EXPECT_EQ (bytes[size - 1], '\0');

    const std::string text (bytes + 8, size - 9);
    EXPECT_EQ (text.find ('\n'), std::string::npos);
    EXPECT_EQ (text.find ('\r'), std::string::npos);
    EXPECT_EQ (text.find ('\0'), std::string::npos);

    // The expected head runs on into the first PARAM, so an extra attribute after the last step
    // key would also fail.
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <ValtorenState " + freshRootAttributes() + "><PARAM id=\"";
    EXPECT_EQ (text.substr (0, head.size()), head);
    EXPECT_EQ (text.substr (text.size() - 16), "</ValtorenState>");
}

TEST (StateWriter, FreshProcessorWritesEveryParameterWithProgramZerosValues)
{
    GrimvaneProcessor processor;
    const auto xml = savedXml (processor);
    ASSERT_NE (xml, nullptr);
    // 28 single attributes plus 9 step names times 16 steps make 172, so the last one has index
    // 171.
    EXPECT_EQ (xml->getNumAttributes(), 172);
    EXPECT_EQ (xml->getAttributeName (171), "buildLane1Step16");
    EXPECT_EQ (xml->getNumChildElements(), 58);

    std::map<juce::String, double> values;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        // The -999.0 fallback makes a missing value attribute stand out from a real 0.
        values[child->getStringAttribute ("id")] = child->getDoubleAttribute ("value", -999.0);
    }
    // The map merges equal ids, so 58 entries from 58 children means that no parameter was written
    // twice.
    EXPECT_EQ (values.size(), 58u);
    EXPECT_EQ (values["hpfOn"], 1.0);
    EXPECT_EQ (values["dlyOn"], 0.0);
    EXPECT_EQ (values["rvbPower"], 100.0);
    EXPECT_EQ (values["stereoMin"], 70.0);
    EXPECT_EQ (values["buildFillLength"], 2.0);
    EXPECT_EQ (values["buildKeyMode"], 1.0);
}

TEST (StateWriter, ClampsTheProgramAndWritesItsId)
{
    struct Case { int stored; const char* preset; const char* id; };
    // 12 is the first number past the last program and 6 is the case in range that must pass
    // through unchanged.
    for (const auto& c : { Case { 99, "11", "fx.triple_impact" }, Case { 12, "11", "fx.triple_impact" },
                           Case { -5, "0", "fx.razor_lift" }, Case { 6, "6", "fx.plate_bloom" } })
    {
        GrimvaneProcessor processor;
        processor.currentProgram.store (c.stored);
        const auto xml = savedXml (processor);
        EXPECT_EQ (xml->getStringAttribute ("preset"), c.preset) << c.stored;
        EXPECT_EQ (xml->getStringAttribute ("programId"), c.id) << c.stored;
    }
}

TEST (StateWriter, WritesFillSettingsInTheirSavedForms)
{
    GrimvaneProcessor processor;
    // 0x1F8 has bits 3 to 8 set. Only the low four bits are saved, which leaves 8.
    processor.buildTargetBarMask.store (0x1F8);
    processor.buildBlendMode.store (true);
    processor.buildCustomPattern.store (true);
    processor.legacySampleBuildMode.store (true);
    processor.buildUserSourceRoot.store (7);
    processor.buildBeatSteps[3][4].store (2);
    processor.buildBeatSteps[0][4].store (1);
    processor.buildBeatSteps[1][15].store (2);
    // The ampersand has to be escaped in the saved XML for this text to come back whole after
    // parsing.
    processor.sampleLibraryRoot = "/music/library & more";

    const auto xml = savedXml (processor);
    EXPECT_EQ (xml->getStringAttribute ("buildTargetBarMask"), "8");
    EXPECT_EQ (xml->getStringAttribute ("buildBlendMode"), "1");
    EXPECT_EQ (xml->getStringAttribute ("buildCustomPattern"), "1");
    EXPECT_EQ (xml->getStringAttribute ("legacySampleBuildMode"), "1");
    EXPECT_EQ (xml->getStringAttribute ("buildUserSourceRoot"), "7");
    EXPECT_EQ (xml->getStringAttribute ("sampleLibraryRoot"), "/music/library & more");

    // Column 4 of the grid is saved as step 05, because the key names count from 1.
    for (const char* key : { "buildStep05", "buildBeat4Step05", "buildLane1Step05" })
        EXPECT_EQ (xml->getStringAttribute (key), "2") << key;
    for (const char* key : { "buildBeat1Step05", "buildLane2Step05" })
        EXPECT_EQ (xml->getStringAttribute (key), "1") << key;
    for (const char* key : { "buildBeat2Step16", "buildLane3Step16" })
        EXPECT_EQ (xml->getStringAttribute (key), "2") << key;
    EXPECT_EQ (xml->getStringAttribute ("buildBeat3Step05"), "0");
}

TEST (StateWriter, KeepsTheLoadedBlocksOtherKeysAndChildrenInTheirOrder)
{
    GrimvaneProcessor processor;
    loadState (processor, makeStateBlock (stateXml ("zzFirst=\"keep me\" stateVersion=\"10\" preset=\"4\"",
                                                    paramXml ("noSuchParameter", "5") + paramXml ("intensity", "12"))));
    const auto xml = savedXml (processor);
    EXPECT_EQ (xml->getAttributeName (0), "zzFirst");
    EXPECT_EQ (xml->getStringAttribute ("zzFirst"), "keep me");
    // These two keep the loaded block's order, although a fresh processor writes preset first.
    EXPECT_EQ (xml->getAttributeName (1), "stateVersion");
    EXPECT_EQ (xml->getAttributeName (2), "preset");
    EXPECT_EQ (xml->getStringAttribute ("preset"), "4");
    // The 172 usual attributes plus zzFirst. The child count below grows from 58 to 59 in the same
    // way, through noSuchParameter.
    EXPECT_EQ (xml->getNumAttributes(), 173);
    ASSERT_NE (xml->getChildElement (0), nullptr);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("id"), "noSuchParameter");
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("value"), "5");
    EXPECT_EQ (xml->getNumChildElements(), 59);
}
} // namespace
