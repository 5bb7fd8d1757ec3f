// tests/library/buffers/buffer_table_test.cpp: the buffer table's ids, growth, taken slots and lock, and the fast buffer.
#include "library/buffers/buffer_table.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "library/buffers/buffer.h"
#include "library/buffers/buffer_fast.h"
#include "tests/core/fatal_capture.h"

namespace {

// These tests exercise the table that maps ids to buffers, and then Buffer_Fast on its own. The
// table is shared by the whole process, so it is emptied before and after each fixture test; that
// is why the tests can expect ids to begin at 0. Refusals show up as return codes and as messages,
// which FatalCapture holds until TakeFatal collects them.
class BufferTable : public FatalCapture {
protected:
    void SetUp() override {
        FatalCapture::SetUp();
        Buffer_FreeAll();
    }
    void TearDown() override {
        Buffer_FreeAll();
        FatalCapture::TearDown();
    }
};

TEST_F(BufferTable, IdsStartAtZeroGrowByDoublingAndReuseTheLowestFree) {
    std::vector<int32_t> ids;
    // 33 buffers are one more than 32 slots can hold, so the capacity must then be at least 64.
    for (int i = 0; i < 33; ++i) ids.push_back(Buffer_Create(4, buffer_fixed, 1));
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[32], 32);
    EXPECT_GE(Buffer_Capacity(), 64);
    EXPECT_TRUE(Buffer_Delete(3));
    EXPECT_EQ(Buffer_Get(3), nullptr);
    // Id 3 comes back although higher slots are free too: the search takes the lowest.
    EXPECT_EQ(Buffer_Create(4, buffer_grow, 1), 3);
    EXPECT_EQ(Buffer_Get(-1), nullptr);
    // The capacity itself is the first index outside the table.
    EXPECT_EQ(Buffer_Get(Buffer_Capacity()), nullptr);
    EXPECT_TRUE(TakeFatal().empty());
}

TEST_F(BufferTable, ATakenSlotIsNeverHandedOutAndAnUnknownKindKeepsNoSlot) {
    // Reserves a slot before its buffer exists. Until Buffer_Store fills it, lookups give null and
    // deletion fails, but Buffer_Create must pass it over.
    const int32_t taken = Buffer_AllocSlot();
    EXPECT_EQ(Buffer_Get(taken), nullptr);
    EXPECT_FALSE(Buffer_Delete(taken));
    EXPECT_NE(Buffer_Create(4, buffer_fixed, 1), taken);
    Buffer_Store(taken, new Buffer_Fast(2, 1));
    ASSERT_NE(Buffer_Get(taken), nullptr);

    for (int32_t kind : {-1, 5, 99}) {
        EXPECT_EQ(Buffer_Create(4, kind, 1), -1);
        EXPECT_EQ(TakeFatal(),
                  "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
                  "buffer_vbuffer");
    }
    // No half-made buffer holds a slot: the next id is the next free one.
    EXPECT_EQ(Buffer_Create(4, buffer_fixed, 1), 2);
}

TEST_F(BufferTable, DeletingABufferInUseIsRefusedAndWriteByIdChecksTheIndex) {
    const int32_t id = Buffer_Create(4, buffer_fixed, 1);
    // A count above 0 marks the buffer as in use. Deletion then returns false and leaves it in the
    // table.
    Buffer_Get(id)->refCount = 2;
    EXPECT_FALSE(Buffer_Delete(id));
    EXPECT_NE(Buffer_Get(id), nullptr);
    Buffer_Get(id)->refCount = 0;
    RValue value;
    RValue_SetReal(&value, 7);
    EXPECT_EQ(Buffer_WriteById(id, buffer_u8, &value), 0);
    EXPECT_EQ(Buffer_WriteById(40, buffer_u8, &value), -1);
    EXPECT_EQ(TakeFatal(), "Illegal Buffer Index 40");
}

TEST_F(BufferTable, ThreadsCreatingAtOnceGetDifferentIdsWhileLookupsGoOn) {
    constexpr int kPerThread = 200;
    // All four lists exist before the threads start and each thread appends to its own, so only
    // the table is shared between them.
    std::vector<std::vector<int32_t>> made(4);
    std::vector<std::thread> threads;
    for (auto& list : made) {
        threads.emplace_back([&list] {
            for (int i = 0; i < kPerThread; ++i) list.push_back(Buffer_Create(1, buffer_fixed, 1));
        });
    }
    // Looks up ids 0 to 899 while the threads add 800 buffers, so both filled and empty indices
    // are hit as the table grows.
    for (int i = 0; i < 20000; ++i) Buffer_Get(i % 900);
    for (auto& t : threads) t.join();
    std::set<int32_t> ids;
    for (auto& list : made) ids.insert(list.begin(), list.end());
    // A set drops duplicates, so any id given out twice would leave fewer than 800.
    EXPECT_EQ(ids.size(), size_t(4 * kPerThread));
    for (int32_t id : ids) EXPECT_NE(Buffer_Get(id), nullptr);
}

TEST(BufferFast, BytesOnlyWithResultCodesAndNoGrowth) {
    Buffer_Fast fast(2, 8);
    const int32_t used = fast.usedSize;
    RValue value, out;
    // 0x1FF is 511, and only the low byte is stored, so it reads back as 255.
    RValue_SetReal(&value, 0x1FF);
    RValue_SetReal(&out, 5);
    // A type wider than a byte is refused with -4 before anything moves. Running out of room is a
    // different code, -2.
    EXPECT_EQ(fast.Write(buffer_u16, &value), -4);
    EXPECT_EQ(fast.position, 0);
    EXPECT_EQ(fast.Write(buffer_u8, &value), 0);
    EXPECT_EQ(fast.Write(buffer_u8, &value), 0);
    EXPECT_EQ(fast.Write(buffer_u8, &value), -2);
    EXPECT_EQ(fast.size, 2);
    EXPECT_EQ(fast.usedSize, used);
    fast.Seek(buffer_seek_start, 0);
    EXPECT_EQ(fast.Read(buffer_u8, &out), 0);
    EXPECT_EQ(out.Kind(), kKindNumber);
    EXPECT_EQ(out.real, 255);
    // A refused read also sets the out value to 0, so the 255 from the previous read does not
    // linger.
    EXPECT_EQ(fast.Read(buffer_s32, &out), -4);
    EXPECT_EQ(out.real, 0);
    fast.Read(buffer_u8, &out);
    EXPECT_EQ(fast.Read(buffer_u8, &out), -2);
    EXPECT_EQ(out.real, 0);

    RValue_SetReal(&value, 9);
    fast.Poke(1, buffer_u8, &value);
    // Offset 2 is past the 2-byte block and the next poke has a refused type. Both are ignored,
    // which is why byte 0 still holds 0xFF at the end.
    fast.Poke(2, buffer_u8, &value);
    fast.Poke(0, buffer_u16, &value);
    fast.Peek(1, buffer_u8, &out);
    EXPECT_EQ(out.real, 9);
    // A refused peek writes 0 here, unlike Buffer_Standard, which leaves the out value as it was.
    fast.Peek(2, buffer_u8, &out);
    EXPECT_EQ(out.real, 0);
    fast.Peek(0, buffer_u16, &out);
    EXPECT_EQ(out.real, 0);
    EXPECT_EQ(fast.data[0], 0xFF);
}

}  // namespace
