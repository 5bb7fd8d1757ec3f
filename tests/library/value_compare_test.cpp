// tests/library/value_compare_test.cpp: the comparison of kind pairs with their tolerances, and the map-key hash.
#include "library/value_compare.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "core/shared_array.h"
#include "tests/core/fatal_capture.h"
#include "tests/core/builtin_call.h"

namespace {

using builtin_test::Real;

// Builds a value from a kind and raw payload bits, which also allows pairs no normal setter would
// give, such as a string kind with a null record.
RValue Typed(uint32_t kind, int64_t bits) {
    RValue v;
    v.v64 = bits;
    v.flags = 0;
    v.kind = kind;
    return v;
}
RValue Int32(int32_t n) {
    // All 64 payload bits are cleared before the 32-bit number is stored, so no undefined bits are
    // left beside it.
    RValue v = Typed(kKindInt32, 0);
    v.v32 = n;
    return v;
}
RValue Int64(int64_t n) { return Typed(kKindInt64, n); }
RValue Bool(double d) {
    // A bool keeps its value as a double in the real field; only the kind sets it apart from a
    // real.
    RValue v = Real(d);
    v.kind = kKindBool;
    return v;
}

// Values that hold records, released when the test ends.
struct Held {
    RValue v;
    // Accepts a null text, which the tests use for a string that has no characters at all.
    explicit Held(const char* text) { RValue_InitString(&v, text); }
    // Makes an empty array. The value is given a defined state before the array is created with it
    // as an argument.
    Held() {
        RValue_SetUndefined(&v);
        v.kind = kKindArray;
        v.arr = SharedArray_Create(&v, 0);
    }
    ~Held() { RValue_FreeIfNeeded(&v); }
    // Copying is ruled out because both copies would release the same record in their destructors.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
};

using ValueCompare = FatalCapture;

TEST_F(ValueCompare, KindPairs) {
    // Declared ahead of the table, so the records outlive the rows that refer to them.
    Held abc("abc"), abd("abd"), high("\xff"), lowA("a"), upperA("A"), empty(""), noText(nullptr), one("1");
    // A string kind whose record pointer is null, as distinct from noText.
    RValue noRecord = Typed(kKindString, 0);
    RValue marked = Real(2.0);
    marked.kind |= NestedMapMark;
    struct Case {
        const char* what;
        RValue a, b;
        double epsilon;
        int expected;
    };
    // A real against an int64 is cut to an integer, so 3.7 equals 3; against an int32 both are
    // taken as floats and 3.7 is greater. As floats 16777217 rounds to 16777216, hence the equal
    // pair. The rows with extreme integers would get the wrong sign if the result were a wrapped
    // subtraction. A result of 1 can also mean merely unequal: an int32 and a string give 1 in
    // both directions, so the answers do not form a full ordering.
    const Case kCases[] = {
        {"0.1 + 0.2 vs 0.3 within ds precision", Real(0.1 + 0.2), Real(0.3), 1e-08, 0},
        {"within a wide precision", Real(1.2), Real(1.6), 0.5, 0},
        {"exact with precision 0", Real(1.0), Real(1.0 + 1e-12), 0.0, -1},
        {"NaN is unequal and not less", Real(NAN), Real(1.0), 1e-10, 1},
        {"bool as real", Bool(1.0), Real(1.0), 1e-10, 0},
        {"marks in the upper byte are ignored", marked, Real(2.0), 0.0, 0},
        {"real truncates against int64", Real(3.7), Int64(3), 1e-10, 0},
        {"int64 against a real", Int64(3), Real(3.9), 0.0, 0},
        {"real against int32 in floats", Real(3.7), Int32(3), 1e-10, 1},
        {"2^24 + 1 meets 2^24 as floats", Int32(16777217), Real(16777216.0), 1e-10, 0},
        {"bool against int32", Bool(1.0), Int32(1), 0.0, 0},
        {"int32 against bool", Int32(2), Bool(1.0), 0.0, 1},
        {"int32 against int64", Int32(-1), Int64(1), 0.0, -1},
        {"int32 extremes compare by value", Int32(INT_MIN), Int32(1), 0.0, -1},
        {"int32 extremes, other side", Int32(INT_MAX), Int32(-1), 0.0, 1},
        {"int64 extremes compare by value", Int64(INT64_MIN), Int64(1), 0.0, -1},
        {"int64 against a negative real", Int64(INT64_MAX), Real(-1.0), 0.0, 1},
        {"strings", abc.v, abd.v, 0.0, -1},
        {"strings as unsigned bytes", high.v, lowA.v, 0.0, 1},
        {"no case folding", upperA.v, lowA.v, 0.0, -1},
        {"equal strings", abc.v, abc.v, 0.0, 0},
        {"a missing text equals the empty text", noText.v, empty.v, 0.0, 0},
        {"a missing text against text", noText.v, lowA.v, 0.0, 1},
        {"a value without a record", noRecord, noRecord, 0.0, 1},
        {"real before string", Real(1.0), one.v, 0.0, -1},
        {"string after real", one.v, Real(1.0), 0.0, 1},
        {"int32 and string, both ways", Int32(1), one.v, 0.0, 1},
        {"string and int32", one.v, Int32(1), 0.0, 1},
        {"undefined pair", Typed(kKindUndefined, 0), Typed(kKindUndefined, 0), 0.0, 0},
        {"undefined against a real", Typed(kKindUndefined, 0), Real(0.0), 0.0, 1},
        {"real against undefined", Real(0.0), Typed(kKindUndefined, 0), 0.0, -1},
        {"null pair", Typed(kKindNull, 0), Typed(kKindNull, 0), 0.0, 1},
        {"same object", Typed(kKindObject, 0x1000), Typed(kKindObject, 0x1000), 0.0, 1},
        {"same pointer", Typed(kKindPtr, 0x1000), Typed(kKindPtr, 0x1000), 0.0, 0},
        {"lower pointer first", Typed(kKindPtr, 0x1000), Typed(kKindPtr, 0x2000), 0.0, -1},
    };
    for (const Case& c : kCases) EXPECT_EQ(RValue_Compare(&c.a, &c.b, c.epsilon), c.expected) << c.what;

    // Two separate empty arrays. They are unequal in both directions even though their contents
    // match, while an array equals itself: the record is compared, not the elements.
    Held a, b;
    EXPECT_EQ(RValue_Compare(&a.v, &a.v, 0.0), 0);
    EXPECT_EQ(RValue_Compare(&a.v, &b.v, 0.0), 1);
    EXPECT_EQ(RValue_Compare(&b.v, &a.v, 0.0), 1);
}

TEST_F(ValueCompare, DsPrecisionStoresTheMagnitude) {
    // The precision is a global that other comparisons use, so it is put back at the end. The
    // checks in between are non-fatal, so a failure does not skip the restore.
    const double saved = DsPrecision;
    EXPECT_EQ(DsPrecision, 1e-08);
    // The sign is dropped, so a negative setting cannot give a negative tolerance.
    Ds_SetPrecision(-0.5);
    EXPECT_EQ(DsPrecision, 0.5);
    DsPrecision = saved;
}

TEST_F(ValueCompare, Hashes) {
    Held empty(""), abc("abc"), noText(nullptr);
    RValue noRecord = Typed(kKindString, 0);
    struct Case {
        const char* what;
        RValue key;
        uint32_t expected;
    };
    // Numbers are hashed as the bits of their value as a real, so 1 gives the same hash as a real,
    // an int32, an int64 or a bool, and equal keys of different numeric kinds meet. The pointer
    // row holds 0x3FF0000000000000, the bits of the double 1.0, and therefore matches them.
    // Undefined and unset give 0 whatever their payload, here 1234.
    const Case kCases[] = {
        {"empty string", empty.v, 0xFFFFFFFFu},
        {"abc", abc.v, 0xCADBBE3Du},
        {"string without text", noText.v, 0xFFFFFFFFu},
        {"string without record", noRecord, 0xFFFFFFFFu},
        {"real 1", Real(1.0), 0x3807EC16u},
        {"int32 1", Int32(1), 0x3807EC16u},
        {"int64 1", Int64(1), 0x3807EC16u},
        {"true", Bool(1.0), 0x3807EC16u},
        {"pointer payload", Typed(kKindPtr, 0x3FF0000000000000), 0x3807EC16u},
        {"undefined", Typed(kKindUndefined, 1234), 0u},
        {"unset", Typed(kKindUnset, 1234), 0u},
    };
    for (const Case& c : kCases) EXPECT_EQ(RValue_Hash(&c.key), c.expected) << c.what;

    // Null cannot become a real: reported, then hashed as 0.0.
    const RValue null = Typed(kKindNull, 0);
    EXPECT_EQ(RValue_Hash(&null), 0x9ADD2096u);
    // Requires that something was reported, without fixing the wording.
    EXPECT_NE(TakeFatal(), "");
}

}  // namespace
