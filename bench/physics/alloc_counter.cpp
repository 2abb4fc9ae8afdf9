// bench/physics/alloc_counter.cpp
// Counts heap allocations of the whole process (our code, the standard
// library and Bullet alike) by standing in front of glibc's malloc. Not
// available under AddressSanitizer, which owns malloc itself.
#include "bench/physics/alloc_counter.h"

#include <atomic>
#include <cstddef>

namespace {
std::atomic<long> g_count{0};
}

#if defined(__SANITIZE_ADDRESS__)
long AllocationCount() { return -1; }
#else
extern "C" {
void* __libc_malloc(std::size_t n);
void* __libc_calloc(std::size_t n, std::size_t size);
void* __libc_realloc(void* p, std::size_t n);

void* malloc(std::size_t n) {
    g_count.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
    g_count.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
    g_count.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
}
long AllocationCount() { return g_count.load(std::memory_order_relaxed); }
#endif
