#pragma once

#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>

// Fails the test when anything inside an audio section allocated, freed,
// locked or slept.
struct AudioThreadTest : ::testing::Test
{
    void SetUp() override { audio_thread_guard::clearCounts(); }

    void TearDown() override
    {
        const auto c = audio_thread_guard::counts();
        EXPECT_EQ (c.allocations, 0) << "allocations on the audio thread";
        EXPECT_EQ (c.frees, 0) << "frees on the audio thread";
        EXPECT_EQ (c.locks, 0) << "locks on the audio thread";
        EXPECT_EQ (c.sleeps, 0) << "sleeps on the audio thread";
    }
};
