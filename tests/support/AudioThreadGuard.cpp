/*
 * Replaces the allocation, locking and sleeping functions of the executable with versions that
 * count a call and then do the real work. A call counts only while the calling thread's
 * inAudioSection flag is set, which AudioSection does for its lifetime; the totals are shared by
 * all threads. The pthread, semaphore and sleep functions find the real definition through dlsym,
 * while the C allocation functions call glibc's own entry points directly. A test clears the
 * counts, runs code inside a section and then reads them.
 */
#include "support/AudioThreadGuard.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

namespace
{
// One flag per thread, so threads outside a section can allocate and lock freely without
// disturbing the counts.
thread_local bool inAudioSection = false;
// Atomic because several threads may be in sections at once. The increments are relaxed: they only
// need to add up, not to order other memory.
std::atomic<int64_t> allocations { 0 }, frees { 0 }, locks { 0 }, sleeps { 0 };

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

// Without AddressSanitizer, the malloc called here is the replacement below, which notes the
// request again, so one operator new adds two to allocations. The counts tell none from some, not
// the exact number of requests. Size 0 becomes 1 because operator new must not return null for it.
void* allocate (std::size_t size) noexcept
{
    noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer the block has to come from its allocator, since release hands it to that
// allocator's free.
void* alignedBlock (std::size_t alignment, std::size_t size) noexcept
{
    void* pointer = nullptr;
    return posix_memalign (&pointer, alignment, size) == 0 ? pointer : nullptr;
}
#else
extern "C" void* __libc_memalign (std::size_t, std::size_t) noexcept;
// Goes straight to glibc, past the replaced posix_memalign, so an aligned operator new is noted
// once only.
void* alignedBlock (std::size_t alignment, std::size_t size) noexcept { return __libc_memalign (alignment, size); }
#endif

void* allocateAligned (std::size_t size, std::align_val_t alignment) noexcept
{
    noteAllocation();
    // posix_memalign refuses alignments below the size of a pointer, so a request for 4 is raised
    // to 8 on a 64-bit system.
    return alignedBlock (std::max ((std::size_t) alignment, sizeof (void*)), size == 0 ? 1 : size);
}

// Serves aligned and plain blocks alike, as free accepts both. Null is passed on but not counted,
// because deleting null releases nothing.
void release (void* pointer) noexcept
{
    noteFree (pointer);
    std::free (pointer);
}

// Separates the throwing forms of operator new from the nothrow ones, which return the null
// itself. No new handler is run first.
void* orThrow (void* pointer)
{
    if (pointer == nullptr)
        throw std::bad_alloc();
    return pointer;
}

// The next definition of a symbol that this file replaces, looked up on first
// use: other static initialisers may lock before ours run.
template <typename Function>
Function next (std::atomic<Function>& cache, const char* name) noexcept
{
    // Two threads may both find the cache empty and look the symbol up; they store the same
    // address, so no lock is needed. A lock here would call back into the functions being
    // replaced.
    auto function = cache.load (std::memory_order_acquire);
    if (function == nullptr)
    {
        // RTLD_NEXT searches the objects loaded after this one. A plain lookup could find the
        // replacement itself and recurse without end.
        function = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
        cache.store (function, std::memory_order_release);
    }
    return function;
}

void noteLock() noexcept
{
    if (inAudioSection)
        locks.fetch_add (1, std::memory_order_relaxed);
}

void noteSleep() noexcept
{
    if (inAudioSection)
        sleeps.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

namespace audio_thread_guard
{
Counts counts()
{
    // Four separate loads, not one snapshot: threads still inside a section can change the later
    // values in between.
    return { allocations.load(), frees.load(), locks.load(), sleeps.load() };
}

void clearCounts()
{
    allocations = 0;
    frees = 0;
    locks = 0;
    sleeps = 0;
}

// A flag rather than a depth, so sections must not be nested on a thread: the end of the inner one
// would stop the counting for the outer.
AudioSection::AudioSection() { inAudioSection = true; }
AudioSection::~AudioSection() { inAudioSection = false; }
} // namespace audio_thread_guard

// Each replaced entry point counts its call and forwards to the definition it
// hides, with the same arguments.
#define KORVATH_COUNTED(note, result, name, parameters, arguments)                           \
    extern "C" result name parameters noexcept                                               \
    {                                                                                        \
        note();                                                                              \
        static std::atomic<result (*) parameters> real { nullptr };                          \
        return next (real, #name) arguments;                                                 \
    }

// Each expansion has its own cached pointer, set to null at compile time, so the static needs no
// guard that could lock. The call is noted before it is forwarded, so a failed trylock or a
// timed-out wait counts as well.
KORVATH_COUNTED (noteLock, int, pthread_mutex_lock, (pthread_mutex_t* m), (m))
KORVATH_COUNTED (noteLock, int, pthread_mutex_trylock, (pthread_mutex_t* m), (m))
KORVATH_COUNTED (noteLock, int, pthread_mutex_timedlock, (pthread_mutex_t* m, const timespec* t), (m, t))
KORVATH_COUNTED (noteLock, int, pthread_mutex_clocklock, (pthread_mutex_t* m, clockid_t c, const timespec* t), (m, c, t))
KORVATH_COUNTED (noteLock, int, pthread_rwlock_rdlock, (pthread_rwlock_t* l), (l))
KORVATH_COUNTED (noteLock, int, pthread_rwlock_wrlock, (pthread_rwlock_t* l), (l))
KORVATH_COUNTED (noteLock, int, pthread_rwlock_tryrdlock, (pthread_rwlock_t* l), (l))
KORVATH_COUNTED (noteLock, int, pthread_rwlock_trywrlock, (pthread_rwlock_t* l), (l))
KORVATH_COUNTED (noteLock, int, pthread_rwlock_timedrdlock, (pthread_rwlock_t* l, const timespec* t), (l, t))
KORVATH_COUNTED (noteLock, int, pthread_rwlock_timedwrlock, (pthread_rwlock_t* l, const timespec* t), (l, t))
KORVATH_COUNTED (noteLock, int, pthread_rwlock_clockrdlock, (pthread_rwlock_t* l, clockid_t c, const timespec* t), (l, c, t))
KORVATH_COUNTED (noteLock, int, pthread_rwlock_clockwrlock, (pthread_rwlock_t* l, clockid_t c, const timespec* t), (l, c, t))
KORVATH_COUNTED (noteLock, int, pthread_spin_lock, (pthread_spinlock_t* l), (l))
KORVATH_COUNTED (noteLock, int, pthread_spin_trylock, (pthread_spinlock_t* l), (l))
KORVATH_COUNTED (noteLock, int, sem_wait, (sem_t* s), (s))
KORVATH_COUNTED (noteLock, int, sem_trywait, (sem_t* s), (s))
KORVATH_COUNTED (noteLock, int, sem_timedwait, (sem_t* s, const timespec* t), (s, t))
KORVATH_COUNTED (noteLock, int, sem_clockwait, (sem_t* s, clockid_t c, const timespec* t), (s, c, t))
KORVATH_COUNTED (noteSleep, int, nanosleep, (const timespec* t, timespec* r), (t, r))
KORVATH_COUNTED (noteSleep, int, clock_nanosleep, (clockid_t c, int f, const timespec* t, timespec* r), (c, f, t, r))
KORVATH_COUNTED (noteSleep, int, usleep, (useconds_t u), (u))
KORVATH_COUNTED (noteSleep, unsigned int, sleep, (unsigned int s), (s))
KORVATH_COUNTED (noteSleep, int, sched_yield, (), ())
#undef KORVATH_COUNTED

#if ! defined(__SANITIZE_ADDRESS__)
// glibc's own entry points, so that C allocations on the audio thread are seen too.
extern "C" void* __libc_malloc (std::size_t) noexcept;
extern "C" void* __libc_calloc (std::size_t, std::size_t) noexcept;
extern "C" void* __libc_realloc (void*, std::size_t) noexcept;
extern "C" void __libc_free (void*) noexcept;

// Calls glibc by name instead of through next, because dlsym may itself allocate and would then
// re-enter this function.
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

// Counts as one allocation and no free, whether the block grows, shrinks or moves.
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

extern "C" void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

extern "C" void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

extern "C" int posix_memalign (void** pointer, std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    // The alignment must be a multiple of the pointer size and a power of two: with 8-byte
    // pointers, 4 fails the first test, 24 passes it but fails the second (24 & 23 is 16), and 64
    // passes both. A refused call leaves *pointer untouched, yet has already been counted.
    if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    *pointer = __libc_memalign (alignment, size);
    return *pointer != nullptr ? 0 : ENOMEM;
}

extern "C" void* valloc (std::size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign ((std::size_t) sysconf (_SC_PAGESIZE), size);
}
#endif

// The replacements cover the single, array, nothrow and aligned forms together, so that each block
// comes from the malloc family and can go back through release.
void* operator new (std::size_t size) { return orThrow (allocate (size)); }
void* operator new[] (std::size_t size) { return orThrow (allocate (size)); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return orThrow (allocateAligned (size, a)); }
void* operator new[] (std::size_t size, std::align_val_t a) { return orThrow (allocateAligned (size, a)); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAligned (size, a); }

// Size and alignment are ignored in the forms below, since free needs only the pointer.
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
