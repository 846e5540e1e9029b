#include "support/AudioThreadGuard.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

namespace
{
thread_local bool inAudioSection = false;
std::atomic<int64_t> allocations { 0 }, frees { 0 }, locks { 0 };

void noteAllocation() noexcept
{
    if (inAudioSection)
        allocations.fetch_add (1, std::memory_order_relaxed);
}

void noteFree (void* pointer) noexcept
{
    if (inAudioSection && pointer != nullptr)
        frees.fetch_add (1, std::memory_order_relaxed);
}

void* allocate (std::size_t size) noexcept
{
    noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}

void* allocateAligned (std::size_t size, std::align_val_t alignment) noexcept
{
    noteAllocation();
    const auto a = std::max ((std::size_t) alignment, sizeof (void*));
    void* pointer = nullptr;
    return posix_memalign (&pointer, a, size == 0 ? 1 : size) == 0 ? pointer : nullptr;
}

void release (void* pointer) noexcept
{
    noteFree (pointer);
    std::free (pointer);
}

void* orThrow (void* pointer)
{
    if (pointer == nullptr)
        throw std::bad_alloc();
    return pointer;
}

using MutexLock = int (*) (pthread_mutex_t*);

// Looked up on first use: other static initialisers may lock before ours run.
std::atomic<MutexLock> realMutexLock { nullptr };

MutexLock nextMutexLock() noexcept
{
    auto lock = realMutexLock.load (std::memory_order_acquire);
    if (lock == nullptr)
    {
        lock = reinterpret_cast<MutexLock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
        realMutexLock.store (lock, std::memory_order_release);
    }
    return lock;
}
} // namespace

namespace audio_thread_guard
{
Counts counts()
{
    return { allocations.load(), frees.load(), locks.load() };
}

void clearCounts()
{
    allocations = 0;
    frees = 0;
    locks = 0;
}

AudioSection::AudioSection() { inAudioSection = true; }
AudioSection::~AudioSection() { inAudioSection = false; }
} // namespace audio_thread_guard

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    if (inAudioSection)
        locks.fetch_add (1, std::memory_order_relaxed);
    return nextMutexLock() (mutex);
}

#if ! defined(__SANITIZE_ADDRESS__)
// glibc's own entry points, so that C allocations on the audio thread are seen too.
extern "C" void* __libc_malloc (std::size_t) noexcept;
extern "C" void* __libc_calloc (std::size_t, std::size_t) noexcept;
extern "C" void* __libc_realloc (void*, std::size_t) noexcept;
extern "C" void __libc_free (void*) noexcept;

extern "C" void* malloc (std::size_t size) noexcept
{
    noteAllocation();
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* pointer, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_realloc (pointer, size);
}

extern "C" void free (void* pointer) noexcept
{
    noteFree (pointer);
    __libc_free (pointer);
}
#endif

void* operator new (std::size_t size) { return orThrow (allocate (size)); }
void* operator new[] (std::size_t size) { return orThrow (allocate (size)); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return orThrow (allocateAligned (size, a)); }
void* operator new[] (std::size_t size, std::align_val_t a) { return orThrow (allocateAligned (size, a)); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAligned (size, a); }

void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
