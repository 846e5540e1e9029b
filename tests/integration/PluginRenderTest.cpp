/*
 * Tests renderThrough itself rather than the sound of the plug-in. One test listens to the
 * intensity parameter during a ramp and checks the value set for each block; the other passes
 * channel counts and block sizes that must be reported as failures.
 */
#include "BuiltPlugin.h"
#include "PluginRender.h"

namespace
{
// Remembers every value the host gives a parameter.
class ValueLog final : public juce::AudioProcessorParameter::Listener
{
public:
    // Values arrive normalised from 0 to 1, so the test converts them back through getText.
    void parameterValueChanged (int, float value) override { values.push_back (value); }
    void parameterGestureChanged (int, bool) override {}

    std::vector<float> values;
};
} // namespace

TEST (PluginRender, IntensityRampStepsOncePerBlockFromStartToEnd)
{
    const auto host = loadBuiltPlugin();
    ASSERT_NE (host, nullptr);
    auto* intensity = host->findParameter ("intensity");
    ValueLog log;
    intensity->addListener (&log);

    RenderSettings settings;
    settings.blockSize = 100;
    // Ten blocks have nine steps between them, so each step is (55 - 10) / 9 = 5. Block 3 gets
    // "25.00" and the last block lands exactly on 55.
    settings.intensity = IntensityRamp { 10.0, 55.0 };
    juce::AudioBuffer<float> audio (2, 1000); // ten blocks
    audio.clear();
    ASSERT_TRUE (renderThrough (*host, audio, settings).wasOk());
    // The log is destroyed before the host, so it must not stay registered.
    intensity->removeListener (&log);

    ASSERT_EQ (log.values.size(), 10u);
    for (size_t block = 0; block < log.values.size(); ++block)
        EXPECT_EQ (intensity->getText (log.values[block], 16), juce::String (10.0 + 5.0 * (double) block, 2)) << block;
}

TEST (PluginRender, RefusesWhatTheBusesCannotCarry)
{
    const auto host = loadBuiltPlugin();
    ASSERT_NE (host, nullptr);

    struct Row
    {
        int bufferChannels;
        int renderChannels;
        int blockSize;
    };
    constexpr Row rows[] {
        { 3, 3, 512 }, // neither mono nor stereo
        { 1, 2, 512 }, // buffer and render disagree
        { 2, 2, 0 },
    };
    for (const auto& row : rows)
    {
        RenderSettings settings;
        settings.channels = row.renderChannels;
        settings.blockSize = row.blockSize;
        juce::AudioBuffer<float> audio (row.bufferChannels, 64);
        audio.clear();
        EXPECT_TRUE (renderThrough (*host, audio, settings).failed()) << row.bufferChannels << " / " << row.renderChannels;
    }
}
