// tests/core/array_storage_test.cpp: a short first row lives in its record's block: growth out of it, added rows, clones, nested arrays, frees.
#include "core/array_storage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/shared_array.h"

namespace {

// With the pools off every block is a headed one, counted by the manager, and in sanitizer builds
// sized exactly, so a write past the inline room is caught.
class ArrayStorageTest : public testing::Test {
protected:
    void SetUp() override {
        poolsWere = MemoryManager_PoolsEnabled();
        MemoryManager_SetPoolsEnabled(false);
    }
    void TearDown() override { MemoryManager_SetPoolsEnabled(poolsWere); }
    bool poolsWere = false;
};

int32_t Blocks() { return MemoryManager_GetTotals().blocksInUse; }

void Write(RValue* target, int32_t index, double d) {
    RValue n;
    RValue_SetReal(&n, d);
    RValue_SetIndexed(target, &n, index);
}

using Rows = std::vector<std::vector<double>>;

// Every row's numbers; no rows for a value that holds no array.
Rows Contents(const RValue& v) {
    Rows rows;
    if (v.Kind() != kKindArray || !v.arr) return rows;
    for (int32_t r = 0; r < v.arr->rowCount; ++r) {
        rows.emplace_back();
        for (int32_t c = 0; c < v.arr->rows[r].length; ++c) {
            const RValue& e = v.arr->rows[r].elements[c];
            EXPECT_EQ(e.Kind(), kKindNumber);
            rows.back().push_back(e.real);
        }
    }
    return rows;
}

bool RowZeroInline(const RValue& v) { return v.Kind() == kKindArray && v.arr && ArrayStorage_RowIsInline(v.arr, 0); }

TEST_F(ArrayStorageTest, ShortRowsLiveInTheRecordUntilTheyOutgrowIt) {
    ASSERT_EQ(ArrayStorage_InlineRoomFor(2), 4);
    ASSERT_EQ(ArrayStorage_InlineRoomFor(5), 12);
    ASSERT_EQ(ArrayStorage_InlineRoomFor(13), 0);
    struct Case {
        const char* name;
        std::function<void(RValue* a, RValue* b)> build;  // a and b start undefined
        Rows a, b;                                        // b: no rows when it holds no array
        int32_t blocks;                                   // what a and b hold together
        bool aInline, bInline;
    };
    const Case cases[] = {
        {"a pair written back to front", [](RValue* a, RValue*) { Write(a, 1, 2), Write(a, 0, 1); },
         {{1, 2}}, {}, 1, true, false},
        {"four elements fill the small room", [](RValue* a, RValue*) { for (int i = 0; i < 4; ++i) Write(a, i, i); },
         {{0, 1, 2, 3}}, {}, 1, true, false},
        {"a fifth element moves the row out", [](RValue* a, RValue*) { for (int i = 0; i < 5; ++i) Write(a, i, i); },
         {{0, 1, 2, 3, 4}}, {}, 2, false, false},
        {"a row moved out grows on in its own block",
         [](RValue* a, RValue*) { for (int i = 0; i < 40; ++i) Write(a, i, 1); },
         {std::vector<double>(40, 1.0)}, {}, 2, false, false},
        {"a first write at column 11 takes the large room", [](RValue* a, RValue*) { Write(a, 11, 7); },
         {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}}, {}, 1, true, false},
        {"a first write at column 12 has a block of its own", [](RValue* a, RValue*) { Write(a, 12, 7); },
         {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}}, {}, 2, false, false},
        {"a second row moves the row table, not row 0",
         [](RValue* a, RValue*) { Write(a, 0, 1), Write(a, 1, 2), Write(a, kArrayRowStride, 3); },
         {{1, 2}, {3}}, {}, 3, true, false},
        {"a first write in row 1 leaves row 0 empty", [](RValue* a, RValue*) { Write(a, kArrayRowStride + 1, 3); },
         {{}, {0, 3}}, {}, 3, false, false},
        {"a write through a copy clones into one block",
         [](RValue* a, RValue* b) { Write(a, 1, 2), Write(a, 0, 1), b->CopyFrom(*a), Write(b, 0, 9); },
         {{1, 2}}, {{9, 2}}, 2, true, true},
        {"a clone of a moved-out row fits the large room",
         [](RValue* a, RValue* b) {
             for (int i = 0; i < 5; ++i) Write(a, i, i);
             b->CopyFrom(*a);
             Write(b, 0, 9);
         },
         {{0, 1, 2, 3, 4}}, {{9, 1, 2, 3, 4}}, 3, false, true},
        {"a clone of two rows",
         [](RValue* a, RValue* b) { Write(a, 0, 1), Write(a, kArrayRowStride, 2), b->CopyFrom(*a), Write(b, 0, 9); },
         {{1}, {2}}, {{9}, {2}}, 6, true, true},
        {"a clone grows past its room",
         [](RValue* a, RValue* b) { Write(a, 1, 2), b->CopyFrom(*a), Write(b, 4, 5); },
         {{0, 2}}, {{0, 2, 0, 0, 5}}, 3, true, false},
        {"an element made for writing", [](RValue* a, RValue*) { RValue_SetReal(RValue_ArrayElementForWrite(a, 2), 4); },
         {{0, 0, 4}}, {}, 1, true, false},
        {"a short result row", [](RValue* a, RValue*) {
             const double v[] = {0.5, 1.5, 2.5};
             RValue_SetRealArray(a, 3, v);
         },
         {{0.5, 1.5, 2.5}}, {}, 1, true, false},
        {"a long result row", [](RValue* a, RValue*) {
             const std::vector<double> v(16, 3.0);
             RValue_SetRealArray(a, 16, v.data());
         },
         {std::vector<double>(16, 3.0)}, {}, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t before = Blocks();
        {
            RValue a, b;
            RValue_SetUndefined(&a);
            RValue_SetUndefined(&b);
            c.build(&a, &b);
            EXPECT_EQ(Contents(a), c.a);
            EXPECT_EQ(Contents(b), c.b);
            EXPECT_EQ(Blocks() - before, c.blocks);
            EXPECT_EQ(RowZeroInline(a), c.aInline);
            EXPECT_EQ(RowZeroInline(b), c.bInline);
            RValue_FreeIfNeeded(&a);
            RValue_FreeIfNeeded(&b);
        }
        EXPECT_EQ(Blocks(), before) << "every block is freed with its array";
    }
}

// make(d) is [make(d - 1), make(d - 1)] down to [0, 0], written back to front like a script does.
void MakeTree(RValue* node, int depth) {
    RValue_SetUndefined(node);
    if (depth == 0) {
        Write(node, 1, 0);
        Write(node, 0, 0);
        return;
    }
    RValue left, right;
    MakeTree(&left, depth - 1);
    MakeTree(&right, depth - 1);
    RValue_SetIndexed(node, &right, 1);
    RValue_SetIndexed(node, &left, 0);
    RValue_FreeIfNeeded(&left);
    RValue_FreeIfNeeded(&right);
}

int CountNodes(const RValue& node) {
    const RValue* e = node.arr->rows[0].elements;
    return e[0].Kind() == kKindArray ? CountNodes(e[0]) + CountNodes(e[1]) + 1 : 1;
}

TEST_F(ArrayStorageTest, NestedArraysCostOneBlockANodeAndFreeWhole) {
    const int32_t before = Blocks();
    RValue tree, copy;
    MakeTree(&tree, 6);
    EXPECT_EQ(CountNodes(tree), 127);
    EXPECT_EQ(Blocks() - before, 127);

    // Writing through a copy clones the root alone; both roots then hold the same children.
    copy.CopyFrom(tree);
    Write(&copy, 0, 1);
    EXPECT_EQ(Blocks() - before, 128);
    EXPECT_EQ(copy.arr->rows[0].elements[1].arr, tree.arr->rows[0].elements[1].arr);
    EXPECT_EQ(tree.arr->rows[0].elements[1].arr->refCount, 2);
    EXPECT_EQ(CountNodes(tree), 127);

    // A child moved out of its inline row by growth is still freed with the tree.
    RValue* child = &tree.arr->rows[0].elements[0];
    Write(child, 20, 5);
    EXPECT_FALSE(RowZeroInline(*child));
    RValue_FreeIfNeeded(&tree);
    EXPECT_EQ(copy.arr->rows[0].elements[1].arr->refCount, 1);
    RValue_FreeIfNeeded(&copy);
    EXPECT_EQ(Blocks(), before);
}

}  // namespace

namespace {

// A value that owns its array keeps owning it when the block it lies in grows and moves: an
// element of an outer array as its row moves out of the record and then grows, and a slot of an
// object as its slots grow. Only the owner, not a sharer, then writes in place.
TEST_F(ArrayStorageTest, AnOwnerStaysTheOwnerWhenItsBlockMoves) {
    struct Case {
        const char* where;
        std::function<RValue*(RValue* outer, VxObjectBase* object, int32_t n)> place;  // where the value lives after n moves
    };
    const Case cases[] = {
        {"an element", [](RValue* outer, VxObjectBase*, int32_t n) {
             // Each write past the row's room moves the elements: out of the record, then regrown.
             Write(outer, 20 * n + 40, 0.0);
             return &outer->arr->rows[0].elements[0];
         }},
        {"an object's slot", [](RValue*, VxObjectBase* object, int32_t n) {
             object->GetSlot(8 * n + 16);
             return object->GetSlot(0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        RValue outer, inner;
        RValue_SetUndefined(&outer);
        RValue_SetUndefined(&inner);
        Write(&inner, 0, 1.0);
        VxObjectBase* object = VxObjectBase_Alloc(1, kKindUnset, true);
        RValue* held = nullptr;
        if (std::string(c.where) == "an element") {
            RValue_SetIndexed(&outer, &inner, 0);
            held = &outer.arr->rows[0].elements[0];
        } else {
            held = object->GetSlot(0);
            held->Assign(inner);
        }
        // The place is left the one holder, and a read through it makes it the owner.
        RValue_FreeIfNeeded(&inner);
        RValue read;
        RValue_SetUndefined(&read);
        ASSERT_TRUE(RValue_ArrayGet(&read, held, 0));
        ASSERT_EQ(held->arr->owner, held);
        for (int32_t n = 0; n < 3; ++n) {
            held = c.place(&outer, object, n);
            EXPECT_EQ(held->arr->owner, held) << "after move " << n;
        }
        RValue_FreeIfNeeded(&outer);
        VxObjectBase_Free(object);
    }
}

// Values sharing one array, its owner among them, moved about a block by a shift either way or a
// swap: the owner's new place is the owner, and no sharer takes its place.
TEST_F(ArrayStorageTest, AMoveAmongSharersKeepsTheOneOwnerThatMoved) {
    for (int32_t ownerAt = 0; ownerAt < 2; ++ownerAt) {
        for (int32_t by : {1, -1, 0}) {  // 0: the two swap
            SCOPED_TRACE("owner " + std::to_string(ownerAt) + ", by " + std::to_string(by));
            RValue block[3];
            for (RValue& v : block) RValue_SetReal(&v, 0);
            RValue* const from = by < 0 ? &block[1] : &block[0];
            RValue_SetUndefined(&from[0]);
            Write(&from[0], 0, 1.0);
            from[1].CopyFrom(from[0]);
            SharedArray* const array = from[0].arr;
            array->owner = &from[ownerAt];
            RValue* owner = nullptr;
            if (by == 0) {
                std::swap(block[0], block[1]);
                RValue_NoteSwapped(&block[0], &block[1]);
                owner = &block[1 - ownerAt];
            } else {
                RValue* const to = from + by;
                const RValue real = *(by > 0 ? &block[2] : &block[0]);
                std::memmove(static_cast<void*>(to), from, 2 * sizeof(RValue));
                *(by > 0 ? &block[0] : &block[2]) = real;
                RValue_NoteShifted(to, 2, by);
                owner = &to[ownerAt];
            }
            EXPECT_EQ(array->owner, owner);
            for (RValue& v : block) RValue_FreeIfNeeded(&v);
        }
    }
}

}  // namespace
