// tests/core/block_pool_test.cpp: the block pool's carving order, alignment, reuse and ownership.
#include "core/block_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

// Static: a pool's pages are never freed and must stay reachable.
CBlockPool<384, 128, 4096> SmallPages;  // ten blocks a page: the page's tail is never carved
CBlockPool<64, 64, 4096> LinePages;
CBlockPool<512, 64, 3 * 4096, 64> GappedPages;  // 4 KB runs with a line between
CBlockPool<512, 64, 4096, 64> OneRunPages;

template <typename Pool>
std::vector<uintptr_t> Take(Pool& pool, int count) {
    std::vector<uintptr_t> blocks;
    for (int i = 0; i < count; ++i) blocks.push_back(reinterpret_cast<uintptr_t>(pool.Alloc()));
    return blocks;
}

TEST(BlockPool, CarvesAlignedBlocksInAddressOrderPageAfterPage) {
    const std::vector<uintptr_t> blocks = Take(SmallPages, 25);  // three pages
    int newPages = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(blocks[i] % 128, 0u);
        EXPECT_TRUE(SmallPages.Owns(reinterpret_cast<void*>(blocks[i])));
        EXPECT_TRUE(SmallPages.Owns(reinterpret_cast<void*>(blocks[i] + 383)));
        if (i % 10 == 0) {
            ++newPages;
        } else {
            EXPECT_EQ(blocks[i], blocks[i - 1] + 384);  // the next block of the same page
        }
    }
    EXPECT_EQ(newPages, 3);
    EXPECT_EQ(std::set<uintptr_t>(blocks.begin(), blocks.end()).size(), blocks.size());
    EXPECT_EQ(SmallPages.usedCount, 25);
    for (uintptr_t b : blocks) SmallPages.Free(reinterpret_cast<void*>(b));
    EXPECT_EQ(SmallPages.usedCount, 0);
}

TEST(BlockPool, HandsOutFreedBlocksNewestFirstBeforeCarving) {
    const std::vector<uintptr_t> first = Take(LinePages, 3);
    LinePages.Free(reinterpret_cast<void*>(first[0]));
    LinePages.Free(reinterpret_cast<void*>(first[2]));
    EXPECT_EQ(LinePages.usedCount, 1);
    const std::vector<uintptr_t> again = Take(LinePages, 3);
    EXPECT_EQ(again[0], first[2]);
    EXPECT_EQ(again[1], first[0]);
    EXPECT_EQ(again[2], first[2] + 64);  // then carving goes on where it stopped
    EXPECT_EQ(LinePages.usedCount, 4);
    for (uintptr_t b : {first[1], again[0], again[1], again[2]}) LinePages.Free(reinterpret_cast<void*>(b));
}

TEST(BlockPool, LeavesALineAfterEachRunOfFourKilobytes) {
    // Runs of eight 512-byte blocks; a page of three runs has room for 24 blocks without the gaps,
    // 23 with them. A page of one run ends where its gap would begin.
    const std::vector<uintptr_t> three = Take(GappedPages, 25);
    const std::vector<uintptr_t> one = Take(OneRunPages, 17);
    for (const auto& [blocks, pageBlocks] : {std::pair{three, 23}, std::pair{one, 8}}) {
        SCOPED_TRACE(pageBlocks);
        for (size_t i = 0; i < blocks.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(blocks[i] % 64, 0u);
            EXPECT_TRUE(GappedPages.Owns(reinterpret_cast<void*>(blocks[i] + 511)) ||
                        OneRunPages.Owns(reinterpret_cast<void*>(blocks[i] + 511)));
            const size_t inPage = i % size_t(pageBlocks);
            if (inPage == 0) continue;
            EXPECT_EQ(blocks[i] - blocks[i - 1], inPage % 8 == 0 ? 512u + 64u : 512u);
        }
        EXPECT_NE(blocks[size_t(pageBlocks)], blocks[size_t(pageBlocks) - 1] + 512 + (pageBlocks % 8 == 0 ? 64 : 0));
    }
    for (uintptr_t b : three) GappedPages.Free(reinterpret_cast<void*>(b));
    for (uintptr_t b : one) OneRunPages.Free(reinterpret_cast<void*>(b));
}

TEST(BlockPool, OwnsNothingOutsideItsPages) {
    const int onTheStack = 0;
    EXPECT_FALSE(LinePages.Owns(&onTheStack));
    EXPECT_FALSE(LinePages.Owns(nullptr));
#if defined(ENGINE_ASAN)
    void* block = LinePages.Alloc();
    LinePages.Free(block);
    EXPECT_DEATH(LinePages.Free(block), "freed twice");
#endif
}

}  // namespace
