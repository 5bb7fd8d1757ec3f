// core/block_pool.h: a pool of fixed-size blocks carved from kept pages in address order, as they are first asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/memory_manager.h"

// Blocks of kBlockSize bytes on boundaries of kAlign, from pages of kPageBytes that are kept once
// made. A page is written only as far as blocks were taken from it, so its memory is faulted in as
// it is used, not all at once; blocks taken one after another lie one after another. Past its first
// pages a pool's pages lie in huge pages (memory_detail::AllocPoolPage). A freed block is handed out
// again before a new one is carved, the newest first. One thread only.
//
// Freed blocks of a line or more are kept in an array, not linked through their first words: a
// burst of allocations then reads no freed block to find the next, where each was a miss that
// waited for the one before, and the block a few allocations on starts loading ahead of its use.
// Smaller blocks link through themselves, as an array would cost half their size again.
template <size_t kBlockSize, size_t kAlign, size_t kPageBytes>
class CBlockPool {
    static_assert((kAlign & (kAlign - 1)) == 0 && kBlockSize % kAlign == 0 && kBlockSize >= sizeof(void*),
                  "blocks are whole multiples of a power-of-two boundary and hold the free list's link");
    static_assert(kPageBytes >= kBlockSize, "a page holds a block");

public:
    // Never null: a page that cannot be had ends the process.
    void* Alloc() {
        void* block;
        if constexpr (kStacked) {
            block = freeCount > 0 ? freeStack[--freeCount] : nullptr;
            if (block && freeCount >= kLoadAhead) LoadForWriting(freeStack[freeCount - kLoadAhead]);
        } else {
            block = freeHead;
        }
        if (block) {
            MEM_UNPOISON(block, kBlockSize);
            if constexpr (!kStacked) freeHead = *static_cast<void**>(block);
        } else {
            if (carveEnd - carve < kBlockSize) AddPage();
            block = reinterpret_cast<void*>(carve);
            MEM_UNPOISON(block, kBlockSize);
            carve += kBlockSize;
        }
        ++usedCount;
        return block;
    }

    // The block must be one of this pool's, in use.
    void Free(void* block) {
        if (MEM_IS_POISONED(block)) MemoryManager_FlagDoubleFree(block);
        if constexpr (kStacked) {
            // The array holds every block carved: more free ones than that is a block freed twice.
            if (freeCount == freeCapacity) MemoryManager_FlagDoubleFree(block);
            freeStack[freeCount++] = block;
        } else {
            *static_cast<void**>(block) = freeHead;
        }
        MEM_POISON(block, kBlockSize);
        if constexpr (!kStacked) freeHead = block;
        --usedCount;
    }

    // True for an address inside one of the pool's pages (a walk over the pages).
    bool Owns(const void* p) const {
        const auto address = reinterpret_cast<uintptr_t>(p);
        for (const Page* page = pages; page; page = page->next) {
            if (address >= page->first && address < page->first + kPageBytes) return true;
        }
        return false;
    }

    int32_t usedCount = 0;

private:
    static constexpr bool kStacked = kBlockSize >= 64;
    // How many allocations ahead a freed block starts loading: enough to cover a miss while the
    // callers fill the blocks between.
    static constexpr size_t kLoadAhead = 4;
    static constexpr size_t kPageBlocks = kPageBytes / kBlockSize;

    static void LoadForWriting(const void* block) {
        for (size_t at = 0; at < kBlockSize; at += 64) __builtin_prefetch(static_cast<const char*>(block) + at, 1);
    }

    // A page's header sits in front of its blocks, in the same heap block.
    struct Page {
        Page* next;
        uintptr_t first;  // the first block's address
    };

    void AddPage() {
        if constexpr (kStacked) {
            // The array grows with the pages, so that a Free never has to.
            const size_t capacity = freeCapacity + kPageBlocks;
            auto* grown = static_cast<void**>(std::realloc(freeStack, capacity * sizeof(void*)));
            if (!grown) MemoryManager_OutOfMemory(capacity * sizeof(void*));
            freeStack = grown;
            freeCapacity = capacity;
        }
        auto* raw = static_cast<uint8_t*>(memory_detail::AllocPoolPage(sizeof(Page) + kAlign + kPageBytes, pagedBytes));
        pagedBytes += kPageBytes;
        auto* page = reinterpret_cast<Page*>(raw);
        page->first = (reinterpret_cast<uintptr_t>(raw) + sizeof(Page) + kAlign - 1) & ~uintptr_t(kAlign - 1);
        page->next = pages;
        pages = page;
        carve = page->first;
        carveEnd = page->first + kPageBlocks * kBlockSize;
        MEM_POISON(reinterpret_cast<void*>(carve), carveEnd - carve);
        MemoryManager_OnPoolPage(raw);
    }

    void* freeHead = nullptr;  // small blocks: a free block's first word is the next free block
    void** freeStack = nullptr;  // larger blocks: the free ones, the newest last
    size_t freeCount = 0;
    size_t freeCapacity = 0;
    uintptr_t carve = 0;       // the newest page's first block never handed out
    uintptr_t carveEnd = 0;
    Page* pages = nullptr;
    size_t pagedBytes = 0;     // the pages' bytes so far
};
