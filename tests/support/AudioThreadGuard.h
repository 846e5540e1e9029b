#pragma once

#include <cstdint>

// Counts heap allocations, frees and mutex locks made on a thread while it
// is inside an audio section, the way a plug-in validator watches the audio
// callback. Linking AudioThreadGuard.cpp replaces the global operator new and
// delete (and, without AddressSanitizer, malloc and free) of the executable.
namespace audio_thread_guard
{
struct Counts
{
    int64_t allocations = 0;
    int64_t frees = 0;
    int64_t locks = 0;
};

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
