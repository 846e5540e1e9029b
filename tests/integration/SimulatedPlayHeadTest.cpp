/*
 * Checks the position that SimulatedPlayHead reports after it has been advanced by a number of
 * samples. Each row gives a transport, a sample rate and an advance, followed by the musical and
 * sample positions expected from them.
 */
#include "SimulatedPlayHead.h"

#include <gtest/gtest.h>

namespace
{
using Mode = TransportSettings::Mode;

struct Row
{
    TransportSettings transport;
    double sampleRate;
    int advanced;
    double ppq;
    double barStart;
    int64_t barCount;
    int64_t timeInSamples;
};

// The last transport field is the starting position in quarter notes. In row three, 2 quarters at
// 150 BPM are 38400 samples; 19200 more make 57600 and reach quarter 3, where bar 1 of 3/4 starts.
// A 6/8 bar is also 3 quarters long. The stopped row stays at quarter 4, or 76800 samples, despite
// its advance.
const Row rows[] {
    { { Mode::playing, 150.0, 4, 4, 0.0 }, 48000.0, 19200, 1.0, 0.0, 0, 19200 },
    { { Mode::playing, 150.0, 4, 4, 0.0 }, 48000.0, 96000, 5.0, 4.0, 1, 96000 },
    { { Mode::playing, 150.0, 3, 4, 2.0 }, 48000.0, 19200, 3.0, 3.0, 1, 57600 },
    { { Mode::playing, 120.0, 6, 8, 0.0 }, 44100.0, 66150, 3.0, 3.0, 1, 66150 },
    { { Mode::stopped, 150.0, 4, 4, 4.0 }, 48000.0, 48000, 4.0, 4.0, 1, 76800 },
};
} // namespace

TEST (SimulatedPlayHead, ReportsTheTransportAfterAdvancing)
{
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.transport.numerator) + "/" + juce::String (row.transport.denominator) + " at "
                      + juce::String (row.transport.bpm) + " BPM, " + juce::String (row.advanced) + " samples");
        SimulatedPlayHead playHead (row.transport, row.sampleRate);
        playHead.advance (row.advanced);

        const auto position = playHead.getPosition();
        // Fatal, because the checks below dereference the position.
        ASSERT_TRUE (position.hasValue());
        EXPECT_EQ (*position->getBpm(), row.transport.bpm);
        EXPECT_EQ (position->getTimeSignature()->numerator, row.transport.numerator);
        EXPECT_EQ (position->getTimeSignature()->denominator, row.transport.denominator);
        EXPECT_EQ (position->getIsPlaying(), row.transport.mode == Mode::playing);
        EXPECT_DOUBLE_EQ (*position->getPpqPosition(), row.ppq);
        EXPECT_DOUBLE_EQ (*position->getPpqPositionOfLastBarStart(), row.barStart);
        EXPECT_EQ (*position->getBarCount(), row.barCount);
        EXPECT_EQ (*position->getTimeInSamples(), row.timeInSamples);
        EXPECT_DOUBLE_EQ (*position->getTimeInSeconds(), (double) row.timeInSamples / row.sampleRate);
    }
}
