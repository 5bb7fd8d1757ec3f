// tests/vm/vm_operators_test.cpp: operator, comparison and conversion handlers over tables of (type pair, operands, result or error).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "core/shared_array.h"
#include "core/vm_buffer.h"
#include "library/math_routines.h"
#include "tests/vm/vm_fixture.h"
#include "vm/vm_exec.h"
#include "vm/vm_operand.h"

namespace {

// Calls VM instruction handlers directly, one instruction at a time, on small hand-built stacks. A
// table row says what to push and what must come back: Run lays the operands out as stack bytes,
// builds the instruction word, calls the handler and then compares either the reported error text
// or, through Check, the bytes left on the stack. RunTable does this twice per row, with the usual
// handler and with its general form, so both must agree with the same expectation. Rows share the
// error state, which Run resets around the call, and one array kept in the fixture. Separate tests
// cover dup, the real modulo routine, the comparison epsilon and the specialised int-to-variable
// conversion.
constexpr int kNone = -1;
// These three markers travel in Item::kind but never reach the VM: Push swaps kMissingText for
// kKindString before writing the value, and reads the other two only for typed strings, which
// carry no kind on the stack.
constexpr uint32_t kMissingText = 0xFFFFFFF0u;  // a string variable whose record has no text
constexpr uint32_t kNoRecord = 0xFFFFFFF1u;     // a typed string item without a record
constexpr uint32_t kGiBLength = 0xFFFFFFF2u;    // a typed string whose record says it holds 1 GiB

// One stack item: a typed item, or a variable (type 5) of `kind`.
struct Item {
    // With the default type an Item means "nothing": Push leaves the stack alone for it, and as a
    // result it marks a row that expects an error.
    int type = kNone;
    // Holds the payload of doubles, floats and the number and bool variables; a typed bool uses
    // `integer` instead.
    double real = 0.0;
    // Holds the payload of ints, longs, typed bools and the int32 and int64 variables. For an
    // array variable it is the sharing mark that ArrayValue reads.
    int64_t integer = 0;
    const char* text = nullptr;
    uint32_t kind = 0;
};

// These builders fill Item by position (type, real, integer, text, kind), so reordering its fields
// would silently change what they make.
Item D(double v) { return {kVMTypeDouble, v}; }
Item F(double v) { return {kVMTypeFloat, v}; }
Item I(int64_t v) { return {kVMTypeInt, 0.0, v}; }
Item L(int64_t v) { return {kVMTypeLong, 0.0, v}; }
Item B(int64_t v) { return {kVMTypeBool, 0.0, v}; }
Item S(const char* t) { return {kVMTypeString, 0.0, 0, t}; }
Item SNone() { return {kVMTypeString, 0.0, 0, nullptr, kNoRecord}; }
Item SGiB(const char* t) { return {kVMTypeString, 0.0, 0, t, kGiBLength}; }
Item VR(double v) { return {kVMTypeVariable, v, 0, nullptr, kKindNumber}; }
Item VB(double v) { return {kVMTypeVariable, v, 0, nullptr, kKindBool}; }
Item VI(int64_t v) { return {kVMTypeVariable, 0.0, v, nullptr, kKindInt32}; }
Item VL(int64_t v) { return {kVMTypeVariable, 0.0, v, nullptr, kKindInt64}; }
Item VS(const char* t) { return {kVMTypeVariable, 0.0, 0, t, kKindString}; }
Item VSMissing() { return {kVMTypeVariable, 0.0, 0, nullptr, kMissingText}; }
Item VU() { return {kVMTypeVariable, 0.0, 0, nullptr, kKindUndefined}; }
// Zero makes a new array for each push, so VA() against VA() compares two different arrays. A
// nonzero mark picks the fixture's shared array, so VA(1) against VA(1) compares one array with
// itself.
Item VA(int64_t shared = 0) { return {kVMTypeVariable, 0.0, shared, nullptr, kKindArray}; }
Item VP() { return {kVMTypeVariable, 0.0, 0, nullptr, kKindPtr}; }
Item VNull() { return {kVMTypeVariable, 0.0, 0, nullptr, kKindNull}; }
Item VUnset() { return {kVMTypeVariable, 0.0, 0, nullptr, kKindUnset}; }
Item None() { return {}; }

// result.type == kNone: the handler reports `error`.
struct Case {
    // Goes into the top byte of the instruction word and also selects the handler in HandlerOf and
    // GeneralOf.
    uint8_t opcode;
    Item left, right;
    Item result;
    // Compared with the whole reported message, so wording, colons and spaces all count.
    const char* error = "";
    // The low 16 bits of the instruction word, such as the comparison wanted from set or the
    // unsigned flag of shr. A successful conversion row leaves it unused.
    uint16_t field = 0;
};
Case Err(uint8_t opcode, Item l, Item r, const char* error, uint16_t field = 0) { return {opcode, l, r, None(), error, field}; }

// The codes count up by one from 0x07, which makes kAdd 0x0C and kSet 0x15. They are placed in the
// instruction word as they are, so a name inserted in the middle would shift the ones after it.
enum : uint8_t { kConv = 0x07, kMul, kDiv, kRem, kMod, kAdd, kSub, kAnd, kOr, kXor, kNeg, kNot, kShl, kShr, kSet };
// The comparison selectors sit in the second-lowest byte of the word. kUnsigned is the top bit of
// the 16-bit field, and the tables use it only with shr: int -8 shifted right by 1 gives -4
// without it, and 0xFFFFFFF8 >> 1 = 2147483644 with it.
enum : uint16_t { kLt = 0x100, kLe = 0x200, kEq = 0x300, kNe = 0x400, kGe = 0x500, kGt = 0x600, kUnsigned = 0x8000 };

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- One list per family --------------------------------------------------------------------------

const std::vector<Case> kArithmetic = {
    {kAdd, I(2147483647), I(1), I(INT32_MIN)},
    {kAdd, D(1.5), I(2), D(3.5)},
    {kAdd, I(1), L(2), L(3)},
    {kAdd, L(INT64_MAX), L(1), L(INT64_MIN)},
    {kAdd, L(2), D(0.5), D(2.5)},
    {kAdd, VS("ab"), S("cd"), VS("abcd")},
    {kAdd, S("ab"), S("cd"), S("abcd")},
    {kAdd, S("ab"), VS("cd"), VS("abcd")},
    {kAdd, VS(""), VS("cd"), VS("cd")},
    {kAdd, VSMissing(), VS("cd"), VS("cd")},
    {kAdd, SNone(), S("cd"), S("cd")},
    // Two texts of 1 GiB would need a length past 32 bits: an error, not a write through null.
    Err(kAdd, SGiB("a"), SGiB("b"), "DoAdd :: Execution Error - a string of 2147483648 bytes is too long"),
    {kAdd, VB(1), VI(2), VR(3)},
    {kAdd, VI(5), I(7), VI(12)},
    {kAdd, VI(INT32_MAX), I(1), VI(INT32_MIN)},
    {kAdd, VL(5), I(7), VL(12)},
    Err(kAdd, S("a"), I(1), "DoAdd :: Execution Error"),
    Err(kAdd, VA(), I(1), "DoAdd :2: illegal array use"),
    Err(kAdd, I(1), VU(), "DoAdd :1: undefined value"),
    Err(kAdd, I(1), VP(), "DoAdd :1: illegal pointer use"),
    Err(kAdd, VNull(), I(1), "DoAdd :2: Malformed variable"),
    Err(kAdd, B(1), B(1), "DoAdd :: Execution Error"),
    Err(kAdd, F(1), D(1), "DoAdd :: Execution Error"),
    {kSub, D(5), I(2), D(3)},
    {kSub, I(INT32_MIN), I(1), I(INT32_MAX)},
    {kSub, I(1), L(3), L(-2)},
    Err(kSub, I(1), S("x"), "DoSub :: Execution Engine - Cannot operate on string type"),
    Err(kSub, VS("x"), I(1), "DoSub :: Execution Engine - Cannot operate on string type"),
    Err(kSub, I(1), VA(), "DoSub :1: illegal array use"),
    Err(kSub, B(1), B(0), "DoSub:: Execution Error"),
    {kMul, I(3), S("ab"), S("ababab")},
    {kMul, D(2.9), S("ab"), S("abab")},
    {kMul, I(0), S("ab"), S("")},
    {kMul, I(-2), VS("ab"), VS("")},
    {kMul, I(3), SNone(), S("")},
    Err(kMul, S("ab"), I(3), "DoMul :: Execution Error"),
    Err(kMul, L(3), S("ab"), "DoMul :: Execution Error"),
    Err(kMul, I(1000000000), S("abcdefgh"), "DoMul :: Execution Error - a string of 8000000000 bytes is too long"),
    Err(kMul, I(3), VA(), "illegal array use"),
    Err(kMul, VA(), I(3), "Variable is malformed"),
    Err(kMul, VU(), I(3), "undefined value"),
    Err(kMul, I(3), VNull(), "Variable is malformed"),
    {kMul, I(-7), I(6), I(-42)},
    {kMul, I(65536), I(65536), I(0)},
    {kMul, L(3), I(4), L(12)},
    {kMul, D(1.5), L(4), D(6)},
    {kDiv, I(7), I(2), I(3)},
    {kDiv, I(-7), I(2), I(-3)},
    {kDiv, D(7), D(0), D(kInf)},
    {kDiv, D(1), I(0), D(kInf)},
    {kDiv, I(7), D(2), D(3.5)},
    {kDiv, I(INT32_MIN), I(-1), I(INT32_MIN)},
    {kDiv, L(INT64_MIN), L(-1), L(INT64_MIN)},
    {kDiv, L(9), I(2), L(4)},
    Err(kDiv, I(7), I(0), "DoDiv :: Divide by zero"),
    Err(kDiv, L(7), I(0), "DoDiv :: Divide by zero"),
    Err(kDiv, S("a"), I(1), "DoDiv :: Execution Engine - Cannot operate on string type"),
    Err(kDiv, I(1), VS("a"), "DoDiv :1: Execution Engine - Cannot operate on string type"),
    Err(kDiv, VS("a"), I(1), "DoDiv :: Execution Engine - Cannot operate on string type"),
    Err(kDiv, VU(), I(1), "DoDiv :2: undefined value"),
    Err(kDiv, B(1), I(1), "DoDiv :: Execution Error"),
    {kRem, D(7.9), D(2.5), D(3)},
    {kRem, I(-7), I(2), I(-3)},
    {kRem, D(7), I(2), D(3)},
    {kRem, D(7), L(2), L(3)},
    {kRem, L(7), D(2), D(3)},
    {kRem, I(7), L(2), L(3)},
    {kRem, L(7), I(2), L(3)},
    {kRem, I(7), D(2.5), D(3)},
    {kRem, I(INT32_MIN), I(-1), I(INT32_MIN)},
    {kRem, I(INT32_MIN), D(-1), D(-2147483648.0)},
    {kRem, D(kNaN), D(-1), D(-9223372036854775808.0)},
    Err(kRem, I(7), D(0.5), "DoRem :: Divide by zero"),
    Err(kRem, D(7), D(-0.9), "DoRem :: Divide by zero"),
    Err(kRem, L(7), L(0), "DoRem :: Divide by zero"),
    Err(kRem, VS("1"), I(1), "DoRem :: Execution Engine - Cannot operate on string type"),
    Err(kRem, I(1), VP(), "DoRem :1: illegal pointer use"),
    {kMod, I(-7), I(2), I(-1)},
    {kMod, D(7.5), I(2), D(1.5)},
    {kMod, D(-7.5), D(2), D(-1.5)},
    {kMod, D(7.5), D(kInf), D(7.5)},
    {kMod, I(7), D(2.5), D(2)},
    {kMod, I(INT32_MIN), I(-1), I(0)},
    {kMod, L(INT64_MIN), L(-1), L(0)},
    {kMod, L(-7), I(2), L(-1)},
    Err(kMod, D(5.5), D(1e-11), "DoMod :: Divide by zero"),
    Err(kMod, D(1), I(0), "DoMod :: Divide by zero"),
    Err(kMod, I(5), D(0), "DoMod :: Divide by zero"),
    Err(kMod, I(5), I(0), "DoMod :: Divide by zero"),
    Err(kMod, S("5"), I(2), "DoMod :: Execution Engine - Cannot operate on string type"),
    Err(kMod, F(5), I(2), "DoMod :: Execution Error"),
};

// Reals lose their fraction before the bits are combined: 6.9 and 3 becomes 6 & 3 = 2. Two typed
// bools combine as truth values, not as bits, so 2 xor 1 is 0 because both are true, and 2 and -3
// is 1. The type pairs are not symmetric across operators: a number variable with a bool works for
// or (4 | 1 = 5) but is an error for xor.
const std::vector<Case> kBitwise = {
    {kAnd, D(6.9), I(3), D(2)},
    {kAnd, B(1), B(1), B(1)},
    {kAnd, B(1), B(0), B(0)},
    {kOr, B(0), B(2), B(1)},
    {kOr, B(0), B(0), B(0)},
    {kAnd, B(2), B(-3), B(1)},
    {kXor, B(2), B(1), B(0)},
    {kXor, B(1), B(1), B(0)},
    {kXor, B(1), B(0), B(1)},
    {kOr, VR(4), B(1), VR(5)},
    {kAnd, D(7), B(1), D(1)},
    {kOr, I(12), I(3), I(15)},
    {kXor, L(6), I(3), L(5)},
    {kAnd, I(-1), L(0x100000000LL), L(0x100000000LL)},
    {kOr, L(1), D(2), D(3)},
    {kXor, VI(6), VI(3), VI(5)},
    Err(kXor, VR(4), B(1), "DoXor :: Execution Error"),
    Err(kAnd, S("a"), I(1), "DoAnd :: Execution Engine - Cannot operate on string type"),
    Err(kAnd, I(1), S("a"), "DoAnd :: Execution Engine - Cannot operate on string type"),
    Err(kOr, I(1), S("a"), "DoOr :: Execution Engine - Cannot operate on string type"),
    Err(kOr, S("a"), I(1), "DoOr :2: Execution Engine - Cannot operate on string type"),
    Err(kXor, I(1), S("a"), "DoXor :1: Execution Engine - Cannot operate on string type"),
    Err(kXor, I(1), VS("a"), "DoXor :1: Execution Engine - Cannot operate on string type"),
    Err(kAnd, I(1), VU(), "DoAnd :1: undefined value"),
    Err(kOr, VA(), I(1), "DoOr :2: illegal array use"),
    Err(kAnd, D(1), F(1), "DoAnd :: Execution Error"),
    Err(kAnd, I(1), B(1), "DoAnd :: Execution Error"),
    {kShl, I(1), I(33), I(2)},
    {kShl, L(1), I(33), L(8589934592LL)},
    {kShl, L(1), I(64), L(0)},
    {kShl, VL(1), L(2), VL(4)},
    {kShl, D(1), D(3), D(8)},
    {kShl, I(-1), D(1), D(-2)},
    {kShl, I(1), L(40), L(1LL << 40)},
    {kShl, L(3), D(1), D(6)},
    {kShr, L(-1), I(70), L(-1)},
    {kShr, L(16), I(70), L(0)},
    {kShr, L(-16), I(34), L(-1)},
    {kShr, L(-(1LL << 40)), I(36), L(-16)},
    {kShr, D(-8), I(1), D(double(uint64_t(-4)))},
    {kShr, D(-8), I(1), D(9223372036854775804.0), "", kUnsigned},
    {kShr, I(-8), I(1), I(-4)},
    {kShr, I(-8), I(1), I(2147483644), "", kUnsigned},
    {kShr, I(-8), D(1), D(4294967292.0)},
    {kShr, I(-8), L(1), L(-4)},
    Err(kShl, I(1), S("a"), "DoShl :: Execution Engine - Cannot operate on string type"),
    Err(kShl, S("a"), I(1), "DoShl :2: Execution Engine - Cannot operate on string type"),
    Err(kShl, I(1), VA(), "DoShl :: illegal array use"),
    Err(kShl, VU(), I(1), "DoShl :2: undefined value"),
    Err(kShr, I(1), S("a"), "DoShr :1: Execution Engine - Cannot operate on string type"),
    Err(kShr, B(1), I(1), "DoShr :: Execution Error"),
};

// Reals closer than the epsilon count as equal, so 1.0 against 1.00000000001 is not less, yet is
// both less-or-equal and greater-or-equal. Ints are ordered by their wrapped 32-bit difference:
// 2000000000 - (-2000000000) wraps to -294967296, so the larger number is expected to be "less". A
// missing string equals an empty one but is "greater" than a text from either side.
const std::vector<Case> kComparison = {
    {kSet, D(0.1 + 0.2), D(0.3), B(1), "", kEq},
    {kSet, D(1.0), D(1.00000000001), B(0), "", kLt},
    {kSet, D(1.0), D(1.00000000001), B(1), "", kLe},
    {kSet, D(1.0), D(1.00000000001), B(1), "", kGe},
    {kSet, D(1.0), D(1.00000000001), B(0), "", kNe},
    {kSet, D(1.0), D(1.001), B(1), "", kLt},
    {kSet, D(1.001), D(1.0), B(1), "", kGt},
    {kSet, I(1), I(2), B(1), "", kLt},
    {kSet, D(0.5), B(0), B(1), "", kEq},
    {kSet, D(1.7), B(1), B(1), "", kEq},
    {kSet, S("a"), I(0), B(0), "", kEq},
    {kSet, S("a"), I(0), B(1), "", kNe},
    {kSet, S("abc"), S("abd"), B(1), "", kLt},
    {kSet, S("abd"), S("abc"), B(1), "", kGt},
    {kSet, S("abc"), VS("abc"), B(1), "", kEq},
    {kSet, VS(""), VSMissing(), B(1), "", kEq},
    {kSet, SNone(), S(""), B(1), "", kEq},
    {kSet, SNone(), S("x"), B(1), "", kGt},
    {kSet, S("x"), SNone(), B(1), "", kGt},
    {kSet, VA(1), VA(1), B(1), "", kEq},
    {kSet, VA(), VA(), B(1), "", kNe},
    {kSet, VU(), VU(), B(1), "", kEq},
    {kSet, VU(), I(0), B(0), "", kEq},
    {kSet, VU(), I(0), B(1), "", kNe},
    {kSet, I(2000000000), I(-2000000000), B(1), "", kLt},
    {kSet, I(3), I(3), B(1), "", kGe},
    {kSet, I(3), I(3), B(0), "", kNe},
    {kSet, B(2), I(1), B(1), "", kGt},
    {kSet, I(1), B(1), B(1), "", kEq},
    {kSet, B(1), B(2), B(1), "", kLt},
    {kSet, F(1), F(1), B(0), "", kEq},
    {kSet, F(1), F(1), B(1), "", kNe},
    {kSet, L(5), I(5), B(1), "", kEq},
    {kSet, L(5), B(1), B(0), "", kGt},
    {kSet, VI(3), I(3), B(1), "", kGe},
    {kSet, VL(3), D(3.5), B(1), "", kLt},
    {kSet, B(1), S("x"), B(1), "", kEq},
    {kSet, B(0), SNone(), B(1), "", kEq},
    {kSet, D(kNaN), D(1), B(0), "", kNe},
    {kSet, D(kNaN), D(1), B(0), "", kEq},
    Err(kSet, I(1), VNull(), "DoSet :1: Malformed variable", kEq),
    Err(kSet, VNull(), I(1), "DoSet :2: Malformed variable", kEq),
    {kNeg, None(), B(1), B(-1)},
    {kNeg, None(), D(0), D(-0.0)},
    {kNeg, None(), F(2), F(-2)},
    {kNeg, None(), I(INT32_MIN), I(INT32_MIN)},
    {kNeg, None(), L(5), L(-5)},
    {kNeg, None(), VB(1), VB(-1)},
    {kNeg, None(), VI(5), VI(-5)},
    {kNeg, None(), VL(5), VL(-5)},
    {kNeg, None(), VR(2.5), VR(-2.5)},
    Err(kNeg, None(), VS("a"), "DoNeg :1: Execution Engine - Cannot operate on string type"),
    Err(kNeg, None(), S("a"), "DoNeg :: Execution Engine - Cannot operate on string type"),
    Err(kNeg, None(), VU(), "DoNeg :1: undefined value"),
    Err(kNeg, None(), VA(), "DoNeg :1: illegal array use"),
    {kNot, None(), B(5), B(0)},
    {kNot, None(), B(0), B(1)},
    {kNot, None(), D(2.7), D(-3)},
    {kNot, None(), D(1), D(-2)},
    {kNot, None(), D(0), D(-1)},
    {kNot, None(), I(0), I(-1)},
    {kNot, None(), L(0), L(-1)},
    {kNot, None(), F(1), F(-2)},
    {kNot, None(), VB(1), VB(-2)},
    {kNot, None(), VI(5), VI(-6)},
    Err(kNot, None(), VA(), "DoNot :: illegal array use"),
    Err(kNot, None(), VU(), "DoNot :: Malformed variable"),
    Err(kNot, None(), VS("a"), "DoNot :: Execution Engine - Cannot operate on string type"),
};

// Conversions: right is the source; the result's type is the target (`field` holds an error
// case's target type).
Case Conv(Item from, Item to) { return {kConv, None(), from, to}; }
// An error row has no result item to name the target type, so the target travels in `field` and
// Run moves it to the word's target bits. Those are four bits wide, so 15 is the largest target a
// row can ask for.
Case ConvErr(Item from, int target, const char* error) { return {kConv, None(), from, None(), error, uint16_t(target)}; }

// A number becomes true only above 0.5, so 0.5 and -1 both give false. Text is read as far as it
// makes sense for the target: "3.5e2" is 350 as a double but 3 as an int, and "0x1A" stops at the
// x and gives 0. Text going to a long is still limited to the 32-bit range, so "-99999999999"
// gives INT32_MIN. An int becomes a number variable, while a long stays an int64 variable.
const std::vector<Case> kConversions = {
    Conv(D(2.9), I(2)),
    Conv(D(-2.9), I(-2)),
    Conv(D(0.5), B(0)),
    Conv(D(0.51), B(1)),
    Conv(D(kNaN), B(0)),
    Conv(D(1e300), I(INT32_MIN)),
    Conv(D(1e300), L(INT64_MIN)),
    Conv(D(2.5), F(2.5)),
    Conv(D(0.1), S("0.1")),
    Conv(D(1.0 / 3.0), S("0.333333")),
    Conv(D(7), VR(7)),
    Conv(F(1.5), D(1.5)),
    Conv(F(1.5), VR(1.5)),
    Conv(F(0.75), B(1)),
    Conv(I(1), B(1)),
    Conv(I(-1), B(0)),
    Conv(I(7), VR(7)),
    Conv(I(-7), VR(-7)),
    Conv(I(-7), L(-7)),
    Conv(I(-5), S("-5")),
    Conv(I(3), D(3)),
    Conv(L(7), VL(7)),
    Conv(L(0x100000005LL), I(5)),
    Conv(L(1LL << 40), S("1099511627776")),
    Conv(L(-3), B(0)),
    Conv(B(1), S("true")),
    Conv(B(0), S("false")),
    Conv(B(1), VB(1)),
    Conv(B(0), VB(0)),
    Conv(B(5), VB(1)),
    Conv(S("abc"), VS("abc")),
    Conv(S("3.5e2"), VS("3.5e2")),
    Conv(B(1), D(1)),
    Conv(B(1), L(1)),
    Conv(S("true"), B(1)),
    Conv(S("True"), B(0)),
    Conv(S("1"), B(0)),
    Conv(S("3.5e2"), D(350)),
    Conv(S("3.5e2"), I(3)),
    Conv(S("3.5e2"), F(350)),
    Conv(S("abc"), D(0)),
    Conv(S("abc"), I(0)),
    Conv(S("  -12.5x"), D(-12.5)),
    Conv(S("\t+7 apples"), I(7)),
    Conv(S("0x1A"), D(0)),
    Conv(S("0x1A"), I(0)),
    Conv(S("inf"), D(0)),
    Conv(S("nan"), D(0)),
    Conv(S("1e"), D(1)),
    Conv(S("1e+"), D(1)),
    Conv(S("-2E-2"), D(-0.02)),
    Conv(S(".5"), D(0.5)),
    Conv(S("5."), D(5)),
    Conv(S("."), D(0)),
    Conv(S("-"), I(0)),
    Conv(S("99999999999"), I(INT32_MAX)),
    Conv(S("-99999999999"), L(INT32_MIN)),
    Conv(S("-42"), L(-42)),
    Conv(S("x"), S("x")),
    Conv(SNone(), D(0)),
    Conv(S("ab"), VS("ab")),
    Conv(VS("ab"), VS("ab")),
    Conv(VS("12"), I(12)),
    Conv(VU(), S("false")),
    Conv(VU(), D(0)),
    Conv(VU(), VB(0)),
    Conv(VNull(), I(0)),
    Conv(VI(3), D(3)),
    Conv(VL(3), VL(3)),
    Conv(VR(2.5), S("2.5")),
    Conv(VB(1), B(1)),
    ConvErr(VA(), kVMTypeDouble, "DoConv :1: illegal array use"),
    ConvErr(VP(), kVMTypeInt, "DoConv :1: illegal pointer use"),
    ConvErr(VUnset(), kVMTypeDouble, "DoConv :1: Could not find variable"),
    ConvErr(D(1), kVMTypeUndefined, "DoConv :: Execution Error"),
    ConvErr(S("a"), 15, "DoConv :: Execution Error"),
};

// Pairs the numeric shortcut takes, beside pairs it must leave to the general form.
const std::vector<Case> kShortcut = {
    {kAdd, VR(1.5), VR(2), VR(3.5)},
    {kAdd, VB(1), I(2), VR(3)},
    {kAdd, I(2), I(3), I(5)},
    {kSub, D(1), VR(0.25), VR(0.75)},
    {kMul, VR(3), I(-2), VR(-6)},
    {kDiv, I(1), D(0), D(kInf)},
    {kDiv, VR(-1), VR(0), VR(-kInf)},
    {kSet, VR(2), I(2), B(1), "", kEq},
    {kSet, I(2147483647), I(-1), B(1), "", kLt},
    {kSet, VR(1), VR(kNaN), B(0), "", kLt},
    Err(kAdd, VR(1), VU(), "DoAdd :1: undefined value"),
    Err(kSub, VR(1), VS("x"), "DoSub :: Execution Engine - Cannot operate on string type"),
};

// ---- Running one case -----------------------------------------------------------------------------

VMHandler HandlerOf(uint8_t opcode) {
    // kSet has no case of its own and is served by the default, so a new opcode needs a case here
    // or its rows would run DoSet.
    switch (opcode) {
        case kConv: return DoConv;
        case kMul: return DoMul;
        case kDiv: return DoDiv;
        case kRem: return DoRem;
        case kMod: return DoMod;
        case kAdd: return DoAdd;
        case kSub: return DoSub;
        case kAnd: return DoAnd;
        case kOr: return DoOr;
        case kXor: return DoXor;
        case kNeg: return DoNeg;
        case kNot: return DoNot;
        case kShl: return DoShl;
        case kShr: return DoShr;
        default: return DoSet;
    }
}

// The general forms of the handlers with the numeric shortcut.
VMHandler GeneralOf(uint8_t opcode) {
    // Opcodes without a separate general form fall back to HandlerOf, and RunTable then simply
    // runs the same handler twice.
    switch (opcode) {
        case kAdd: return DoAddTyped;
        case kSub: return DoSubTyped;
        case kMul: return DoMulTyped;
        case kDiv: return DoDivTyped;
        case kSet: return DoSetTyped;
        default: return HandlerOf(opcode);
    }
}

// Fixture that turns rows into stack contents and judges what comes back. Push, Run and Check must
// agree on item sizes and on who owns references: Push creates them, the handler consumes them,
// and Check releases the ones held by the result.
class VMOperators : public vm_test::VMGame {
protected:
    void TearDown() override {
        // The stored array is released before the base fixture is torn down, and clearing the list
        // afterwards keeps a freed value from being handed out again.
        for (RValue& v : shared) RValue_FreeIfNeeded(&v);
        shared.clear();
        VMGame::TearDown();
    }

    // Arrays marked with a number are one array wherever the number appears.
    RValue ArrayValue(int64_t mark) {
        // Starts as undefined; writing index 0 is what turns a value into an array, here with the
        // single element 1.0.
        RValue a;
        RValue_SetUndefined(&a);
        RValue one;
        RValue_SetReal(&one, 1.0);
        // Only zero or nonzero matters. The fixture keeps a single shared array, so two different
        // nonzero marks would still name the same one.
        if (mark == 0) {
            RValue_SetIndexed(&a, &one, 0);
            return a;
        }
        // The array is built inside the list on first use, while the local value stays undefined
        // until the copy below. Later requests find the list filled and skip this step.
        if (shared.empty()) {
            shared.push_back(a);
            RValue_SetIndexed(&shared.back(), &one, 0);
        }
        a.CopyFrom(shared.back());
        return a;
    }

    // The stack grows downwards, so each push lowers sp by the item's size, writes there and
    // returns the new top. New string records pass to the stack along with the item.
    uint8_t* Push(uint8_t* sp, const Item& item) {
        switch (item.type) {
            case kVMTypeDouble:
            case kVMTypeLong: {
                sp -= 8;
                if (item.type == kVMTypeDouble) {
                    // Copied bytewise because sp need not be aligned to 8: a double pushed after
                    // an int starts 12 bytes below the end of the block.
                    std::memcpy(sp, &item.real, 8);
                } else {
                    std::memcpy(sp, &item.integer, 8);
                }
                return sp;
            }
            case kVMTypeFloat: {
                // The table holds a double, so it is narrowed first; copying four bytes of the
                // double itself would give a different number.
                const float f = float(item.real);
                sp -= 4;
                std::memcpy(sp, &f, 4);
                return sp;
            }
            case kVMTypeInt:
            case kVMTypeBool:
                sp -= 4;
                // Bools are written unnormalised, so B(2) and B(-3) reach the handler as 2 and -3
                // and show how it treats a true value other than 1.
                VM_WriteInt32(sp, int32_t(item.integer));
                return sp;
            case kVMTypeString: {
                // A null pointer here is a string without any record, which differs from a record
                // whose text is null; handlers must cope with both.
                SharedString* s = item.kind == kNoRecord ? nullptr : SharedString::Create(item.text);
                // Only the length is large: a join must refuse it before copying anything.
                if (item.kind == kGiBLength) s->length = int32_t(1) << 30;
                sp -= kVMStringItemBytes;
                std::memcpy(sp, &s, sizeof s);
                return sp;
            }
            case kVMTypeVariable: {
                RValue v;
                // Clearing the whole payload first means that kinds without a case below, such as
                // undefined, null and unset, go out with zero bits rather than leftovers.
                v.v64 = 0;
                v.flags = 0;
                v.kind = item.kind;
                switch (item.kind) {
                    case kKindNumber:
                    case kKindBool: v.real = item.real; break;
                    case kKindInt32: v.v32 = int32_t(item.integer); break;
                    case kKindInt64: v.v64 = item.integer; break;
                    case kKindString: v.str = SharedString::Create(item.text); break;
                    case kMissingText:
                        // The record exists but has no text. The marker in `kind` must be replaced
                        // before the value is written, since it is no real kind.
                        v.str = SharedString::Create(nullptr);
                        v.kind = kKindString;
                        break;
                    // Replaces the whole value, its kind and flags included, not just the payload.
                    case kKindArray: v = ArrayValue(item.integer); break;
                    // The rows that push a pointer all expect an error, so the fixture's own
                    // address serves as the payload.
                    case kKindPtr: v.ptr = this; break;
                    default: break;
                }
                sp -= 16;
                VM_WriteValue(sp, v);
                return sp;
            }
            default:
                return sp;
        }
    }

    // What the handler left: "" when it matches the expected item, else a description.
    static std::string Check(const uint8_t* sp, const uint8_t* end, const Item& want) {
        // The size is checked before any byte is read. An operand left behind or a result of
        // another width is caught here: a 16-byte variable where a double was expected reports
        // "left 16 bytes, expected 8". A double and a long have the same width, so only the value
        // check below can tell them apart.
        const int64_t size = end - sp;
        const int64_t wantSize = VM_StackItemSize(want.type);
        if (size != wantSize) return "left " + std::to_string(size) + " bytes, expected " + std::to_string(wantSize);
        // Stricter than == on zeros and looser on NaN: 0.0 and -0.0 differ, which the row negating
        // 0 depends on, while any two NaNs match. No epsilon is used, so results must be exact.
        auto sameReal = [](double a, double b) {
            return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
        };
        switch (want.type) {
            case kVMTypeDouble: {
                double d;
                std::memcpy(&d, sp, 8);
                return sameReal(d, want.real) ? "" : "real " + std::to_string(d);
            }
            case kVMTypeFloat: {
                float f;
                std::memcpy(&f, sp, 4);
                // The expected value is narrowed as well, because a float widened to double would
                // not equal a constant such as 0.1.
                return sameReal(f, float(want.real)) ? "" : "float " + std::to_string(f);
            }
            case kVMTypeInt:
            case kVMTypeBool: {
                // Bools are compared as whole ints, so a negated true is expected to be exactly -1
                // and not merely nonzero.
                const int32_t v = VM_ReadInt32(sp);
                return v == int32_t(want.integer) ? "" : "int " + std::to_string(v);
            }
            case kVMTypeLong: {
                int64_t v;
                std::memcpy(&v, sp, 8);
                return v == want.integer ? "" : "int64 " + std::to_string(v);
            }
            case kVMTypeString: {
                SharedString* s;
                std::memcpy(&s, sp, sizeof s);
                // A null record and a null text both read as "", so a row expecting S("") accepts
                // any of the three forms. The text is copied because the record is released before
                // the message is built.
                const std::string got = s && s->text ? s->text : "";
                // The result must hold the only reference to its record; a higher count means that
                // some other holder was left behind. The expected item must have a text, since
                // comparing with a null pointer is not allowed.
                const bool ok = got == want.text && (!s || s->refCount == 1);
                SharedString::ReleaseChecked(s);
                return ok ? "" : "string '" + got + "'";
            }
            default: {
                RValue v = VM_ReadValue(sp);
                std::string why;
                // The kind comes first because it decides which payload member is meaningful. The
                // number 3 and the int32 3 are therefore different results.
                if (v.Kind() != want.kind) {
                    why = "kind " + std::to_string(v.Kind());
                } else if (want.kind == kKindString) {
                    const std::string got = RValue_StringText(&v) ? RValue_StringText(&v) : "";
                    if (got != want.text) why = "string '" + got + "'";
                } else if (want.kind == kKindInt32) {
                    // The right side is 64 bits wide and not narrowed, so rows must write int32
                    // results as signed values, -6 rather than 4294967290.
                    if (v.v32 != want.integer) why = "int32 " + std::to_string(v.v32);
                } else if (want.kind == kKindInt64) {
                    if (v.v64 != want.integer) why = "int64 " + std::to_string(v.v64);
                } else if (!sameReal(v.real, want.real)) {
                    why = "real " + std::to_string(v.real);
                }
                // Check owns the value it read off the stack, so its reference is dropped here,
                // after the message has been built from it.
                RValue_FreeIfNeeded(&v);
                return why;
            }
        }
    }

    // kNone is -1, and shifting that into the instruction word would set every bit above it and
    // wipe out the opcode. An absent operand is encoded as type 0 instead.
    static int TypeOf(const Item& item) { return item.type == kNone ? 0 : item.type; }

    // Runs the case through `handler`; "" when it did what the case says.
    std::string Run(const Case& c, VMHandler handler) {
        // The operands are pushed down from the end of this block, so callRecord points one past
        // its last byte and sp == callRecord means an empty stack.
        alignas(16) uint8_t block[512];
        VMExec ctx{};
        ctx.stackBlock = block;
        ctx.stackSize = int32_t(sizeof block);
        ctx.callRecord = block + sizeof block;
        // The left operand is pushed first, which puts the right one on top, at the lower address.
        uint8_t* sp = Push(Push(ctx.callRecord, c.left), c.right);
        // Layout from the top: opcode in 8 bits, left type in 4, right type in 4, field in 16. An
        // int32 variable plus an int gives 0x0C520000.
        uint32_t word = uint32_t(c.opcode) << 24 | uint32_t(TypeOf(c.left)) << 20 | uint32_t(TypeOf(c.right)) << 16 | c.field;
        if (c.opcode == kConv) {
            // conv has one operand, so the place of the left type holds the target instead, and
            // the field bits stay zero even when `field` carried the target. An int converted to a
            // variable gives 0x07520000.
            const int target = c.result.type == kNone ? c.field : c.result.type;
            word = uint32_t(kConv) << 24 | uint32_t(target) << 20 | uint32_t(TypeOf(c.right)) << 16;
        }
        // Cleared before the call so that an earlier error cannot be taken for this row's, and
        // again once the text has been copied.
        Error_ResetState();
        // Handlers return the new stack top, and the old sp is no longer valid for reading the
        // result.
        sp = handler(word, sp, nullptr, &ctx);
        const std::string error = LastError();
        Error_ResetState();
        // neg and not leave a refused operand where it was.
        if (!error.empty() && (c.opcode == kNeg || c.opcode == kNot)) DoPopNull(0x9E000000u | uint32_t(c.right.type) << 16, sp, nullptr, &ctx);
        // For an error row only the message is compared; what remains on the stack is not checked.
        if (c.result.type == kNone) return error == c.error ? "" : "error '" + error + "'";
        // An unexpected error ends the row here, before Check would interpret bytes that may not
        // be a result.
        if (!error.empty()) return "error '" + error + "'";
        return Check(sp, ctx.callRecord, c.result);
    }

    // Run pushes new operands on every call, so the second pass does not see anything the first
    // one consumed. Failures name the zero-based row, and the expectations are non-fatal so that
    // the remaining rows still run.
    void RunTable(const std::vector<Case>& table) {
        for (size_t i = 0; i < table.size(); ++i) {
            EXPECT_EQ(Run(table[i], HandlerOf(table[i].opcode)), "") << "row " << i;
            EXPECT_EQ(Run(table[i], GeneralOf(table[i].opcode)), "") << "row " << i << ", general form";
        }
    }

    // Holds at most one value: the array that nonzero marks refer to, created on first use and
    // kept until TearDown.
    std::vector<RValue> shared;
};

// Int and long results wrap, so INT32_MIN / -1 stays INT32_MIN. Division by zero is an error only
// between integers; with a real on either side it gives infinity. rem yields the quotient of the
// truncated operands: 7.9 and 2.5 become 7 / 2 = 3, and a divisor of 0.5 becomes 0 and is refused.
// mod keeps the dividend's sign and treats a divisor as small as 1e-11 as zero. A number times a
// text repeats it, 2.9 meaning two copies and -2 none.
TEST_F(VMOperators, Arithmetic) { RunTable(kArithmetic); }
// The shift count wraps for an int, so 1 << 33 gives 1 << 1 = 2. For a long it does not: shifting
// left by 64 gives 0, and shifting right by 70 leaves only the sign, -1 or 0.
TEST_F(VMOperators, BitwiseAndShifts) { RunTable(kBitwise); }
// neg and not have no left operand, so their rows start with None(). not flips a typed bool
// logically but works on the bits of other numbers, after dropping the fraction: 2.7 becomes ~2 =
// -3, and even a bool variable of 1 becomes -2.
TEST_F(VMOperators, ComparisonNegationAndNot) { RunTable(kComparison); }
TEST_F(VMOperators, Conversions) { RunTable(kConversions); }

// dup of one item: both copies are the original's bytes, and a text's copy holds a reference of
// its own; on a stack with room to spare and on one that must grow first.
TEST(VMDup, OneItemCopiesAsTheGeneralCopyMakesIt) {
    // Local to this test and hides the outer Item. `bits` is the raw payload, so the copies can be
    // compared byte for byte, and `kind` matters only for variables.
    struct Item {
        int type;
        uint32_t kind;
        uint64_t bits;
    };
    const Item items[] = {{kVMTypeVariable, kKindNumber, 0x400921FB54442D18u}, {kVMTypeVariable, kKindBool, 0x3FF0000000000000u},
                          {kVMTypeVariable, kKindInt32, 0xFFFFFFF9u},          {kVMTypeVariable, kKindInt64, 0x8000000000000000u},
                          {kVMTypeVariable, kKindString, 0},
                          {kVMTypeInt, 0, 0xFFFFFFFEu},                         {kVMTypeDouble, 0, 0xBFF8000000000000u}};
    for (const size_t blockBytes : {size_t(8192), size_t(64)}) {
        for (const Item& item : items) {
            SCOPED_TRACE(std::to_string(item.type) + " " + std::to_string(item.kind) + " in " + std::to_string(blockBytes));
            // Taken from the memory manager rather than from a local array because DoDup may
            // replace the block when the stack has to grow.
            auto* block = static_cast<uint8_t*>(MemoryManager_Alloc(blockBytes, "test", __LINE__, true));
            VMExec ctx{};
            ctx.stackBlock = block;
            ctx.stackSize = int32_t(blockBytes);
            ctx.callRecord = block + blockBytes;
            const int size = VM_StackItemSize(item.type);
            uint8_t* sp = ctx.callRecord - size;
            SharedString* text = item.kind == kKindString ? SharedString::Create("t") : nullptr;
            // A separate copy of the pushed bytes, needed because the block they were written to
            // may be gone after the call.
            uint8_t original[16] = {};
            if (item.type == kVMTypeVariable) {
                // Starts zeroed so that all 16 bytes, flags included, have known values for the
                // comparisons below.
                RValue v{};
                v.v64 = int64_t(item.bits);
                if (text) v.str = text;
                v.kind = item.kind;
                std::memcpy(original, &v, 16);
            } else {
                // Takes the first `size` bytes of the payload; on a little-endian machine an int
                // gets the low four.
                std::memcpy(original, &item.bits, size_t(size));
            }
            std::memcpy(sp, original, size_t(size));
            // The type goes into the bits from 16 up and the low bits stay zero, which asks for
            // one item. The returned pointer may lie in a new block, so sp must be replaced.
            sp = DoDup(uint32_t(0x86) << 24 | uint32_t(item.type) << 16, sp, nullptr, &ctx);
            // Fatal, because the checks below read through sp and mean nothing if the handler
            // stopped the execution.
            ASSERT_FALSE(ctx.leaving);
            const uint8_t* end = ctx.callRecord;  // a grown stack keeps its contents at its end
            ASSERT_EQ(end - sp, 2 * size);
            EXPECT_EQ(std::memcmp(sp, original, size_t(size)), 0);
            // The upper item is the original, which must be unchanged; the one at sp is the new
            // copy.
            EXPECT_EQ(std::memcmp(sp + size, original, size_t(size)), 0);
            if (text) {
                // One reference from Create and one added by dup. Freeing the block does not touch
                // the text, so both are released by hand.
                EXPECT_EQ(text->refCount, 2);
                SharedString::Release(text);
                SharedString::Release(text);
            }
            // Frees the block the context holds now, which after growth need not be the one
            // allocated above.
            MemoryManager_Free(ctx.stackBlock);
        }
    }
}

// The shortcut's mod of two reals is fmod to the bit, the sign of a zero included.
TEST(VMModReals, IsTheFormattedRemainderToTheBit) {
    // Mixes signed zeros, values next to multiples of 64, integers up to 2^53 where doubles stop
    // holding every integer, fractions, and one value far beyond the integer range.
    const double dividends[] = {0.0, -0.0, 1, -1, 63, 64, 65, -63, -64, -65, 127, -129, 1e15 + 1, -(1e15 + 3), 9007199254740991.0,
                                -9007199254740991.0, 9007199254740992.0, 7.5, -7.5, 1e300};
    // No divisor is zero, so fmod yields no NaN here and a bytewise comparison is meaningful.
    const double divisors[] = {1, -1, 2, -2, 3, 64, -64, 4096, 1e15, 7, 0.5, 2.5, -1024, 9007199254740992.0, 4503599627370496.0};
    for (double l : dividends) {
        for (double r : divisors) {
            const double fast = VM_ModReals(l, r), slow = std::fmod(l, r);
            // Compared as bytes because == would accept the wrong zero: fmod(-64, 64) is -0.0,
            // which equals 0.0 but has a different sign bit.
            EXPECT_EQ(std::memcmp(&fast, &slow, sizeof fast), 0) << l << " mod " << r << ": " << fast << " against " << slow;
        }
    }
}
// Running both forms shows that the shortcut changes no result, the wrapped int comparison
// included: 2147483647 - (-1) wraps to a negative number, so "less" is expected from both.
TEST_F(VMOperators, NumericShortcut) { RunTable(kShortcut); }

// The epsilon is the one math_set_epsilon sets.
TEST_F(VMOperators, ComparisonFollowsTheEpsilon) {
    // MathEpsilon is global, so it must be put back for later tests. The checks in between are
    // non-fatal, which ensures that the last line is reached.
    const double saved = MathEpsilon;
    // With 0.01, a gap of 0.005 counts as equal and 0.02 as less, while 0.0099 is still within the
    // epsilon and so not less.
    MathEpsilon = 0.01;
    EXPECT_EQ(Run({kSet, D(1.0), D(1.005), B(1), "", kEq}, DoSet), "");
    EXPECT_EQ(Run({kSet, D(1.0), D(1.02), B(1), "", kLt}, DoSet), "");
    EXPECT_EQ(Run({kSet, D(1.0), D(1.0099), B(0), "", kLt}, DoSet), "");
    // A zero epsilon makes the comparison exact, and 0.1 + 0.2 is then no longer equal to 0.3,
    // unlike in the same row of kComparison.
    MathEpsilon = 0.0;
    EXPECT_EQ(Run({kSet, D(0.1 + 0.2), D(0.3), B(0), "", kEq}, DoSet), "");
    MathEpsilon = saved;
}

// conv.i.v's specialisation gives what the general handler gives.
TEST_F(VMOperators, FastConversionMatchesTheGeneralOne) {
    // The word means conv with target variable (5) and source int (2). Fatal, since the rows below
    // would prove little if the resolver did not choose this handler.
    ASSERT_EQ(VM_ResolveHandler(0x07520000u, nullptr), DoConvIntToValue);
    // The same conversion with a nonzero low field must get the general handler.
    EXPECT_EQ(VM_ResolveHandler(0x07520100u, nullptr), DoConv);
    int rows = 0;
    for (const Case& c : kConversions) {
        // Reuses the rows that RunTable already checks against DoConv, so both handlers are held
        // to the same expected values.
        if (c.right.type != kVMTypeInt || c.result.type != kVMTypeVariable) continue;
        ++rows;
        EXPECT_EQ(Run(c, DoConvIntToValue), "") << c.right.integer;
    }
    // Guards the filter: if the table lost its int-to-variable rows, the loop would check nothing
    // and still pass.
    EXPECT_GT(rows, 0);
}

}  // namespace
