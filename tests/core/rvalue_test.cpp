// tests/core/rvalue_test.cpp: copy, assign and release of every kind; shared string and array counts.
#include "core/rvalue.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/array_storage.h"
#include "core/memory_manager.h"

namespace {

// Follows values through copy, assignment and release by watching the reference counts and owners
// of the strings and arrays behind them. MakeString and MakeArray build values that hold the sole
// reference to a new record; CopyFrom and Assign add references, and RValue_Free gives them back.
// Release is explicit, so a test has to free what it still holds at its end.
RValue MakeString(const char* text) {
    RValue v;
    RValue_InitString(&v, text);
    v.flags = 0;
    return v;
}

// A one-row array of n numbers 0..n-1, owned by `holder`.
RValue MakeArray(int n) {
    RValue v;
    v.kind = kKindArray;
    v.flags = 0;
    // Created with no owner, which the ownership test depends on: the first CopyFrom can then
    // claim the array.
    SharedArray* a = ArrayStorage_Create(nullptr, n, "test");
    ArrayStorage_ReserveRows(a, 1);
    // With n at 0 there is no row to fill; elements stays null and the loop below never touches
    // it.
    RValue* elements = n > 0 ? ArrayStorage_FillRow(a, 0, n, false) : nullptr;
    for (int i = 0; i < n; ++i) RValue_SetReal(&elements[i], i);
    v.arr = a;
    return v;
}

// Counts its own destruction through the virtual destructor, so deletion by way of the base is
// seen too. The counter is borrowed and must outlive the object.
struct Deleted : CPtrOwned {
    explicit Deleted(int* c) : counter(c) {}
    ~Deleted() override { ++*counter; }
    int* counter;
};

TEST(RValue, KindNamesAndPayloadTable) {
    struct Case {
        uint32_t kind;
        const char* name;
    };
    const Case cases[] = {{0, "number"},     {1, "string"}, {2, "array"},   {3, "ptr"},     {4, "vec3"},
                          {5, "undefined"},  {6, "object"}, {7, "int32"},   {8, "vec4"},    {9, "vec44"},
                          {10, "int64"},     {11, "accessor"}, {12, "null"}, {13, "bool"},   {14, "iterator"},
                          {0xFFFFFF, "unknown"}, {15, "unknown"}, {0x1234, "unknown"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        RValue v{};
        v.kind = c.kind;
        EXPECT_STREQ(RValue_KindName(&v), c.name);
    }
    // Marks share the kind word with the kind itself. Kind() and the name lookup must ignore them,
    // or a marked number would be reported as unknown.
    RValue marked{};
    marked.kind = kKindNumber | NestedMapMark;
    EXPECT_EQ(marked.Kind(), kKindNumber);
    EXPECT_STREQ(RValue_KindName(&marked), "number");
}

TEST(RValue, CopyOfPayloadlessKindsCopiesKindAndFlagsOnly) {
    for (uint32_t kind : {kKindVec3, kKindVec4, kKindVec44, kKindAccessor, kKindNull, kKindUnset}) {
        SCOPED_TRACE(kind);
        RValue src{};
        // Source and destination start with different payloads, so the 42 left in the destination
        // proves that none was copied. The kind word is copied whole, mark included.
        src.v64 = 0x1122334455667788;
        src.flags = 6;
        src.kind = kind | NestedListMark;
        RValue dst;
        dst.v64 = 42;
        dst.CopyFrom(src);
        EXPECT_EQ(dst.kind, src.kind);
        EXPECT_EQ(dst.flags, 6u);
        EXPECT_EQ(dst.v64, 42);
    }
    RValue big{};
    big.kind = kKindInt64;
    // A double cannot hold this value exactly, so a copy that went through the real field would
    // lose the 3.
    big.v64 = INT64_MIN + 3;
    RValue copy;
    copy.CopyFrom(big);
    EXPECT_EQ(copy.v64, INT64_MIN + 3);
}

TEST(RValue, StringCopiesShareOneRecord) {
    RValue a = MakeString("abc");
    SharedString* rec = a.str;
    ASSERT_EQ(rec->refCount, 1);
    EXPECT_EQ(rec->length, 3);
    RValue b;
    b.CopyFrom(a);
    EXPECT_EQ(b.str, rec);
    EXPECT_EQ(rec->refCount, 2);
    b.Assign(b);  // self-assignment changes nothing
    EXPECT_EQ(rec->refCount, 2);
    RValue_Free(&a);
    EXPECT_EQ(a.str, nullptr);
    EXPECT_EQ(rec->refCount, 1);
    EXPECT_STREQ(RValue_StringText(&b), "abc");
    RValue_Free(&b);
}

TEST(RValue, SettersReplaceOldPayload) {
    RValue v = MakeString("old");
    ASSERT_TRUE(RValue_SetString(&v, "new text"));
    EXPECT_EQ(v.Kind(), kKindString);
    EXPECT_STREQ(RValue_StringText(&v), "new text");
    // Null text still makes a string value: it has a record, with null text and length 0, not a
    // null record.
    ASSERT_TRUE(RValue_SetString(&v, nullptr));
    EXPECT_EQ(RValue_StringText(&v), nullptr);
    EXPECT_EQ(v.str->length, 0);

    SharedString* shared = SharedString::Create("Health: ");
    // The value takes a reference of its own, so the creator's remains and has to be released
    // separately.
    RValue_SetSharedString(&v, shared);
    EXPECT_EQ(shared->refCount, 2);
    RValue_Free(&v);
    EXPECT_EQ(SharedString::ReleaseChecked(shared), nullptr);
}

TEST(RValue, ArrayOwnershipFollowsCopies) {
    RValue a = MakeArray(2);
    SharedArray* rec = a.arr;
    EXPECT_EQ(rec->owner, nullptr);
    RValue b;
    b.CopyFrom(a);  // the first copy that finds no owner becomes it
    EXPECT_EQ(rec->owner, &b);
    RValue c;
    c.CopyFrom(a);
    EXPECT_EQ(rec->owner, &b);
    // One reference each for a, b and c; the owner is a separate note on the record and adds no
    // count.
    EXPECT_EQ(rec->refCount, 3);

    // Releasing the owner clears it and leaves the array alive for the others.
    RValue_Free(&b);
    EXPECT_EQ(rec->owner, nullptr);
    EXPECT_EQ(rec->refCount, 2);

    // Assigning the same array over a holder keeps the record and its count.
    c.Assign(a);
    EXPECT_EQ(c.arr, rec);
    EXPECT_EQ(rec->refCount, 2);

    RValue_Free(&c);
    RValue_Free(&a);
}

TEST(RValue, LastArrayReleaseReleasesNestedValues) {
    RValue outer = MakeArray(2);
    RValue inner = MakeArray(1);
    RValue text = MakeString("nested");
    SharedString* rec = text.str;
    outer.arr->rows[0].elements[0].Assign(text);
    outer.arr->rows[0].elements[1].Assign(inner);
    // The array lives on through the element of outer, so the string keeps its two references, one
    // from text and one from that outer array.
    RValue_Free(&inner);
    EXPECT_EQ(rec->refCount, 2);
    RValue_Free(&outer);
    EXPECT_EQ(outer.arr, nullptr);
    EXPECT_EQ(rec->refCount, 1);
    RValue_Free(&text);
}

TEST(RValue, AssignFromElementOfOwnArrayKeepsElementAlive) {
    RValue a = MakeArray(1);
    RValue s = MakeString("kept");
    a.arr->rows[0].elements[0].Assign(s);
    RValue_Free(&s);
    // The element holds the only reference to the string by now. Assign must secure the new value
    // before it releases the old array, or the count would reach 0 midway.
    a.Assign(a.arr->rows[0].elements[0]);  // a = a[0]: the array dies, its element must not
    EXPECT_EQ(a.Kind(), kKindString);
    EXPECT_STREQ(RValue_StringText(&a), "kept");
    EXPECT_EQ(a.str->refCount, 1);
    RValue_Free(&a);
}

TEST(RValue, OwnedPointerIsDeletedOnce) {
    int deleted = 0;
    RValue p{};
    p.kind = kKindPtr;
    p.ptr = new Deleted(&deleted);
    RValue_Free(&p);  // no flag 8: left alone
    EXPECT_EQ(deleted, 0);
    // RValue_Free left both the object and the pointer in place, so the test deletes it through
    // its real type.
    delete static_cast<Deleted*>(p.ptr);
    EXPECT_EQ(deleted, 1);

    RValue owned{};
    owned.kind = kKindPtr;
    owned.flags = kFlagOwnsObject;
    owned.ptr = new Deleted(&deleted);
    // A plain struct copy duplicates the pointer; ownership follows the flag of the value being
    // freed, not the object.
    RValue unflagged = owned;  // the same object without the owning flag is left alone
    unflagged.flags = 0;
    RValue_Free(&unflagged);
    EXPECT_EQ(deleted, 1);
    RValue_Free(&owned);
    EXPECT_EQ(deleted, 2);
}

TEST(RValue, TextHelpers) {
    char* s = String_Concat(nullptr, "abc");
    EXPECT_STREQ(s, "abc");
    // The returned text belongs to the caller and goes back through the memory manager.
    MemoryManager_Free(s);
    // One null operand counts as empty text, but two give null, so there is nothing to free.
    EXPECT_EQ(String_Concat(nullptr, nullptr), nullptr);
    s = String_Concat("ab", "cd");
    EXPECT_STREQ(s, "abcd");
    MemoryManager_Free(s);
    EXPECT_EQ(String_Duplicate(nullptr), nullptr);
    // The limit caps the result: six characters give 4, while two give their true length.
    EXPECT_EQ(String_LengthMax("abcdef", 4), 4u);
    EXPECT_EQ(String_LengthMax("ab", 4), 2u);
}

}  // namespace
