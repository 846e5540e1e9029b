/*
 * Checks the built plug-in's twelve programs against a table of ids and module switches, reading
 * most results from the plug-in's state as XML. One test steps through the programs by the host's
 * Program parameter; the other saves each program with changed parameters and restores it into a
 * second instance. A row's place in the table is its program index, so reordering rows breaks the
 * first test.
 */
#include "BuiltPlugin.h"

namespace
{
// This order is the digit order of the patterns below: 10100000 means hpf and rvb on, the other
// six off.
const char* const moduleIds[] { "hpf", "dly", "rvb", "nse", "ptc", "shp", "flg", "pmp" };

struct FactoryProgram
{
    const char* id;
    const char* modules; // which of hpf, dly, rvb, nse, ptc, shp, flg, pmp it switches on
};

const FactoryProgram factoryPrograms[] {
    { "fx.razor_lift", "10000000" },      { "fx.submerge_bloom", "10100000" }, { "fx.radio_tunnel", "11000000" },
    { "fx.notch_orbit", "10000010" },     { "fx.tape_ascension", "01000000" }, { "fx.ping_pong_fuse", "11000000" },
    { "fx.plate_bloom", "00100000" },     { "fx.cathedral_vacuum", "10100000" }, { "fx.shimmer_crown", "00101000" },
    { "fx.air_pressure", "10010000" },    { "fx.shepard_launch", "10000101" }, { "fx.triple_impact", "11100000" },
};

juce::String savedValue (const juce::XmlElement& state, const juce::String& parameterId)
{
    for (auto* child : state.getChildWithTagNameIterator ("PARAM"))
        if (child->getStringAttribute ("id") == parameterId)
            return child->getStringAttribute ("value");
    return {};
}

juce::String savedModuleSwitches (const juce::XmlElement& state)
{
    juce::String pattern;
    // Each switch is looked up as the module id plus On, so hpf is read from hpfOn; a value above
    // 0.5 counts as on.
    for (const auto* id : moduleIds)
        pattern << (savedValue (state, juce::String (id) + "On").getFloatValue() > 0.5f ? "1" : "0");
    return pattern;
}
} // namespace

TEST (ProgramSwitch, HostProgramParameterLoadsEachProgramIntoThePlugin)
{
    const auto host = loadBuiltPlugin();
    ASSERT_NE (host, nullptr);
    auto* program = host->findParameter ("Program");
    ASSERT_NE (program, nullptr);

    // Backwards from the last, so every step changes program and switches.
    for (int index = 11; index >= 0; --index)
    {
        // Host values run from 0 to 1, so the twelve programs sit 1/11 apart: index 11 gives 1.0,
        // index 0 gives 0.0.
        program->setValueNotifyingHost ((float) index / 11.0f);
        const auto state = pluginStateOf (*host);
        ASSERT_NE (state, nullptr) << "program " << index;

        // The fallback of -1 matches no index, so a missing attribute cannot pass for program 0.
        EXPECT_EQ (state->getIntAttribute ("preset", -1), index);
        EXPECT_EQ (state->getStringAttribute ("programId"), factoryPrograms[index].id);
        EXPECT_EQ (savedModuleSwitches (*state), factoryPrograms[index].modules) << "program " << index;
        EXPECT_EQ (host->instance().getCurrentProgram(), index);
    }
}

TEST (ProgramSwitch, EveryProgramComesBackFromItsSavedState)
{
    for (int index = 0; index < 12; ++index)
    {
        juce::MemoryBlock saved;
        std::unique_ptr<juce::XmlElement> expected;
        {
            const auto source = loadBuiltPlugin();
            ASSERT_NE (source, nullptr);
            ASSERT_TRUE (source->selectProgram (juce::String (index)).wasOk());
            ASSERT_TRUE (source->setParameter ("intensity", "61.25").wasOk());
            ASSERT_TRUE (source->setParameter ("output", "-4.5").wasOk());
            ASSERT_TRUE (source->setParameter ("shpPower", "175").wasOk());
            expected = pluginStateOf (*source);
            ASSERT_NE (expected, nullptr);
            source->instance().getStateInformation (saved);
        }

        // A fresh instance on another program, then the saved session.
        const auto restored = loadBuiltPlugin();
        ASSERT_NE (restored, nullptr);
        // The offset of 5 wraps within the twelve and never lands on index itself: 9 gives 2. The
        // program found below must therefore come from the saved state.
        ASSERT_TRUE (restored->selectProgram (juce::String ((index + 5) % 12)).wasOk());
        restored->instance().setStateInformation (saved.getData(), (int) saved.getSize());

        const auto state = pluginStateOf (*restored);
        ASSERT_NE (state, nullptr);
        // With false, the order of attributes counts too, not only their values.
        EXPECT_TRUE (state->isEquivalentTo (expected.get(), false)) << "program " << index;
        EXPECT_EQ (restored->instance().getCurrentProgram(), index);
        EXPECT_EQ (restored->findParameter ("intensity")->getCurrentValueAsText(), "61.25");
        EXPECT_EQ (restored->findParameter ("shpPower")->getCurrentValueAsText(), "175");
    }
}
