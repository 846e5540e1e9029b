/*
 * Takes the built plug-in's state through files and through XML, using a fresh instance for each
 * load so that nothing carries over from the one that saved. The table of settings drives both
 * directions: its values are set before saving, and its parameters are compared with their
 * defaults or with the expected text. The last test instead counts change notices while states are
 * loaded, and expects none.
 */
#include "BuiltPlugin.h"
#include "support/AudioFileFixtures.h"
#include "support/HostChangeCounter.h"
#include "support/MessageLoop.h"


namespace
{
struct Setting
{
    const char* key;
    const char* value;
    // The text the parameter gives back, which can differ from the text that set it: 37.5 reads
    // back as 37.50, and 0 as Off.
    const char* shown;
};

// Values away from every default, of each kind of parameter.
constexpr Setting settings[] {
    { "intensity", "37.5", "37.50" },
    { "output", "-3.5", "-3.5" },
    { "limiter", "0", "Off" },
    { "loopLength", "1/8", "1/8" },
    { "hpfPower", "150", "150" },
    { "stutterMix", "25", "25" },
    { "buildKeyRoot", "G", "G" },
    { "buildLane3Tune", "-7.5", "-7.5" },
};

juce::File stateFile (const char* name) { return juce::File (KORVATH_TEST_OUTPUT_DIR).getChildFile (name); }

void expectDefaults (const HostedPlugin& host)
{
    for (const auto& setting : settings)
    {
        const auto* parameter = host.findParameter (setting.key);
        EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue()) << setting.key;
    }
}

// Runs this host's message loop for 250 ms, far longer than the millisecond
// or so that the wrapper's posted notices take to arrive.
void letPostedNoticesArrive()
{
    for (int round = 0; round < 25; ++round)
    {
        dispatchPendingMessages();
        juce::Thread::sleep (10);
    }
}
} // namespace

TEST (StateRoundTrip, SavedValuesComeBackInAFreshInstance)
{
    const auto file = stateFile ("round-trip.state");
    {
        const auto source = loadBuiltPlugin();
        ASSERT_NE (source, nullptr);
        for (const auto& setting : settings)
            ASSERT_TRUE (source->setParameter (setting.key, setting.value).wasOk()) << setting.key;
        ASSERT_TRUE (source->saveState (file).wasOk());
    }

    const auto restored = loadBuiltPlugin();
    ASSERT_NE (restored, nullptr);
    // Starting from the defaults shows that the values found after the load came from the file.
    expectDefaults (*restored);
    ASSERT_TRUE (restored->loadState (file).wasOk());

    for (const auto& setting : settings)
        EXPECT_EQ (restored->findParameter (setting.key)->getCurrentValueAsText(), setting.shown) << setting.key;
    // Not one of the settings, so this covers a value the test never changed.
    EXPECT_EQ (restored->findParameter ("stereoMin")->getCurrentValueAsText(), "70");
}

TEST (StateRoundTrip, HostRefusesFilesThatAreNoSavedState)
{
    const auto host = loadBuiltPlugin();
    ASSERT_NE (host, nullptr);

    const auto garbage = stateFile ("garbage.state");
    ASSERT_TRUE (garbage.replaceWithText ("not a plug-in state"));
    EXPECT_TRUE (host->loadState (garbage).failed());
    EXPECT_TRUE (host->loadState (stateFile ("missing.state")).failed());
    // Both refused loads must also leave the listed parameters untouched.
    expectDefaults (*host);
}

TEST (StateRoundTrip, OpeningAProjectLeavesItUnmodified)
{
    // Declared before the host, so the host is destroyed first.
    TempFolder temp;
    const auto take = temp.file ("User/Take.wav");
    const auto wav = fixtures::wavBytes ({}, fixtures::sineFrames (2, 480, 220.0, 48000.0));
    ASSERT_TRUE (take.replaceWithData (wav.getData(), wav.getSize()));
    const auto library = temp.folder ("Library");

    const auto host = loadBuiltPlugin();
    ASSERT_NE (host, nullptr);
    const auto own = pluginStateOf (*host);
    ASSERT_NE (own, nullptr);
    // The attributes below are added to a state of this version; with any other, the test stops
    // here.
    ASSERT_EQ (own->getIntAttribute ("stateVersion"), 10);
    juce::XmlElement withSamples (*own);
    withSamples.setAttribute ("buildSampleChoice4", take.getFullPathName());
    withSamples.setAttribute ("userSamplePath1", take.getFullPathName());
    withSamples.setAttribute ("sampleLibraryRoot", library.getFullPathName());

    // Counting starts only now, so notices sent during the setup above do not count. Declared
    // after the host, the counter is also destroyed before the instance it refers to.
    HostChangeCounter notices (host->instance());
    for (const auto* state : { own.get(), &withSamples })
    {
        ASSERT_TRUE (loadPluginState (*host, *state));
        // Notices can arrive after the load has returned, so each load gets its own wait; checking
        // the count at once could miss them.
        letPostedNoticesArrive();
    }
    EXPECT_EQ (notices.count.load(), 0);

    // The load took the samples and the folder all the same.
    const auto loaded = pluginStateOf (*host);
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (loaded->getStringAttribute ("buildSampleChoice4"), take.getFullPathName());
    EXPECT_EQ (loaded->getStringAttribute ("userSamplePath1"), take.getFullPathName());
    EXPECT_EQ (loaded->getStringAttribute ("sampleLibraryRoot"), library.getFullPathName());
}
