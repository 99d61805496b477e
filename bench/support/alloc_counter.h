#pragma once
// Counts heap allocations made through the global operator new (replaced in alloc_counter.cpp).
#include <cstddef>
#include <cstdint>

namespace bench {
uint64_t allocationCount();
uint64_t allocatedBytes();
} // namespace bench
