// Counts heap allocations in a benchmark program (link AllocCounter.cpp into it).
#pragma once
#include <cstdint>

namespace benchutil {
uint64_t AllocationCount();
// While on, and when CALMORA_ALLOC_TRACE is set in the environment, every allocation
// writes its call stack to stderr (raw addresses: `addr2line -f -C -e BINARY +OFFSET`
// names them), so the source of a counted allocation can be found.
void TraceAllocations(bool on);
}  // namespace benchutil
