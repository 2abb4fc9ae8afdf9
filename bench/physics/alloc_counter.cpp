// bench/physics/alloc_counter.cpp
// Counts heap allocations of the whole process (our code, the standard
// library and Bullet alike) by standing in front of glibc's malloc. Not
// available under AddressSanitizer, which owns malloc itself.
#include "bench/physics/alloc_counter.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>

namespace {
std::atomic<long> g_count{0};
std::atomic<bool> g_trace{false};
thread_local bool t_inTrace = false;
}

#if defined(__SANITIZE_ADDRESS__)
long AllocationCount() { return -1; }
void SetAllocationTrace(bool) {}
#else
namespace {
void Count() {
    g_count.fetch_add(1, std::memory_order_relaxed);
    if (!g_trace.load(std::memory_order_relaxed) || t_inTrace) return;
    t_inTrace = true;
    void* frames[64];
    int n = backtrace(frames, 64);
    static const char kHead[] = "--- allocation\n";
    [[maybe_unused]] ssize_t w = write(2, kHead, sizeof kHead - 1);
    backtrace_symbols_fd(frames, n, 2);
    t_inTrace = false;
}
}  // namespace

void SetAllocationTrace(bool on) {
    if (on) {
        // backtrace loads libgcc on its first call, which allocates.
        void* frames[2];
        t_inTrace = true;
        backtrace(frames, 2);
        t_inTrace = false;
    }
    g_trace = on;
}

extern "C" {
void* __libc_malloc(std::size_t n);
void* __libc_calloc(std::size_t n, std::size_t size);
void* __libc_realloc(void* p, std::size_t n);

void* malloc(std::size_t n) {
    Count();
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
    Count();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
    Count();
    return __libc_realloc(p, n);
}
}
long AllocationCount() { return g_count.load(std::memory_order_relaxed); }
#endif
