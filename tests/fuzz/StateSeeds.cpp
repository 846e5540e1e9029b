// Writes a seed corpus for the saved-state fuzzer: the blocks of every
// program after a few changes, and hand-made blocks of each older format.

#include "SeedCorpus.h"
#include "support/StateFixtures.h"

int main (int argc, char** argv)
{
    auto corpus = SeedCorpus::fromArguments (argc, argv, "KorvathStateSeeds");
    if (! corpus)
        return 2;
    const auto write = [&] (const juce::MemoryBlock& block) { corpus->write (block); };

    for (int program = 0; program < 12; ++program)
    {
        // A new processor for each program, so that the changes below do not carry over into the
        // next seed.
        GrimvaneProcessor processor;
        processor.loadPreset (program);
        processor.apvts.getParameter ("intensity")->setValueNotifyingHost ((float) program / 12.0f);
        // Program 7 sets step 7 of lane 3 to 1; the values cycle through 0, 1 and 2.
        processor.buildBeatSteps[(size_t) program % 4][(size_t) program].store (program % 3);
        // Runs from 1 to 12 here, so the mask is never zero.
        processor.buildTargetBarMask.store (1 + program % 15);
        processor.buildSampleChoices[2] = "/seed/stab " + juce::String (program) + ".wav";
        write (saveState (processor));
    }

    // Each version gets the same attributes, whether or not that format had them. The preset is 3
    // to 27, from version 4 on past the highest program index used above.
    for (int version = 1; version <= 9; ++version)
        write (makeStateBlock (stateXml ("stateVersion=\"" + std::to_string (version) + "\" preset=\"" + std::to_string (version * 3)
                                             + "\" buildStep13=\"2\" buildLane1Step09=\"1\" buildBeat1Step01=\"2\""
                                               " buildTargetBar=\"1\" buildCustomPattern=\"1\" userSamplePath=\"/a.wav\"",
                                         paramXml ("buildSample", "4") + paramXml ("buildLength", "2"))));

    return corpus->report();
}
