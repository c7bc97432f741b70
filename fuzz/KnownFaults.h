#pragma once
// Lets a fuzz run look past faults that are already known, so that new ones are not buried
// under thousands of copies of the old: STREETPAINT_FUZZ_SKIP=overflow,deep,huge skips
// inputs holding a number JSON cannot store (1e999), nesting deeper than 400 levels, or a
// finite number beyond 1e15. Unset, nothing is skipped and every fault is reported.

#include <string_view>

bool SkipKnownFault(std::string_view text);
