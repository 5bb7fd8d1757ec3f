// tests/library/value_record_test.cpp: value records written into a byte buffer and read back, and corrupt records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/shared_array.h"
#include "library/buffers/buffer_standard.h"
#include "library/value_record.h"

namespace {

RValue Real(double d, uint32_t kind = kKindNumber) {
    RValue v;
    v.real = d;
    v.flags = 0;
    v.kind = kind;
    return v;
}

RValue Bits(uint32_t kind, int64_t payload) {
    RValue v;
    v.v64 = payload;
    v.flags = 0;
    v.kind = kind;
    return v;
}

RValue Text(const char* text) {
    RValue v;
    RValue_InitString(&v, text);
    v.flags = 0;
    return v;
}

// A two-dimensional array of the given rows; takes over the element values.
RValue Array(std::initializer_list<std::initializer_list<RValue>> rows) {
    RValue a;
    RValue_SetUndefined(&a);
    int32_t r = 0;
    for (const auto& row : rows) {
        int32_t c = 0;
        for (RValue e : row) {
            RValue_SetIndexed(&a, &e, r * kArrayRowStride + c++);
            RValue_FreeIfNeeded(&e);
        }
        ++r;
    }
    if (a.Kind() == kKindArray) a.arr->owner = nullptr;  // the owner was this function's local
    return a;
}

std::vector<uint8_t> Written(const RValue& v, int32_t alignment = 1) {
    Buffer_Standard b(1, buffer_grow, alignment);
    b.usedSize = 0;
    ValueRecord_Write(v, &b);
    return std::vector<uint8_t>(b.data, b.data + b.usedSize);
}

// Little-endian item bytes, for expected records.
struct Bytes {
    std::vector<uint8_t> out;
    Bytes& I32(int32_t v) { return Raw(&v, 4); }
    Bytes& U64(uint64_t v) { return Raw(&v, 8); }
    Bytes& F64(double v) { return Raw(&v, 8); }
    Bytes& Str(const char* s) { return Raw(s, std::strlen(s) + 1); }
    Bytes& Raw(const void* p, size_t n) {
        auto* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
        return *this;
    }
};

void ExpectSame(const RValue& a, const RValue& b) {
    ASSERT_EQ(a.kind, b.kind);
    switch (a.kind) {
        case kKindNumber:
        case kKindBool:
            if (std::isnan(a.real)) {
                EXPECT_TRUE(std::isnan(b.real));
            } else {
                EXPECT_EQ(a.real, b.real);
            }
            break;
        case kKindString:
            EXPECT_STREQ(RValue_StringText(&a), RValue_StringText(&b));
            break;
        case kKindArray: {
            int32_t rows = a.arr ? a.arr->rowCount : 0;
            ASSERT_EQ(b.arr->rowCount, rows);
            for (int32_t r = 0; r < rows; ++r) {
                ASSERT_EQ(a.arr->rows[r].length, b.arr->rows[r].length);
                for (int32_t c = 0; c < a.arr->rows[r].length; ++c)
                    ExpectSame(a.arr->rows[r].elements[c], b.arr->rows[r].elements[c]);
            }
            break;
        }
        case kKindPtr:
        case kKindInt32:
        case kKindInt64:
            EXPECT_EQ(a.v64, b.v64);
            break;
        default:
            EXPECT_EQ(b.v64, 0);
            break;
    }
}

// Reads one record from the start of a buffer holding `bytes`.
RValue ReadBack(const std::vector<uint8_t>& bytes, int32_t alignment = 1) {
    Buffer_Standard b(int32_t(bytes.size()), buffer_fixed, alignment);
    if (!bytes.empty()) std::memcpy(b.data, bytes.data(), bytes.size());
    RValue v;
    v.flags = 0;
    ValueRecord_Read(&v, &b);
    return v;
}

TEST(ValueRecord, EveryKindRoundTrips) {
    struct Case {
        const char* name;
        RValue value;
    };
    std::vector<Case> cases = {
        {"number", Real(1.5)},
        {"NaN", Real(std::nan(""))},
        {"infinity", Real(-INFINITY)},
        {"bool", Real(1.0, kKindBool)},
        {"string", Text("h\xC3\xA9llo")},
        {"empty string", Text("")},
        {"int32", Bits(kKindInt32, uint32_t(-123456))},
        {"int64", Bits(kKindInt64, INT64_MIN + 5)},
        {"ptr with all 64 bits", Bits(kKindPtr, 0x00007F1234567890)},
        {"undefined", Bits(kKindUndefined, 0)},
        {"null", Bits(kKindNull, 0)},
        {"vec3", Bits(kKindVec3, 0)},
        {"marked list number", Bits(kKindNumber | NestedListMark, 0)},
        {"unset", Bits(kKindUnset, 0)},
        {"array", Array({{Real(1), Text("a"), Bits(kKindInt64, 7)}, {}, {Array({{Real(2)}, {Text("deep")}})}})},
        {"empty array", Bits(kKindArray, 0)},
    };
    cases.back().value.arr = SharedArray_Create(nullptr, 0);
    for (int32_t alignment : {1, 8}) {
        for (Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at alignment " << alignment);
            RValue back = ReadBack(Written(c.value, alignment), alignment);
            ExpectSame(c.value, back);
            RValue_FreeIfNeeded(&back);
        }
    }
    for (Case& c : cases) RValue_FreeIfNeeded(&c.value);
}

TEST(ValueRecord, ItemLayout) {
    RValue array = Array({{Real(1), Real(2)}, {Text("a")}});
    EXPECT_EQ(Written(array), Bytes()
                                  .I32(kKindArray).I32(2)
                                  .I32(2).I32(kKindNumber).F64(1).I32(kKindNumber).F64(2)
                                  .I32(1).I32(kKindString).Str("a")
                                  .out);
    RValue_FreeIfNeeded(&array);

    EXPECT_EQ(Written(Real(1.5)).size(), 12u);
    EXPECT_EQ(Written(Bits(kKindInt32, uint32_t(-1))), Bytes().I32(7).I32(-1).out);
    // Pointers keep all 64 bits: no sign extension of a 32-bit half.
    EXPECT_EQ(Written(Bits(kKindPtr, 0x80000000)), Bytes().I32(3).U64(0x80000000).out);
    EXPECT_EQ(Written(Bits(kKindNumber | NestedMapMark, 0)), Bytes().I32(int32_t(NestedMapMark)).out);
    // Padding between items at alignment 8: kind word, 4 bytes of padding, then the double.
    EXPECT_EQ(Written(Real(2.0), 8), Bytes().I32(0).I32(0).F64(2.0).out);

    // An empty string writes its NUL; a string value without text writes the 0x04 text.
    RValue empty = Text("");
    RValue noText = Bits(kKindString, 0);
    EXPECT_EQ(Written(empty), Bytes().I32(1).Str("").out);
    EXPECT_EQ(Written(noText), Bytes().I32(1).Str("\x04").out);
    RValue back = ReadBack(Written(noText));
    EXPECT_STREQ(RValue_StringText(&back), "\x04");
    RValue_FreeIfNeeded(&back);
    RValue_FreeIfNeeded(&empty);

    // An array value without a record writes no rows; an object writes its kind alone and comes
    // back without its object.
    EXPECT_EQ(Written(Bits(kKindArray, 0)), Bytes().I32(2).I32(0).out);
    static int someObject;
    RValue object = Bits(kKindObject, int64_t(reinterpret_cast<intptr_t>(&someObject)));
    EXPECT_EQ(Written(object), Bytes().I32(6).out);
    back = ReadBack(Written(object));
    EXPECT_EQ(back.Kind(), kKindObject);
    EXPECT_EQ(back.obj, nullptr);
}

TEST(ValueRecord, ReadingKeepsFlagsButNeverOwnsAPointer) {
    Buffer_Standard b(64, buffer_fixed, 1);
    ValueRecord_Write(Bits(kKindPtr, 0x1234), &b);
    ValueRecord_Write(Real(3), &b);
    b.Seek(buffer_seek_start, 0);
    RValue v;
    v.flags = kFlagOwnsObject | kFlagWritable;
    ValueRecord_Read(&v, &b);
    EXPECT_EQ(v.Kind(), kKindPtr);
    EXPECT_EQ(v.v64, 0x1234);
    EXPECT_EQ(v.flags, kFlagWritable);
    RValue_FreeIfNeeded(&v);  // would delete 0x1234 if the record could own it
    ValueRecord_Read(&v, &b);
    EXPECT_EQ(v.real, 3.0);
    EXPECT_EQ(v.flags, kFlagWritable);
}

TEST(ValueRecord, CorruptCountsStayWithinTheBuffer) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t rowsAtMost;
    };
    const std::vector<Case> cases = {
        {"huge row count, no rows", Bytes().I32(2).I32(INT32_MAX).out, 0},
        {"large row count, some bytes", Bytes().I32(2).I32(1000000).I32(0).I32(0).I32(0).out, 3},
        {"negative row count", Bytes().I32(2).I32(-4).I32(1).out, 0},
        {"huge row length", Bytes().I32(2).I32(1).I32(INT32_MAX).I32(5).I32(5).out, 1},
        {"large row length", Bytes().I32(2).I32(1).I32(1000000).I32(5).I32(5).out, 1},
        {"negative row length", Bytes().I32(2).I32(1).I32(-1).out, 1},
        {"buffer ends in the kind word", Bytes().I32(2).out, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RValue v = ReadBack(c.bytes);
        ASSERT_EQ(v.Kind(), kKindArray);
        EXPECT_LE(v.arr->rowCount, c.rowsAtMost);
        int32_t elements = 0;
        for (int32_t r = 0; r < v.arr->rowCount; ++r) elements += v.arr->rows[r].length;
        // Each row and element needs 4 bytes of its own after the array's kind word and row count.
        EXPECT_LE(int64_t(v.arr->rowCount + elements) * 4, int64_t(c.bytes.size()));
        RValue_FreeIfNeeded(&v);
    }
    // A negative row length gives an empty row.
    RValue v = ReadBack(Bytes().I32(2).I32(1).I32(-1).out);
    ASSERT_EQ(v.arr->rowCount, 1);
    EXPECT_EQ(v.arr->rows[0].length, 0);
    RValue_FreeIfNeeded(&v);
    // A buffer that ends early: the reads at the end give real -3, so the kind word is -3.
    v = ReadBack({});
    EXPECT_EQ(v.kind, uint32_t(-3));
}

TEST(ValueRecord, CyclesAndDeepNestingEnd) {
    // An array that holds itself is written with no rows where it comes round again.
    RValue a = Array({{Real(1), Real(2)}});
    RValue* second = &a.arr->rows[0].elements[1];
    second->kind = kKindArray;
    second->arr = a.arr;
    ++a.arr->refCount;
    EXPECT_EQ(Written(a), Bytes().I32(2).I32(1).I32(2).I32(0).F64(1).I32(2).I32(0).out);
    second->kind = kKindUndefined;
    --a.arr->refCount;
    RValue_FreeIfNeeded(&a);

    // A crafted record nested far deeper than any written one reads without exhausting the stack.
    Bytes deep;
    for (int i = 0; i < 100000; ++i) deep.I32(kKindArray).I32(1).I32(1);
    deep.I32(kKindUndefined);
    RValue v = ReadBack(deep.out);
    int depth = 0;
    for (const RValue* p = &v; p->Kind() == kKindArray && p->arr->rowCount > 0; p = &p->arr->rows[0].elements[0])
        ++depth;
    EXPECT_LT(depth, 100000);
    RValue_FreeIfNeeded(&v);
}

}  // namespace
