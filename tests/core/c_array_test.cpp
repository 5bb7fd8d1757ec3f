// tests/core/c_array_test.cpp: the owning and list arrays, the arrays of blocks and of plain structures.
#include "core/c_array.h"

#include <gtest/gtest.h>

namespace {

struct Tracked {
    static inline int alive = 0;
    Tracked() { ++alive; }
    virtual ~Tracked() { --alive; }
};

TEST(cARRAY_CLASS, ListAddFillsTheFirstFreeSlotBelowTheUsedCount) {
    cARRAY_CLASS<int, ListForm> list(8);
    list.SetCapacity(8);
    int a = 1, b = 2, c = 3;
    list.Set(3, &a);
    EXPECT_EQ(list.used, 4);
    EXPECT_EQ(list.Add(&b), 0);
    EXPECT_EQ(list.Add(&c), 1);
    EXPECT_EQ(list.Get(3), &a);
    EXPECT_EQ(list.Get(8), nullptr);
    EXPECT_EQ(list.Get(-1), nullptr);

    // Full: the capacity grows by the grow step.
    for (int i = 0; i < 6; ++i) list.Add(&a);
    EXPECT_EQ(list.capacity, 16);
    EXPECT_EQ(list.used, 9);  // slot 2 was free, then 4 to 8
    list.Set(20, &b);  // past the capacity: grown to hold it
    EXPECT_GE(list.capacity, 21);
    EXPECT_EQ(list.Get(20), &b);

    // Shrinking drops the slots past the new capacity, so growing again finds them free.
    list.SetCapacity(2);
    EXPECT_EQ(list.used, 2);
    list.SetCapacity(16);
    EXPECT_EQ(list.Get(3), nullptr);
    list.SetCapacity(0);
    EXPECT_EQ(list.storage, nullptr);
    EXPECT_EQ(list.used, 0);
}

TEST(cARRAY_CLASS, OwningArrayDeletesItsObjects) {
    Tracked::alive = 0;
    {
        cARRAY_CLASS<Tracked> array;
        array.SetLength(4);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(array.Get(i), nullptr);
        array.Set(0, new Tracked);
        array.Set(2, new Tracked);
        Tracked* moved = new Tracked;
        array.Insert(1, moved);  // {t0, moved, null, t2, null}
        EXPECT_EQ(array.GetLength(), 5);
        EXPECT_EQ(array.Get(1), moved);
        EXPECT_NE(array.Get(3), nullptr);
        EXPECT_EQ(Tracked::alive, 3);

        array.SetLength(2);  // drops null and t2
        EXPECT_EQ(Tracked::alive, 2);
        array.SetLength(5);
        for (int i = 2; i < 5; ++i) EXPECT_EQ(array.Get(i), nullptr);

        array.SetLength(0);
        EXPECT_EQ(Tracked::alive, 0);
        EXPECT_EQ(array.storage, nullptr);
        array.SetLength(1);
        array.Set(0, new Tracked);
    }
    EXPECT_EQ(Tracked::alive, 0);  // the destructor empties the array
}

TEST(cARRAY_MEMORY, FreesItsBlocksAndLeavesForeignPointers) {
    static char foreign[] = "text inside the game data";
    const MemoryTotals before = MemoryManager_GetTotals();
    cARRAY_MEMORY<char> names;
    names.SetLength(2);
    names.Set(0, static_cast<char*>(MEM_ALLOC(400)));
    names.Set(1, foreign);
    names.Insert(0, static_cast<char*>(MEM_ALLOC(500)));
    EXPECT_EQ(names.GetLength(), 3);
    EXPECT_EQ(names.Get(2), foreign);

    names.SetLength(1);  // the 400-byte block and the foreign pointer are dropped
    names.SetLength(3);
    EXPECT_EQ(names.Get(1), nullptr);
    EXPECT_EQ(names.Get(2), nullptr);
    names.Clear();
    EXPECT_EQ(names.storage, nullptr);
    EXPECT_EQ(MemoryManager_GetTotals().bytesInUse, before.bytesInUse);
    EXPECT_STREQ(foreign, "text inside the game data");
}

TEST(cARRAY_STRUCTURE, NewStructuresAreZero) {
    struct Pair {
        int32_t a, b;
    };
    cARRAY_STRUCTURE<Pair> pairs;
    pairs.SetLength(3);
    pairs.Get(2) = {7, 8};
    pairs.SetLength(1);
    pairs.SetLength(4);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(pairs.Get(i).a | pairs.Get(i).b, 0) << i;
    pairs.Free();
    EXPECT_EQ(pairs.GetLength(), 0);
    EXPECT_EQ(pairs.storage, nullptr);
}

TEST(PointerArray, ReadsOutsideTheCountAreNull) {
    int x = 0;
    int* slots[4] = {&x, &x, nullptr, nullptr};
    PointerArray<int> array{slots, 4, 2};
    EXPECT_EQ(array.Get(1), &x);
    EXPECT_EQ(array.Get(2), nullptr);
    EXPECT_EQ(array.Get(-1), nullptr);
}

}  // namespace
