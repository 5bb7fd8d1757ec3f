// tests/core/value_text_test.cpp: the text of every kind, array braces, cycle cutting and buffer growth.
#include "core/value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "core/shared_array.h"
#include "core/value_convert.h"
#include "fatal_capture.h"

namespace {

// Built on FatalCapture so that a test can read a fatal error's message with TakeFatal.
// UnsetIsFatal relies on the call returning after such an error, as it checks the returned text as
// well as the message.
class ValueText : public FatalCapture {};

// RValue_ToNewStringEx hands back a block that the caller must release, so the text is copied out
// before MemoryManager_Free. The copy needs a non-null pointer, so kinds without a text must still
// yield an empty string.
std::string TextOf(const RValue* v) {
    char* text = nullptr;
    RValue_ToNewStringEx(v, 1, &text);
    std::string s = text;
    MemoryManager_Free(text);
    return s;
}

// Takes a flat index: 0 is the first element of the first row, and 32000 the first of the second.
// The tests pass a value set to undefined, which the first indexed store turns into an array.
void SetNumberAt(RValue* array, int32_t index, double d) {
    RValue n;
    RValue_SetReal(&n, d);
    RValue_SetIndexed(array, &n, index);
}

TEST_F(ValueText, ScalarKinds) {
    struct Case {
        uint32_t kind;
        double real;
        int64_t integer;
        const char* text;
    };
    // Whole numbers that fit int64 print without decimals. -0.0 equals the integer 0 and so loses
    // its sign, while 1e20 is whole but beyond int64 and takes the two-decimal form.
    const Case cases[] = {
        {kKindNumber, 3.0, 0, "3"},
        {kKindNumber, 2.5, 0, "2.50"},
        {kKindNumber, -0.0, 0, "0"},
        {kKindNumber, -2.126, 0, "-2.13"},
        {kKindNumber, 1e20, 0, "100000000000000000000.00"},
        {kKindNumber, -9223372036854775808.0, 0, "-9223372036854775808"},
        {kKindNumber, std::nan(""), 0, "NaN"},
        {kKindNumber, INFINITY, 0, "inf"},
        {kKindNumber | NestedListMark, 4.0, 0, "4"},
        {kKindBool, 2.0, 0, "1"},
        {kKindBool, 0.0, 0, "0"},
        {kKindInt32, 0, -7, "-7"},
        {kKindInt64, 0, -9000000000, "-9000000000"},
        {kKindUndefined, 0, 0, "undefined"},
        {kKindObject, 0, 0, "null"},
        {kKindVec3, 0, 0, ""},
        {kKindNull, 0, 0, ""},
        {kKindIterator, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RValue v{};
        v.kind = c.kind;
        // The kind is compared whole, so a number carrying NestedListMark goes to the last branch
        // and is stored as a real. Bools go there too: 2.0 is stored and prints "1".
        if (c.kind == kKindInt32) {
            v.v32 = int32_t(c.integer);
        } else if (c.kind == kKindInt64) {
            v.v64 = c.integer;
        } else {
            v.real = c.real;
        }
        EXPECT_EQ(TextOf(&v), c.text);
    }
    RValue p{};
    p.kind = kKindPtr;
    p.ptr = reinterpret_cast<void*>(0x1234);
    // The spelling of "%p" differs between platforms, so the expected text is made at run time.
    char expected[32];
    std::snprintf(expected, sizeof expected, "%p", p.ptr);
    EXPECT_EQ(TextOf(&p), expected);
    EXPECT_EQ(TakeFatal(), "");
}

// What a number's text is: the formatted print of its integer when it is one, else of "%.2f".
std::string PrintedNumber(double d) {
    // The largest double has 309 digits before the point; with a sign, the point, two decimals and
    // the NUL that makes 314 bytes.
    char text[400];
    if (std::isnan(d)) return "NaN";
    const int64_t whole = Real_TruncToInt64(d);
    if (double(whole) == d) {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(whole));
    } else {
        std::snprintf(text, sizeof text, "%.2f", d);
    }
    return text;
}

TEST_F(ValueText, NumbersAndIntegersAsTheFormattedPrintWritesThem) {
    std::vector<double> reals = {0.0, -0.0, 1, -1, 9, 10, 99, 100, -100, 1e15, 9007199254740992.0, -9007199254740993.0,
                                 9223372036854775807.0, -9223372036854775808.0, 1.8446744073709552e19, 0.005, -0.005, 2.675,
                                 1e-310, 1e300, -1e300, INFINITY, -INFINITY, std::nan("")};
    int64_t p = 1;
    for (int e = 0; e <= 18; ++e) {
        // Steps across each change of digit count: for p = 100 the values are 99, 100 and 101,
        // then their negatives.
        for (int64_t k : {p - 1, p, p + 1}) {
            reals.push_back(double(k));
            reals.push_back(-double(k));
        }
        // Stops at 10^18, since 10^19 does not fit int64_t.
        if (e < 18) p *= 10;
    }
    // A fixed seed makes every run test the same numbers, and unsigned arithmetic wraps by
    // definition.
    uint64_t seed = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < 2000; ++i) {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        // The shift leaves 53 bits, so the result lies from -2^52 to 2^52 - 1 and is exact in a
        // double. Dividing every other value by 1024 adds binary fractions without rounding.
        const double whole = double(int64_t(seed >> 11) - (int64_t(1) << 52));
        reals.push_back(i % 2 ? whole : whole / 1024.0);
    }
    for (double d : reals) {
        SCOPED_TRACE(d);
        RValue v{};
        v.kind = kKindNumber;
        v.real = d;
        EXPECT_EQ(TextOf(&v), PrintedNumber(d));
        char text[kValueNumberTextBytes];
        // The direct writer must agree with the RValue path. The string is built from the returned
        // length, so this check does not depend on a NUL.
        const size_t length = ValueText_Number(d, text);
        EXPECT_EQ(std::string(text, length), PrintedNumber(d));
    }
    for (int64_t n : {int64_t(0), int64_t(-1), int64_t(INT32_MIN), int64_t(INT32_MAX), INT64_MIN, INT64_MAX, int64_t(1000000007)}) {
        RValue v{};
        v.kind = kKindInt64;
        v.v64 = n;
        EXPECT_EQ(TextOf(&v), std::to_string(n));
        if (n >= INT32_MIN && n <= INT32_MAX) {
            v.kind = kKindInt32;
            v.v64 = 0;
            v.v32 = int32_t(n);
            EXPECT_EQ(TextOf(&v), std::to_string(n));
        }
    }
}

TEST_F(ValueText, StringsAreTheirTextOrNothing) {
    RValue s;
    RValue_InitString(&s, "hello");
    s.flags = 0;
    EXPECT_EQ(TextOf(&s), "hello");
    RValue_FreeIfNeeded(&s);
    RValue_InitString(&s, nullptr);
    EXPECT_EQ(TextOf(&s), "");
    RValue_FreeIfNeeded(&s);
    s.str = nullptr;
    EXPECT_EQ(TextOf(&s), "");
}

TEST_F(ValueText, UnsetIsFatal) {
    RValue v{};
    v.kind = kKindUnset;
    EXPECT_EQ(TextOf(&v), "");
    EXPECT_EQ(TakeFatal(), "STRING argument is unset");
}

TEST_F(ValueText, ArraysPrintRowsInBraces) {
    RValue a;
    RValue_SetUndefined(&a);
    for (int i = 0; i < 3; ++i) SetNumberAt(&a, i, i + 1);
    // Each row is followed by ", " and the array closes with " }", which explains the two spaces
    // before the last brace.
    EXPECT_EQ(TextOf(&a), "{ { 1,2,3 },  }");

    RValue b;
    RValue_SetUndefined(&b);
    SetNumberAt(&b, 0, 1);
    SetNumberAt(&b, 1, 2);
    SetNumberAt(&b, 32000, 3);
    EXPECT_EQ(TextOf(&b), "{ { 1,2 }, { 3 },  }");

    RValue none{};
    none.kind = kKindArray;
    // With a null array pointer only the opening "{ " and the closing " }" remain.
    EXPECT_EQ(TextOf(&none), "{  }");
    RValue_FreeIfNeeded(&a);
    RValue_FreeIfNeeded(&b);
}

TEST_F(ValueText, SelfHoldingArrayIsCutAndRepeatsPrintInFull) {
    RValue a;
    RValue_SetUndefined(&a);
    SetNumberAt(&a, 0, 1);
    // Element 1 now refers to the array being printed. On meeting it again the printer writes "{
    // }" instead of descending.
    RValue_SetIndexed(&a, &a, 1);
    EXPECT_EQ(TextOf(&a), "{ { 1,{  } },  }");
    // The same text again: stamps from the last pass do not cut this one.
    EXPECT_EQ(TextOf(&a), "{ { 1,{  } },  }");
    RValue undefined;
    RValue_SetUndefined(&undefined);
    // Overwriting element 1 removes the array's reference to itself before the array is released
    // below.
    RValue_SetIndexed(&a, &undefined, 1);

    RValue inner, row;
    RValue_SetUndefined(&inner);
    RValue_SetUndefined(&row);
    SetNumberAt(&inner, 0, 7);
    RValue_SetIndexed(&row, &inner, 0);
    RValue_SetIndexed(&row, &inner, 1);
    // Only an array still being printed is cut. The first copy of inner is finished when the
    // second is reached, so both give "{ { 7 },  }".
    EXPECT_EQ(TextOf(&row), "{ { { { 7 },  },{ { 7 },  } },  }");
    RValue_FreeIfNeeded(&a);
    RValue_FreeIfNeeded(&inner);
    RValue_FreeIfNeeded(&row);
}

TEST_F(ValueText, DeepNestingIsCutInsteadOfExhaustingTheStack) {
    RValue chain;
    RValue_SetUndefined(&chain);
    SetNumberAt(&chain, 0, 1);
    for (int i = 0; i < 2000; ++i) {
        RValue outer;
        RValue_SetUndefined(&outer);
        RValue_SetIndexed(&outer, &chain, 0);
        // chain takes over the new outer array before outer is released, so each turn adds one
        // level around the number.
        chain.Assign(outer);
        RValue_FreeIfNeeded(&outer);
    }
    std::string text = TextOf(&chain);
    EXPECT_EQ(text.rfind("{ { { { ", 0), 0u);
    EXPECT_EQ(text.find("1"), std::string::npos);  // the innermost number is past the cut
    RValue_FreeIfNeeded(&chain);
}

TEST_F(ValueText, AppendGrowsTheBlock) {
    char* start = nullptr;
    char* pos = nullptr;
    size_t capacity = 0;
    ValueText_Append(&pos, &start, &capacity, "abc");
    EXPECT_EQ(capacity, 5u);  // needed 4 bytes with the NUL, plus one
    // "abcd" and its NUL fill the five bytes exactly, so nothing grows; the next character needs a
    // sixth.
    ValueText_Append(&pos, &start, &capacity, "d");
    EXPECT_EQ(capacity, 5u);
    ValueText_Append(&pos, &start, &capacity, "e");
    EXPECT_EQ(capacity, 10u);  // twice the old capacity
    ValueText_Append(&pos, &start, &capacity, nullptr);
    EXPECT_STREQ(start, "abcde");
    // pos rests on the NUL, which is where the next append starts writing.
    EXPECT_EQ(pos, start + 5);

    RValue n;
    RValue_SetReal(&n, 12345678.5);
    // The number adds 11 characters, and 5 + 11 + 1 = 17 bytes exceed the capacity of 10. The
    // block must grow again, with pos following start if it moves.
    RValue_FormatText(&pos, &start, &capacity, &n);
    EXPECT_STREQ(start, "abcde12345678.50");
    MemoryManager_Free(start);
}

}  // namespace
