#include "AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

// glibc's own allocator entry points: the replacements below count, then forward to them.
extern "C"
{
    void* __libc_malloc(size_t size);
    void* __libc_calloc(size_t count, size_t size);
    void* __libc_realloc(void* p, size_t size);
    void* __libc_memalign(size_t alignment, size_t size);
}

namespace
{
// Constant-initialised, so allocations made before main (by any library) are counted
// safely too; benchmarks read differences.
constinit std::atomic<uint64_t> allocations{0};
constinit std::atomic<uint64_t> newAllocations{0};

inline void Counted()
{
    allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

uint64_t AllocationCounter::Count()
{
    return allocations.load(std::memory_order_relaxed);
}

uint64_t AllocationCounter::NewCount()
{
    return newAllocations.load(std::memory_order_relaxed);
}

// The sanitizers bring their own allocator; replacing malloc under them would hand
// their free() memory they never made, so there only operator new is counted.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool COUNTS_MALLOC = false;
#else
constexpr bool COUNTS_MALLOC = true;
extern "C"
{
    void* malloc(size_t size)
    {
        Counted();
        return __libc_malloc(size);
    }

    void* calloc(size_t count, size_t size)
    {
        Counted();
        return __libc_calloc(count, size);
    }

    void* realloc(void* p, size_t size)
    {
        // Shrinking to nothing frees; everything else may hand out a new block.
        if (size != 0 || !p)
            Counted();
        return __libc_realloc(p, size);
    }

    void* memalign(size_t alignment, size_t size)
    {
        Counted();
        return __libc_memalign(alignment, size);
    }

    void* aligned_alloc(size_t alignment, size_t size)
    {
        Counted();
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** out, size_t alignment, size_t size)
    {
        if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        Counted();
        void* p = __libc_memalign(alignment, size);
        if (!p)
            return ENOMEM;
        *out = p;
        return 0;
    }
}
#endif

// operator new goes through malloc, counted there when it is replaced: each allocation once.
void* operator new(std::size_t size)
{
    newAllocations.fetch_add(1, std::memory_order_relaxed);
    if (!COUNTS_MALLOC)
        Counted();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
