#include "engines/LoopSlice.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
constexpr int historyAt48k = 1548000;

TEST (LoopSlice, EveryDivisionAt150BpmAnd48kHz)
{
    // 150 BPM at 48 kHz: 19200 samples per beat.
    const int expected[] { 2400, 3600, 4800, 7200, 9600, 14400, 19200, 28800, 38400, 57600, 76800, 153600, 230400, 307200 };
    for (int index = 0; index < 14; ++index)
        EXPECT_EQ (loopSliceLength (index, 19200.0, historyAt48k), expected[index]) << "choice " << index;
}

TEST (LoopSlice, IsAtLeast32SamplesAndAtMostTheHistory)
{
    // A 1/32 note at 6000 BPM and 48 kHz is 60 samples; at 20000 BPM, 18.
    EXPECT_EQ (loopSliceLength (0, 480.0, historyAt48k), 60);
    EXPECT_EQ (loopSliceLength (0, 144.0, historyAt48k), 32);
    // Four bars at 20 BPM would be 2304000 samples.
    EXPECT_EQ (loopSliceLength (13, 144000.0, historyAt48k), historyAt48k);
    // A tempo so slow that the length overflows an int, or no tempo at all.
    EXPECT_EQ (loopSliceLength (13, 1.0e300, historyAt48k), historyAt48k);
    EXPECT_EQ (loopSliceLength (13, std::numeric_limits<double>::infinity(), historyAt48k), historyAt48k);
    EXPECT_EQ (loopSliceLength (6, std::numeric_limits<double>::quiet_NaN(), historyAt48k), 32);
}

TEST (LoopSlice, RoundsHalfSamplesAwayFromZero)
{
    // 1/32D at 44.1 kHz and 128 BPM: 20671.875 × 0.1875 = 3875.98...; 1/32 at 22050.5: 2756.3125.
    EXPECT_EQ (loopSliceLength (1, 20671.875, historyAt48k), 3876);
    EXPECT_EQ (loopSliceLength (0, 260.0, historyAt48k), 33); // 32.5
}

TEST (LoopSlice, ChoiceValuesRoundToTheNearestDivision)
{
    EXPECT_EQ (loopDivisionIndex (6.0f), 6);
    EXPECT_EQ (loopDivisionIndex (6.49f), 6);
    EXPECT_EQ (loopDivisionIndex (6.5f), 7);
    EXPECT_EQ (loopDivisionIndex (-3.0f), 0);
    EXPECT_EQ (loopDivisionIndex (40.0f), 13);
}
} // namespace
