// core/memory_manager.h: the engine's one allocator: size-class pools, headed large blocks, one lock.
#pragma once

#include <cstddef>
#include <cstdint>

// AddressSanitizer is on: g++ says so with a macro, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_ASAN 1
#endif
#endif

#if defined(ENGINE_ASAN)
#include <sanitizer/asan_interface.h>
// Free pool blocks are poisoned, so use after free and double free are caught inside pools too.
#define MEM_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define MEM_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#define MEM_IS_POISONED(p) (__asan_address_is_poisoned(p) != 0)
#else
#define MEM_POISON(p, n) ((void)(p), (void)(n))
#define MEM_UNPOISON(p, n) ((void)(p), (void)(n))
#define MEM_IS_POISONED(p) ((void)(p), false)
#endif

// Every engine allocation names its source file and line; they document the owner and are not stored.
void* MemoryManager_Alloc(size_t size, const char* file, int line, bool clear);
void* MemoryManager_AllocRaw(size_t size, const char* file, int line, bool clear);
// A pool block for the size, or null when no pool serves it or pools are off.
void* MemoryManager_PoolAlloc(size_t size, bool clear);
void MemoryManager_Free(void* block);
// Grows a block (never shrinks it); the grown part is cleared.
void* MemoryManager_Realloc(void* block, size_t size, const char* file, int line);
// The same growth, but the bytes past the old size are left as they come: for callers that write
// every byte they will read.
void* MemoryManager_ReallocUncleared(void* block, size_t size, const char* file, int line);
void* MemoryManager_ReallocPtr(void** blockPtr, size_t size, const char* file, int line);
bool MemoryManager_IsBlock(const void* p);
// True for any block the manager handed out, pooled or headed.
bool MemoryManager_Owns(const void* p);

class CBucketBase;
CBucketBase* MemoryManager_FindPool(const void* p);

// Turns the pools on, except in sanitizer builds, where every block starts as a heap block so that
// leaks are seen; tests of the pools turn them on with MemoryManager_SetPoolsEnabled.
void MemoryManager_Init();
void MemoryManager_SetPoolsEnabled(bool enabled);
bool MemoryManager_PoolsEnabled();
void MemoryManager_PrintTotal();
void MemoryManager_BeginTag(const char* label);
void MemoryManager_EndTag();
void MemoryManager_OnMainLoopStart();
void MemoryManager_NextFrame();
void MemoryManager_LogEvent(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void MemoryManager_OutOfMemory(size_t size);
void MemoryManager_FlagPoolCorruption();
[[noreturn]] void MemoryManager_FlagDoubleFree(void* block);
// Called for every new page of a private pool.
void MemoryManager_OnPoolPage(void* page);

struct MemoryTotals {
    int64_t bytesInUse;  // live large blocks only; pool blocks are not counted
    int32_t blocksInUse;
    int64_t frameCount;
    bool poolCorruption;
};
MemoryTotals MemoryManager_GetTotals();

#define MEM_ALLOC(size) MemoryManager_Alloc((size), __FILE__, __LINE__, false)
#define MEM_ALLOC_CLEAR(size) MemoryManager_Alloc((size), __FILE__, __LINE__, true)
#define MEM_REALLOC(block, size) MemoryManager_Realloc((block), (size), __FILE__, __LINE__)

// Per-module forwarders: the file argument names the module.
inline void* Code_Alloc(size_t size, int line) { return MemoryManager_Alloc(size, "Code_Main", line, false); }
inline void* Code_Realloc(void* p, size_t size, int line) { return MemoryManager_Realloc(p, size, "Code_Main", line); }
inline void Code_Free(void* p) { MemoryManager_Free(p); }
inline void VM_Free(void* p) { MemoryManager_Free(p); }

// ---- Pools --------------------------------------------------------------------------------------

// A pool of fixed-size blocks carved from pages that are never returned to the heap.
// Page layout: {next page, owning pool} then blocks, the first at (page + 16 + block size)
// rounded down to the block size, so every block is aligned to its size.
class CBucketBase {
public:
    virtual ~CBucketBase() = default;
    virtual void Init() = 0;
    virtual bool CheckFreeList() = 0;
    virtual int BlockSize() const = 0;
    virtual bool Free(void* block) = 0;

    // Free of a block known to be one of this pool's, of blockSize bytes: what Free does once the
    // block is found to be the pool's, without the virtual call.
    void FreeOwnBlock(void* block, int blockSize) {
        if (MEM_IS_POISONED(block)) MemoryManager_FlagDoubleFree(block);
        *static_cast<void**>(block) = freeHead;
        MEM_POISON(block, blockSize);
        freeHead = block;
        --usedCount;
        ++freeCount;
    }

    void* pageHead = nullptr;
    void* freeHead = nullptr;  // a free block's first word is the next free block
    int32_t usedCount = 0;
    int32_t freeCount = 0;
    size_t pagedBytes = 0;     // the pages' block bytes so far
};

namespace memory_detail {
constexpr size_t kPageHeaderBytes = 2 * sizeof(void*);
// A pool's pages come from the heap, one by one, until it holds this many bytes of them; past that
// they come from AllocBulkPage, so a small game's pools take no huge page.
constexpr size_t kPlainPoolBytes = size_t(1) << 20;
void* AllocPage(size_t bytes);
// A page cut from runs kept for grown pools, advised as transparent huge pages: one fault and one
// TLB entry cover 2 MB of blocks. Aligned to 64 bytes; never freed; never null.
void* AllocBulkPage(size_t bytes);
// Where a pool that holds pagedBytes of pages takes its next page of `bytes`.
inline void* AllocPoolPage(size_t bytes, size_t pagedBytes) {
    return pagedBytes < kPlainPoolBytes ? AllocPage(bytes) : AllocBulkPage(bytes);
}
// Records a registered page of blocks of blockSize in the page table (caller holds the manager's lock).
void RegisterPage(void* start, size_t bytes, int blockSize);
}  // namespace memory_detail

template <int kBlockSize, int kPageBytes, bool kRegistered>
class CBucket final : public CBucketBase {
    static_assert((kBlockSize & (kBlockSize - 1)) == 0 && kBlockSize >= 8, "block size is a power of two");

public:
    static constexpr size_t kAllocBytes = size_t(kPageBytes) + kBlockSize + memory_detail::kPageHeaderBytes;

    void Init() override {
        pageHead = nullptr;
        freeHead = nullptr;
        usedCount = 0;
        freeCount = 0;
        pagedBytes = 0;
        carveNext = 0;
        carveLeft = 0;
    }

    bool CheckFreeList() override {
        for (void* b = freeHead; b;) {
            if (!Owns(b)) {
                MemoryManager_FlagPoolCorruption();
                return false;
            }
            MEM_UNPOISON(b, sizeof(void*));
            void* next = *static_cast<void**>(b);
            MEM_POISON(b, kBlockSize);
            b = next;
        }
        return true;
    }

    int BlockSize() const override { return kBlockSize; }

    bool Free(void* block) override {
        if (!kRegistered && !Owns(block)) return false;
        FreeOwnBlock(block, kBlockSize);
        return true;
    }

    void* Alloc(bool clear) {
        void* block = freeHead;
        if (block) {
            MEM_UNPOISON(block, kBlockSize);
            freeHead = *static_cast<void**>(block);
        } else {
            block = Carve();
            if (!block) return nullptr;
        }
        --freeCount;
        ++usedCount;
        if (clear) __builtin_memset(block, 0, kBlockSize);
        return block;
    }

    bool Owns(const void* p) const {
        auto addr = reinterpret_cast<uintptr_t>(p);
        for (void* page = pageHead; page; page = *static_cast<void**>(page)) {
            auto start = reinterpret_cast<uintptr_t>(page) + memory_detail::kPageHeaderBytes;
            if (addr >= start && addr < start + kPageBytes) return true;
        }
        return false;
    }

private:
    // A page's blocks are handed out from its highest down, after every freed block, and each reads
    // as it would had the whole page been filled with 0x78 and linked at once (its first word the
    // block below, none for the lowest); but a block is written only once it is asked for, so a
    // page's memory is faulted in as far as it is used.
    void* Carve() {
        if (carveLeft == 0 && !AddPage()) return nullptr;
        auto* block = reinterpret_cast<uint8_t*>(carveNext);
        MEM_UNPOISON(block, kBlockSize);
        __builtin_memset(block, 0x78, kBlockSize);
        *reinterpret_cast<void**>(block) = --carveLeft ? block - kBlockSize : nullptr;
        carveNext -= kBlockSize;
        return block;
    }

    bool AddPage() {
        auto* page = static_cast<uint8_t*>(memory_detail::AllocPoolPage(kAllocBytes, pagedBytes));
        if (!page) return false;
        pagedBytes += kPageBytes;
        reinterpret_cast<void**>(page)[0] = pageHead;
        reinterpret_cast<void**>(page)[1] = this;
        pageHead = page;
        if (kRegistered) {
            memory_detail::RegisterPage(page, kAllocBytes, kBlockSize);
        } else {
            MemoryManager_OnPoolPage(page);
        }
        uintptr_t first = (reinterpret_cast<uintptr_t>(page) + memory_detail::kPageHeaderBytes + kBlockSize) &
                          ~uintptr_t(kBlockSize - 1);
        constexpr int kBlocks = kPageBytes / kBlockSize - 1;
        MEM_POISON(reinterpret_cast<void*>(first), size_t(kBlocks) * kBlockSize);
        carveNext = first + uintptr_t(kBlocks - 1) * kBlockSize;
        carveLeft = kBlocks;
        freeCount += kBlocks;
        return true;
    }

    uintptr_t carveNext = 0;  // the newest page's highest block not handed out yet
    int32_t carveLeft = 0;    // its blocks not handed out yet
};
