// core/memory_manager.cpp: pools for small blocks, headed heap blocks for the rest, under "MemoryManagerMutex".
#include "core/memory_manager.h"

#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "core/console.h"
#include "core/mutex.h"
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
    uintptr_t end;  // last byte of the allocation
};

struct ManagerState {
    CBucket<8, 131072, true> pool8;
    CBucket<16, 262144, true> pool16;
    CBucket<32, 262144, true> pool32;
    CBucket<64, 524288, true> pool64;
    CBucket<128, 524288, true> pool128;
    CBucket<256, 1048576, true> pool256;
    CBucket<16384, 262144, true> pool16384;
    PageBounds* pages = nullptr;
    int pageCount = 0;
    int pageCapacity = 0;
    bool poolsEnabled = false;
    bool poolsInitialised = false;
    Mutex* lock = nullptr;
    int64_t bytesInUse = 0;
    int32_t blocksInUse = 0;
    bool poolCorruption = false;
    int64_t frameCount = 0;
};

ManagerState& State() {
    // Constructed on first use: allocations may come from other static initialisers.
    static ManagerState* state = new ManagerState();
    return *state;
}

Mutex& Lock() {
    ManagerState& s = State();
    if (!s.lock) s.lock = new Mutex("MemoryManagerMutex");
    return *s.lock;
}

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

void RegisterPage(void* start, size_t bytes) {
    ManagerState& s = State();
    if (s.pageCount + 1 >= s.pageCapacity) {
        int capacity = s.pageCapacity * 3 / 2;
        auto* grown = static_cast<PageBounds*>(std::realloc(s.pages, sizeof(PageBounds) * size_t(capacity)));
        if (!grown) MemoryManager_OutOfMemory(sizeof(PageBounds) * size_t(capacity));
        s.pages = grown;
        s.pageCapacity = capacity;
    }
    PageBounds b{reinterpret_cast<uintptr_t>(start), reinterpret_cast<uintptr_t>(start) + bytes - 1};
    int at = s.pageCount;
    while (at > 0 && s.pages[at - 1].start > b.start) {
        s.pages[at] = s.pages[at - 1];
        --at;
    }
    s.pages[at] = b;
    ++s.pageCount;
}

}  // namespace memory_detail

void MemoryManager_Init() {
#ifndef ENGINE_POOLS_OFF_AT_START
    State().poolsEnabled = true;
#endif
    Lock();
}

void MemoryManager_SetPoolsEnabled(bool enabled) {
    MutexGuard guard(Lock());
    State().poolsEnabled = enabled;
}

bool MemoryManager_PoolsEnabled() { return State().poolsEnabled; }

void* MemoryManager_PoolAlloc(size_t size, bool clear) {
    ManagerState& s = State();
    // Checked on every request (not only before the first) so that pools can be switched off again.
    if (!s.poolsEnabled) return nullptr;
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

void* MemoryManager_AllocRaw(size_t size, const char* /*file*/, int /*line*/, bool clear) {
    MutexGuard guard(Lock());
    void* block = MemoryManager_PoolAlloc(size, clear);
    if (block) return block;
    if (size > kMaxRequest - 1) return nullptr;  // size + 16 would reach 0xFFFFFFFF
    // calloc: fresh pages from the system come cleared, so a large cleared block costs no pass.
    auto* raw = static_cast<uint32_t*>(clear ? std::calloc(1, size + kHeaderBytes) : std::malloc(size + kHeaderBytes));
    if (!raw) MemoryManager_OutOfMemory(size);
    raw[0] = uint32_t(size);
    raw[1] = kHeaderMagic1;
    raw[2] = kHeaderMagic2;
    raw[3] = 0;
    ManagerState& s = State();
    s.bytesInUse += int64_t(size);
    ++s.blocksInUse;
    return reinterpret_cast<uint8_t*>(raw) + kHeaderBytes;
}

void* MemoryManager_Alloc(size_t size, const char* file, int line, bool clear) {
    if (size == 0) return nullptr;
    return MemoryManager_AllocRaw(size, file, line, clear);
}

CBucketBase* MemoryManager_FindPool(const void* p) {
    ManagerState& s = State();
    if (s.pageCount == 0) return nullptr;
    auto addr = reinterpret_cast<uintptr_t>(p);
    // First page whose end is not below p; p belongs to it only when it lies past the page start.
    int lo = 0, hi = s.pageCount;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (s.pages[mid].end < addr) lo = mid + 1; else hi = mid;
    }
    if (lo == s.pageCount || addr <= s.pages[lo].start) return nullptr;
    return reinterpret_cast<CBucketBase**>(s.pages[lo].start)[1];
}

void MemoryManager_Free(void* block) {
    if (!block) return;
    MutexGuard guard(Lock());
    if (CBucketBase* pool = MemoryManager_FindPool(block)) {
        if (pool->Free(block)) return;
    }
    if (HasHeader(block)) {
        uint32_t* h = HeaderOf(block);
        ManagerState& s = State();
        s.bytesInUse -= h[0];
        --s.blocksInUse;
        h[1] = 0;  // a second free of the same block must not look headed
        std::free(h);
        return;
    }
    std::free(block);
}

bool MemoryManager_IsBlock(const void* p) {
    if (!p) return false;
    MutexGuard guard(Lock());
    if (MemoryManager_FindPool(p)) return false;
    return HasHeader(p);
}

bool MemoryManager_Owns(const void* p) {
    if (!p) return false;
    MutexGuard guard(Lock());
    return MemoryManager_FindPool(p) != nullptr || HasHeader(p);
}

namespace {

void* Grow(void* block, size_t size, const char* file, int line, bool clear) {
    if (!block) {
        if (size == 0) return nullptr;
        return MemoryManager_Alloc(size, file, line, clear);
    }
    MutexGuard guard(Lock());
    size_t oldSize;
    bool headed = false;
    if (CBucketBase* pool = MemoryManager_FindPool(block)) {
        oldSize = size_t(pool->BlockSize());
    } else if (HasHeader(block)) {
        oldSize = HeaderOf(block)[0];
        headed = true;
    } else {
        DebugConsole->Output("Why are we reallocing a block that we didn't alloc?!\n");
        assert(!"realloc of a block the memory manager did not allocate");
        return nullptr;
    }
    if (size <= oldSize) return block;
    const bool pooledSize = State().poolsEnabled && (size <= 256 || size == 16384);
    if (headed && !pooledSize && size <= kMaxRequest - 1) {
        // Large to large: the system heap may grow the block in place; only the new tail is cleared.
        auto* raw = static_cast<uint32_t*>(std::realloc(HeaderOf(block), size + kHeaderBytes));
        if (!raw) MemoryManager_OutOfMemory(size);
        raw[0] = uint32_t(size);
        auto* grown = reinterpret_cast<uint8_t*>(raw) + kHeaderBytes;
        if (clear) std::memset(grown + oldSize, 0, size - oldSize);
        State().bytesInUse += int64_t(size - oldSize);
        return grown;
    }
    void* grown = MemoryManager_Alloc(size, file, line, clear);
    if (!grown) return nullptr;
    std::memcpy(grown, block, oldSize);
    MemoryManager_Free(block);
    return grown;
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
    MutexGuard guard(Lock());
    ManagerState& s = State();
    return MemoryTotals{s.bytesInUse, s.blocksInUse, s.frameCount, s.poolCorruption};
}

void MemoryManager_OutOfMemory(size_t size) {
    if (!RunnerHeadless) System_ShowMessageBox("Fatal Memory Error", "Out of Memory!");
    std::printf("Out of Memory allocating %zu bytes\n", size);
    std::fflush(stdout);
    std::_Exit(-1);
}
