// engine/physics/private/bullet_memory.cpp
// Bullet's heap, recycled. Bullet allocates everything through its aligned
// allocator: pair caches, collision algorithms' child arrays, manifolds,
// solver arrays, tree nodes, broadphase proxies. A steady world still frees
// and allocates every step (a compound pair coming into overlap gets a new
// pair cache; a trigger's contact test makes and drops an algorithm), so
// every freed block waits in a free list of its size class and the next
// request of that class takes it: once a fight has warmed up, stepping asks
// malloc for nothing. Blocks above the largest class go straight to malloc.
//
// Installed before main (no Bullet object exists yet, so every block Bullet
// frees was handed out here) and kept for the whole process; the idle blocks
// are released at exit, and a block freed after that goes back to malloc.
// One lock guards the lists, so worlds on other threads are safe.
//
// Under AddressSanitizer the pool is off: a recycled block would hide a
// use after free, and a block's slack an overflow. Bullet then uses its own
// allocator, which ASan watches.
#include <LinearMath/btAlignedAllocator.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define RS_BULLET_POOL 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RS_BULLET_POOL 1
#endif
#endif
#ifndef RS_BULLET_POOL
#define RS_BULLET_POOL 1
#endif

#if RS_BULLET_POOL
namespace {

// Size classes are powers of two from 2^kMinShift to 2^kMaxShift bytes.
constexpr int kMinShift = 5;
constexpr int kMaxShift = 24;
constexpr int kClasses = kMaxShift - kMinShift + 1;
constexpr uint32_t kDirect = 0xffffffffu;  // not pooled: freed to malloc
constexpr size_t kHeader = 16;             // keeps the block 16-byte aligned

// Written just before the block handed to Bullet.
struct Header {
    void* raw;     // what malloc returned (null: a block of the reserve)
    uint32_t cls;  // size class, or kDirect
    uint32_t pad;
};
static_assert(sizeof(Header) <= kHeader);

struct FreeBlock {
    FreeBlock* next;
};

// A reserve in static storage for the small classes, carved on a class's
// first requests before malloc is asked: the first fight's peak of pairs
// and manifolds needs no malloc, and a page of it is touched only once a
// block on it is handed out. Its blocks carry no malloc block and are never
// handed back.
constexpr int kReservedClasses = 12;  // 32 B to 64 KiB
constexpr int ReserveCount(int cls) { return cls < 7 ? 1024 : 32; }
constexpr size_t ReserveOffset(int cls) {
    size_t n = 0;
    for (int c = 0; c < cls; ++c) n += static_cast<size_t>(ReserveCount(c)) * (size_t{1} << (c + kMinShift));
    return n;
}
alignas(16) unsigned char g_reserve[ReserveOffset(kReservedClasses)];

struct Pool {
    std::mutex lock;
    FreeBlock* lists[kClasses] = {};
    int carved[kReservedClasses] = {};  // blocks of the reserve handed out, per class
    bool open = true;                   // false once released at exit
};

// Never destroyed (Bullet objects with static lifetime may free into it late).
Pool& ThePool() {
    alignas(Pool) static unsigned char storage[sizeof(Pool)];
    static Pool* pool = new (storage) Pool();
    return *pool;
}

uint32_t ClassOf(size_t size) {
    size_t need = size + kHeader;
    int shift = kMinShift;
    while (shift <= kMaxShift && (size_t{1} << shift) < need) ++shift;
    return shift > kMaxShift ? kDirect : static_cast<uint32_t>(shift - kMinShift);
}

Header* HeaderOf(void* block) { return reinterpret_cast<Header*>(static_cast<unsigned char*>(block) - kHeader); }

void* Place(void* raw, uintptr_t at, uint32_t cls) {
    auto* block = reinterpret_cast<void*>(at);
    Header* h = HeaderOf(block);
    h->raw = raw;
    h->cls = cls;
    return block;
}

void* Allocate(size_t size, int alignment) {
    size_t align = alignment > 0 ? static_cast<size_t>(alignment) : 16;
    if (align <= kHeader) {
        uint32_t cls = ClassOf(size);
        if (cls != kDirect) {
            Pool& pool = ThePool();
            {
                std::lock_guard<std::mutex> hold(pool.lock);
                if (FreeBlock* b = pool.lists[cls]) {
                    pool.lists[cls] = b->next;
                    return b;
                }
                if (cls < kReservedClasses && pool.carved[cls] < ReserveCount(static_cast<int>(cls))) {
                    size_t at = ReserveOffset(static_cast<int>(cls)) +
                                static_cast<size_t>(pool.carved[cls]++) * (size_t{1} << (cls + kMinShift));
                    return Place(nullptr, reinterpret_cast<uintptr_t>(g_reserve + at) + kHeader, cls);
                }
            }
            void* raw = std::malloc(size_t{1} << (cls + kMinShift));
            if (!raw) return nullptr;
            return Place(raw, reinterpret_cast<uintptr_t>(raw) + kHeader, cls);
        }
    }
    void* raw = std::malloc(size + align + kHeader);
    if (!raw) return nullptr;
    uintptr_t at = (reinterpret_cast<uintptr_t>(raw) + kHeader + align - 1) & ~(uintptr_t{align} - 1);
    return Place(raw, at, kDirect);
}

void Free(void* block) {
    if (!block) return;
    Header* h = HeaderOf(block);
    if (h->cls != kDirect) {
        Pool& pool = ThePool();
        std::lock_guard<std::mutex> hold(pool.lock);
        if (pool.open) {
            auto* b = static_cast<FreeBlock*>(block);
            b->next = pool.lists[h->cls];
            pool.lists[h->cls] = b;
            return;
        }
    }
    std::free(h->raw);
}

// Installs the pool before main and releases its idle blocks at exit.
struct Install {
    Install() {
        ThePool();
        btAlignedAllocSetCustomAligned(Allocate, Free);
    }
    ~Install() {
        Pool& pool = ThePool();
        std::lock_guard<std::mutex> hold(pool.lock);
        pool.open = false;
        for (FreeBlock*& list : pool.lists) {
            while (list) {
                FreeBlock* b = list;
                list = b->next;
                std::free(HeaderOf(b)->raw);
            }
        }
    }
} g_install;

}  // namespace
#endif

namespace rs::phys {
// Referenced from the world so the linker keeps this file (and its
// installer) in every program that makes a world.
bool BulletMemoryPooled() { return RS_BULLET_POOL != 0; }
}  // namespace rs::phys
