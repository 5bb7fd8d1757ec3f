// tests/library/type_array_test.cpp: kind tests, typeof and the array built-ins: bounds reports, in-place writes, equality and copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/shared_array.h"
#include "tests/library/math_family_fixture.h"

namespace {

using Arrays = MathFamily;

// Makes a value of which only the kind matters. The payload is cleared first, so nothing undefined
// is left in it for a built-in to read.
RValue Typed(uint32_t kind) {
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    v.kind = kind;
    return v;
}

// A one-row array of the reals, owned by the caller.
RValue MakeArray(std::initializer_list<double> values) {
    // Starts with no elements; each write below is at the index just past the end and grows row 0
    // by one.
    RValue a = builtin_test::Call("array_create", {MathFamily::Real(0)});
    int32_t i = 0;
    for (double d : values) {
        RValue v = MathFamily::Real(d);
        RValue_ArraySet(&a, &v, i++);
    }
    return a;
}

// Reads the real field of each element without looking at its kind, so it is only meant for arrays
// of reals. The array must have a row 0.
std::vector<double> Row0(const RValue& a) {
    std::vector<double> out;
    for (int32_t i = 0; i < a.arr->rows[0].length; ++i) out.push_back(a.arr->rows[0].elements[i].real);
    return out;
}

TEST_F(Arrays, KindTestsCompareTheWholeKindWord) {
    // A real with an extra mark bit in its kind word. is_real compares the whole word and says no,
    // while typeof below disregards the mark and still says "number".
    RValue marked = Real(1);
    marked.kind |= NestedListMark;
    struct Case {
        const char* name;
        RValue value;
        double expected;
    };
    const Case kCases[] = {
        {"is_real", Typed(kKindInt32), 0}, {"is_int32", Typed(kKindInt32), 1}, {"is_bool", Typed(kKindBool), 1},
        {"is_real", Typed(kKindBool), 0},  {"is_real", marked, 0},             {"is_real", Real(2), 1},
        {"is_matrix", Typed(kKindVec44), 1}, {"is_undefined", Typed(kKindUndefined), 1}, {"is_ptr", Typed(kKindPtr), 1},
    };
    for (const Case& c : kCases) EXPECT_EQ(CallReal(c.name, {c.value}), c.expected) << c.name;

    struct Name {
        RValue value;
        const char* expected;
    };
    // 99 stands for a kind that typeof does not know; it gets a name of its own instead of an
    // error.
    const Name kNames[] = {{Real(1), "number"},       {Typed(kKindNull), "null"},   {Typed(kKindInt64), "int64"},
                           {marked, "number"},        {Typed(99), "unknown"},       {Typed(kKindBool), "bool"}};
    for (const Name& n : kNames) {
        RValue r = builtin_test::Call("typeof", {n.value});
        EXPECT_STREQ(RValue_StringText(&r), n.expected);
        // The name comes back as a string value that the caller owns.
        RValue_Free(&r);
    }
}

TEST_F(Arrays, LengthsAndHeights) {
    RValue a = MakeArray({1, 2, 3});
    EXPECT_EQ(CallReal("array_length_1d", {a}), 3.0);
    // A value that is not an array has length 0.
    EXPECT_EQ(CallReal("array_length_1d", {Real(5)}), 0.0);
    EXPECT_EQ(CallReal("array_height_2d", {a}), 1.0);
    // Only row 1 holds elements.
    RValue b = builtin_test::Call("array_create", {Real(0)});
    RValue x = Real(7);
    // A single index holds both coordinates as row * 32000 + column, so 32004 is row 1, column 4.
    // The write makes row 1 five elements long and leaves row 0 empty, giving the height of 2
    // below.
    RValue_ArraySet(&b, &x, 32000 + 4);
    EXPECT_EQ(CallReal("array_length_1d", {b}), 0.0);
    EXPECT_EQ(CallReal("array_height_2d", {b}), 2.0);
    EXPECT_EQ(CallReal("array_length_2d", {b, Real(1)}), 5.0);
    // Row 2 lies past the last row and counts as empty.
    EXPECT_EQ(CallReal("array_length_2d", {b, Real(2)}), 0.0);
    // A second argument makes the height 0, although the same array has just answered 2 without
    // it.
    EXPECT_EQ(CallReal("array_height_2d", {b, Real(0)}), 0.0);
    RValue_Free(&a);
    RValue_Free(&b);
}

TEST_F(Arrays, ReadsReportOutOfRangeOnlyThroughArrayGet) {
    RValue a = MakeArray({1, 2, 3});
    EXPECT_EQ(CallReal("array_get", {a, Real(1)}), 2.0);
    // The returned value is ignored; the report is what counts here.
    CallReal("array_get", {a, Real(5)});
    // The first pair is row and column, the second the number of rows and the length of that row.
    EXPECT_EQ(TakeFatal(), "array_get :: Index [0,5] out of range [1,3]");
    CallReal("array_get", {a, Real(32000)});
    // Index 32000 is row 1, column 0. The array has a single row, so there is no length to show
    // and -1 stands in its place.
    EXPECT_EQ(TakeFatal(), "array_get :: Index [1,0] out of range [1,-1]");
    EXPECT_EQ(CallReal("array_get_2D", {a, Real(9), Real(9)}), 0.0);
    EXPECT_EQ(CallReal("array_get_2D", {a, Real(0), Real(2)}), 3.0);
    // Neither of the two-dimensional reads reported anything, though the first was far out of
    // range and just gave 0.
    EXPECT_EQ(TakeFatal(), "");
    EXPECT_EQ(builtin_test::Call("array_get", {Real(1), Real(0)}).Kind(), kKindUndefined);
    RValue_Free(&a);
}

TEST_F(Arrays, WritesGrowInPlaceAndEveryHolderSeesThem) {
    RValue a = MakeArray({1, 2});
    RValue other;
    // Shares the array record instead of duplicating its elements, so the writes through a must
    // show up in other. Both holders are freed at the end.
    other.CopyFrom(a);
    RValue x = Real(9);
    // Writing at 4 into a row of two makes elements 2 and 3 as zeros.
    EXPECT_EQ(builtin_test::Call("array_set", {a, Real(4), x}).Kind(), kKindUndefined);
    EXPECT_EQ(Row0(other), (std::vector<double>{1, 2, 0, 0, 9}));

    // The post form returns the value that was there before the write (1), the pre form on the
    // next line the value just written (8).
    EXPECT_EQ(CallReal("array_set_post", {a, Real(0), Real(7)}), 1.0);
    EXPECT_EQ(CallReal("array_set_pre", {a, Real(1), Real(8)}), 8.0);
    // Returns 7, which the post write above stored in the same element.
    EXPECT_EQ(CallReal("array_set_2D_post", {a, Real(0), Real(0), Real(6)}), 7.0);
    // Row 1 does not exist yet; the write creates it with length 3, which is checked below.
    EXPECT_EQ(CallReal("array_set_2D_pre", {a, Real(1), Real(2), Real(5)}), 5.0);
    builtin_test::Call("array_set_2D", {a, Real(0), Real(2), Real(4)});
    EXPECT_EQ(Row0(other), (std::vector<double>{6, 8, 4, 0, 9}));
    EXPECT_EQ(other.arr->rows[1].length, 3);
    EXPECT_EQ(TakeFatal(), "");

    struct Bad {
        const char* name;
        std::vector<RValue> args;
        const char* message;
    };
    // The array is checked before the argument count: array_set_pre gets a number and too few
    // arguments, and reports the number. Some messages name array_set or array_set_2d where a
    // variant was called, so the texts have to be matched as they are.
    const Bad kBad[] = {
        {"array_set", {Real(1), Real(0), Real(0)}, "array_set :: argument 0 is not an array"},
        {"array_set", {a, Real(0)}, "array_set :: takes 3 arguments"},
        {"array_set_pre", {Real(1), Real(0)}, "array_set :: argument 0 is not an array"},
        {"array_set_2D", {a, Real(0), Real(0)}, "array_set_2d :: takes 4 arguments"},
        {"array_set_2D_post", {Real(1), Real(0), Real(0), Real(0)}, "array_set_2d :: argument 0 is not an array"},
        {"array_set_post", {Real(1), Real(0), Real(0)}, "trying to index a variable which is not an array"},
    };
    for (const Bad& b : kBad) {
        RValue r = builtin_test::Call(b.name, b.args);
        // The result is of no interest, but is released in case it holds a record.
        RValue_FreeIfNeeded(&r);
        EXPECT_EQ(TakeFatal(), b.message) << b.name;
    }
    RValue_Free(&other);
    RValue_Free(&a);
}

TEST_F(Arrays, Create) {
    RValue three = builtin_test::Call("array_create", {Real(3)});
    EXPECT_EQ(Row0(three), (std::vector<double>{0, 0, 0}));
    RValue none = builtin_test::Call("array_create", {Real(0)});
    EXPECT_EQ(none.Kind(), kKindArray);
    EXPECT_EQ(CallReal("array_length_1d", {none}), 0.0);
    RValue x;
    RValue_InitString(&x, "x");
    // The optional second argument is the initial value for each element; without it they are 0.
    RValue two = builtin_test::Call("array_create", {Real(2), x});
    EXPECT_EQ(two.arr->rows[0].elements[0].str, x.str);
    EXPECT_EQ(two.arr->rows[0].elements[1].str, x.str);
    // One reference from x itself and one from each of the two elements: filling shares the string
    // and does not copy it.
    EXPECT_EQ(x.str->refCount, 3);
    for (RValue* v : {&three, &none, &two, &x}) RValue_Free(v);
}

TEST_F(Arrays, EqualsWithinTheMathEpsilon) {
    // b differs from a by 1e-11 in its first element, which still counts as equal. c has the same
    // start but one element more, so its length alone makes it unequal.
    RValue a = MakeArray({1, 2}), b = MakeArray({1.00000000001, 2}), c = MakeArray({1, 2, 3});
    RValue r = builtin_test::Call("array_equals", {a, b});
    EXPECT_EQ(r.Kind(), kKindBool);
    EXPECT_EQ(r.real, 1.0);
    EXPECT_EQ(builtin_test::Call("array_equals", {a, c}).real, 0.0);
    EXPECT_EQ(builtin_test::Call("array_equals", {c, c}).real, 1.0);
    struct Bad {
        std::vector<RValue> args;
        const char* message;
    };
    const Bad kBad[] = {{{a}, "array_equals :: takes 2 arguments"},
                        {{a, Real(1)}, "array_equals :: argument 1 is not an array"},
                        {{Real(1), a}, "array_equals :: argument 0 is not an array"}};
    for (const Bad& bad : kBad) {
        r = builtin_test::Call("array_equals", bad.args);
        // A call that reports an error still returns a bool.
        EXPECT_EQ(r.Kind(), kKindBool);
        EXPECT_EQ(TakeFatal(), bad.message);
    }
    for (RValue* v : {&a, &b, &c}) RValue_Free(v);
}

TEST_F(Arrays, CopySkipsMissingSourceElementsAndHandlesOverlap) {
    RValue d = MakeArray({9, 9, 9}), s = MakeArray({1, 2});
    // The arguments are destination, its index, source, its index, and length. The source has two
    // elements for a length of three, so the third one of the destination keeps its 9.
    builtin_test::Call("array_copy", {d, Real(0), s, Real(0), Real(3)});
    EXPECT_EQ(Row0(d), (std::vector<double>{1, 2, 9}));

    struct Case {
        double di, si, length;
        std::vector<double> expected;
    };
    // In the second case elements 0 to 2 of {1, 2, 3, 4} move up by one. Copying from the front
    // would read back the 1 just written and give {1, 1, 1, 1}; the right result needs the last
    // element moved first. The third case writes up to index 5 and so extends the array to six
    // elements while reading from it.
    const Case kCases[] = {
        {0, 1, 3, {2, 3, 4, 4}},  // toward a lower index: no element is read after it was overwritten
        {1, 0, 3, {1, 1, 2, 3}},
        {2, 0, 4, {1, 2, 1, 2, 3, 4}},  // grows the destination
    };
    for (const Case& c : kCases) {
        // A fresh array for each case, since the copy changes it and serves as both source and
        // destination.
        RValue a = MakeArray({1, 2, 3, 4});
        builtin_test::Call("array_copy", {a, Real(c.di), a, Real(c.si), Real(c.length)});
        EXPECT_EQ(Row0(a), c.expected) << c.di << " " << c.si;
        RValue_Free(&a);
    }
    // Four arguments instead of five; the count is reported even though both arrays are fine.
    builtin_test::Call("array_copy", {d, Real(0), s, Real(0)});
    EXPECT_EQ(TakeFatal(), "array_copy :: takes 5 arguments");
    builtin_test::Call("array_copy", {d, Real(0), Real(1), Real(0), Real(1)});
    EXPECT_EQ(TakeFatal(), "array_copy :: argument 2 is not an array");
    builtin_test::Call("array_copy", {Real(1), Real(0), s, Real(0), Real(1)});
    EXPECT_EQ(TakeFatal(), "array_copy :: argument 0 is not an array");
    RValue_Free(&d);
    RValue_Free(&s);
}

}  // namespace
