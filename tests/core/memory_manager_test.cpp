// tests/core/memory_manager_test.cpp: pool choice, headed blocks, reallocation and the totals.
#include "core/memory_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Sanitizer builds start with pools off; these tests switch them on for their own scope.
class PoolsOn {
public:
    PoolsOn() : was(MemoryManager_PoolsEnabled()) { MemoryManager_SetPoolsEnabled(true); }
    ~PoolsOn() { MemoryManager_SetPoolsEnabled(was); }

private:
    bool was;
};

TEST(MemoryManager, ZeroSizeAndNull) {
    EXPECT_EQ(MEM_ALLOC(0), nullptr);
    MemoryManager_Free(nullptr);
    EXPECT_EQ(MemoryManager_Alloc(0xFFFFFFF0u, __FILE__, __LINE__, false), nullptr);
    EXPECT_EQ(MemoryManager_Alloc(size_t(1) << 33, __FILE__, __LINE__, false), nullptr);
}

TEST(MemoryManager, SizeClasses) {
    PoolsOn pools;
    struct Case {
        size_t size;
        int poolBlock;  // 0: headed heap block
    };
    const Case cases[] = {{1, 8}, {8, 8}, {9, 16}, {32, 32}, {100, 128}, {256, 256},
                          {257, 0}, {16383, 0}, {16384, 16384}, {16385, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        void* p = MEM_ALLOC(c.size);
        ASSERT_NE(p, nullptr);
        CBucketBase* pool = MemoryManager_FindPool(p);
        if (c.poolBlock) {
            ASSERT_NE(pool, nullptr);
            EXPECT_EQ(pool->BlockSize(), c.poolBlock);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % uintptr_t(c.poolBlock), 0u);
            EXPECT_FALSE(MemoryManager_IsBlock(p));
        } else {
            EXPECT_EQ(pool, nullptr);
            EXPECT_TRUE(MemoryManager_IsBlock(p));
        }
        MemoryManager_Free(p);
    }
}

// Two pools grown well past their first pages, by turns, so that their later pages lie side by side
// in the huge-page runs: each block is found in its own pool and keeps what was written in it, a
// growth carries it to the next pool, and the pools' counts come back where they started.
TEST(MemoryManager, PoolsGrownPastTheirFirstPagesKeepTheirBlocksApart) {
    PoolsOn pools;
    constexpr int kPairs = 3 * int(memory_detail::kPlainPoolBytes) / 128;
    std::vector<std::pair<uint32_t*, size_t>> blocks;
    for (int i = 0; i < kPairs; ++i) {
        for (size_t size : {size_t(64), size_t(128)}) {
            auto* words = static_cast<uint32_t*>(MEM_ALLOC(size));
            ASSERT_NE(words, nullptr);
            for (size_t w = 0; w < size / 4; ++w) words[w] = uint32_t(blocks.size());
            blocks.emplace_back(words, size);
        }
    }
    CBucketBase* pool64 = MemoryManager_FindPool(blocks[0].first);
    CBucketBase* pool128 = MemoryManager_FindPool(blocks[1].first);
    ASSERT_TRUE(pool64 && pool128);
    const int32_t used64 = pool64->usedCount - kPairs, used128 = pool128->usedCount - kPairs;
    for (size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(i);
        const auto [words, size] = blocks[i];
        ASSERT_EQ(MemoryManager_FindPool(words), size == 64 ? pool64 : pool128);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(words) % size, 0u);
        ASSERT_EQ(words[0], uint32_t(i));
        ASSERT_EQ(words[size / 4 - 1], uint32_t(i));
    }
    auto* grown = static_cast<uint32_t*>(MEM_REALLOC(blocks.back().first, 200));
    EXPECT_EQ(MemoryManager_FindPool(grown)->BlockSize(), 256);
    EXPECT_EQ(grown[31], uint32_t(blocks.size() - 1));
    EXPECT_EQ(grown[40], 0u);
    blocks.back().first = grown;
    for (const auto& b : blocks) MemoryManager_Free(b.first);
    EXPECT_EQ(pool64->usedCount, used64);
    EXPECT_EQ(pool128->usedCount, used128);
}

TEST(MemoryManager, BytesInUseCountLargeBlocksOnly) {
    PoolsOn pools;
    MemoryTotals before = MemoryManager_GetTotals();
    void* big = MEM_ALLOC(1000);
    MemoryTotals during = MemoryManager_GetTotals();
    EXPECT_EQ(during.bytesInUse - before.bytesInUse, 1000);
    EXPECT_EQ(during.blocksInUse - before.blocksInUse, 1);
    void* small = MEM_ALLOC(10);
    EXPECT_EQ(MemoryManager_GetTotals().bytesInUse, during.bytesInUse);
    MemoryManager_Free(small);
    MemoryManager_Free(big);
    EXPECT_EQ(MemoryManager_GetTotals().bytesInUse, before.bytesInUse);
}

TEST(MemoryManager, ReallocGrowsWithClearedTailAndNeverShrinks) {
    PoolsOn pools;
    auto* p = static_cast<unsigned char*>(MEM_ALLOC(10));
    std::memset(p, 0xAB, 10);
    EXPECT_EQ(MEM_REALLOC(p, 5), p);
    EXPECT_EQ(MEM_REALLOC(p, 0), p);
    auto* q = static_cast<unsigned char*>(MEM_REALLOC(p, 20));
    ASSERT_NE(q, nullptr);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(q[i], 0xAB);
    for (int i = 16; i < 20; ++i) EXPECT_EQ(q[i], 0);
    EXPECT_EQ(MemoryManager_FindPool(q)->BlockSize(), 32);

    auto* big = static_cast<unsigned char*>(MEM_REALLOC(q, 5000));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(big[i], 0xAB);
    for (int i = 32; i < 5000; ++i) ASSERT_EQ(big[i], 0);

    // A large block grown large keeps its bytes and clears only what it gained; the count follows.
    std::memset(big, 0xCD, 5000);
    const int64_t beforeGrow = MemoryManager_GetTotals().bytesInUse;
    auto* bigger = static_cast<unsigned char*>(MEM_REALLOC(big, 1 << 20));
    ASSERT_NE(bigger, nullptr);
    EXPECT_TRUE(MemoryManager_IsBlock(bigger));
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(bigger[i], 0xCD);
    for (int i = 5000; i < (1 << 20); ++i) ASSERT_EQ(bigger[i], 0);
    EXPECT_EQ(MemoryManager_GetTotals().bytesInUse - beforeGrow, (1 << 20) - 5000);
    MemoryManager_Free(bigger);
    EXPECT_EQ(MemoryManager_GetTotals().bytesInUse, beforeGrow - 5000);

    auto* fresh = static_cast<unsigned char*>(MEM_REALLOC(nullptr, 300));
    for (int i = 0; i < 300; ++i) ASSERT_EQ(fresh[i], 0);
    MemoryManager_Free(fresh);
}

TEST(MemoryManager, PrivatePoolTakesOnlyItsOwnBlocks) {
    static CBucket<16, 4096, false> pool;  // static: its pages are never freed and must stay reachable
    pool.Init();
    void* a = pool.Alloc(false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(a)[15], 0x78);  // a new page is filled with 0x78
    EXPECT_EQ(pool.usedCount, 1);
    void* outside = std::malloc(32);
    EXPECT_FALSE(pool.Free(outside));
    std::free(outside);
    EXPECT_TRUE(pool.Free(a));
    EXPECT_EQ(pool.usedCount, 0);
    EXPECT_TRUE(pool.CheckFreeList());
}

// A page's blocks come from its highest down, a freed one first, each written only when taken yet
// reading as a page filled with 0x78 and linked whole would: its first word the block below it.
TEST(MemoryManager, PoolPageHandsOutBlocksFromTheTopAfterFreedOnes) {
    static CBucket<64, 4096, false> pool;
    pool.Init();
    auto take = [] { return reinterpret_cast<uintptr_t>(pool.Alloc(false)); };
    const uintptr_t a = take(), b = take(), c = take();
    EXPECT_EQ(b, a - 64);
    EXPECT_EQ(c, b - 64);
    EXPECT_EQ(*reinterpret_cast<uintptr_t*>(a), b);
    for (int i = 8; i < 64; ++i) ASSERT_EQ(reinterpret_cast<unsigned char*>(a)[i], 0x78) << i;
    pool.Free(reinterpret_cast<void*>(b));
    EXPECT_EQ(take(), b);
    EXPECT_EQ(take(), c - 64);
    // 4096-byte pages hold 63 blocks: the lowest links to none, and the next comes from a new page.
    uintptr_t lowest = 0;
    for (int i = 4; i < 63; ++i) lowest = take();
    EXPECT_EQ(*reinterpret_cast<uintptr_t*>(lowest), 0u);
    const uintptr_t next = take();
    EXPECT_TRUE(next < lowest - 4096 || next > a);
    EXPECT_EQ(pool.usedCount, 64);
    EXPECT_TRUE(pool.CheckFreeList());
}

TEST(MemoryManager, PoolBlockFreedTwiceIsCaught) {
    PoolsOn pools;
    void* p = MEM_ALLOC(24);
    MemoryManager_Free(p);
#if defined(ENGINE_ASAN)
    EXPECT_DEATH(MemoryManager_Free(p), "freed twice");
#endif
}

// Threads allocate pool and headed blocks, grow some, free some themselves and hand the rest to a
// neighbour to free. A block shared by two threads shows as a broken fill; the counts of pools and
// headed blocks come back where they started.
TEST(MemoryManager, ThreadsAllocateAndFreeAcrossEachOther) {
    PoolsOn pools;
    constexpr int kThreads = 4;
    constexpr int kBlocksEach = 3000;
    constexpr int kKeptEach = 48;  // own blocks live at once
    const size_t kSizes[] = {8, 24, 64, 100, 256, 300, 16384, 2000};

    struct Block {
        unsigned char* p;
        size_t size;
        unsigned char fill;
    };
    struct Handoff {
        std::mutex m;
        std::deque<Block> blocks;
        std::atomic<bool> producerDone{false};
    };
    Handoff handoff[kThreads];

    // One probe block per pooled size names its pool, whose used count is then compared.
    std::vector<CBucketBase*> poolsSeen;
    for (size_t size : kSizes) {
        void* probe = MEM_ALLOC(size);
        if (CBucketBase* pool = MemoryManager_FindPool(probe)) poolsSeen.push_back(pool);
        MemoryManager_Free(probe);
    }
    std::vector<int32_t> usedBefore;
    for (CBucketBase* pool : poolsSeen) usedBefore.push_back(pool->usedCount);
    const MemoryTotals before = MemoryManager_GetTotals();

    std::atomic<int> broken{0};
    auto intact = [&](const Block& b) {
        for (size_t i = 0; i < b.size; ++i) {
            if (b.p[i] != b.fill) return false;
        }
        return true;
    };
    auto release = [&](const Block& b) {
        if (!intact(b)) broken.fetch_add(1);
        MemoryManager_Free(b.p);
    };

    std::atomic<int> started{0};
    auto work = [&](int self) {
        started.fetch_add(1);
        while (started.load() < kThreads) std::this_thread::yield();
        Handoff& out = handoff[(self + 1) % kThreads];
        Handoff& in = handoff[self];
        std::deque<Block> kept;
        for (int i = 0; i < kBlocksEach; ++i) {
            Block b{nullptr, kSizes[(i + self) % 8], static_cast<unsigned char>(self * 64 + i % 61 + 1)};
            b.p = static_cast<unsigned char*>(i % 3 ? MEM_ALLOC(b.size) : MEM_ALLOC_CLEAR(b.size));
            std::memset(b.p, b.fill, b.size);
            if (i % 7 == 0) {
                // Pool to pool, pool to headed and headed to headed, the kept bytes checked.
                const size_t grown = b.size * 2 + 8;
                auto* q = static_cast<unsigned char*>(MEM_REALLOC(b.p, grown));
                if (!intact(Block{q, b.size, b.fill})) broken.fetch_add(1);
                std::memset(q, b.fill, grown);
                b = Block{q, grown, b.fill};
            }
            if (i % 2) {
                std::lock_guard<std::mutex> guard(out.m);
                out.blocks.push_back(b);
            } else {
                kept.push_back(b);
                if (kept.size() > size_t(kKeptEach)) {
                    release(kept.front());
                    kept.pop_front();
                }
            }
            // Free what the neighbour handed over so far.
            std::deque<Block> taken;
            {
                std::lock_guard<std::mutex> guard(in.m);
                taken.swap(in.blocks);
            }
            for (const Block& t : taken) release(t);
        }
        for (const Block& k : kept) release(k);
        out.producerDone = true;
        // The neighbour may still be handing blocks over: take them until it says it is done.
        for (;;) {
            const bool done = in.producerDone.load();
            std::deque<Block> taken;
            {
                std::lock_guard<std::mutex> guard(in.m);
                taken.swap(in.blocks);
            }
            for (const Block& t : taken) release(t);
            if (done && taken.empty()) break;
            if (taken.empty()) std::this_thread::yield();
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
    for (std::thread& t : threads) t.join();

    EXPECT_EQ(broken.load(), 0);
    for (size_t i = 0; i < poolsSeen.size(); ++i) EXPECT_EQ(poolsSeen[i]->usedCount, usedBefore[i]) << "pool " << i;
    const MemoryTotals after = MemoryManager_GetTotals();
    EXPECT_EQ(after.blocksInUse, before.blocksInUse);
    EXPECT_EQ(after.bytesInUse, before.bytesInUse);
}

TEST(MemoryManager, ForeignPointerGoesToTheHeap) {
    void* p = std::malloc(64);
    MemoryManager_Free(p);  // not an error; must not crash or leak
}

}  // namespace
