// bench/physics/alloc_counter.h
#pragma once

// Heap allocations so far in this process; -1 when they cannot be counted.
long AllocationCount();

// While on, every counted allocation writes a backtrace to stderr (to find
// where a steady frame still allocates). Off at start.
void SetAllocationTrace(bool on);
