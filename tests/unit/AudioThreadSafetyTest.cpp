#include "support/AudioThreadTest.h"
#include "support/CutPrograms.h"
#include "support/ProcessorHarness.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <semaphore.h>
#include <shared_mutex>
#include <thread>
#include <unistd.h>

namespace
{
namespace guard = audio_thread_guard;

// Keep the compiler from eliding the test's own allocations.
int* volatile escaped = nullptr;
struct alignas (64) Aligned
{
    float data[16];
};
Aligned* volatile escapedBlock = nullptr;
void* volatile escapedBytes = nullptr;

struct Primitive
{
    const char* what;
    std::function<void()> use;
    int64_t guard::Counts::*counter;
    bool cAllocation = false;
};

// Every primitive that the guard watches is counted inside an audio section
// and not outside of one.
TEST (AudioThreadGuard, SeesEveryAllocationLockAndSleepInsideTheSection)
{
    std::mutex mutex;
    std::shared_mutex shared;
    std::timed_mutex timed;
    sem_t semaphore;
    sem_init (&semaphore, 0, 100);
    pthread_spinlock_t spin;
    pthread_spin_init (&spin, PTHREAD_PROCESS_PRIVATE);

    const Primitive primitives[] = {
        { "new", [] { escaped = new int (3); delete escaped; }, &guard::Counts::allocations },
        { "delete", [] { escaped = new int (3); delete escaped; }, &guard::Counts::frees },
        { "aligned new", [] { escapedBlock = new Aligned; delete escapedBlock; }, &guard::Counts::allocations },
        { "malloc", [] { escapedBytes = std::malloc (8); std::free (escapedBytes); }, &guard::Counts::allocations, true },
        { "aligned_alloc", [] { escapedBytes = std::aligned_alloc (64, 64); std::free (escapedBytes); }, &guard::Counts::allocations, true },
        { "posix_memalign", [] { void* p = nullptr; if (posix_memalign (&p, 64, 64) == 0) { escapedBytes = p; std::free (p); } }, &guard::Counts::allocations, true },
        { "mutex", [&] { const std::lock_guard<std::mutex> lock (mutex); }, &guard::Counts::locks },
        { "trylock", [&] { if (mutex.try_lock()) mutex.unlock(); }, &guard::Counts::locks },
        { "timed lock", [&] { if (timed.try_lock_for (std::chrono::milliseconds (1))) timed.unlock(); }, &guard::Counts::locks },
        { "read lock", [&] { const std::shared_lock<std::shared_mutex> lock (shared); }, &guard::Counts::locks },
        { "write lock", [&] { const std::unique_lock<std::shared_mutex> lock (shared); }, &guard::Counts::locks },
        { "read trylock", [&] { if (shared.try_lock_shared()) shared.unlock_shared(); }, &guard::Counts::locks },
        { "spin lock", [&] { pthread_spin_lock (&spin); pthread_spin_unlock (&spin); }, &guard::Counts::locks },
        { "semaphore wait", [&] { sem_wait (&semaphore); }, &guard::Counts::locks },
        { "semaphore trywait", [&] { sem_trywait (&semaphore); }, &guard::Counts::locks },
        { "sleep_for", [] { std::this_thread::sleep_for (std::chrono::microseconds (1)); }, &guard::Counts::sleeps },
        { "usleep", [] { usleep (1); }, &guard::Counts::sleeps },
        { "yield", [] { std::this_thread::yield(); }, &guard::Counts::sleeps },
    };
    for (const auto& primitive : primitives)
    {
        if (primitive.cAllocation && ! guard::seesCAllocations)
            continue;
        guard::clearCounts();
        primitive.use();
        EXPECT_EQ (guard::counts().*primitive.counter, 0) << primitive.what << " outside";
        {
            guard::AudioSection section;
            primitive.use();
        }
        EXPECT_GE (guard::counts().*primitive.counter, 1) << primitive.what << " inside";
    }
    guard::clearCounts();
    sem_destroy (&semaphore);
    pthread_spin_destroy (&spin);
}

struct SweepSettings
{
    bool allModules;
    int maximumBlock;
};

class EveryProgram : public AudioThreadTest, public ::testing::WithParamInterface<SweepSettings> {};

// Every program for thousands of blocks with a moving transport, random block
// sizes and sweeps of intensity and switches, as a session would drive it.
TEST_P (EveryProgram, ProcessesWithoutAllocatingOrLocking)
{
    const auto settings = GetParam();
    ProcessorHarness harness (48000.0, settings.maximumBlock);
    juce::Random random (17);
    juce::AudioBuffer<float> buffer (2, settings.maximumBlock);

    for (int program = 0; program < harness.processor.getNumPrograms(); ++program)
    {
        harness.processor.setCurrentProgram (program);
        if (settings.allModules)
            harness.setAllModules (true);
        harness.setParameter ("pitchOn", program % 2 == 0 ? 1.0f : 0.0f);
        harness.setParameter ("pitchShift", 7.0f);

        for (int block = 0; block < 1500; ++block)
        {
            const int n = 1 + random.nextInt (settings.maximumBlock);
            buffer.setSize (2, n, false, false, true);
            if (block % 3 == 0)
                signals::kick (buffer, harness.sampleRate, harness.time);
            else
                signals::noise (buffer, 0.5f, random);

            harness.setParameter ("intensity", (float) (50.0 + 50.0 * std::sin (block * 0.02)));
            if (block % 400 == 390)
                harness.setParameter ("limiter", (float) (block / 400 % 2));
            if (block % 500 == 250)
                harness.jumpTo (harness.ppq + 7.25);
            if (block % 700 == 600)
                harness.processor.reset();

            guard::AudioSection section;
            if (block % 250 < 5)
                harness.processBypassed (buffer);
            else
                harness.process (buffer);
        }
    }
}

// The cut programs, appended to the table, through arming, slicing, stops,
// locates and parameter sweeps.
TEST_F (AudioThreadTest, CutProgramsProcessWithoutAllocatingOrLocking)
{
    constexpr int maximumBlock = 512;
    ProcessorHarness harness (48000.0, maximumBlock);
    const int first = appendCutPrograms (harness.processor);
    juce::Random random (23);
    juce::AudioBuffer<float> buffer (2, maximumBlock);

    for (int program = first; program < harness.processor.getNumPrograms(); ++program)
    {
        harness.processor.setCurrentProgram (program);
        int performing = 0;
        for (int block = 0; block < 2000; ++block)
        {
            const int n = 1 + random.nextInt (maximumBlock);
            buffer.setSize (2, n, false, false, true);
            signals::kick (buffer, harness.sampleRate, harness.time);

            harness.setParameter ("intensity", (float) (50.0 + 50.0 * std::sin (block * 0.013)));
            harness.setParameter ("stutterMix", (float) (50.0 + 50.0 * std::sin (block * 0.031)));
            harness.setParameter ("buildPressure", (float) (50.0 + 50.0 * std::sin (block * 0.007)));
            if (block % 600 == 300)
                harness.jumpTo (harness.ppq + 3.5);
            if (block % 900 == 800)
                harness.setTransport (false);
            if (block % 900 == 820)
                harness.setTransport (true);

            {
                guard::AudioSection section;
                harness.process (buffer);
            }
            performing += harness.processor.stutterCapture.stutterActive ? 1 : 0;
        }
        EXPECT_GT (performing, 200) << "program " << program; // the sweep reaches the slices
    }
}

INSTANTIATE_TEST_SUITE_P (AudioThread, EveryProgram,
                          ::testing::Values (SweepSettings { false, 512 }, SweepSettings { true, 512 },
                                             SweepSettings { true, 8 }));
} // namespace
