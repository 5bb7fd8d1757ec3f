// tests/core/engine_globals_test.cpp: the global tables exist from start-up and survive a free and re-create.
#include "core/engine_globals.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/memory_manager.h"

namespace {

// Checks a table set as it is right after creation. A capacity of 8 with nothing used means that
// the name tables allocate their first block up front, before any name is added.
void ExpectFirstState() {
    EXPECT_EQ(VariableSlotFlags.GetLength(), 0);
    for (auto* names : {&GlobalVariableNames, &InstanceVariableNames}) {
        EXPECT_EQ(names->capacity, 8);
        EXPECT_EQ(names->growStep, 8);
        EXPECT_EQ(names->used, 0);
        EXPECT_NE(names->storage, nullptr);
    }
}

TEST(EngineGlobals, CreatedBeforeMainFreedAndCreatedAgainWithoutLeaks) {
    ASSERT_TRUE(EngineGlobals_Exist());
    ExpectFirstState();

    // Use the tables as a run would, then restart in process.
    static char name[] = "score";
    VariableSlotFlags.SetLength(10000);
    // 20 names do not fit the first capacity of 8, so the release has to deal with storage that
    // has grown.
    for (int i = 0; i < 20; ++i) GlobalVariableNames.Add(name);
    InstanceVariableNames.Set(3, name);

    const MemoryTotals beforeFree = MemoryManager_GetTotals();
    EngineGlobals_Free();
    EXPECT_FALSE(EngineGlobals_Exist());
    EXPECT_EQ(VariableSlotFlags.storage, nullptr);
    EXPECT_EQ(GlobalVariableNames.storage, nullptr);
    EXPECT_EQ(InstanceVariableNames.storage, nullptr);
    EngineGlobals_Free();  // a second free finds nothing to free

    // The baseline for the rest of the test. Other blocks of the process may be in use, so the
    // totals are compared with each other and not with zero.
    const MemoryTotals freed = MemoryManager_GetTotals();
    EXPECT_LT(freed.bytesInUse, beforeFree.bytesInUse);
    EngineGlobals_Create();
    ExpectFirstState();
    EngineGlobals_Create();  // already there: nothing more is allocated
    EngineGlobals_Free();
    // If the second create had allocated anew over the live tables, their old blocks would be lost
    // and these totals would be higher.
    EXPECT_EQ(MemoryManager_GetTotals().bytesInUse, freed.bytesInUse);
    EXPECT_EQ(MemoryManager_GetTotals().blocksInUse, freed.blocksInUse);
    EngineGlobals_Create();
    EXPECT_TRUE(EngineGlobals_Exist());
}

}  // namespace

namespace {

// The bound functions take no arguments, so they reach the test's list through this pointer. It
// must be set while any recorder is bound.
std::vector<int>* Record = nullptr;

template <int Row>
void Created() {
    Record->push_back(Row);
}
template <int Row>
void Released() {
    // The shift by one keeps row 0 apart: its release is recorded as -1 and its creation as 0.
    Record->push_back(-1 - Row);
}

// The row is a template argument, so it has to be a compile-time constant and a plain loop cannot
// supply it. The comma fold binds the rows from 0 upwards and keeps what each held before.
template <int... Rows>
void BindRecorders(std::integer_sequence<int, Rows...>, EngineGlobalRow* saved) {
    ((saved[Rows] = EngineGlobals_Bind(Rows, Created<Rows>, Released<Rows>)), ...);
}

// Every row is made in the table's order and freed in the reverse order, each once.
TEST(EngineGlobals, RowsAreMadeInTheirOrderAndFreedBackwards) {
    std::vector<int> order;
    Record = &order;
    // Must come before the recorders are bound: the real tables have to be released by their own
    // functions.
    EngineGlobals_Free();
    EngineGlobalRow saved[kEngineGlobalCount];
    BindRecorders(std::make_integer_sequence<int, kEngineGlobalCount>{}, saved);
    EngineGlobals_Create();
    EngineGlobals_Create();
    std::vector<int> expected;
    for (int i = 0; i < kEngineGlobalCount; ++i) expected.push_back(i);
    EXPECT_EQ(order, expected);

    order.clear();
    EngineGlobals_Free();
    EngineGlobals_Free();
    expected.clear();
    for (int i = kEngineGlobalCount; i-- > 0;) expected.push_back(-1 - i);
    EXPECT_EQ(order, expected);

    // The rows are put back before Record is cleared, and the real tables are then made again for
    // the tests that follow.
    for (int i = 0; i < kEngineGlobalCount; ++i) EngineGlobals_Bind(i, saved[i].create, saved[i].release);
    Record = nullptr;
    EngineGlobals_Create();
    EXPECT_TRUE(EngineGlobals_Exist());
    EXPECT_STREQ(EngineGlobals_Row(kGlobalJointHash).name, "physics joint hash");
}

}  // namespace
