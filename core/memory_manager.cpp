// core/memory_manager.cpp: pools for small blocks, headed heap blocks for the rest, under one short lock ("MemoryManagerMutex").
#include "core/memory_manager.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/mman.h>

#include "core/console.h"
#include "core/spin_lock.h"
#include "core/runner_settings.h"
#include "host/system/system.h"

namespace {

constexpr uint32_t kHeaderMagic1 = 0xDEADC0DE;
constexpr uint32_t kHeaderMagic2 = 0xBAADB00B;
constexpr size_t kHeaderBytes = 16;
// Sizes are 32-bit in the block header; anything that cannot be headed is refused.
constexpr size_t kMaxRequest = 0xFFFFFFFFu - kHeaderBytes;

struct PageBounds {
    uintptr_t start;
    uintptr_t end;      // last byte of the allocation
    CBucketBase* pool;  // the owner the page's header names
    int blockSize;      // the pool's
};

struct ManagerState {
    CBucket<8, 131072, true> pool8;
    CBucket<16, 262144, true> pool16;
    CBucket<32, 262144, true> pool32;
    CBucket<64, 524288, true> pool64;
    CBucket<128, 524288, true> pool128;
    CBucket<256, 1048576, true> pool256;
    CBucket<16384, 262144, true> pool16384;
    PageBounds* pages = nullptr;  // sorted by start
    int pageCount = 0;
    int pageCapacity = 0;
    // The page the last lookup found: frees tend to come in runs from one page. The empty entry
    // spans nothing.
    PageBounds lastPage{0, 0, nullptr, 0};
    // Read without the lock to skip it for sizes no pool serves; changed under it.
    std::atomic<bool> poolsEnabled{false};
    bool poolsInitialised = false;
    // "MemoryManagerMutex": never taken twice by one thread, so a spin lock that is one atomic
    // instruction each way. Held only around pool and count updates; the system heap, safe for
    // threads itself, is called outside it.
    CSpinLock lock;
    int64_t bytesInUse = 0;
    int32_t blocksInUse = 0;
    bool poolCorruption = false;
    int64_t frameCount = 0;
};

// Constant-initialised, so it exists before any static initialiser allocates, and never destroyed,
// so blocks freed at exit still find their pools.
union StateStorage {
    constexpr StateStorage() : state() {}
    ~StateStorage() {}
    ManagerState state;
};
constinit StateStorage Storage;

inline ManagerState& State() { return Storage.state; }

// The sizes some pool serves, whether or not pools are on.
inline bool PooledSize(size_t size) { return size <= 256 || size == 16384; }

uint32_t* HeaderOf(const void* block) {
    return reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(static_cast<const uint8_t*>(block)) - kHeaderBytes);
}

// Reads the 16 bytes in front of any pointer on purpose, foreign ones included.
__attribute__((no_sanitize("address"))) bool HasHeader(const void* block) {
    // Pool blocks of 8 and 16 bytes sit at least 16 bytes into their page, so the read stays in memory
    // the manager owns; any other foreign pointer is handed to the heap as it is.
    const uint32_t* h = HeaderOf(block);
    return h[1] == kHeaderMagic1 && h[2] == kHeaderMagic2;
}

void OnNewHandler() { MemoryManager_OutOfMemory(0); }

// Grown pools' pages, cut one after another from runs of whole 2 MB huge pages. A run is a heap
// block, so the leak checker still reads the pointers the blocks hold; its untouched huge pages take
// no memory. Its own lock: a registered pool asks for a page holding the manager's.
constexpr size_t kHugePageBytes = size_t(2) << 20;
constexpr size_t kBulkRunBytes = size_t(32) << 20;
struct BulkRuns {
    uintptr_t next = 0;  // the current run's first byte not handed out
    uintptr_t end = 0;
    CSpinLock lock;
};
constinit BulkRuns Bulk;

// Runs before the engine's own static objects (init_priority), so pools and the lock exist before
// any engine allocation and before any second thread.
struct EarlyInit {
    EarlyInit() {
        std::set_new_handler(OnNewHandler);
#ifdef __GLIBC__
        // Blocks of a megabyte or more get mappings of their own, handed back to the system when
        // freed, so pictures decoded at load time do not stay in the heap. At the heap's top, up to
        // 32 MB of freed heap stays mapped: a large array or buffer rebuilt every step grows into
        // pages it already has instead of faulting fresh ones in. Both fixed values also end the
        // heap's own adjustment of them, which moves them with every large block freed.
        mallopt(M_MMAP_THRESHOLD, 1 << 20);
        mallopt(M_TRIM_THRESHOLD, 32 << 20);
#endif
        MemoryManager_Init();
    }
};
__attribute__((init_priority(101))) EarlyInit MemoryManagerEarlyInit;

}  // namespace

namespace memory_detail {

void* AllocPage(size_t bytes) {
    void* page = std::malloc(bytes);
    if (!page) MemoryManager_OutOfMemory(bytes);
    return page;
}

void* AllocBulkPage(size_t bytes) {
    bytes = (bytes + 63) & ~size_t(63);
    Bulk.lock.Lock();
    if (Bulk.end - Bulk.next < bytes) {
        const size_t runBytes = std::max(kBulkRunBytes, (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1));
        void* run = std::aligned_alloc(kHugePageBytes, runBytes);
        if (!run) {
            Bulk.lock.Unlock();
            MemoryManager_OutOfMemory(runBytes);
        }
        // Only advice: where the system keeps no huge pages the run is plain memory.
        madvise(run, runBytes, MADV_HUGEPAGE);
        Bulk.next = reinterpret_cast<uintptr_t>(run);
        Bulk.end = Bulk.next + runBytes;
    }
    void* page = reinterpret_cast<void*>(Bulk.next);
    Bulk.next += bytes;
    Bulk.lock.Unlock();
    return page;
}

void RegisterPage(void* start, size_t bytes, int blockSize) {
    ManagerState& s = State();
    if (s.pageCount + 1 >= s.pageCapacity) {
        int capacity = s.pageCapacity * 3 / 2;
        auto* grown = static_cast<PageBounds*>(std::realloc(s.pages, sizeof(PageBounds) * size_t(capacity)));
        if (!grown) MemoryManager_OutOfMemory(sizeof(PageBounds) * size_t(capacity));
        s.pages = grown;
        s.pageCapacity = capacity;
    }
    PageBounds b{reinterpret_cast<uintptr_t>(start), reinterpret_cast<uintptr_t>(start) + bytes - 1,
                 static_cast<CBucketBase**>(start)[1], blockSize};
    int at = s.pageCount;
    while (at > 0 && s.pages[at - 1].start > b.start) {
        s.pages[at] = s.pages[at - 1];
        --at;
    }
    s.pages[at] = b;
    ++s.pageCount;
}

}  // namespace memory_detail

namespace {

// The callers of these hold the lock.

__attribute__((always_inline)) inline void* PoolAllocLocked(ManagerState& s, size_t size, bool clear) {
    // Checked on every request (not only before the first) so that pools can be switched off again.
    if (!s.poolsEnabled.load(std::memory_order_relaxed)) return nullptr;
    if (!s.poolsInitialised) {
        s.pageCapacity = 16;
        s.pages = static_cast<PageBounds*>(std::malloc(sizeof(PageBounds) * 16));
        if (!s.pages) MemoryManager_OutOfMemory(sizeof(PageBounds) * 16);
        s.pageCount = 0;
        s.pool8.Init();
        s.pool16.Init();
        s.pool32.Init();
        s.pool64.Init();
        s.pool128.Init();
        s.pool256.Init();
        s.pool16384.Init();
        s.poolsInitialised = true;
    }
    if (size <= 8) return s.pool8.Alloc(clear);
    if (size <= 16) return s.pool16.Alloc(clear);
    if (size <= 32) return s.pool32.Alloc(clear);
    if (size <= 64) return s.pool64.Alloc(clear);
    if (size <= 128) return s.pool128.Alloc(clear);
    if (size <= 256) return s.pool256.Alloc(clear);
    if (size == 16384) return s.pool16384.Alloc(clear);
    return nullptr;
}

// True when p lies in the page past its first byte.
inline bool InPage(const PageBounds& page, uintptr_t p) { return p - page.start - 1 < page.end - page.start; }

// The registered page holding p, or null.
const PageBounds* FindPageLocked(ManagerState& s, const void* p) {
    auto addr = reinterpret_cast<uintptr_t>(p);
    if (InPage(s.lastPage, addr)) return &s.lastPage;
    if (s.pageCount == 0) return nullptr;
    // First page whose end is not below p; p belongs to it only when it lies past the page start.
    // Halving without branches: each step keeps the half that still holds that page.
    const PageBounds* base = s.pages;
    for (size_t n = size_t(s.pageCount); n > 1;) {
        size_t half = n / 2;
        base = base[half].end < addr ? base + half : base;
        n -= half;
    }
    base += base->end < addr;
    if (base == s.pages + s.pageCount || addr <= base->start) return nullptr;
    s.lastPage = *base;
    return base;
}

CBucketBase* FindPoolLocked(ManagerState& s, const void* p) {
    const PageBounds* page = FindPageLocked(s, p);
    return page ? page->pool : nullptr;
}

// Takes the block's header out of the counts; the caller hands it to the heap after the lock.
void UncountHeadedLocked(ManagerState& s, uint32_t* h) {
    s.bytesInUse -= h[0];
    --s.blocksInUse;
    h[1] = 0;  // a second free of the same block must not look headed
}

}  // namespace

void MemoryManager_Init() {
#ifndef ENGINE_POOLS_OFF_AT_START
    State().poolsEnabled.store(true, std::memory_order_relaxed);
#endif
}

void MemoryManager_SetPoolsEnabled(bool enabled) {
    ManagerState& s = State();
    SpinLockGuard guard(s.lock);
    s.poolsEnabled.store(enabled, std::memory_order_relaxed);
}

bool MemoryManager_PoolsEnabled() { return State().poolsEnabled.load(std::memory_order_relaxed); }

void* MemoryManager_PoolAlloc(size_t size, bool clear) {
    ManagerState& s = State();
    SpinLockGuard guard(s.lock);
    return PoolAllocLocked(s, size, clear);
}

namespace {

// A headed block from the system heap.
__attribute__((noinline)) void* AllocHeaded(ManagerState& s, size_t size, bool clear) {
    if (size > kMaxRequest - 1) return nullptr;  // size + 16 would reach 0xFFFFFFFF
    // calloc: fresh pages from the system come cleared, so a large cleared block costs no pass.
    auto* raw = static_cast<uint32_t*>(clear ? std::calloc(1, size + kHeaderBytes) : std::malloc(size + kHeaderBytes));
    if (!raw) MemoryManager_OutOfMemory(size);
    raw[0] = uint32_t(size);
    raw[1] = kHeaderMagic1;
    raw[2] = kHeaderMagic2;
    raw[3] = 0;
    {
        SpinLockGuard guard(s.lock);
        s.bytesInUse += int64_t(size);
        ++s.blocksInUse;
    }
    return reinterpret_cast<uint8_t*>(raw) + kHeaderBytes;
}

// Inlined into every entry that allocates, so a pool block costs no call.
__attribute__((always_inline)) inline void* AllocBlock(size_t size, bool clear) {
    ManagerState& s = State();
    if (PooledSize(size) && s.poolsEnabled.load(std::memory_order_relaxed)) {
        s.lock.Lock();
        void* block = PoolAllocLocked(s, size, clear);
        s.lock.Unlock();
        if (block) return block;
    }
    return AllocHeaded(s, size, clear);
}

}  // namespace

void* MemoryManager_AllocRaw(size_t size, const char* /*file*/, int /*line*/, bool clear) { return AllocBlock(size, clear); }

void* MemoryManager_Alloc(size_t size, const char* /*file*/, int /*line*/, bool clear) {
    if (size == 0) return nullptr;
    return AllocBlock(size, clear);
}

CBucketBase* MemoryManager_FindPool(const void* p) {
    ManagerState& s = State();
    SpinLockGuard guard(s.lock);
    return FindPoolLocked(s, p);
}

void MemoryManager_Free(void* block) {
    if (!block) return;
    ManagerState& s = State();
    s.lock.Lock();
    if (const PageBounds* page = FindPageLocked(s, block)) {
        // A registered pool takes every block of its pages.
        page->pool->FreeOwnBlock(block, page->blockSize);
        s.lock.Unlock();
        return;
    }
    if (HasHeader(block)) {
        uint32_t* h = HeaderOf(block);
        UncountHeadedLocked(s, h);
        s.lock.Unlock();
        std::free(h);
        return;
    }
    s.lock.Unlock();
    std::free(block);
}

bool MemoryManager_IsBlock(const void* p) {
    if (!p) return false;
    ManagerState& s = State();
    SpinLockGuard guard(s.lock);
    if (FindPoolLocked(s, p)) return false;
    return HasHeader(p);
}

bool MemoryManager_Owns(const void* p) {
    if (!p) return false;
    ManagerState& s = State();
    SpinLockGuard guard(s.lock);
    return FindPoolLocked(s, p) != nullptr || HasHeader(p);
}

namespace {

__attribute__((noinline)) void* GrowBlock(void* block, size_t size, const char* file, int line, bool clear) {
    ManagerState& s = State();
    size_t oldSize;
    bool headed = false;
    s.lock.Lock();
    if (CBucketBase* pool = FindPoolLocked(s, block)) {
        oldSize = size_t(pool->BlockSize());
    } else if (HasHeader(block)) {
        oldSize = HeaderOf(block)[0];
        headed = true;
    } else {
        s.lock.Unlock();
        DebugConsole->Output("Why are we reallocing a block that we didn't alloc?!\n");
        assert(!"realloc of a block the memory manager did not allocate");
        return nullptr;
    }
    s.lock.Unlock();
    // The block is the caller's from here: only the counts need the lock again.
    if (size <= oldSize) return block;
    const bool pooledSize = s.poolsEnabled.load(std::memory_order_relaxed) && PooledSize(size);
    if (headed && !pooledSize && size <= kMaxRequest - 1) {
        // Large to large: the system heap may grow the block in place; only the new tail is cleared.
        auto* raw = static_cast<uint32_t*>(std::realloc(HeaderOf(block), size + kHeaderBytes));
        if (!raw) MemoryManager_OutOfMemory(size);
        raw[0] = uint32_t(size);
        auto* grown = reinterpret_cast<uint8_t*>(raw) + kHeaderBytes;
        if (clear) std::memset(grown + oldSize, 0, size - oldSize);
        SpinLockGuard guard(s.lock);
        s.bytesInUse += int64_t(size - oldSize);
        return grown;
    }
    void* grown = MemoryManager_Alloc(size, file, line, clear);
    if (!grown) return nullptr;
    std::memcpy(grown, block, oldSize);
    MemoryManager_Free(block);
    return grown;
}

// A null block is a fresh one, kept out of the growing path so that it costs no more than an allocation.
__attribute__((always_inline)) inline void* Grow(void* block, size_t size, const char* file, int line, bool clear) {
    if (!block) {
        if (size == 0) return nullptr;
        return AllocBlock(size, clear);
    }
    return GrowBlock(block, size, file, line, clear);
}

}  // namespace

void* MemoryManager_Realloc(void* block, size_t size, const char* file, int line) { return Grow(block, size, file, line, true); }

void* MemoryManager_ReallocUncleared(void* block, size_t size, const char* file, int line) {
    return Grow(block, size, file, line, false);
}

void* MemoryManager_ReallocPtr(void** blockPtr, size_t size, const char* file, int line) {
    *blockPtr = MemoryManager_Realloc(*blockPtr, size, file, line);
    return *blockPtr;
}

void MemoryManager_PrintTotal() {
    ManagerState& s = State();
    OutputConsole->Output("Total memory used = %d(0x%08lx) bytes\n", int(s.bytesInUse), (unsigned long)s.bytesInUse);
}

void MemoryManager_BeginTag(const char* /*label*/) {}
void MemoryManager_EndTag() {}
void MemoryManager_OnMainLoopStart() {}
void MemoryManager_OnPoolPage(void* /*page*/) {}

void MemoryManager_NextFrame() { ++State().frameCount; }

void MemoryManager_LogEvent(const char* /*format*/, ...) {
    // No memory log is ever opened in this system.
}

void MemoryManager_FlagPoolCorruption() {
    State().poolCorruption = true;
    std::fprintf(stderr, "Memory pool corruption detected\n");
    std::_Exit(-1);
}

void MemoryManager_FlagDoubleFree(void* block) {
    std::fprintf(stderr, "Memory pool block %p freed twice\n", block);
    std::abort();
}

MemoryTotals MemoryManager_GetTotals() {
    ManagerState& s = State();
    SpinLockGuard guard(s.lock);
    return MemoryTotals{s.bytesInUse, s.blocksInUse, s.frameCount, s.poolCorruption};
}

void MemoryManager_OutOfMemory(size_t size) {
    // Reached from inside the lock too (a pool's new page): the message box may allocate.
    if (State().lock.HeldByThisThread()) State().lock.Unlock();
    if (!RunnerHeadless) System_ShowMessageBox("Fatal Memory Error", "Out of Memory!");
    std::printf("Out of Memory allocating %zu bytes\n", size);
    std::fflush(stdout);
    std::_Exit(-1);
}
