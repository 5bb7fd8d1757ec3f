// core/block_pool.h: a pool of fixed-size blocks carved from kept pages in address order, as they are first asked for.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory_manager.h"

// Blocks of kBlockSize bytes on boundaries of kAlign, from pages of kPageBytes that are kept once
// made. A page is written only as far as blocks were taken from it, so its memory is faulted in as
// it is used, not all at once; blocks taken one after another lie one after another. Past its first
// pages a pool's pages lie in huge pages (memory_detail::AllocPoolPage). A freed block is handed out
// again before a new one is carved. One thread only.
template <size_t kBlockSize, size_t kAlign, size_t kPageBytes>
class CBlockPool {
    static_assert((kAlign & (kAlign - 1)) == 0 && kBlockSize % kAlign == 0 && kBlockSize >= sizeof(void*),
                  "blocks are whole multiples of a power-of-two boundary and hold the free list's link");
    static_assert(kPageBytes >= kBlockSize, "a page holds a block");

public:
    // Never null: a page that cannot be had ends the process.
    void* Alloc() {
        void* block = freeHead;
        if (block) {
            MEM_UNPOISON(block, kBlockSize);
            freeHead = *static_cast<void**>(block);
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
        *static_cast<void**>(block) = freeHead;
        MEM_POISON(block, kBlockSize);
        freeHead = block;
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
    // A page's header sits in front of its blocks, in the same heap block.
    struct Page {
        Page* next;
        uintptr_t first;  // the first block's address
    };

    void AddPage() {
        auto* raw = static_cast<uint8_t*>(memory_detail::AllocPoolPage(sizeof(Page) + kAlign + kPageBytes, pagedBytes));
        pagedBytes += kPageBytes;
        auto* page = reinterpret_cast<Page*>(raw);
        page->first = (reinterpret_cast<uintptr_t>(raw) + sizeof(Page) + kAlign - 1) & ~uintptr_t(kAlign - 1);
        page->next = pages;
        pages = page;
        carve = page->first;
        carveEnd = page->first + kPageBytes / kBlockSize * kBlockSize;
        MEM_POISON(reinterpret_cast<void*>(carve), carveEnd - carve);
        MemoryManager_OnPoolPage(raw);
    }

    void* freeHead = nullptr;  // a free block's first word is the next free block
    uintptr_t carve = 0;       // the newest page's first block never handed out
    uintptr_t carveEnd = 0;
    Page* pages = nullptr;
    size_t pagedBytes = 0;     // the pages' bytes so far
};
