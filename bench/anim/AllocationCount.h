#pragma once
// Heap allocations made so far by the whole benchmark program (global operator new is replaced).

#include <cstdint>

namespace AllocationCount
{
uint64_t Now();
} // namespace AllocationCount
