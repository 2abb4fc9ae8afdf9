// engine/core/testing/alloc_counter.cpp
#include "engine/core/testing/alloc_counter.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
// Replaces the global allocation functions so that requests bump one process-wide counter, which
// AllocationCount reads. The operator new forms count first and then call Raw or RawAligned, which
// go past the counted malloc where it is replaced, so one request is not counted twice. The
// operator delete forms end in free, so the raw functions must return memory that free accepts.
// With tracing on, Count also prints a backtrace.
#define RS_COUNT_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RS_COUNT_MALLOC 0
#endif
#endif
#ifndef RS_COUNT_MALLOC
#define RS_COUNT_MALLOC 1
#endif

namespace {
std::atomic<long> g_count{0};
std::atomic<bool> g_trace{false};
// Set while this thread is inside the tracer. An allocation made by backtrace would otherwise
// enter Count again and recurse; other threads keep tracing.
thread_local bool t_inTrace = false;

void Count() {
    // Relaxed order is enough because the count publishes no other data.
    g_count.fetch_add(1, std::memory_order_relaxed);
    if (!g_trace.load(std::memory_order_relaxed) || t_inTrace) return;
    t_inTrace = true;
    void* frames[64];
    int n = backtrace(frames, 64);
    static const char kHead[] = "--- allocation\n";
    // Writing straight to descriptor 2 avoids stdio, which may allocate a buffer. The minus one
    // leaves out the terminating zero.
    [[maybe_unused]] ssize_t w = write(2, kHead, sizeof kHead - 1);
    backtrace_symbols_fd(frames, n, 2);
    t_inTrace = false;
}
}  // namespace

#if RS_COUNT_MALLOC
extern "C" {
void* __libc_malloc(std::size_t n);
void* __libc_calloc(std::size_t n, std::size_t size);
void* __libc_realloc(void* p, std::size_t n);
void* __libc_memalign(std::size_t align, std::size_t n);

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
namespace {
// operator new counts itself and goes past the counted malloc.
void* Raw(std::size_t n) { return __libc_malloc(n ? n : 1); }
// A request for zero bytes becomes one, because operator new must not return null for size zero.
void* RawAligned(std::size_t n, std::size_t align) { return __libc_memalign(align, n ? n : 1); }
}  // namespace
#else
namespace {
void* Raw(std::size_t n) { return std::malloc(n ? n : 1); }
void* RawAligned(std::size_t n, std::size_t align) {
    // aligned_alloc wants a multiple of the alignment, so the size is rounded up: 20 bytes at 16
    // gives 35 / 16 * 16 = 32.
    return std::aligned_alloc(align, ((n ? n : 1) + align - 1) / align * align);
}
}  // namespace
#endif

namespace {
void* CountedNew(std::size_t n) {
    Count();
    if (void* p = Raw(n)) return p;
    throw std::bad_alloc();
}
void* CountedAlignedNew(std::size_t n, std::align_val_t a) {
    Count();
    if (void* p = RawAligned(n, static_cast<std::size_t>(a))) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return CountedNew(n); }
void* operator new[](std::size_t n) { return CountedNew(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    Count();
    return Raw(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    Count();
    return Raw(n);
}
void* operator new(std::size_t n, std::align_val_t a) { return CountedAlignedNew(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return CountedAlignedNew(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace rs {

long AllocationCount() { return g_count.load(std::memory_order_relaxed); }
bool AllocationCountSeesMalloc() { return RS_COUNT_MALLOC != 0; }

void SetAllocationTrace(bool on) {
    if (on) {
        // backtrace loads libgcc on its first call, which allocates.
        void* frames[2];
        // The guard keeps this warm-up call out of the trace even when tracing is already on.
        t_inTrace = true;
        backtrace(frames, 2);
        t_inTrace = false;
    }
    g_trace = on;
}

}  // namespace rs
