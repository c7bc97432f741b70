#pragma once
// Counts heap allocations made by the whole program: the global operator new and the C
// allocator (malloc, calloc, realloc, aligned allocations) are replaced, so what Bullet,
// Detour, Mesa or OpenAL allocate with malloc is counted as well.

#include <cstdint>

namespace AllocationCounter
{
// Every allocation, whoever made it.
uint64_t Count();
// Those made through operator new: C++ code, ours among it, but no C library.
uint64_t NewCount();
}  // namespace AllocationCounter
