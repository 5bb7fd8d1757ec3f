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
