// tests/core/shared_array_test.cpp: the flat index, growth, bounds state, ownership and copy-on-write of arrays.
#include "core/shared_array.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fatal_capture.h"

namespace {

// Drives the array calls on values built on the stack and looks straight into the shared record
// behind them: owner address, reference count, row count and row lengths. A value is first set
// undefined, then written through RValue_SetIndexed, which makes the record and notes the value's
// address as its owner. Sharing goes through CopyFrom, Assign or a whole-value access, and what a
// later write does depends on who owns the record and how many hold it. Failed accesses leave
// their details in the global ArrayBounds, which SetUp clears, and fatal messages wait in the base
// fixture until TakeFatal collects them.
class SharedArrayTest : public FatalCapture {
protected:
    void SetUp() override {
        FatalCapture::SetUp();
        // The global outlives a test, so a failure left by an earlier one could satisfy the bounds
        // checks of the next.
        ArrayBounds = {};
    }
};

// Returning by value is fine for a number, which has no record that remembers an address. An array
// must not be built this way.
RValue Number(double d) {
    RValue v;
    RValue_SetReal(&v, d);
    return v;
}

// Values that hold arrays are built in place: the array records its owner's address.
void SetUndefined(RValue* v) { RValue_SetUndefined(v); }

// Fills row 0 from column 0 upward, one indexed write per value, so an undefined target becomes an
// array it owns at the first write. An empty list writes nothing and leaves the target as it was.
void WriteNumbers(RValue* target, std::initializer_list<double> values) {
    int32_t i = 0;
    for (double d : values) {
        RValue n = Number(d);
        RValue_SetIndexed(target, &n, i++);
    }
}

// Reads through the getter into a temporary and releases it, so the reference counts are the same
// afterwards. The checks are EXPECTs: a missing element is reported, and the caller still gets a
// number back.
double ReadNumber(RValue* source, int32_t index) {
    RValue out;
    RValue_SetUndefined(&out);
    EXPECT_TRUE(RValue_ArrayGet(&out, source, index));
    EXPECT_EQ(out.Kind(), kKindNumber);
    double d = out.real;
    RValue_FreeIfNeeded(&out);
    return d;
}

TEST_F(SharedArrayTest, FirstWriteMakesAnOwnedArrayAndGrowthFillsWithZeros) {
    RValue a;
    SetUndefined(&a);
    RValue one = Number(1);
    RValue_SetIndexed(&a, &one, 0);
    ASSERT_EQ(a.Kind(), kKindArray);
    ASSERT_NE(a.arr, nullptr);
    // Ownership is the address of the value itself, so a has to stay where it is while the array
    // lives.
    EXPECT_EQ(a.arr->owner, &a);
    EXPECT_EQ(a.arr->refCount, 1);
    EXPECT_EQ(a.arr->rowCount, 1);
    EXPECT_EQ(a.arr->rows[0].length, 1);

    RValue seven = Number(7);
    // Column 5 in a row of one element makes the length 5 + 1 = 6 and leaves columns 1 to 4 as a
    // gap.
    RValue_SetIndexed(&a, &seven, 5);
    ASSERT_EQ(a.arr->rows[0].length, 6);
    // The gap is checked on the raw elements, so an undefined element that merely converts to zero
    // would fail here.
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(a.arr->rows[0].elements[i].kind, kKindNumber);
        EXPECT_EQ(a.arr->rows[0].elements[i].real, 0.0);
    }
    EXPECT_EQ(ReadNumber(&a, 0), 1.0);
    EXPECT_EQ(ReadNumber(&a, 5), 7.0);
    RValue_FreeIfNeeded(&a);
}

// Appends one past the end, row by row: every element reads back, lengths stay column + 1, and the
// storage moves only now and then (a copy per append would move it every time).
TEST_F(SharedArrayTest, AppendsKeepLengthsExactAndMoveTheStorageRarely) {
    RValue a;
    SetUndefined(&a);
    // The remembered addresses start as null, so the first storage seen counts as a move too.
    int rowMoves = 0, elementMoves = 0;
    const SharedArrayRow* rows = nullptr;
    const RValue* elements = nullptr;
    for (int32_t i = 0; i < 32000; ++i) {
        RValue n = Number(i);
        RValue_SetIndexed(&a, &n, i);
        ASSERT_EQ(a.arr->rows[0].length, i + 1);
        // The comma keeps both updates under the one condition: count the move, then remember the
        // new address. Growth that stays at the same address is not counted.
        if (a.arr->rows[0].elements != elements) ++elementMoves, elements = a.arr->rows[0].elements;
    }
    for (int32_t r = 1; r < 300; ++r) {
        RValue n = Number(r);
        // This index is column 0 of row r, so each pass adds one row with a single element.
        RValue_SetIndexed(&a, &n, r * kArrayRowStride);
        ASSERT_EQ(a.arr->rowCount, r + 1);
        if (a.arr->rows != rows) ++rowMoves, rows = a.arr->rows;
    }
    // Growth by a factor needs few moves: doubling reaches 32000 elements in about 15 steps, and a
    // factor of 1.5 in about 26. Growth by a fixed 100 elements would take 320 steps and could
    // break the limit.
    EXPECT_LT(elementMoves, 40);
    EXPECT_LT(rowMoves, 20);
    for (int32_t i = 0; i < 32000; i += 997) EXPECT_EQ(ReadNumber(&a, i), double(i));
    for (int32_t r = 1; r < 300; r += 37) EXPECT_EQ(ReadNumber(&a, r * kArrayRowStride), double(r));
    RValue out;
    RValue_SetUndefined(&out);
    EXPECT_FALSE(RValue_ArrayGet(&out, &a, 1 * kArrayRowStride + 1));  // row 1 has one element
    EXPECT_EQ(ArrayBounds.rowLength, 1);

    // A jump past the end inside the spare room still reads zeros in the gap, also after a clone.
    RValue b;
    SetUndefined(&b);
    WriteNumbers(&b, {1, 2});
    RValue copy;
    RValue_SetUndefined(&copy);
    // Now b and copy hold one record that b owns. The write through copy therefore clones first,
    // and its gap at column 2 lies in the clone's storage.
    copy.Assign(b);
    RValue nine = Number(9);
    RValue_SetIndexed(&copy, &nine, 3);
    // With copy gone to its own record, b writes in place. Its length goes from 2 to 6, so columns
    // 2, 3 and 4 must be filled with zeros.
    RValue_SetIndexed(&b, &nine, 5);
    ASSERT_EQ(copy.arr->rows[0].length, 4);
    ASSERT_EQ(b.arr->rows[0].length, 6);
    EXPECT_EQ(ReadNumber(&copy, 2), 0.0);
    for (int32_t i = 2; i < 5; ++i) EXPECT_EQ(ReadNumber(&b, i), 0.0);
    EXPECT_EQ(ReadNumber(&b, 5), 9.0);
    RValue_FreeIfNeeded(&copy);
    RValue_FreeIfNeeded(&b);
    RValue_FreeIfNeeded(&a);
}

// An index is row * 32000 + column, so 32000 is the start of row 1, and 2 * 32000 + 31999 = 95999
// is the last column of row 2.
TEST_F(SharedArrayTest, FlatIndexDecodesRowAndColumn) {
    RValue a;
    SetUndefined(&a);
    RValue nine = Number(9);
    RValue_SetIndexed(&a, &nine, 32000);  // row 1, column 0
    ASSERT_EQ(a.arr->rowCount, 2);
    // Row 0 exists just because row 1 was made. A skipped row has length 0 and a null element
    // pointer, so the length must be looked at before the pointer is followed.
    EXPECT_EQ(a.arr->rows[0].length, 0);
    EXPECT_EQ(a.arr->rows[0].elements, nullptr);
    EXPECT_EQ(a.arr->rows[1].length, 1);
    EXPECT_EQ(ReadNumber(&a, 32000), 9.0);
    RValue_SetIndexed(&a, &nine, 2 * 32000 + 31999);
    EXPECT_EQ(a.arr->rowCount, 3);
    EXPECT_EQ(a.arr->rows[2].length, 32000);

    struct Case {
        int32_t index;
        ArrayBoundsState bounds;
    };
    // The bounds read failed, row, column, row count, row length. A length of -1 means there is no
    // such row, while 0 means the row is there but empty: index 2 falls in the empty row 0 and
    // reports 0, whereas 32000 * 7 + 1998 falls in row 7 of an array with 3 rows and reports -1.
    const Case failures[] = {
        {-1, {true, 0, -1, 3, 0}},           // truncating division: row 0, column -1
        {-32000, {true, -1, 0, 3, -1}},      // a negative row has no length
        {32000 * 7 + 1998, {true, 7, 1998, 3, -1}},
        {2, {true, 0, 2, 3, 0}},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.index);
        // Cleared for each case, or the state left by the previous failure could pass for this
        // one's.
        ArrayBounds = {};
        // Starting from 5 shows that the expected 0.0 was written by the failed read.
        RValue out = Number(5);
        EXPECT_FALSE(RValue_ArrayGet(&out, &a, c.index));
        EXPECT_EQ(out.kind, kKindNumber);
        EXPECT_EQ(out.real, 0.0);
        EXPECT_EQ(ArrayBounds.failed, c.bounds.failed);
        EXPECT_EQ(ArrayBounds.row, c.bounds.row);
        EXPECT_EQ(ArrayBounds.column, c.bounds.column);
        EXPECT_EQ(ArrayBounds.rowCount, c.bounds.rowCount);
        EXPECT_EQ(ArrayBounds.rowLength, c.bounds.rowLength);
    }

    // A negative write stores nothing and records where it went.
    ArrayBounds = {};
    // -32001 divided by 32000 truncates to row -1 and leaves column -1, so both parts are negative
    // here.
    RValue_SetIndexed(&a, &nine, -32001);
    EXPECT_TRUE(ArrayBounds.failed);
    EXPECT_EQ(ArrayBounds.row, -1);
    EXPECT_EQ(ArrayBounds.column, -1);
    EXPECT_EQ(a.arr->rowCount, 3);

    // The whole-value index reads the array itself, sharing the record.
    RValue whole;
    SetUndefined(&whole);
    // This index is not split into row and column. The read succeeds and adds a holder, which is
    // why whole has to be released as well.
    EXPECT_TRUE(RValue_ArrayGet(&whole, &a, kArrayWholeValue));
    EXPECT_EQ(whole.arr, a.arr);
    EXPECT_EQ(a.arr->refCount, 2);
    RValue_FreeIfNeeded(&whole);
    RValue_FreeIfNeeded(&a);
}

TEST_F(SharedArrayTest, OutOfRangeReadReportsRowCountAndLength) {
    RValue a;
    SetUndefined(&a);
    WriteNumbers(&a, {1, 2});
    RValue out;
    // The destination starts with a counted string, so the failed read has something to give up
    // before it stores the zero.
    RValue_InitString(&out, "released on the failed read");
    out.flags = 0;
    EXPECT_FALSE(RValue_ArrayGet(&out, &a, 2));
    EXPECT_EQ(out.kind, kKindNumber);
    EXPECT_EQ(out.real, 0.0);
    EXPECT_TRUE(ArrayBounds.failed);
    EXPECT_EQ(ArrayBounds.row, 0);
    EXPECT_EQ(ArrayBounds.column, 2);
    EXPECT_EQ(ArrayBounds.rowCount, 1);
    EXPECT_EQ(ArrayBounds.rowLength, 2);

    RValue empty;
    // An array value may have no record at all. The read has to cope with the null pointer and
    // reports no rows, and -1 for the length of the absent row 0.
    empty.kind = kKindArray;
    empty.flags = 0;
    empty.arr = nullptr;
    EXPECT_FALSE(RValue_ArrayGet(&out, &empty, 0));
    EXPECT_EQ(ArrayBounds.rowCount, 0);
    EXPECT_EQ(ArrayBounds.rowLength, -1);
    RValue_FreeIfNeeded(&a);
}

TEST_F(SharedArrayTest, IndexingANonArrayIsFatalThenReadsTheWholeValue) {
    RValue n = Number(42);
    RValue out;
    SetUndefined(&out);
    // The read returns true although it raised an error: after the message it falls back to
    // copying the whole value, whatever the index was.
    EXPECT_TRUE(RValue_ArrayGet(&out, &n, 0));
    EXPECT_EQ(TakeFatal(), "trying to index a variable which is not an array");
    EXPECT_EQ(out.kind, kKindNumber);
    EXPECT_EQ(out.real, 42.0);
    EXPECT_TRUE(RValue_ArrayGet(&out, &n, kArrayWholeValue));
    // TakeFatal also clears the message it hands over, so an empty text here proves that the
    // whole-value index raised nothing.
    EXPECT_EQ(TakeFatal(), "");
}

TEST_F(SharedArrayTest, WriteThroughACopyClonesAndLeavesTheOwnerAlone) {
    RValue a, b;
    SetUndefined(&a);
    WriteNumbers(&a, {1, 2});
    // CopyFrom shares the record and raises its count to 2, but the owner stays a, so b has no
    // right to write in place.
    b.CopyFrom(a);
    EXPECT_EQ(a.arr->owner, &a);
    EXPECT_EQ(a.arr->refCount, 2);

    RValue nine = Number(9);
    // b is not the owner and another holder exists, so the write goes to a clone. Both records
    // then have one holder: a's count drops from 2 to 1.
    RValue_SetIndexed(&b, &nine, 0);
    ASSERT_NE(b.arr, a.arr);
    EXPECT_EQ(b.arr->owner, &b);
    EXPECT_EQ(a.arr->refCount, 1);
    EXPECT_EQ(b.arr->refCount, 1);
    EXPECT_EQ(ReadNumber(&a, 0), 1.0);
    EXPECT_EQ(ReadNumber(&b, 0), 9.0);
    EXPECT_EQ(ReadNumber(&b, 1), 2.0);
    RValue_FreeIfNeeded(&a);
    RValue_FreeIfNeeded(&b);
}

TEST_F(SharedArrayTest, WriteThroughTheOwnerIsSeenByEveryHolder) {
    RValue a, b;
    SetUndefined(&a);
    WriteNumbers(&a, {1});
    b.CopyFrom(a);
    RValue nine = Number(9);
    // The owner writes in place even though the count is 2. Ownership decides here, not the count,
    // so b reads 9 without having been written to.
    RValue_SetIndexed(&a, &nine, 0);
    EXPECT_EQ(a.arr, b.arr);
    EXPECT_EQ(ReadNumber(&b, 0), 9.0);
    RValue_FreeIfNeeded(&a);
    RValue_FreeIfNeeded(&b);
}

TEST_F(SharedArrayTest, SoleHolderWithoutOwnerWritesInPlaceAndBecomesOwner) {
    RValue a, b;
    SetUndefined(&a);
    WriteNumbers(&a, {1});
    b.CopyFrom(a);
    SharedArray* record = a.arr;
    // Releasing the owner must clear the owner field, or a later value placed at the same address
    // would pass for the owner.
    RValue_FreeIfNeeded(&a);
    EXPECT_EQ(record->owner, nullptr);
    EXPECT_EQ(record->refCount, 1);
    RValue nine = Number(9);
    // With no owner and a single holder, nobody else can see the change, so b claims the record
    // and no clone is made.
    RValue_SetIndexed(&b, &nine, 0);
    EXPECT_EQ(b.arr, record);
    EXPECT_EQ(record->owner, &b);
    EXPECT_EQ(ReadNumber(&b, 0), 9.0);
    RValue_FreeIfNeeded(&b);
}

TEST_F(SharedArrayTest, CloneSharesElementRecordsAndWholeAssignSharesTheArray) {
    RValue a, b, text;
    SetUndefined(&a);
    RValue_InitString(&text, "shared");
    text.flags = 0;
    RValue_SetIndexed(&a, &text, 0);
    EXPECT_EQ(text.str->refCount, 2);
    b.CopyFrom(a);
    RValue zero = Number(0);
    // The write clones the array but not its strings: the cloned element 0 takes another reference
    // to the same text record.
    RValue_SetIndexed(&b, &zero, 3);
    EXPECT_NE(a.arr, b.arr);
    EXPECT_EQ(text.str->refCount, 3);  // text, a's element, b's cloned element

    RValue c;
    SetUndefined(&c);
    WriteNumbers(&c, {5});
    // A whole-value write is an assignment. c shares a's record and does not become its owner.
    RValue_SetIndexed(&c, &a, kArrayWholeValue);  // c's old record goes
    EXPECT_EQ(c.arr, a.arr);
    EXPECT_EQ(a.arr->refCount, 2);
    EXPECT_EQ(a.arr->owner, &a);
    RValue_FreeIfNeeded(&a);
    RValue_FreeIfNeeded(&b);
    RValue_FreeIfNeeded(&c);
    // a's record outlives a because c still holds it. Once c goes too, both element references are
    // gone and text is the last holder.
    EXPECT_EQ(text.str->refCount, 1);
    RValue_FreeIfNeeded(&text);
}

TEST_F(SharedArrayTest, WritesAndReadsThatAliasTheirOwnArray) {
    // The new value lies in the row that growth moves.
    RValue a;
    SetUndefined(&a);
    RValue text;
    RValue_InitString(&text, "moved");
    text.flags = 0;
    RValue_SetIndexed(&a, &text, 0);
    RValue_FreeIfNeeded(&text);
    // The source points into a row that grows from 1 to 41 elements. The value has to be held
    // before the storage moves, or it would be read from freed memory.
    RValue_SetIndexed(&a, &a.arr->rows[0].elements[0], 40);
    EXPECT_STREQ(RValue_StringText(&a.arr->rows[0].elements[40]), "moved");
    EXPECT_EQ(a.arr->rows[0].elements[0].str->refCount, 2);

    // Reading an element over the array value that holds it.
    EXPECT_TRUE(RValue_ArrayGet(&a, &a, 40));
    EXPECT_STREQ(RValue_StringText(&a), "moved");
    EXPECT_EQ(a.str->refCount, 1);

    // A string written into itself as an element.
    RValue_SetIndexed(&a, &a, 1);
    ASSERT_EQ(a.Kind(), kKindArray);
    EXPECT_STREQ(RValue_StringText(&a.arr->rows[0].elements[1]), "moved");
    EXPECT_EQ(a.arr->rows[0].elements[1].str->refCount, 1);

    // An array written into itself holds its old record (a cycle, broken before release).
    RValue_SetIndexed(&a, &a, 0);
    EXPECT_EQ(a.arr->rows[0].elements[0].arr, a.arr);
    EXPECT_EQ(a.arr->refCount, 2);
    RValue undefined;
    SetUndefined(&undefined);
    // Overwriting the element takes the count from 2 to 1. Had a been released with the cycle in
    // place, the element's own reference would have kept the record alive for good.
    RValue_SetIndexed(&a, &undefined, 0);
    EXPECT_EQ(a.arr->refCount, 1);
    RValue_FreeIfNeeded(&a);
}

TEST_F(SharedArrayTest, ElementForWriteMakesTheValueAnOwnedArray) {
    RValue v;
    RValue_InitString(&v, "replaced");
    v.flags = 0;
    // The string is dropped for a new array, and element 0 is created as a number zero. The
    // pointer leads into the row's storage, so a later write that grows the row can make it stale.
    RValue* e = RValue_ArrayElementForWrite(&v, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(v.Kind(), kKindArray);
    EXPECT_EQ(v.arr->owner, &v);
    EXPECT_EQ(e->kind, kKindNumber);
    EXPECT_EQ(e->real, 0.0);
    // -1 gives a negative column and -32000 a negative row. Either one yields null, so callers
    // must test the pointer.
    EXPECT_EQ(RValue_ArrayElementForWrite(&v, -1), nullptr);
    EXPECT_EQ(RValue_ArrayElementForWrite(&v, -32000), nullptr);

    RValue other;
    other.CopyFrom(v);
    // Index 32001 is row 1, column 1. The clone comes before the growth, which is why v still has
    // one row.
    RValue* mine = RValue_ArrayElementForWrite(&other, 32001);
    ASSERT_NE(mine, nullptr);
    EXPECT_NE(other.arr, v.arr);
    EXPECT_EQ(other.arr->owner, &other);
    EXPECT_EQ(v.arr->rowCount, 1);
    EXPECT_EQ(other.arr->rowCount, 2);
    RValue_FreeIfNeeded(&v);
    RValue_FreeIfNeeded(&other);
}

TEST_F(SharedArrayTest, ElementPtrFindsOnlyExistingElements) {
    RValue a;
    SetUndefined(&a);
    WriteNumbers(&a, {1, 2});
    EXPECT_EQ(RValue_ArrayElementPtr(&a, 1), &a.arr->rows[0].elements[1]);
    // Unlike the call for writing, this lookup creates nothing. Index 2 is one past the row and
    // 32000 lies in a row that does not exist; both give null without a fatal message.
    EXPECT_EQ(RValue_ArrayElementPtr(&a, 2), nullptr);
    EXPECT_EQ(RValue_ArrayElementPtr(&a, 32000), nullptr);
    EXPECT_EQ(RValue_ArrayElementPtr(&a, -1), nullptr);
    EXPECT_EQ(TakeFatal(), "");

    RValue unset{};
    unset.kind = kKindUnset;
    EXPECT_EQ(RValue_ArrayElementPtr(&unset, 0), nullptr);
    EXPECT_EQ(TakeFatal(), "ARRAY argument is unset");
    RValue_FreeIfNeeded(&a);
}

TEST_F(SharedArrayTest, ResultArraysAreOneOwnedRow) {
    RValue reals;
    reals.flags = 0;
    const double values[] = {0.25, 0.5, 1.0};
    RValue_SetRealArray(&reals, 3, values);
    ASSERT_EQ(reals.Kind(), kKindArray);
    EXPECT_EQ(reals.arr->owner, &reals);
    EXPECT_EQ(reals.arr->rowCount, 1);
    ASSERT_EQ(reals.arr->rows[0].length, 3);
    EXPECT_EQ(reals.arr->rows[0].elements[1].real, 0.5);

    RValue mixed;
    mixed.flags = 0;
    // An entry with a text pointer becomes a string and its real is ignored; with a null text the
    // real is used.
    const RealOrText entries[] = {{4.0, nullptr}, {0.0, "name"}};
    RValue_SetValueArray(&mixed, 2, entries);
    ASSERT_EQ(mixed.arr->rows[0].length, 2);
    EXPECT_EQ(mixed.arr->rows[0].elements[0].real, 4.0);
    EXPECT_STREQ(RValue_StringText(&mixed.arr->rows[0].elements[1]), "name");
    EXPECT_EQ(mixed.arr->rows[0].elements[1].flags, 0u);

    RValue none;
    none.flags = 0;
    // A count of zero goes with a null pointer, which must not be read. The result is still an
    // array with one row, of length 0, and not a value without a record.
    RValue_SetRealArray(&none, 0, nullptr);
    EXPECT_EQ(none.arr->rows[0].length, 0);
    RValue_FreeIfNeeded(&reals);
    RValue_FreeIfNeeded(&mixed);
    RValue_FreeIfNeeded(&none);
}

}  // namespace
