// engine/core/testing/alloc_counter.h
// Counts heap allocations of the whole process, for tests and benchmarks
// that check a hot path allocates nothing. Linking the rs_alloc_counter
// library replaces every form of operator new; outside AddressSanitizer
// (which owns malloc) it also stands in front of malloc, calloc and realloc,
// so allocations of C code (Bullet allocates through malloc) count too.
// Each allocation counts once.
#pragma once

namespace rs {

// Heap allocations so far in this process.
long AllocationCount();
// Whether malloc and its kin are counted (false under AddressSanitizer:
// only operator new is).
bool AllocationCountSeesMalloc();

// While on, every counted allocation writes a backtrace to stderr (to find
// where a steady frame still allocates). Off at start.
void SetAllocationTrace(bool on);

// Allocations made while fn runs.
template <class Fn>
long AllocationsIn(Fn&& fn) {
    const long before = AllocationCount();
    fn();
    return AllocationCount() - before;
}

}  // namespace rs
