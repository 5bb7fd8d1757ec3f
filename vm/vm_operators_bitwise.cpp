// vm/vm_operators_bitwise.cpp: the typed bitwise handlers and, or, xor and the shifts shl and shr.
#include "core/script_object_services.h"
#include "core/value_convert.h"
#include "vm/vm_operand.h"

namespace {

// An empty `pos` closes up to a double colon: "DoAnd" with "" gives "DoAnd :: Execution
// Engine...", and with "2" it gives "DoAnd :2: Execution Engine...".
#define VM_STRING_AT(who, pos) who " :" pos ": Execution Engine - Cannot operate on string type"
#define VM_VARIABLE_TEXTS(who, pos)                                                                      \
    {VM_STRING_AT(who, pos), who " :" pos ": illegal array use", who " :" pos ": illegal pointer use", \
     who " :" pos ": undefined value", who " :" pos ": Malformed variable"}

const VMOperatorTexts kAndTexts = {"DoAnd",
                                   {VM_STRING_AT("DoAnd", ""), VM_STRING_AT("DoAnd", "")},
                                   {VM_VARIABLE_TEXTS("DoAnd", "1"), VM_VARIABLE_TEXTS("DoAnd", "2")},
                                   "DoAnd :: Execution Error"};
// The handlers differ in which positions they name for typed strings: here the top operand has
// none and the one beneath is 2.
const VMOperatorTexts kOrTexts = {"DoOr",
                                  {VM_STRING_AT("DoOr", ""), VM_STRING_AT("DoOr", "2")},
                                  {VM_VARIABLE_TEXTS("DoOr", "1"), VM_VARIABLE_TEXTS("DoOr", "2")},
                                  "DoOr :: Execution Error"};
const VMOperatorTexts kXorTexts = {"DoXor",
                                   {VM_STRING_AT("DoXor", "1"), VM_STRING_AT("DoXor", "2")},
                                   {VM_VARIABLE_TEXTS("DoXor", "1"), VM_VARIABLE_TEXTS("DoXor", "2")},
                                   "DoXor :: Execution Error"};
// For shl the top operand goes without a position in the variable texts as well.
const VMOperatorTexts kShlTexts = {"DoShl",
                                   {VM_STRING_AT("DoShl", ""), VM_STRING_AT("DoShl", "2")},
                                   {VM_VARIABLE_TEXTS("DoShl", ""), VM_VARIABLE_TEXTS("DoShl", "2")},
                                   "DoShl :: Execution Error"};
const VMOperatorTexts kShrTexts = {"DoShr",
                                   {VM_STRING_AT("DoShr", "1"), VM_STRING_AT("DoShr", "2")},
                                   {VM_VARIABLE_TEXTS("DoShr", "1"), VM_VARIABLE_TEXTS("DoShr", "2")},
                                   "DoShr :: Execution Error"};

enum class Bits { And, Or, Xor, Shl, Shr };

// Works on 64 bits for every width. Int32 operands arrive sign-extended, so the low 32 bits of the
// answer are the 32-bit answer. Operate sends the shifts to Shift, so the default means Xor.
int64_t Apply(Bits op, int64_t a, int64_t b) {
    switch (op) {
        case Bits::And: return a & b;
        case Bits::Or: return a | b;
        default: return a ^ b;
    }
}

// Reals lose their fraction: 6.7 becomes 6. Other kinds already hold their value in `integer`.
int64_t AsInt64(const VMTaken& t) { return t.kind == VMOperand::Real ? Real_TruncToInt64(t.real) : t.integer; }

// 32-bit shifts take the count modulo 32; 64-bit ones the count's low 8 bits, 64 and more
// shifting everything out.
int32_t Shift32(bool left, int32_t v, uint32_t count) {
    count &= 31;
    // The left shift goes through unsigned so that bits may leave at the top without undefined
    // behaviour. The right shift copies the sign: -8 by 1 gives -4.
    return left ? int32_t(uint32_t(v) << count) : v >> count;
}
int64_t Shift64(bool left, int64_t v, uint32_t count) {
    count &= 0xFF;
    // C++ leaves a shift by 64 or more undefined, so the outcome is spelled out: 0, or -1 for a
    // negative value shifted right. A count of 256 has low bits 0 and leaves the value alone.
    if (count >= 64) return left ? 0 : (v < 0 ? -1 : 0);
    return left ? int64_t(uint64_t(v) << count) : v >> count;
}

// Holds no string, unlike the arithmetic result, because no bitwise operator produces one.
struct Result {
    VMOperand kind = VMOperand::Unresolved;
    double real = 0.0;
    int64_t integer = 0;
};

bool Bitwise(Bits op, const VMTaken& l, const VMTaken& r, Result* out) {
    using K = VMOperand;
    if (VM_IsNumber(l.kind) && VM_IsNumber(r.kind)) {
        // A Real on either side gives a Real: 6.7 and 3 under `and` become 6 & 3, which is 2.0.
        // Two Int32 values stay Int32, and the other integer pairs widen to Int64.
        if (l.kind == K::Real || r.kind == K::Real) {
            *out = {K::Real, double(Apply(op, AsInt64(l), AsInt64(r))), 0};
        } else if (l.kind == K::Int32 && r.kind == K::Int32) {
            *out = {K::Int32, 0.0, int32_t(Apply(op, l.integer, r.integer))};
        } else {
            *out = {K::Int64, 0.0, Apply(op, l.integer, r.integer)};
        }
        return true;
    }
    // A real with a bool is accepted for `and` and `or` but not for `xor`, which falls through to
    // the execution error.
    if (op != Bits::Xor && ((l.kind == K::Real && r.kind == K::Bool) || (l.kind == K::Bool && r.kind == K::Real))) {
        *out = {K::Real, double(Apply(op, AsInt64(l), AsInt64(r))), 0};
        return true;
    }
    // Bools combine by truth and not by bits: stored words 2 and 1 are both true, so `and` gives
    // 1, where 2 & 1 would give 0.
    if (l.kind == K::Bool && r.kind == K::Bool) {
        const bool a = l.integer != 0, b = r.integer != 0;
        const bool v = op == Bits::And ? (a && b) : op == Bits::Or ? (a || b) : (a != b);
        *out = {K::Bool, 0.0, v ? 1 : 0};
        return true;
    }
    return false;
}

bool Shift(bool left, bool unsignedShift, const VMTaken& l, const VMTaken& r, Result* out) {
    using K = VMOperand;
    if (!VM_IsNumber(l.kind) || !VM_IsNumber(r.kind)) return false;
    // The conversion keeps the low 32 bits, so a count of -1 becomes 31 in Shift32 and 255 in
    // Shift64.
    const uint32_t count = uint32_t(AsInt64(r));
    // An Int64 count moves even an Int32 value to the 64-bit path below, with an Int64 result. A
    // Real count keeps the 32-bit shift but returns a Real.
    if (l.kind == K::Int32 && r.kind != K::Int64) {
        int32_t v = Shift32(left, int32_t(l.integer), count);
        if (!left && unsignedShift) v &= 0x7FFFFFFF;
        if (r.kind == K::Int32) {
            *out = {K::Int32, 0.0, v};
        } else {
            *out = {K::Real, left ? double(v) : double(uint32_t(v)), 0};
        }
        return true;
    }
    int64_t v = Shift64(left, AsInt64(l), count);
    if (!left && unsignedShift) v &= INT64_MAX;
    if (l.kind == K::Real || r.kind == K::Real) {
        *out = {K::Real, left ? double(v) : double(uint64_t(v)), 0};
    } else {
        *out = {K::Int64, 0.0, v};
    }
    return true;
}

uint8_t* Operate(Bits op, const VMOperatorTexts& texts, uint32_t word, uint8_t* sp, VMExec* ctx) {
    // A nonzero mode in bits 8 to 11 is handed to script objects before anything is popped, so the
    // hook sees the whole stack.
    if ((word & 0xF00) != 0) {
        if (ScriptObject_Hooks.objectOperator) return ScriptObject_Hooks.objectOperator(word, sp, nullptr, ctx);
        VM_Fail(ctx, "%s :: mode %d needs script objects", texts.name, int((word >> 8) & 0xF));
        return sp;
    }
    VMTaken r, l;
    // The top of the stack is the right operand, which for a shift is the count.
    sp = VM_TakeOperand(ctx, sp, VM_FirstType(word), &r, texts, 1);
    sp = VM_TakeOperand(ctx, sp, VM_SecondType(word), &l, texts, 2);
    // Releasing before computing works here because the operators read only kinds and numbers,
    // never a string's text. Both are released before the `leaving` test, so a failed take does
    // not leak the other operand.
    VM_ReleaseOperand(&l);
    VM_ReleaseOperand(&r);
    if (ctx->leaving) return sp;
    Result out;
    // Bit 15 of the word selects the unsigned form, and Shift heeds it only when shifting right.
    const bool known = op == Bits::Shl || op == Bits::Shr ? Shift(op == Bits::Shl, (word & 0x8000) != 0, l, r, &out)
                                                         : Bitwise(op, l, r, &out);
    if (!known) {
        VM_Fail(ctx, "%s", texts.execution);
        return sp;
    }
    // The result becomes a variable when either operand was one.
    return VM_PutResult(sp, l.variable || r.variable, out.kind, out.real, out.integer, nullptr);
}

}  // namespace

// The five handlers differ only in operation and texts. Their inputs come from the stack, so the
// pointer to the inline operand goes unused.
uint8_t* DoAnd(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) { return Operate(Bits::And, kAndTexts, word, sp, ctx); }
uint8_t* DoOr(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) { return Operate(Bits::Or, kOrTexts, word, sp, ctx); }
uint8_t* DoXor(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) { return Operate(Bits::Xor, kXorTexts, word, sp, ctx); }
uint8_t* DoShl(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) { return Operate(Bits::Shl, kShlTexts, word, sp, ctx); }
uint8_t* DoShr(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) { return Operate(Bits::Shr, kShrTexts, word, sp, ctx); }
