#pragma once
// Counts heap allocations made by the whole program, through a replaced global operator new.

#include <cstdint>

namespace AllocationCounter
{
uint64_t Count();
}  // namespace AllocationCounter
