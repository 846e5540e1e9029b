#include "AudioStats.h"
#include "BuiltPlugin.h"
#include "HardKickLoop.h"
#include "PluginRender.h"
#include "support/LimiterCeiling.h"

namespace
{
constexpr double rate = 48000.0;
} // namespace

// Every program through the built bundle, with the intensity swept from 0 to
// 100 over a hard kick loop: the output stays finite and under the limiter's
// ceiling, and the program's modules audibly change the loop.
TEST (ProgramSweep, EveryProgramStaysFiniteUnderTheCeilingAndChangesTheLoop)
{
    const auto host = loadBuiltPlugin();
    ASSERT_NE (host, nullptr);

    auto loop = makeHardKickLoop (rate, 2, 150.0, (int) (6.0 * rate));
    // Kept below the ceiling, so only the plug-in's own gain can exceed it.
    loop.applyGain (0.7f / loop.getMagnitude (0, loop.getNumSamples()));

    for (int program = 0; program < 12; ++program)
    {
        ASSERT_TRUE (host->selectProgram (juce::String (program)).wasOk()) << program;
        auto audio = loop;
        RenderSettings settings;
        settings.intensity = IntensityRamp { 0.0, 100.0 };
        ASSERT_TRUE (renderThrough (*host, audio, settings).wasOk()) << program;

        const auto stats = measureAudio (audio);
        EXPECT_EQ (stats.nonFinite, 0) << program;
        EXPECT_LE (stats.peak, limiterCeiling * (1.0f + 1.0e-6f)) << program;

        // The last second, at intensity 83 and above.
        const int from = (int) (5.0 * rate);
        double difference = 0.0, energy = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int i = from; i < audio.getNumSamples(); ++i)
            {
                const double x = loop.getSample (c, i);
                difference += juce::square (audio.getSample (c, i) - x);
                energy += x * x;
            }
        EXPECT_GT (difference, 0.01 * energy) << program;
    }
}
