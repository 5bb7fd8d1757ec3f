// tests/core/value_convert_test.cpp: conversions of every kind and the built-ins' argument fetchers.
#include "core/value_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/argument_fetch.h"
#include "core/builtin_registry.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/shared_array.h"
#include "fatal_capture.h"

#if defined(ENGINE_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Checks how values of different kinds become a real, an integer, a pointer, a bool or text, by
// two routes: the plain RValue conversions and the fetchers that built-ins use on their arguments.
// Both use tables of short samples, which Make turns into values. The routes follow different
// rules: "0x10" converts to the int32 0, whereas the int32 fetcher reads " 0x1A\n" as 26. The
// fetchers also put the current built-in's name into their messages, so their fixture installs a
// record before a fetch and removes it afterwards.
struct Sample {
    uint32_t kind;
    double real = 0;
    int64_t integer = 0;
    const char* text = nullptr;
};

void Make(RValue* v, const Sample& s) {
    // The payload is cleared first, since an int32 fills half of it and kinds such as undefined or
    // null fill nothing. Otherwise leftover bits could change a conversion.
    v->v64 = 0;
    v->flags = 0;
    v->kind = s.kind;
    switch (s.kind) {
        case kKindNumber:
        case kKindBool: v->real = s.real; break;
        case kKindInt32: v->v32 = int32_t(s.integer); break;
        case kKindInt64: v->v64 = s.integer; break;
        case kKindPtr:
        case kKindObject: v->ptr = reinterpret_cast<void*>(intptr_t(s.integer)); break;
        case kKindString: RValue_InitString(v, s.text); break;
        default: break;
    }
}

Sample Num(double d) { return {kKindNumber, d}; }
Sample Bool(double d) { return {kKindBool, d}; }
Sample I32(int64_t i) { return {kKindInt32, 0, i}; }
Sample I64(int64_t i) { return {kKindInt64, 0, i}; }
Sample Text(const char* t) { return {kKindString, 0, 0, t}; }
Sample Ptr(int64_t p) { return {kKindPtr, 0, p}; }
Sample Kind(uint32_t k) { return {k}; }

// A script object of no particular class: no instance, so no number of its own.
VxObjectBase PlainObject(0, kKindUnset);
// The address passes through an integer to fit the sample, and Make turns it back into a pointer
// to the same static object.
Sample Plain() { return {kKindObject, 0, int64_t(reinterpret_cast<intptr_t>(&PlainObject))}; }

const double kNaN = std::nan("");
const double kInf = INFINITY;

class ValueConvert : public FatalCapture {};

// The same value is converted five times in a row, so the table also relies on a conversion
// leaving its argument unchanged.
TEST_F(ValueConvert, EveryKindToEveryTarget) {
    struct Case {
        const char* name;
        Sample value;
        double real;
        // A real outside the range, or NaN, gives the smallest integer: 3e9 becomes INT32_MIN but
        // fits the int64. Text is clamped to the nearer limit instead, so 9223372036854775807
        // becomes INT32_MAX. An int64 value keeps its low 32 bits: 0x123456789A gives 0x3456789A.
        int32_t i32;
        int64_t i64;
        // Text is read as hexadecimal for a pointer, with or without 0x: "12abc" is 0x12abc and
        // "1e3" is 0x1e3, though as a real it is 1000 and as an integer 1. Digits beyond 64 bits
        // give a value with all bits set, which is -1.
        intptr_t ptr;
        // Truth is not the same as nonzero: 0.5, NaN and negative numbers are false.
        bool truth;
    };
    const Case cases[] = {
        {"3.7", Num(3.7), 3.7, 3, 3, 3, true},
        {"-3.7", Num(-3.7), -3.7, -3, -3, -3, false},
        {"0.5 is not true", Num(0.5), 0.5, 0, 0, 0, false},
        {"NaN", Num(kNaN), kNaN, INT32_MIN, INT64_MIN, intptr_t(INT64_MIN), false},
        {"3e9", Num(3e9), 3e9, INT32_MIN, 3000000000, 3000000000, true},
        {"1e20", Num(1e20), 1e20, INT32_MIN, INT64_MIN, intptr_t(INT64_MIN), true},
        {"bool", Bool(1), 1, 1, 1, 1, true},
        {"leading number", Text("12abc"), 12, 12, 12, 0x12abc, true},
        {"hexadecimal text", Text("0x10"), 16, 0, 0, 16, true},
        {"exponent", Text("1e3"), 1000, 1, 1, 0x1e3, true},
        {"ff", Text("ff"), 0, 0, 0, 255, false},
        {"spaces and sign", Text("  -7"), -7, -7, -7, -7, false},
        {"int64 limit text", Text("9223372036854775807"), 9223372036854775807.0, INT32_MAX, INT64_MAX, -1, true},
        {"beyond int64", Text("-99999999999999999999"), -1e20, INT32_MIN, INT64_MIN, -1, false},
        {"string without text", Text(nullptr), 0, 0, 0, 0, false},
        {"int32", I32(-5), -5, -5, -5, -5, false},
        {"int64", I64(0x123456789A), 78187493530.0, 0x3456789A, 0x123456789A, 0x123456789A, true},
        {"undefined", Kind(kKindUndefined), 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RValue v;
        Make(&v, c.value);
        // NaN is not equal even to itself, so this case needs its own test.
        if (std::isnan(c.real)) {
            EXPECT_TRUE(std::isnan(RValue_ToReal(&v)));
        } else {
            EXPECT_EQ(RValue_ToReal(&v), c.real);
        }
        EXPECT_EQ(RValue_ToInt32(&v), c.i32);
        EXPECT_EQ(RValue_ToInt64(&v), c.i64);
        EXPECT_EQ(RValue_ToPointer(&v), c.ptr);
        EXPECT_EQ(RValue_ToBool(&v), c.truth);
        EXPECT_EQ(TakeFatal(), "");
        RValue_FreeIfNeeded(&v);
    }
}

TEST_F(ValueConvert, PointersKeepAllSixtyFourBits) {
    // The low half of this address reads as a negative int32.
    const int64_t address = 0x7fff80000000;
    RValue v;
    Make(&v, Ptr(address));
    // The low half is 0x80000000. Passing through an int32 would extend its sign and give
    // 0xffffffff80000000, which is a different address.
    EXPECT_EQ(RValue_ToPointer(&v), intptr_t(address));
    EXPECT_EQ(RValue_ToInt64(&v), address);
    // Here the low 32 bits are 0x80000000, which is exactly INT32_MIN.
    EXPECT_EQ(RValue_ToInt32(&v), INT32_MIN);
    EXPECT_TRUE(RValue_ToBool(&v));
    RValue object;
    // There is no object at this address, so the conversion has to hand it back without following
    // it.
    Make(&object, {kKindObject, 0, address});
    EXPECT_EQ(RValue_ToPointer(&object), intptr_t(address));
    EXPECT_EQ(TakeFatal(), "");
}

// Messages name the target first and end in the kind's number. Which kinds are refused depends on
// the target: a pointer value has no real, yet it converts to an integer.
TEST_F(ValueConvert, KindsWithoutANumberAreFatal) {
    using Convert = void (*)(RValue*);
    struct Case {
        Sample value;
        // The conversions return different types, so the lambda checks the zero result itself and
        // the loop needs to compare just the message. A lambda without captures turns into this
        // plain function pointer.
        Convert convert;
        const char* message;
    };
    const Case cases[] = {
        {Ptr(16), [](RValue* v) { EXPECT_EQ(RValue_ToReal(v), 0.0); }, "REAL argument incorrect type 3"},
        {Kind(kKindUnset), [](RValue* v) { EXPECT_EQ(RValue_ToReal(v), 0.0); }, "REAL argument is unset"},
        {Kind(kKindVec3), [](RValue* v) { EXPECT_EQ(RValue_ToReal(v), 0.0); }, "REAL argument incorrect type 4"},
        {Kind(kKindNull), [](RValue* v) { EXPECT_EQ(RValue_ToPointer(v), 0); }, "PTR argument incorrect type 12"},
        {Kind(kKindUnset), [](RValue* v) { EXPECT_EQ(RValue_ToPointer(v), 0); }, "PTR argument is unset"},
        {Plain(), [](RValue* v) { EXPECT_EQ(RValue_ToInt64(v), 0); }, "I64 argument incorrect type 6"},
        {Kind(kKindUnset), [](RValue* v) { EXPECT_EQ(RValue_ToInt64(v), 0); }, "I64 argument is unset"},
        {Plain(), [](RValue* v) { EXPECT_EQ(RValue_ToInt32(v), 0); }, "I32 argument incorrect type 6"},
        {Kind(kKindAccessor), [](RValue* v) { EXPECT_EQ(RValue_ToInt32(v), 0); }, "I32 argument incorrect type 11"},
        {Plain(), [](RValue* v) { EXPECT_FALSE(RValue_ToBool(v)); }, "bool argument incorrect type 6"},
        {Kind(kKindUnset), [](RValue* v) { EXPECT_FALSE(RValue_ToBool(v)); }, "bool argument is unset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        RValue v;
        Make(&v, c.value);
        c.convert(&v);
        EXPECT_EQ(TakeFatal(), c.message);
    }
}

TEST_F(ValueConvert, ArraysReadElementZeroZero) {
    // An empty array gains element [0, 0].
    RValue empty;
    empty.kind = kKindArray;
    empty.flags = 0;
    empty.arr = nullptr;
    // This conversion changes its argument: it creates the record with a zero at [0, 0] and makes
    // empty its owner. That is why empty has to be released below although the test wrote nothing
    // to it.
    EXPECT_EQ(RValue_ToReal(&empty), 0.0);
    ASSERT_NE(empty.arr, nullptr);
    EXPECT_EQ(empty.arr->rowCount, 1);
    ASSERT_EQ(empty.arr->rows[0].length, 1);
    EXPECT_EQ(empty.arr->rows[0].elements[0].kind, kKindNumber);
    EXPECT_EQ(empty.arr->owner, &empty);

    // Nested arrays are followed; a holder that does not own the array gets its own copy.
    RValue outer, inner, five;
    RValue_SetUndefined(&outer);
    RValue_SetUndefined(&inner);
    RValue_SetReal(&five, 5);
    RValue_SetIndexed(&inner, &five, 0);
    // The element shares inner's record, while inner stays the owner.
    RValue_SetIndexed(&outer, &inner, 0);
    // The conversion follows outer to its element and on to the 5. It treats the element as if for
    // writing, so an element that does not own its array gets a clone.
    EXPECT_EQ(RValue_ToInt32(&outer), 5);
    EXPECT_EQ(RValue_ToInt64(&outer), 5);
    EXPECT_EQ(RValue_ToReal(&outer), 5.0);
    EXPECT_TRUE(RValue_ToBool(&outer));
    RValue& element = outer.arr->rows[0].elements[0];
    EXPECT_NE(element.arr, inner.arr);
    EXPECT_EQ(element.arr->owner, &element);
    // The element moved to its clone on the way, so the count fell from 2 back to 1.
    EXPECT_EQ(inner.arr->refCount, 1);
    EXPECT_EQ(TakeFatal(), "");
    RValue_FreeIfNeeded(&empty);
    RValue_FreeIfNeeded(&outer);
    RValue_FreeIfNeeded(&inner);
}

TEST_F(ValueConvert, AnArrayHoldingItselfAtZeroZeroIsRefused) {
#if defined(ENGINE_ASAN)
    // A self-holding array is never freed by reference counts; its blocks are not this test's leak.
    __lsan::ScopedDisabler noLeakCheck;
#endif
    RValue a, zero;
    RValue_SetUndefined(&a);
    RValue_SetReal(&zero, 0);
    RValue_SetIndexed(&a, &zero, 0);
    // Element [0, 0] now leads back to the same record, so a conversion that simply follows it
    // would never end.
    RValue_SetIndexed(&a, &a, 0);
    ASSERT_EQ(a.arr->rows[0].elements[0].arr, a.arr);
    EXPECT_EQ(RValue_ToReal(&a), 0.0);
    EXPECT_EQ(TakeFatal(), "REAL argument incorrect type 2");
    // The refusal leaves the cycle as it is, so a second conversion must detect it again.
    EXPECT_EQ(RValue_ToInt32(&a), 0);
    EXPECT_EQ(TakeFatal(), "I32 argument incorrect type 2");
}

TEST_F(ValueConvert, TextToRealReadsTheLeadingNumber) {
    EXPECT_EQ(Text_ToReal(nullptr), 0.0);
    EXPECT_EQ(Text_ToReal(""), 0.0);
    // Text after the number is ignored, and text without a leading number gives 0. The real
    // fetcher is stricter and gives NaN for "abc".
    EXPECT_EQ(Text_ToReal("2.5kg"), 2.5);
    EXPECT_EQ(Text_ToReal("kg"), 0.0);
    EXPECT_EQ(Text_ToReal("-inf"), -kInf);
}

// ---- argument fetchers ------------------------------------------------------------------------------

class ArgumentFetch : public FatalCapture {
protected:
    void SetUp() override {
        FatalCapture::SetUp();
        // The name must be in place before a fetch fails, because it opens the error message.
        std::strcpy(record.name, "test_builtin");
        CurrentBuiltin = &record;
    }
    void TearDown() override {
        // The pointer leads to a member of this fixture, so it is cleared before the fixture is
        // destroyed and can't dangle into the next test.
        CurrentBuiltin = nullptr;
        FatalCapture::TearDown();
    }
    BuiltinFunctionRecord record{};
};

enum class Fetch { Int32, UInt32, Int64, Real, Float, Bool, Pointer };

// Brings the different result types to double so that one table can hold them. Int64 and pointer
// results above 2^53 could be rounded, so the table uses values that a double holds exactly, such
// as INT64_MIN, which is -2^63.
double RunFetch(Fetch fetch, const RValue* args, int index) {
    switch (fetch) {
        case Fetch::Int32: return Argument_GetInt32(args, index);
        case Fetch::UInt32: return Argument_GetUInt32(args, index);
        case Fetch::Int64: return double(Argument_GetInt64(args, index));
        case Fetch::Real: return Argument_GetReal(args, index);
        case Fetch::Float: return Argument_GetFloat(args, index);
        case Fetch::Bool: return Argument_GetBool(args, index) ? 1 : 0;
        case Fetch::Pointer: return double(Argument_GetPointer(args, index));
    }
    return 0;
}

// The fetchers take an index from zero, but the messages count from one: index 1 is reported as
// argument 2.
TEST_F(ArgumentFetch, KindRulesAndTypeErrors) {
    struct Case {
        Fetch fetch;
        Sample arg;
        // Mostly 0 after a type error, but the pointer fetcher returns -1. Infinite and NaN number
        // values also give 0, without a message, unlike the plain conversions, where NaN becomes
        // INT32_MIN.
        double expected;
        const char* message;  // "" when no error
    };
    // Unsigned results wrap: -1.0 gives 4294967295 and 2^32 gives 0. Text must be a number as a
    // whole, apart from spaces around it, so "abc" and "-0x10" are NaN as reals, while empty text
    // is 0. Text can hold infinity where a number value can't: "Infinity" stays infinite. For the
    // bool fetcher a number must exceed 0.5, so 0.5 is false and 0.51 true, but a bool value is
    // true at 0.25 and even at NaN. The float and bool fetchers refuse strings that the real
    // fetcher accepts.
    const Case cases[] = {
        {Fetch::Int32, Num(3.9), 3, ""},
        {Fetch::Int32, Num(-3.9), -3, ""},
        {Fetch::Int32, Text("12"), 12, ""},
        {Fetch::Int32, Text(" 0x1A\n"), 26, ""},
        {Fetch::Int32, Text("abc"), 0, ""},
        {Fetch::Int32, Num(kInf), 0, ""},
        {Fetch::Int32, Num(kNaN), 0, ""},
        {Fetch::Int32, Num(3e9), INT32_MIN, ""},
        // The edges of the 32-bit range and reals past 64 bits, which truncate in one step.
        {Fetch::Int32, Num(2147483647.9), INT32_MAX, ""},
        {Fetch::Int32, Num(2147483648.0), INT32_MIN, ""},
        {Fetch::Int32, Num(-2147483648.9), INT32_MIN, ""},
        {Fetch::Int32, Num(-2147483649.0), INT32_MIN, ""},
        {Fetch::Int32, Num(1e19), INT32_MIN, ""},
        {Fetch::Int32, Num(-1e300), INT32_MIN, ""},
        {Fetch::Int32, Num(-kInf), 0, ""},
        {Fetch::Int32, Num(-0.9), 0, ""},
        {Fetch::Int32, I64(0x100000005), 5, ""},
        {Fetch::Int32, Bool(1), 1, ""},
        {Fetch::Int32, Kind(kKindUndefined), 0,
         "test_builtin argument 2 incorrect type (undefined) expecting a Number (VxGI32)"},
        {Fetch::Int32, Ptr(8), 0, "test_builtin argument 2 incorrect type (ptr) expecting a Number (VxGI32)"},
        {Fetch::UInt32, Num(-1.0), 4294967295.0, ""},
        {Fetch::UInt32, Num(4294967296.0), 0, ""},
        {Fetch::UInt32, Num(1e20), 0, ""},
        {Fetch::UInt32, I32(-1), 4294967295.0, ""},
        {Fetch::UInt32, Kind(kKindNull), 0, "test_builtin argument 2 incorrect type (null) expecting a Number (VxGU32)"},
        {Fetch::Int64, Num(1e19), double(INT64_MIN), ""},
        {Fetch::Int64, Num(-3.9), -3, ""},
        {Fetch::Int64, I32(-5), -5, ""},
        {Fetch::Int64, Text("1e3"), 1000, ""},
        {Fetch::Int64, Num(kNaN), 0, ""},
        {Fetch::Int64, Kind(kKindUndefined), 0, "test_builtin argument 2 incorrect type (undefined) expecting a Number"},
        {Fetch::Real, Text("abc"), kNaN, ""},
        {Fetch::Real, Text("Infinity"), kInf, ""},
        {Fetch::Real, Text("-0x10"), kNaN, ""},
        {Fetch::Real, Text(""), 0, ""},
        {Fetch::Real, Text("  1e3  "), 1000, ""},
        {Fetch::Real, Num(kInf), 0, ""},
        {Fetch::Real, Bool(kNaN), 0, ""},
        {Fetch::Real, I64(-7), -7, ""},
        {Fetch::Real, Kind(kKindVec4), 0, "test_builtin argument 2 incorrect type (vec4) expecting a Number (VxGR)"},
        {Fetch::Float, Num(0.1), double(0.1f), ""},
        {Fetch::Float, Num(-kInf), 0, ""},
        {Fetch::Float, I32(3), 3, ""},
        {Fetch::Float, Text("1"), 0, "test_builtin argument 2 incorrect type (string) expecting a Number (VxGF)"},
        // An object that is no instance has no number here (no script runtime to convert it).
        {Fetch::Float, Plain(), 0, "test_builtin argument 2 incorrect type (object) expecting a Number (VxGF)"},
        {Fetch::Int32, Plain(), 0, ""},
        {Fetch::Bool, Num(0.5), 0, ""},
        {Fetch::Bool, Num(0.51), 1, ""},
        {Fetch::Bool, Num(kNaN), 0, ""},
        {Fetch::Bool, Bool(kNaN), 1, ""},
        {Fetch::Bool, Bool(0.25), 1, ""},
        {Fetch::Bool, I32(0), 0, ""},
        {Fetch::Bool, I64(1), 1, ""},
        {Fetch::Bool, Text("1"), 0, "test_builtin argument 2 incorrect type (string) expecting a Number (VxGB)"},
        {Fetch::Pointer, Num(3.9), 3, ""},
        {Fetch::Pointer, I64(0x123456789A), double(0x123456789A), ""},
        {Fetch::Pointer, I32(-2), -2, ""},
        {Fetch::Pointer, Ptr(0x7fff80000000), double(0x7fff80000000), ""},
        {Fetch::Pointer, Bool(1), -1, "test_builtin argument 2 incorrect type (bool) expecting a Number or Pointer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fetcher " << int(c.fetch) << ", kind " << c.arg.kind << ", real "
                                        << c.arg.real << ", text " << (c.arg.text ? c.arg.text : "-"));
        RValue args[2];
        // The sample sits at index 1 behind a plain zero, so a fetcher that ignored its index
        // would read the wrong value.
        RValue_SetReal(&args[0], 0);
        Make(&args[1], c.arg);
        double got = RunFetch(c.fetch, args, 1);
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(got)) << got;
        } else {
            EXPECT_EQ(got, c.expected);
        }
        EXPECT_EQ(TakeFatal(), c.message);
        RValue_FreeIfNeeded(&args[1]);
    }
}

TEST_F(ArgumentFetch, StringsAreBorrowedAndOtherKindsBecomeText) {
    RValue args[6];
    Make(&args[0], Text("own text"));
    Make(&args[1], Text(nullptr));
    Make(&args[2], Num(2.5));
    Make(&args[3], I64(-9000000000));
    Make(&args[4], Bool(3));
    Make(&args[5], Kind(kKindUndefined));
    // This compares addresses, not characters: the text is the value's own, so it may be used just
    // as long as the value keeps its record.
    EXPECT_EQ(Argument_GetString(args, 0), args[0].str->text);
    EXPECT_EQ(Argument_GetString(args, 1), nullptr);
    // A number with a fraction is printed with two decimals, so 2.5 becomes "2.50".
    EXPECT_STREQ(Argument_GetString(args, 2), "2.50");
    EXPECT_STREQ(Argument_GetString(args, 3), "-9000000000");
    // A bool prints as its truth and not its payload, so 3 becomes "1".
    EXPECT_STREQ(Argument_GetString(args, 4), "1");
    EXPECT_EQ(TakeFatal(), "");
    // Null alone does not signal an error: a string without text gave null above with no message,
    // while undefined gives null with one.
    EXPECT_EQ(Argument_GetString(args, 5), nullptr);
    EXPECT_EQ(TakeFatal(), "test_builtin argument 6 incorrect type (undefined) expecting a String (VxGS)");
    RValue_FreeIfNeeded(&args[0]);
    RValue_FreeIfNeeded(&args[1]);
}

TEST_F(ArgumentFetch, SixtyFourMadeTextsStayValidTogether) {
    const char* texts[64];
    RValue args[64];
    for (int i = 0; i < 64; ++i) RValue_SetReal(&args[i], 1000000 + i);
    // The texts are fetched in one loop and compared in the next. If the calls shared a single
    // buffer, every pointer would show the last number, 1000063.
    for (int i = 0; i < 64; ++i) texts[i] = Argument_GetString(args, i);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(std::string(texts[i]), std::to_string(1000000 + i));
}

}  // namespace
