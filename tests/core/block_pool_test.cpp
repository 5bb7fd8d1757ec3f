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
CBlockPool<16, 16, 4096> CellPages;  // small enough to keep its free blocks linked through themselves
// 64 KB pages: the first sixteen from the heap, the rest cut from the huge-page runs.
CBlockPool<512, 512, 0x10000> GrownPages;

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

template <typename Pool>
void ExpectNewestFirstBeforeCarving(Pool& pool, uintptr_t blockSize) {
    const std::vector<uintptr_t> first = Take(pool, 3);
    pool.Free(reinterpret_cast<void*>(first[0]));
    pool.Free(reinterpret_cast<void*>(first[2]));
    EXPECT_EQ(pool.usedCount, 1);
    const std::vector<uintptr_t> again = Take(pool, 3);
    EXPECT_EQ(again[0], first[2]);
    EXPECT_EQ(again[1], first[0]);
    EXPECT_EQ(again[2], first[2] + blockSize);  // then carving goes on where it stopped
    EXPECT_EQ(pool.usedCount, 4);
    for (uintptr_t b : {first[1], again[0], again[1], again[2]}) pool.Free(reinterpret_cast<void*>(b));
    EXPECT_EQ(pool.usedCount, 0);
}

// Freed blocks kept in an array (a line or more) and linked through themselves (smaller) alike.
TEST(BlockPool, HandsOutFreedBlocksNewestFirstBeforeCarving) {
    ExpectNewestFirstBeforeCarving(LinePages, 64);
    ExpectNewestFirstBeforeCarving(CellPages, 16);
}

// 4 MB of blocks, most of them on pages past the pool's first megabyte: every block is the pool's,
// aligned, apart from every other (each keeps what was written in it), and once all are freed the
// same blocks come back, on no new page.
TEST(BlockPool, GrowsPastItsHeapPagesAndReusesWhatItFreed) {
    static_assert(memory_detail::kPlainPoolBytes == 0x100000, "the count below reaches past it");
    constexpr int kCount = 4 * 0x100000 / 512;
    const std::vector<uintptr_t> blocks = Take(GrownPages, kCount);
    for (int i = 0; i < kCount; ++i) {
        auto* words = reinterpret_cast<uint32_t*>(blocks[size_t(i)]);
        for (int w = 0; w < 128; ++w) words[w] = uint32_t(i);
    }
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        const uintptr_t b = blocks[size_t(i)];
        ASSERT_EQ(b % 512, 0u);
        ASSERT_TRUE(GrownPages.Owns(reinterpret_cast<void*>(b + 511)));
        const auto* words = reinterpret_cast<const uint32_t*>(b);
        ASSERT_EQ(words[1], uint32_t(i));
        ASSERT_EQ(words[127], uint32_t(i));
    }
    EXPECT_EQ(GrownPages.usedCount, kCount);

    for (int i = 0; i < kCount; i += 2) GrownPages.Free(reinterpret_cast<void*>(blocks[size_t(i)]));
    for (int i = 1; i < kCount; i += 2) GrownPages.Free(reinterpret_cast<void*>(blocks[size_t(i)]));
    EXPECT_EQ(GrownPages.usedCount, 0);
    const std::vector<uintptr_t> again = Take(GrownPages, kCount);
    EXPECT_EQ(std::set<uintptr_t>(again.begin(), again.end()), std::set<uintptr_t>(blocks.begin(), blocks.end()));
#if defined(ENGINE_ASAN)
    // A freed block on a grown page is poisoned as one on a heap page is.
    auto* last = reinterpret_cast<uint32_t*>(again.back());
    GrownPages.Free(last);
    EXPECT_DEATH(last[3] = 1, "use-after-poison");
    EXPECT_DEATH(GrownPages.Free(last), "freed twice");
    GrownPages.Alloc();
#endif
    for (uintptr_t b : again) GrownPages.Free(reinterpret_cast<void*>(b));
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
