/*
 * Renders a kick loop through the plug-in and requires every output sample to equal its input bit
 * for bit. The parameters of the suite choose channel count and transport state, while the test
 * body loops over sample rates and block sizes. All cases share one hosted instance, so a setting
 * that leaked from one render into the next would show up here as well.
 */
#include "BuiltPlugin.h"
#include "HardKickLoop.h"
#include "PluginRender.h"

#include <cstring>
#include <tuple>

using Mode = TransportSettings::Mode;

// Has to stay outside the unnamed namespace: GoogleTest finds it by argument-dependent lookup,
// which does not search there.
void PrintTo (Mode mode, std::ostream* out)
{
    *out << (mode == Mode::playing ? "playing" : mode == Mode::stopped ? "stopped" : "no play head");
}

namespace
{

constexpr double sampleRates[] { 44100.0, 48000.0, 96000.0 };
constexpr int blockSizes[] { 1, 7, 16, 64, 500, 512, 4096 };
// 20000 samples make four blocks of 4096 and a rest of 3616.
constexpr int signalLength = 20000; // several of the largest blocks, ending in a partial one

// Index of the first sample that differs in any channel, or -1.
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Samples form the outer loop, so the index returned is the earliest over all channels.
    // Comparing bytes is stricter than ==: 0.0 and -0.0 count as different.
    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            if (std::memcmp (a.getReadPointer (channel, i), b.getReadPointer (channel, i), sizeof (float)) != 0)
                return i;
    return -1;
}

class PassThrough : public ::testing::TestWithParam<std::tuple<int, Mode>>
{
protected:
    // One instance serves every case, re-prepared for each, as a host re-prepares a plug-in.
    static void SetUpTestSuite() { host = loadBuiltPlugin(); }
    // GoogleTest tears down suites before global environments, so the plug-in is gone before
    // JuceRuntime shuts JUCE down.
    static void TearDownTestSuite() { host.reset(); }

    static inline std::unique_ptr<HostedPlugin> host;
};

TEST_P (PassThrough, IntensityZeroLeavesTheAudioBitIdentical)
{
    ASSERT_NE (host, nullptr);
    const auto [channels, mode] = GetParam();

    for (const auto rate : sampleRates)
    {
        const auto input = makeHardKickLoop (rate, channels, 150.0, signalLength);
        for (const auto blockSize : blockSizes)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, blocks of " + juce::String (blockSize));
            RenderSettings settings;
            settings.sampleRate = rate;
            settings.blockSize = blockSize;
            settings.channels = channels;
            settings.transport.mode = mode;

            auto output = input;
            ASSERT_TRUE (renderThrough (*host, output, settings).wasOk());
            EXPECT_EQ (firstDifference (input, output), -1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (LayoutsAndTransports, PassThrough,
                          ::testing::Combine (::testing::Values (1, 2),
                                              ::testing::Values (Mode::playing, Mode::stopped, Mode::noPlayHead)),
                          [] (const auto& info)
                          {
                              const auto channels = std::get<0> (info.param) == 1 ? "Mono" : "Stereo";
                              const auto mode = std::get<1> (info.param);
                              const auto transport = mode == Mode::playing ? "Playing" : mode == Mode::stopped ? "Stopped" : "NoPlayHead";
                              // GoogleTest allows no spaces in these names, hence "MonoNoPlayHead"
                              // rather than the text from PrintTo.
                              return std::string (channels) + transport;
                          });
} // namespace
