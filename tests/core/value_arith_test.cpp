// tests/core/value_arith_test.cpp: the operator family on every pair of kinds, wrapping, division by zero, errors.
#include "core/value_arith.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/shared_array.h"
#include "fatal_capture.h"

namespace {

// Runs the arithmetic operators over a table of operand pairs and compares the result's kind, its
// printed payload and the fatal message. Make builds real values from the short operand
// descriptions, Apply picks the call by the operator's text, and Describe turns the result into
// text. Operands are built anew for every row and released after it, because strings are counted
// and an array is tied to its owner's address. The message is taken on each row, also where none
// is expected, so it can't spill into the next. Two separate tests cover string records during
// addition and mark bits in the kind word.
struct Operand {
    uint32_t kind;
    double real = 0;
    int64_t integer = 0;
    const char* text = nullptr;
};
Operand N(double d) { return {kKindNumber, d}; }
Operand B(double d) { return {kKindBool, d}; }
Operand I(int64_t i) { return {kKindInt32, 0, i}; }
Operand L(int64_t i) { return {kKindInt64, 0, i}; }
Operand S(const char* t) { return {kKindString, 0, 0, t}; }
Operand A(double d) { return {kKindArray, d}; }  // one row holding d
const Operand U{kKindUndefined};
const Operand P{kKindPtr, 0, 16};

// Built in place: an array records its owner's address.
void Make(RValue* v, const Operand& o) {
    // Clearing 64 bits first covers the kinds that fill less: an int32 writes half of them and
    // undefined or vec3 none, so no leftover stack content reaches the operators.
    v->v64 = 0;
    v->flags = 0;
    v->kind = o.kind;
    switch (o.kind) {
        case kKindNumber:
        case kKindBool: v->real = o.real; break;
        case kKindInt32: v->v32 = int32_t(o.integer); break;
        case kKindInt64:
        case kKindPtr: v->v64 = o.integer; break;
        case kKindString: RValue_InitString(v, o.text); break;
        case kKindArray: {
            // At this point the kind already says array but there is no record. Going back to
            // undefined lets the indexed write create the record and set its owner.
            RValue_SetUndefined(v);
            RValue n;
            RValue_SetReal(&n, o.real);
            RValue_SetIndexed(v, &n, 0);
            break;
        }
        default: break;
    }
}

// Payload in the kind's own terms; other kinds by name.
std::string Describe(const RValue& v) {
    char text[64];
    switch (v.Kind()) {
        case kKindNumber:
        // Seventeen significant digits tell any two doubles apart, so even a rounding difference
        // fails the comparison, while a whole number such as 8 still prints as 8.
        case kKindBool: std::snprintf(text, sizeof text, "%.17g", v.real); return text;
        case kKindInt32: return std::to_string(v.v32);
        case kKindInt64: return std::to_string(v.v64);
        // A string value may hold no text, and a std::string can't be made from a null pointer, so
        // that case gets a text of its own.
        case kKindString: return RValue_StringText(&v) ? RValue_StringText(&v) : "<no text>";
        default: return RValue_KindName(&v);
    }
}

// The three-address forms return from their branch, so whatever passes the chain is taken as a
// compound form. An operator text that matches nothing fails the assertion at the end.
void Apply(const std::string& op, RValue* result, RValue* left, RValue* right) {
    if (op == "+") return RValue_Add(result, left, right);
    if (op == "-") return RValue_Sub(result, left, right);
    if (op == "*") return RValue_Mul(result, left, right);
    if (op == "/") return RValue_Div(result, left, right);
    // Literal forms take the right operand's number as the literal.
    if (op == "+i") return RValue_AddInt(result, left, int32_t(right->real));
    if (op == "-i") return RValue_SubInt(result, left, int32_t(right->real));
    if (op == "*i") return RValue_MulInt(result, left, int32_t(right->real));
    if (op == "*r") return RValue_MulReal(result, left, right->real);
    if (op == "/r") return RValue_DivReal(result, left, right->real);
    // Compound forms change a copy of the left operand in place.
    result->CopyFrom(*left);
    RValue* returned = nullptr;
    if (op == "+=") returned = &result->AddAssign(*right);
    if (op == "*=") returned = &result->MulAssign(*right);
    if (op == "/=") returned = &result->DivAssign(*right);
    // The compound forms return a reference to the value they changed, which must be result
    // itself. The assertion leaves Apply alone, so the calling loop goes on with its checks.
    ASSERT_EQ(returned, result) << op;
}

class ValueArith : public FatalCapture {};

// A failed operation leaves the result as a copy of the left operand: "3" + 5 raises a message and
// yields "3", and an int32 7 divided by int32 0 yields 7. One row fails silently: the literal
// addition to undefined has no message, although the literal subtraction has one.
TEST_F(ValueArith, OperatorTableOverKindPairs) {
    struct Case {
        const char* op;
        Operand left, right;
        uint32_t kind;
        const char* value;
        // Rows that leave this out demand that no fatal message was raised.
        const char* fatal = "";
    };
    // Some rows worked through: int32 7 - 2.5 gives 5 and not 4, because 2.5 becomes 2 before the
    // subtraction. 1 + 0x100000002 gives 3, as the right side keeps its low 32 bits. 65536 * 65536
    // is 2^32, whose low 32 bits are 0. 7 * 2.5 gives the real 17.5, since multiplication widens
    // where addition does not. INT32_MIN / -1 has no int32 result and wraps back to INT32_MIN. An
    // int32 7 over an int64 -2 gives an int64, yet over an int64 zero it stays int32.
    const Case cases[] = {
        // Addition keeps the left kind; the right operand converts to it.
        {"+", N(5), N(3), kKindNumber, "8"},
        {"+", N(5), S("3"), kKindNumber, "8"},
        {"+", N(1), U, kKindNumber, "1"},
        {"+", N(1), A(5), kKindNumber, "6"},
        {"+", N(1), I(2), kKindNumber, "3"},
        {"+", N(1), L(2), kKindNumber, "3"},
        {"+", N(1), B(1), kKindNumber, "2"},
        {"+", N(1), P, kKindNumber, "1", "REAL argument incorrect type 3"},
        {"+", B(1), N(2), kKindBool, "3"},
        {"+", S("3"), N(5), kKindString, "3", "unable to add a number to string"},
        {"+", S("ab"), S("cd"), kKindString, "abcd"},
        {"+", S("ab"), S(nullptr), kKindString, "ab"},
        {"+", S(nullptr), S("cd"), kKindString, "cd"},
        {"+", S(nullptr), S(nullptr), kKindString, "<no text>"},
        {"+", I(7), N(2.9), kKindInt32, "9"},
        {"+", I(INT32_MAX), I(1), kKindInt32, "-2147483648"},
        {"+", I(1), L(0x100000002), kKindInt32, "3"},
        {"+", I(1), S("41"), kKindInt32, "42"},
        {"+", L(7), I(3), kKindInt64, "10"},
        {"+", L(INT64_MAX), L(1), kKindInt64, "-9223372036854775808"},
        {"+", L(1), N(2.5), kKindInt64, "3"},
        {"+", U, N(1), kKindUndefined, "undefined", "invalid type for += lhs=undefined (type=5), rhs=1 (type=0)"},
        {"+", A(5), N(1), kKindArray, "array", "invalid type for += lhs={ { 5 },  } (type=2), rhs=1 (type=0)"},
        {"+", Operand{kKindVec3}, S("x"), kKindVec3, "vec3", "invalid type for += lhs= (type=4), rhs=x (type=1)"},
        // Subtraction follows addition, with its own operator text.
        {"-", N(5), N(3), kKindNumber, "2"},
        {"-", N(5), S("1.5"), kKindNumber, "3.5"},
        {"-", B(1), N(1), kKindBool, "0"},
        {"-", I(7), N(2.5), kKindInt32, "5"},
        {"-", I(INT32_MIN), I(1), kKindInt32, "2147483647"},
        {"-", L(INT64_MIN), I(1), kKindInt64, "9223372036854775807"},
        {"-", S("3"), N(1), kKindString, "3", "invalid type for -= lhs=3 (type=1), rhs=1 (type=0)"},
        // Multiplication widens int32 to int64 or a real.
        {"*", N(2), N(3), kKindNumber, "6"},
        {"*", B(1), N(3), kKindBool, "3"},
        {"*", N(2), U, kKindNumber, "0"},
        {"*", I(7), I(2), kKindInt32, "14"},
        {"*", I(65536), I(65536), kKindInt32, "0"},
        {"*", I(7), N(2.5), kKindNumber, "17.5"},
        {"*", I(7), B(1), kKindNumber, "7"},
        {"*", I(-1), L(2), kKindInt64, "-2"},
        {"*", L(3), I(-2), kKindInt64, "-6"},
        {"*", L(INT64_MAX), L(2), kKindInt64, "-2"},
        {"*", L(3), N(0.5), kKindNumber, "1.5"},
        {"*", U, N(2), kKindUndefined, "undefined", "invalid type for *= lhs=undefined (type=5), rhs=2 (type=0)"},
        {"*", S("a"), N(2), kKindString, "a", "invalid type for *= lhs=a (type=1), rhs=2 (type=0)"},
        // Division: reals by IEEE-754; integers truncate, never trap.
        {"/", N(1), N(4), kKindNumber, "0.25"},
        {"/", N(1), N(0), kKindNumber, "inf"},
        {"/", I(7), I(2), kKindInt32, "3"},
        {"/", I(-7), I(2), kKindInt32, "-3"},
        {"/", I(7), I(0), kKindInt32, "7", "/= :: Divide by zero"},
        {"/", I(INT32_MIN), I(-1), kKindInt32, "-2147483648"},
        {"/", I(7), L(0), kKindInt32, "7", "/= :: Divide by zero"},
        {"/", I(7), L(-2), kKindInt64, "-3"},
        {"/", L(INT64_MIN), L(-1), kKindInt64, "-9223372036854775808"},
        {"/", L(INT64_MIN), I(-1), kKindInt64, "-9223372036854775808"},
        {"/", L(7), I(0), kKindInt64, "7", "/= :: Divide by zero"},
        {"/", L(7), I(2), kKindInt64, "3"},
        {"/", I(7), N(2), kKindNumber, "3.5"},
        {"/", I(7), N(0), kKindNumber, "inf"},
        {"/", A(5), N(1), kKindArray, "array", "invalid type for /= lhs={ { 5 },  } (type=2), rhs=1 (type=0)"},
        // Compound forms.
        {"+=", S("ab"), S("cd"), kKindString, "abcd"},
        {"+=", N(0.5), A(2), kKindNumber, "2.5"},
        {"*=", I(6), I(7), kKindInt32, "42"},
        {"/=", L(9), I(2), kKindInt64, "4"},
        // Literal forms: + and - keep int32; the literal is a number for * and /.
        {"+i", I(7), N(2), kKindInt32, "9"},
        {"+i", I(INT32_MAX), N(1), kKindInt32, "-2147483648"},
        {"+i", N(1.5), N(2), kKindNumber, "3.5"},
        {"+i", L(1), N(-2), kKindInt64, "-1"},
        {"+i", B(1), N(1), kKindBool, "2"},
        {"+i", S("x"), N(1), kKindString, "x", "unable to add a number to string"},
        {"+i", U, N(1), kKindUndefined, "undefined"},
        {"-i", I(7), N(2), kKindInt32, "5"},
        {"-i", N(1), N(3), kKindNumber, "-2"},
        {"-i", L(0), N(1), kKindInt64, "-1"},
        {"-i", U, N(1), kKindUndefined, "undefined", "invalid type for -= lhs=undefined (type=5), rhs=1 (type=0)"},
        {"*i", I(7), N(2), kKindNumber, "14"},
        {"*r", I(7), N(0.5), kKindNumber, "3.5"},
        {"/r", L(7), N(2), kKindNumber, "3.5"},
        {"/r", I(7), N(0), kKindNumber, "inf"},
    };
    for (const Case& c : cases) {
        // The rows share the same check lines, so the trace is what tells which one failed.
        SCOPED_TRACE(testing::Message() << c.op << " left kind " << c.left.kind << " right kind " << c.right.kind
                                        << " -> " << c.value);
        RValue left, right, result;
        Make(&left, c.left);
        Make(&right, c.right);
        Apply(c.op, &result, &left, &right);
        EXPECT_EQ(result.Kind(), c.kind);
        EXPECT_EQ(Describe(result), c.value);
        // Taking the message also empties it, so the next row starts clean.
        EXPECT_EQ(TakeFatal(), c.fatal);
        // The result is a holder of its own, even where the operator failed and left a copy of the
        // left operand in it.
        RValue_FreeIfNeeded(&result);
        RValue_FreeIfNeeded(&left);
        RValue_FreeIfNeeded(&right);
    }
}

TEST_F(ValueArith, StringAdditionLeavesTheOperandsAlone) {
    RValue left, right, result;
    Make(&left, S("ab"));
    Make(&right, S("cd"));
    RValue_Add(&result, &left, &right);
    EXPECT_STREQ(RValue_StringText(&result), "abcd");
    // A count of 1 and a length of 2 + 2 = 4 show that the joined text has its own record. The
    // counts of both operands stay at 1, so nothing was borrowed from them.
    EXPECT_EQ(result.str->refCount, 1);
    EXPECT_EQ(result.str->length, 4);
    EXPECT_STREQ(RValue_StringText(&left), "ab");
    EXPECT_EQ(left.str->refCount, 1);
    EXPECT_EQ(right.str->refCount, 1);

    // A value added to itself reads both texts before its record goes.
    left.AddAssign(left);
    EXPECT_STREQ(RValue_StringText(&left), "abab");
    RValue_FreeIfNeeded(&left);
    RValue_FreeIfNeeded(&right);
    RValue_FreeIfNeeded(&result);
}

TEST_F(ValueArith, ContainerMarksOnNumbers) {
    RValue marked;
    RValue_SetReal(&marked, 4);
    // The mark is an extra bit in the kind word beside the kind. Code that compares the whole word
    // therefore no longer sees a plain number.
    marked.kind |= NestedListMark;
    RValue one;
    RValue_SetReal(&one, 1);
    // One result serves several calls without a release in between, which works because it holds
    // nothing but numbers.
    RValue result;

    // The integer-literal addition tests the whole kind word: a marked number is left as it is.
    RValue_AddInt(&result, &marked, 1);
    EXPECT_EQ(result.kind, kKindNumber | NestedListMark);
    EXPECT_EQ(result.real, 4.0);

    // Every other operator masks the word, and the result keeps the left operand's marks.
    RValue_Add(&result, &marked, &one);
    EXPECT_EQ(result.kind, kKindNumber | NestedListMark);
    EXPECT_EQ(result.real, 5.0);
    // The literal subtraction does mask the mark, so 4 - 1 gives 3 where the literal addition left
    // the number alone.
    RValue_SubInt(&result, &marked, 1);
    EXPECT_EQ(result.real, 3.0);
    // The operands are swapped on purpose. The marked number is on the right, and the result has
    // no mark, so marks come from the left operand alone.
    RValue_Mul(&result, &one, &marked);
    EXPECT_EQ(result.kind, kKindNumber);
    EXPECT_EQ(result.real, 4.0);
    EXPECT_EQ(TakeFatal(), "");
}

}  // namespace
