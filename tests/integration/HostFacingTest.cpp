/*
 * Asks a freshly loaded plug-in what a host asks before it renders anything: its name, MIDI flags,
 * tail length, accepted bus layouts and program list. Each test loads its own instance through
 * loadBuiltPlugin and stops on null, since the lines that follow dereference it. Program selection
 * is then driven by index and by name, and read back both from the processor and from the Program
 * parameter, which have to agree.
 */
#include "BuiltPlugin.h"

namespace
{
juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}
} // namespace

TEST (HostFacing, NameAndTailAsTheHostSeesThem)
{
    const auto host = loadBuiltPlugin();
    ASSERT_NE (host, nullptr);
    auto& plugin = host->instance();
    EXPECT_EQ (plugin.getName(), "Korvath Filter");
    EXPECT_FALSE (plugin.acceptsMidi());
    EXPECT_FALSE (plugin.producesMidi());

    // The host reads the tail in samples, so it only has one once prepared.
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        plugin.prepareToPlay (rate, 512);
        EXPECT_DOUBLE_EQ (plugin.getTailLengthSeconds(), 12.0) << rate;
        plugin.releaseResources();
    }
}

TEST (HostFacing, AcceptsOnlyEqualMonoOrStereoLayouts)
{
    const auto host = loadBuiltPlugin();
    ASSERT_NE (host, nullptr);

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    struct Row
    {
        juce::AudioChannelSet in, out;
        bool accepted;
    };
    // The two mixed rows show that supporting each channel set alone is not enough: input and
    // output must match.
    const Row rows[] {
        { mono, mono, true },
        { stereo, stereo, true },
        { stereo, mono, false },
        { mono, stereo, false },
    };
    for (const auto& row : rows)
        EXPECT_EQ (host->instance().checkBusesLayoutSupported (layoutOf (row.in, row.out)), row.accepted)
            << row.in.getDescription() << " in, " << row.out.getDescription() << " out";
}

TEST (HostFacing, ListsTheTwelveFilterTransitionPrograms)
{
    const auto host = loadBuiltPlugin();
    ASSERT_NE (host, nullptr);
    const juce::StringArray expected { "Razor Lift", "Submerge Bloom", "Radio Tunnel", "Notch Orbit",
                                       "Tape Ascension", "Ping Pong Fuse", "Plate Bloom", "Cathedral Vacuum",
                                       "Shimmer Crown", "Air Pressure", "Shepard Launch", "Triple Impact" };
    EXPECT_EQ (host->listPrograms(), expected);
    EXPECT_EQ (host->instance().getCurrentProgram(), 0);
}

TEST (HostFacing, ChoosesProgramsByIndexOrName)
{
    const auto host = loadBuiltPlugin();
    ASSERT_NE (host, nullptr);
    auto& plugin = host->instance();

    ASSERT_TRUE (host->selectProgram ("Triple Impact").wasOk());
    EXPECT_EQ (plugin.getCurrentProgram(), 11);
    // A string of digits counts as a zero-based index, so "2" picks the third name in the list,
    // Radio Tunnel.
    ASSERT_TRUE (host->selectProgram ("2").wasOk());
    EXPECT_EQ (plugin.getCurrentProgram(), 2);
    EXPECT_EQ (host->findParameter ("Program")->getCurrentValueAsText(), "Radio Tunnel");

    // Indexes run from 0 to 11, so "12" is the first one past the end. A refused choice must also
    // leave program 2 selected, which the last check confirms.
    EXPECT_TRUE (host->selectProgram ("12").failed());
    EXPECT_TRUE (host->selectProgram ("No Such Program").failed());
    EXPECT_EQ (plugin.getCurrentProgram(), 2);
}
