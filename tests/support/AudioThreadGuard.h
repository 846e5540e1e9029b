#pragma once

#include <cstdint>

// Counts heap allocations, frees, locks and sleeps made on a thread while it
// is inside an audio section, the way a plug-in validator watches the audio
// callback. Locks are every mutex lock and trylock, read-write lock,
// semaphore wait and spin lock; sleeps every sleep and yield. Linking
// AudioThreadGuard.cpp replaces the global operator new and delete, the
// pthread and semaphore entry points and the sleeps of the executable (and,
// without AddressSanitizer, malloc, free and the aligned allocations).
namespace audio_thread_guard
{
struct Counts
{
    int64_t allocations = 0;
    int64_t frees = 0;
    int64_t locks = 0;
    int64_t sleeps = 0;
};

// AddressSanitizer owns malloc and its relatives; only operator new and
// delete are seen under it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool seesCAllocations = false;
#else
inline constexpr bool seesCAllocations = true;
#endif

Counts counts();
void clearCounts();

// Marks the calling thread as running audio for its lifetime.
class AudioSection
{
public:
    AudioSection();
    ~AudioSection();
    AudioSection (const AudioSection&) = delete;
    AudioSection& operator= (const AudioSection&) = delete;
};
} // namespace audio_thread_guard
