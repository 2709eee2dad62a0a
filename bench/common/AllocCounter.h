// Counts heap allocations in a benchmark program (link AllocCounter.cpp into it).
#pragma once
#include <cstdint>

namespace benchutil {
uint64_t AllocationCount();
}
