// tests/core/hash_test.cpp: lookup, bucket and insertion order of iteration, and the clear modes of Hash.
#include "core/hash.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace {

struct Counted {
    static inline int destroyed = 0;
    virtual ~Counted() { ++destroyed; }
    int id = 0;
};

TEST(Hash, EmptyTableFindsNothing) {
    Hash<Counted> table;
    EXPECT_EQ(table.Find(7), nullptr);  // no bucket array yet
    table.Init(512);
    EXPECT_EQ(table.mask, 511);
    EXPECT_EQ(table.Find(100001), nullptr);
    Hash<Counted>::Iterator it;
    EXPECT_EQ(table.First(&it), nullptr);
    EXPECT_EQ(it.bucket, -1);
}

TEST(Hash, IteratesBucketsInIndexOrderAndEachBucketInInsertionOrder) {
    Hash<int> table;
    table.Init(4);
    int values[6] = {0, 1, 2, 3, 4, 5};
    // Keys 9, 1, 5 share bucket 1; 6 and 2 share bucket 2; 3 is alone in bucket 3.
    const int32_t keys[6] = {9, 6, 1, 3, 5, 2};
    for (int i = 0; i < 6; ++i) table.Insert(keys[i], &values[i]);
    EXPECT_EQ(table.count, 6);

    std::vector<int> order;
    Hash<int>::Iterator it;
    for (int* v = table.First(&it); v; v = table.Next(&it)) order.push_back(*v);
    EXPECT_EQ(order, (std::vector<int>{0, 2, 4, 1, 5, 3}));
    EXPECT_EQ(it.bucket, -1);

    // A duplicate key: lookup gives the first one inserted.
    int later = 99;
    table.Insert(1, &later);
    EXPECT_EQ(table.Find(1), &values[2]);
    EXPECT_EQ(table.Find(13), nullptr);  // bucket 1, no such key
    table.Clear(kHashKeepValues);
    EXPECT_EQ(table.count, 0);
    EXPECT_EQ(table.First(&it), nullptr);
}

TEST(Hash, ClearModesDisposeOfValues) {
    // Mode 1: delete; mode 3: destructor in place, then the block freed; mode 0 leaves values alone.
    for (int mode : {kHashKeepValues, kHashDeleteValues, kHashDestroyAndFree}) {
        SCOPED_TRACE(mode);
        Counted::destroyed = 0;
        Hash<Counted> table;
        table.Init(8);
        std::vector<Counted*> made;
        for (int32_t k = 0; k < 20; ++k) {
            Counted* c = mode == kHashDestroyAndFree ? new (MEM_ALLOC(sizeof(Counted))) Counted : new Counted;
            made.push_back(c);
            table.Insert(k, c);
        }
        table.Clear(mode);
        EXPECT_EQ(table.count, 0);
        EXPECT_EQ(Counted::destroyed, mode == kHashKeepValues ? 0 : 20);
        if (mode == kHashKeepValues) {
            for (Counted* c : made) delete c;
        }
    }
    // Mode 2: the values are plain memory-manager blocks.
    Hash<void> blocks;
    blocks.Init(8);
    const MemoryTotals before = MemoryManager_GetTotals();
    for (int32_t k = 0; k < 5; ++k) blocks.Insert(k, MEM_ALLOC(300));
    blocks.Clear(kHashFreeValues);
    EXPECT_EQ(MemoryManager_GetTotals().bytesInUse, before.bytesInUse);
}

}  // namespace
