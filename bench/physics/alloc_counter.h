// bench/physics/alloc_counter.h
#pragma once

// Heap allocations so far in this process; -1 when they cannot be counted.
long AllocationCount();
