// scriptobjects/vm_object_operators.cpp: +, -, *, /, %, the bitwise operators, negation, not, conversions and comparisons on whole script values.
#include "scriptobjects/vm_object_operators.h"

#include <cmath>
#include <cstring>

#include "core/vm_buffer.h"
#include "scriptobjects/conversions.h"
#include "scriptobjects/exceptions.h"
#include "scriptobjects/object_model.h"
#include "scriptobjects/operators.h"
#include "scriptobjects/properties.h"
#include "vm/vm_exec.h"

namespace {

// Runs the script operators whose operands are whole values instead of plain machine types.
// VM_ObjectOperator splits the instruction word into opcode and mode, and HasVariant decides
// whether Binary, Unary or Compare does the work or the typed handler gets the instruction. Those
// three pop their operands with Take, the right one first as it lies on top, and throw a
// ReferenceError for an unset one. They then convert through the JS_ helpers and push either a
// 16-byte value or a 4-byte truth. After a throw the operands are gone and no result is pushed.
enum Opcode : int { kConv = 0x07, kMul, kDiv, kRem, kMod, kAdd, kSub, kAnd, kOr, kXor, kNeg, kNot, kShl, kShr, kSet };

// Texts of a two-operand variant: unset before / after; conversion of L / R.
struct Texts {
    const char* before;
    const char* after;
    const char* left;
    const char* right;
};

// Takes one operand off the stack as a value; types that hold none give unset (".u" undefined).
uint8_t* Take(uint8_t* sp, int type, RValue* out) {
    JS_SetUnset(out);
    // An undefined operand is encoded in the type alone, so no stack bytes are consumed.
    if (type == kVMTypeUndefined) {
        RValue_SetUndefined(out);
        return sp;
    }
    // Here sp stays put and the value stays unset, which the callers report as a missing variable.
    if (VM_StackItemSize(type) == 0 || type == kVMTypeDebugString) return sp;
    out->flags = 0;
    VM_TypedItemToValue(out, type, sp);
    return sp + VM_StackItemSize(type);
}

uint8_t* PushNumber(uint8_t* sp, double d) {
    sp -= 16;
    VM_WriteNumber(sp, d);
    return sp;
}

// A truth is pushed as a 4-byte integer, not as a 16-byte value like the numbers, so whatever
// consumes it must pop the smaller size.
uint8_t* PushBool(uint8_t* sp, bool b) {
    sp -= 4;
    VM_WriteInt32(sp, b ? 1 : 0);
    return sp;
}

// ToNumber of both sides; false (after throwing) when either fails.
bool Numbers(const RValue* l, const RValue* r, const Texts& t, double* a, double* b) {
    RValue n;
    // The left side is converted first and a failure there ends the loop, so the right side's
    // conversion, which may run script code, does not happen.
    for (int side = 0; side < 2; ++side) {
        JS_SetUnset(&n);
        const int result = JS_ToNumber(&n, side == 0 ? l : r);
        // Only kJsCannotConvert is turned into a TypeError here; any other failure just returns
        // false without a second throw.
        if (result == kJsCannotConvert) JS_ThrowTypeError(side == 0 ? t.left : t.right);
        if (result != kJsConverted) return false;
        (side == 0 ? *a : *b) = n.Kind() == kKindNumber ? n.real : JS_NaN();
    }
    return true;
}

// ToInt32 (or ToUint32) of one side as its 32 bits; false after a throw.
bool Bits32(const RValue* v, bool asUnsigned, const char* message, uint32_t* out) {
    RValue n;
    JS_SetUnset(&n);
    // Signed results pass through int32_t before becoming bits, because converting a negative
    // double straight to uint32_t is undefined in C++. For -1 both routes give 0xFFFFFFFF: the
    // unsigned one starts from 4294967295, the signed one from -1.
    const int result = asUnsigned ? JS_ToUint32(&n, v) : JS_ToInt32(&n, v);
    if (result == kJsCannotConvert) JS_ThrowTypeError(message);
    if (result != kJsConverted) return false;
    *out = asUnsigned ? uint32_t(n.real) : uint32_t(int32_t(n.real));
    return true;
}

double Remainder(double n, double d) {
    if (std::isnan(n) || std::isnan(d) || std::isinf(n) || d == 0) return JS_NaN();
    // An infinite divisor leaves the dividend as it is, so 5 % Infinity is 5, and a zero dividend
    // keeps its sign.
    if (std::isinf(d) || n == 0) return n;
    // fmod gives the result the dividend's sign, as script's % needs: -5 % 3 is -2, and 5 % -3 is
    // 2.
    return std::fmod(n, d);
}

// The tables are static, so the returned reference outlives the call. The mode matters only for
// kAdd and unsignedShift only for kShr, the one opcode Binary passes that reaches the default
// case.
const Texts& TextsOf(int op, int mode, bool unsignedShift) {
    static const Texts kAdd1 = {"could not find variable before '+' operator", "could not find variable after '+' operator",
                                "Could not convert left-hand-side of add operator to a primitive",
                                "Could not convert right-hand-side of add operator to a primitive"};
    static const Texts kAdd2 = {"could not find variable before '+'", "could not find variable after '+'",
                                "Could not convert left-hand-side of add operator to a number # 2",
                                "Could not convert right-hand-side of add operator to a number # 2"};
    static const Texts kSub1 = {"could not find variable before '-'", "could not find variable after '-'",
                                "Could not convert left-hand-side of subtraction operator to a number",
                                "Could not convert right-hand-side of subtraction operator to a number"};
    static const Texts kMul1 = {"could not find lhs variable on multiply", "could not find lhs variable on multiply",
                                "Could not convert left-hand-side of '*' operator to a number",
                                "Could not convert right-hand-side of '*' operator to a number"};
    static const Texts kDiv1 = {"could not find lhs variable on div", "could not find lhs variable on div",
                                "Could not convert left-hand-side of '*' operator to a number",
                                "Could not convert right-hand-side of '*' operator to a number"};
    static const Texts kMod1 = {"could not find lhs variable on mod", "could not find lhs variable on mod",
                                "Could not convert left-hand-side of '%' operator to a number",
                                "Could not convert right-hand-side of '%' operator to a number"};
    static const Texts kAndT = {"could not find variable before '&'", "could not find variable after '&'",
                                "DoAdd - could not convert lhs expr to a number", "DoAdd - could not convert rhs expr to a number"};
    static const Texts kOrT = {"could not find variable before '|'", "could not find variable after '|'",
                               "DoOr - could not convert lhs expr to a number", "DoOr - could not convert rhs expr to a number"};
    static const Texts kXorT = {"could not find variable before '^'", "could not find variable after '^'",
                                "DoXor - could not convert lhs expr to a number", "DoXor - could not convert rhs expr to a number"};
    static const Texts kShlT = {"could not find variable before '<<'", "could not find variable after '<<'",
                                "DoOr - could not convert lhs expr to a number", "DoOr - could not convert rhs expr to a number"};
    static const Texts kShrT = {"could not find variable before '>>'", "could not find variable after '>>'",
                                "DoOr - could not convert lhs expr to a number #2", "DoOr - could not convert rhs expr to a number #2"};
    static const Texts kUshrT = {"could not find variable before '>>'", "could not find variable after '>>'",
                                 "DoOr - could not convert lhs expr to a number #1", "DoOr - could not convert rhs expr to a number #1"};
    switch (op) {
        case kAdd: return mode == 1 ? kAdd1 : kAdd2;
        case kSub: return kSub1;
        case kMul: return kMul1;
        case kDiv: return kDiv1;
        case kMod: return kMod1;
        case kAnd: return kAndT;
        case kOr: return kOrT;
        case kXor: return kXorT;
        case kShl: return kShlT;
        default: return unsignedShift ? kUshrT : kShrT;
    }
}

// "+" in mode 1: ToPrimitive, then concatenation or addition. False after a throw.
bool FullAdd(const RValue* l, const RValue* r, RValue* out) {
    RValue pl, pr;
    // Both start unset so that the frees at the end are well defined even when a conversion fails
    // early.
    JS_SetUnset(&pl);
    JS_SetUnset(&pr);
    const Texts& t = TextsOf(kAdd, 1, false);
    int result = F_JS_ToPrimitive(&pl, l, kHintNumber);
    if (result == kJsCannotConvert) JS_ThrowTypeError(t.left);
    // The right side is converted only after the left succeeded, and both are primitives before
    // either is tested for being a string.
    if (result == kJsConverted) {
        result = F_JS_ToPrimitive(&pr, r, kHintNumber);
        if (result == kJsCannotConvert) JS_ThrowTypeError(t.right);
    }
    bool ok = result == kJsConverted;
    // One string is enough to make this a concatenation: "1" + 2 gives "12", while 1 + 2 goes on
    // to the numeric branch.
    if (ok && (pl.Kind() == kKindString || pr.Kind() == kKindString)) {
        RValue sl, sr;
        JS_SetUnset(&sl);
        JS_SetUnset(&sr);
        ok = JS_ToString(&sl, &pl) == kJsConverted && JS_ToString(&sr, &pr) == kJsConverted;
        if (ok) {
            const char* a = RValue_StringText(&sl) ? RValue_StringText(&sl) : "";
            const char* b = RValue_StringText(&sr) ? RValue_StringText(&sr) : "";
            const size_t la = std::strlen(a), lb = std::strlen(b);
            // The sum is checked before the cast, so it fits int32_t with one to spare for the
            // terminator. A length over the limit and a null from CreateUninitialised end in the
            // same RangeError.
            SharedString* s = la + lb > size_t(INT32_MAX) - 1 ? nullptr : SharedString::CreateUninitialised(int32_t(la + lb));
            if (s) {
                std::memcpy(s->text, a, la);
                // The extra byte is the right text's terminator, which also closes the joined
                // string.
                std::memcpy(s->text + la, b, lb + 1);
                out->flags = 0;
                out->kind = kKindString;
                out->str = s;
            } else {
                JS_ThrowRangeError("Invalid string length");
                ok = false;
            }
        }
        RValue_FreeIfNeeded(&sl);
        RValue_FreeIfNeeded(&sr);
    } else if (ok) {
        // Numbers reads only the two conversion texts, so the first two can stay empty.
        const Texts numbers = {"", "", "Could not convert left-hand-side of add operator to a number",
                               "Could not convert right-hand-side of add operator to a number"};
        double a = 0, b = 0;
        ok = Numbers(&pl, &pr, numbers, &a, &b);
        if (ok) RValue_SetReal(out, a + b);
    }
    RValue_FreeIfNeeded(&pl);
    RValue_FreeIfNeeded(&pr);
    return ok;
}

// A false result sends the instruction to TypedHandler. kRem has no case here, so it takes that
// way in every mode.
bool HasVariant(int op, int mode) {
    switch (op) {
        case kAdd: return mode == 1 || mode == 2;
        case kSub: case kMul: case kDiv: case kMod: return mode == 1;
        case kAnd: case kOr: case kXor: case kShl: case kShr: return mode != 0;
        case kNeg: case kNot: return mode == 1 || mode == 2;
        // Either of the two low mode bits will do: modes 1, 2 and 3 are handled here, while 4, 8
        // and 12 are not.
        case kConv: return (mode & 3) != 0;
        // These are the kinds Compare knows: four orderings, then 'in', then the loose and the
        // strict equality pairs.
        case kSet: return mode >= 7 && mode <= 15;
        default: return false;
    }
}

// The fallback when HasVariant says no. Any opcode without a case of its own ends in DoSet, as
// kSet does.
VMHandler TypedHandler(int op) {
    switch (op) {
        case kAdd: return DoAdd;
        case kSub: return DoSub;
        case kMul: return DoMul;
        case kDiv: return DoDiv;
        case kRem: return DoRem;
        case kMod: return DoMod;
        case kAnd: return DoAnd;
        case kOr: return DoOr;
        case kXor: return DoXor;
        case kShl: return DoShl;
        case kShr: return DoShr;
        case kNeg: return DoNeg;
        case kNot: return DoNot;
        case kConv: return DoConv;
        default: return DoSet;
    }
}

uint8_t* Binary(int op, int mode, uint32_t word, uint8_t* sp, VMExec* ctx) {
    const bool unsignedShift = (word & 0x8000) != 0;
    RValue r, l;
    // The word's first type describes the top of the stack, which is the right operand. Swapping
    // these two lines would misread both sizes and reverse the operator.
    sp = Take(sp, VM_FirstType(word), &r);
    sp = Take(sp, VM_SecondType(word), &l);
    const Texts& t = TextsOf(op, mode, unsignedShift);
    RValue out;
    JS_SetUnset(&out);
    bool ok = false;
    // The left side is tested first, so when both are unset the error names the variable before
    // the operator.
    if (l.Kind() == kKindUnset) {
        JS_ThrowReferenceError(t.before);
    } else if (r.Kind() == kKindUnset) {
        JS_ThrowReferenceError(t.after);
    } else if (op == kAdd && mode == 1) {
        ok = FullAdd(&l, &r, &out);
    } else if (op == kAdd || op == kSub || op == kMul || op == kDiv || op == kMod) {
        double a = 0, b = 0;
        ok = Numbers(&l, &r, t, &a, &b);
        // After a failed conversion a and b may still be 0 and v means nothing; it is stored only
        // when ok is set. Division by zero is not special: 1 / 0 gives Infinity under IEEE
        // arithmetic.
        const double v = op == kAdd ? a + b : op == kSub ? a - b : op == kMul ? a * b : op == kDiv ? a / b : Remainder(a, b);
        if (ok) RValue_SetReal(&out, v);
    } else {
        uint32_t a = 0, b = 0;
        // Only the unsigned right shift reads its left side as unsigned. The count is read as
        // unsigned for both right shifts, and the mask below keeps its low five bits in any case.
        const bool leftUnsigned = op == kShr && unsignedShift;
        const bool rightUnsigned = op == kShr;
        // Short-circuiting keeps the right side from being converted once the left has thrown.
        ok = Bits32(&l, leftUnsigned, t.left, &a) && Bits32(&r, rightUnsigned, t.right, &b);
        double v = 0;
        switch (op) {
            case kAnd: v = double(int32_t(a & b)); break;
            case kOr: v = double(int32_t(a | b)); break;
            case kXor: v = double(int32_t(a ^ b)); break;
            // Shifting the unsigned bits keeps overflow defined, and the mask wraps the count at
            // 32. So 1 << 33 is 1 << 1, or 2, and 1 << 31 comes out as -2147483648.
            case kShl: v = double(int32_t(a << (b & 31))); break;
            // With -8 shifted by 1, the unsigned form moves 0xFFFFFFF8 to 0x7FFFFFFC, or
            // 2147483644, while the signed form gives -4.
            default: v = leftUnsigned ? double(a >> (b & 31)) : double(int32_t(a) >> (b & 31)); break;
        }
        if (ok) RValue_SetReal(&out, v);
    }
    // The result is a value of its own by now, so the operands can go on the success and failure
    // paths alike.
    RValue_FreeIfNeeded(&l);
    RValue_FreeIfNeeded(&r);
    (void)ctx;
    if (!ok) return sp;
    sp -= 16;
    VM_WriteValue(sp, out);
    return sp;
}

uint8_t* Unary(int op, int mode, uint32_t word, uint8_t* sp) {
    RValue x;
    const int type = op == kConv ? VM_FirstType(word) : VM_FirstType(word);
    sp = Take(sp, type, &x);
    const char* missing = op == kNeg ? (mode == 1 ? "could not find lhs variable in unary-" : "could not find lhs variable in unary - #2")
                          : op == kNot ? (mode == 1 ? "could not find lhs variable in logical not" : "could not find lhs variable in binary not")
                                       : "could not find lhs variable on conv";
    if (x.Kind() == kKindUnset) {
        JS_ThrowReferenceError(missing);
        return sp;
    }
    // Mode 1 of kNot is the logical not and mode 2 the bitwise one. For kConv the low bit decides,
    // so mode 3 gives a truth just as mode 1 does, and mode 2 gives a number.
    const bool toBoolean = (op == kNot && mode == 1) || (op == kConv && (mode & 1));
    if (toBoolean) {
        const bool b = JS_ToBoolean(&x);
        RValue_FreeIfNeeded(&x);
        return PushBool(sp, op == kNot ? !b : b);
    }
    RValue n;
    JS_SetUnset(&n);
    const bool bitwiseNot = op == kNot;
    const int result = bitwiseNot ? JS_ToInt32(&n, &x) : JS_ToNumber(&n, &x);
    RValue_FreeIfNeeded(&x);
    if (result == kJsCannotConvert) {
        JS_ThrowTypeError(op == kNeg ? "Unary - could not convert expr to a number"
                          : bitwiseNot ? "Unary ~ could not convert expr to a number"
                                       : "DoConv - could not convert expr to a number");
    }
    if (result != kJsConverted) return sp;
    const double d = n.Kind() == kKindNumber ? n.real : JS_NaN();
    // Works on the 32-bit integer, so ~5 is -6.
    if (bitwiseNot) return PushNumber(sp, double(~int32_t(d)));
    // Mode 1 negates, and turns 0 into -0. Mode 2 is the unary plus: it falls through to the last
    // line and pushes the converted number unchanged.
    if (op == kNeg && mode == 1) return PushNumber(sp, std::isnan(d) ? JS_NaN() : -d);
    return PushNumber(sp, d);
}

uint8_t* Compare(int kind, uint32_t word, uint8_t* sp) {
    RValue r, l;
    sp = Take(sp, VM_FirstType(word), &r);
    sp = Take(sp, VM_SecondType(word), &l);
    const char* before = kind <= 10 ? "could not find lhs variable on assignment"
                         : kind == 11 ? "could not find variable before 'in'"
                         : kind <= 13 ? "could not find variable before comparison"
                                      : "could not find variable before '==='/'!=='";
    const char* after = kind <= 10 ? "could not find lhs variable on assignment"
                        : kind == 11 ? "could not find variable after 'in'"
                        : kind <= 13 ? "could not find variable after comparison"
                                     : "could not find variable after '==='/'!=='";
    bool ok = false, truth = false;
    RValue out;
    if (l.Kind() == kKindUnset) {
        JS_ThrowReferenceError(before);
    } else if (r.Kind() == kKindUnset) {
        JS_ThrowReferenceError(after);
    } else if (kind >= 7 && kind <= 10) {
        // All four orderings ask whether one side is less than the other. Kinds 7 and 10 ask l < r
        // and take the true or the false answer, giving < and >=; kinds 8 and 9 ask r < l, giving
        // > and <=. The last argument tells the helper whether its first value is the left
        // operand, so that conversions can still run left to right.
        const bool swapped = kind == 8 || kind == 9;
        ok = JS_RelationalCompare(&out, swapped ? &r : &l, swapped ? &l : &r, !swapped) == kJsConverted;
        const bool isTrue = out.Kind() == kKindNumber && out.real == 1.0;
        // Tested on its own instead of as !isTrue: a comparison with NaN answers neither 1 nor 0,
        // and then all four orderings must be false. For 3 <= 5 the question is 5 < 3, the answer
        // is 0, and the truth is 1.
        const bool isFalse = out.Kind() == kKindNumber && out.real == 0.0;
        truth = kind <= 8 ? isTrue : isFalse;
    } else if (kind == 11) {
        if (!JS_IsObjectValue(&r)) {
            JS_ThrowTypeError("right-hand side of in operator must be an object");
        } else {
            RValue name;
            JS_SetUnset(&name);
            const int result = JS_ToString(&name, &l);
            if (result == kJsCannotConvert) JS_ThrowTypeError("could not convert left-hand side of in operator to a string");
            if (result == kJsConverted) {
                RValue found;
                JS_GetPropertyOf(r.obj, &found, RValue_StringText(&name) ? RValue_StringText(&name) : "");
                // Only an unset result means the property is absent; one that holds undefined
                // still counts as found.
                truth = found.Kind() != kKindUnset;
                ok = true;
            }
            RValue_FreeIfNeeded(&name);
        }
    } else if (kind <= 13) {
        ok = JS_AbstractEquals(&out, &l, &r) == kJsConverted;
        // Kind 12 wants equality and kind 13 the opposite, so comparing with (kind == 12) flips
        // the answer for !=. The strict pair below does the same with kind 14.
        truth = (out.Kind() == kKindNumber && out.real == 1.0) == (kind == 12);
    } else {
        // Strict equality converts nothing and has no failure to report.
        ok = true;
        truth = JS_StrictEquals(&l, &r) == (kind == 14);
    }
    RValue_FreeIfNeeded(&l);
    RValue_FreeIfNeeded(&r);
    return ok ? PushBool(sp, truth) : sp;
}

}  // namespace

uint8_t* VM_ObjectOperator(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
    // The opcode is the low five bits of the top byte: 0x0C is 12, which is kAdd, counting up from
    // kConv at 7.
    const int op = int(word >> 24) & 0x1F;
    const int mode = int((word >> 8) & 0xF);
    // A typed handler gets the word with its mode bits cleared, so 0x0C000300, an add in mode 3,
    // reaches DoAdd as 0x0C000000. kSet keeps them, since there the mode selects the comparison.
    if (!HasVariant(op, mode)) return TypedHandler(op)(op == kSet ? word : word & ~0xF00u, sp, operand, ctx);
    switch (op) {
        case kSet: return Compare(mode, word, sp);
        case kNeg: case kNot: case kConv: return Unary(op, mode, word, sp);
        default: return Binary(op, mode, word, sp, ctx);
    }
}
