// vm/vm_operators_arith.cpp: the typed arithmetic handlers add, sub, mul, div, rem and mod with their promotions and refusals.
#include <cmath>
#include <cstring>

#include "core/script_object_services.h"
#include "core/value_convert.h"
#include "vm/vm_operand.h"

namespace {

// The macro argument must be a string literal, because the compiler joins it to the text:
// VM_STRING_TEXT("DoSub") becomes "DoSub :: Execution Engine - Cannot operate on string type".
#define VM_STRING_TEXT(who) who " :: Execution Engine - Cannot operate on string type"
// The five texts stand in a fixed order: string, array, pointer, undefined, malformed. `pos` is
// the operand's place on the stack, "1" for the top one, so "DoDiv" with "1" gives "DoDiv :1:
// illegal array use".
#define VM_VARIABLE_TEXTS(who, pos) \
    {who " :" pos ": Execution Engine - Cannot operate on string type", who " :" pos ": illegal array use", \
     who " :" pos ": illegal pointer use", who " :" pos ": undefined value", who " :" pos ": Malformed variable"}

// The string entries are null because add accepts strings: Operate joins two of them. Position 1
// is the right operand, which lies on top of the stack, and position 2 the left one beneath it.
const VMOperatorTexts kAddTexts = {
    "DoAdd",
    {nullptr, nullptr},
    {{nullptr, "DoAdd :1: illegal array use", "DoAdd :1: illegal pointer use", "DoAdd :1: undefined value", "DoAdd :1: Malformed variable"},
     {nullptr, "DoAdd :2: illegal array use", "DoAdd :2: illegal pointer use", "DoAdd :2: undefined value", "DoAdd :2: Malformed variable"}},
    "DoAdd :: Execution Error",
};
// Subtraction has no string form, so unlike add each string entry here holds a refusal.
const VMOperatorTexts kSubTexts = {
    "DoSub",
    {VM_STRING_TEXT("DoSub"), VM_STRING_TEXT("DoSub")},
    {{VM_STRING_TEXT("DoSub"), "DoSub :1: illegal array use", "DoSub :1: illegal pointer use", "DoSub :1: undefined value", "DoSub :1: Malformed variable"},
     {VM_STRING_TEXT("DoSub"), "DoSub :2: illegal array use", "DoSub :2: illegal pointer use", "DoSub :2: undefined value", "DoSub :2: Malformed variable"}},
    "DoSub:: Execution Error",
};
// The string entries are null because a number times a string is legal and repeats the text.
const VMOperatorTexts kMulTexts = {
    "DoMul",
    {nullptr, nullptr},
    {{nullptr, "illegal array use", "illegal pointer use", "undefined value", "Variable is malformed"},
     {nullptr, "Variable is malformed", "illegal pointer use", "undefined value", "Variable is malformed"}},
    "DoMul :: Execution Error",
};
// div, rem and mod share one pattern: a string variable beneath the top names no position.
#define VM_DIVISION_TEXTS(who)                                                                                  \
    {who,                                                                                                       \
     {VM_STRING_TEXT(who), VM_STRING_TEXT(who)},                                                                \
     {VM_VARIABLE_TEXTS(who, "1"),                                                                              \
      {VM_STRING_TEXT(who), who " :2: illegal array use", who " :2: illegal pointer use", who " :2: undefined value", \
       who " :2: Malformed variable"}},                                                                         \
     who " :: Execution Error"}
const VMOperatorTexts kDivTexts = VM_DIVISION_TEXTS("DoDiv");
const VMOperatorTexts kRemTexts = VM_DIVISION_TEXTS("DoRem");
const VMOperatorTexts kModTexts = VM_DIVISION_TEXTS("DoMod");

// Rem is the whole quotient and Mod is the remainder: 7 and 2 give 3 under Rem and 1 under Mod.
enum class Arith { Add, Sub, Mul, Div, Rem, Mod };

// Only the field that matches `kind` carries the value. `str` is a reference Operate holds until
// it hands it to VM_PutResult or releases it.
struct Result {
    VMOperand kind = VMOperand::Unresolved;
    double real = 0.0;
    int64_t integer = 0;
    SharedString* str = nullptr;
};

Result Real(double d) { return {VMOperand::Real, d, 0, nullptr}; }
// Keeps the low 32 bits and sign-extends them, so an Int32 sum wraps: 2147483647 + 1 arrives as
// 2147483648 and is stored as -2147483648.
Result Int32(int64_t v) { return {VMOperand::Int32, 0.0, int32_t(uint32_t(uint64_t(v))), nullptr}; }
Result Int64(int64_t v) { return {VMOperand::Int64, 0.0, v, nullptr}; }

// One below the largest signed 32-bit value, which leaves room for the terminating zero that
// Repeat and Join write after the text.
constexpr int32_t kMaxTextBytes = 0x7FFFFFFE;

// The right-hand string n times; false when the text would not fit a signed 32-bit length.
bool Repeat(int32_t n, const SharedString* s, Result* out) {
    // A missing record or a missing text counts as the empty string, so the result is then an
    // empty string and not an error.
    const char* text = s && s->text ? s->text : "";
    const int64_t unit = int64_t(std::strlen(text));
    // A zero or negative count gives the empty string. The product below is taken in 64 bits, so
    // it cannot overflow before it is compared with the limit.
    const int64_t count = n > 0 ? n : 0;
    if (unit * count > kMaxTextBytes) return false;
    SharedString* made = SharedString::CreateUninitialised(int32_t(unit * count));
    if (!made) return false;
    // Copy i starts at i * unit: "abc" three times fills offsets 0, 3 and 6, and the terminator
    // goes to offset 9.
    for (int64_t i = 0; i < count; ++i) std::memcpy(made->text + i * unit, text, size_t(unit));
    made->text[unit * count] = '\0';
    *out = {VMOperand::String, 0.0, 0, made};
    return true;
}

// Null when the joined text would not fit a signed 32-bit length.
SharedString* Join(const SharedString* l, const SharedString* r) {
    // Lengths come from the records and not from a search for the terminator, so bytes after an
    // embedded zero are joined too. A null record adds nothing.
    const int64_t ln = l ? l->length : 0, rn = r ? r->length : 0;
    if (ln + rn > kMaxTextBytes) return nullptr;
    SharedString* joined = SharedString::CreateUninitialised(int32_t(ln + rn));
    if (!joined) return nullptr;
    // The length test also guards the pointer: `l` may be null, and then `ln` is 0 and its text is
    // not touched.
    if (ln) std::memcpy(joined->text, l->text, size_t(ln));
    if (rn) std::memcpy(joined->text + ln, r->text, size_t(rn));
    joined->text[ln + rn] = '\0';
    return joined;
}

int64_t Wrap(Arith op, int64_t a, int64_t b) {
    // Signed overflow is undefined in C++, unsigned arithmetic wraps. Going through uint64_t gives
    // the same bits as a two's complement machine would.
    const uint64_t x = uint64_t(a), y = uint64_t(b);
    switch (op) {
        case Arith::Add: return int64_t(x + y);
        case Arith::Sub: return int64_t(x - y);
        // Stands for Mul alone, since Numeric handles Div before it calls Wrap.
        default: return int64_t(x * y);
    }
}

double RealOp(Arith op, double a, double b) {
    switch (op) {
        case Arith::Add: return a + b;
        case Arith::Sub: return a - b;
        case Arith::Mul: return a * b;
        default: return a / b;
    }
}

// False for a zero divisor; the pair is not looked at otherwise. `known` is false for an unlisted pair.
bool Rem(const VMTaken& l, const VMTaken& r, Result* out, bool* known) {
    using K = VMOperand;
    *known = true;
    // Each branch fixes the result kind for its pair. The order of operands matters: a Real over
    // an Int64 gives Int64, while an Int64 over a Real gives Real.
    if (l.kind == K::Real && r.kind == K::Real) {
        // The divisor is cut to a whole number before dividing, so anything between -1 and 1 would
        // become 0. 7.9 over 2.9 passes and divides 7 by 2, giving 3.0.
        if (std::fabs(r.real) < 1.0) return false;
        *out = Real(double(VM_SafeDiv(Real_TruncToInt64(l.real), Real_TruncToInt64(r.real))));
    } else if (l.kind == K::Real && VM_IsInteger(r.kind)) {
        if (r.integer == 0) return false;
        const int64_t q = VM_SafeDiv(Real_TruncToInt64(l.real), r.integer);
        *out = r.kind == K::Int32 ? Real(double(q)) : Int64(q);
    } else if (l.kind == K::Int32 && r.kind == K::Real) {
        // This pair divides in 32 bits, unlike the other Real pairs, which cut to 64 bits.
        if (std::fabs(r.real) < 1.0) return false;
        *out = Real(double(VM_SafeDiv(int32_t(l.integer), Real_TruncToInt32(r.real))));
    } else if (l.kind == K::Int32 && r.kind == K::Int32) {
        if (r.integer == 0) return false;
        *out = Int32(VM_SafeDiv(int32_t(l.integer), int32_t(r.integer)));
    } else if (l.kind == K::Int64 && r.kind == K::Real) {
        if (std::fabs(r.real) < 1.0) return false;
        *out = Real(double(VM_SafeDiv(l.integer, Real_TruncToInt64(r.real))));
    } else if (VM_IsInteger(l.kind) && VM_IsInteger(r.kind)) {
        // Reached with at least one Int64, since two Int32 values were taken above; the result is
        // therefore Int64.
        if (r.integer == 0) return false;
        *out = Int64(VM_SafeDiv(l.integer, r.integer));
    } else {
        *known = false;
    }
    return true;
}

bool Mod(const VMTaken& l, const VMTaken& r, Result* out, bool* known) {
    using K = VMOperand;
    *known = true;
    // One Real operand makes the whole operation real. std::fmod keeps the sign of the dividend,
    // so -7.5 and 2 give -1.5.
    if (VM_IsNumber(l.kind) && VM_IsNumber(r.kind) && (l.kind == K::Real || r.kind == K::Real)) {
        // A real divisor counts as zero below 1e-10 in size, not below 1 as in Rem, because
        // nothing is cut here: 1 mod 0.25 is a legal 0.0. An integer divisor is tested exactly.
        if (r.kind == K::Real ? std::fabs(r.real) < 1e-10 : r.integer == 0) return false;
        *out = Real(std::fmod(VM_AsReal(l), VM_AsReal(r)));
    } else if (l.kind == K::Int32 && r.kind == K::Int32) {
        if (r.integer == 0) return false;
        *out = Int32(VM_SafeRem(int32_t(l.integer), int32_t(r.integer)));
    } else if (VM_IsInteger(l.kind) && VM_IsInteger(r.kind)) {
        if (r.integer == 0) return false;
        *out = Int64(VM_SafeRem(l.integer, r.integer));
    } else {
        *known = false;
    }
    return true;
}

// add, sub, mul and div on numbers; false for a zero integer divisor.
bool Numeric(Arith op, const VMTaken& l, const VMTaken& r, Result* out) {
    // A Real on either side promotes the other. Division by zero is not refused on this path:
    // under IEEE rules 1.0 / 0 yields infinity.
    if (l.kind == VMOperand::Real || r.kind == VMOperand::Real) {
        *out = Real(RealOp(op, VM_AsReal(l), VM_AsReal(r)));
        return true;
    }
    // The result stays 32 bits wide only if both operands are. 65536 * 65536 wraps to 0 for two
    // Int32 values but gives 4294967296 once either is Int64.
    const bool narrow = l.kind == VMOperand::Int32 && r.kind == VMOperand::Int32;
    if (op == Arith::Div) {
        if (r.integer == 0) return false;
        *out = narrow ? Int32(VM_SafeDiv(int32_t(l.integer), int32_t(r.integer))) : Int64(VM_SafeDiv(l.integer, r.integer));
        return true;
    }
    const int64_t v = Wrap(op, l.integer, r.integer);
    *out = narrow ? Int32(v) : Int64(v);
    return true;
}

// Common path of the six handlers: take both operands, compute into `out`, release the operands,
// then push the result. Failures go through VM_Fail, and `ctx->leaving` decides whether a result
// is pushed.
uint8_t* Operate(Arith op, const VMOperatorTexts& texts, uint32_t word, uint8_t* sp, VMExec* ctx) {
    // Bits 8 to 11 of the instruction word hold a mode, and a nonzero one belongs to script
    // objects. Rem ignores these bits and carries on with the plain operands.
    if ((word & 0xF00) != 0 && op != Arith::Rem) {
        if (ScriptObject_Hooks.objectOperator) return ScriptObject_Hooks.objectOperator(word, sp, nullptr, ctx);
        VM_Fail(ctx, "%s :: mode %d needs script objects", texts.name, int((word >> 8) & 0xF));
        return sp;
    }
    VMTaken r, l;
    // The right operand was pushed last, so it must be taken first; swapping these two calls would
    // reverse sub, div, rem and mod.
    sp = VM_TakeOperand(ctx, sp, VM_FirstType(word), &r, texts, 1);
    sp = VM_TakeOperand(ctx, sp, VM_SecondType(word), &l, texts, 2);
    // One operand that came from a variable is enough to make the result a variable too.
    const bool asVariable = l.variable || r.variable;
    Result out;
    // Two separate outcomes: `divisorOk` false reports a zero divisor, `known` false reports a
    // pair of kinds the operator does not accept.
    bool known = true, divisorOk = true;
    // Taking an operand can fail, and then its fields must not be computed with.
    if (!ctx->leaving) {
        if (op == Arith::Rem) {
            divisorOk = Rem(l, r, &out, &known);
        } else if (op == Arith::Mod) {
            divisorOk = Mod(l, r, &out, &known);
        } else if (VM_IsNumber(l.kind) && VM_IsNumber(r.kind)) {
            divisorOk = Numeric(op, l, r, &out);
        } else if (op == Arith::Add && l.kind == VMOperand::String && r.kind == VMOperand::String) {
            out = {VMOperand::String, 0.0, 0, Join(l.str, r.str)};
            if (!out.str) {
                VM_Fail(ctx, "DoAdd :: Execution Error - a string of %lld bytes is too long",
                        static_cast<long long>(l.str ? l.str->length : 0) + (r.str ? r.str->length : 0));
            }
        } else if (op == Arith::Mul && r.kind == VMOperand::String && (l.kind == VMOperand::Real || l.kind == VMOperand::Int32)) {
            // The count must be the left operand and the text the right one. A Real count is cut,
            // so 2.9 repeats twice; an Int64 count falls through to the execution error.
            const int32_t n = l.kind == VMOperand::Real ? Real_TruncToInt32(l.real) : int32_t(l.integer);
            if (!Repeat(n, r.str, &out)) {
                VM_Fail(ctx, "DoMul :: Execution Error - a string of %lld bytes is too long",
                        static_cast<long long>(r.str ? std::strlen(r.str->text ? r.str->text : "") : 0) * n);
            }
        } else {
            known = false;
        }
        if (!divisorOk) {
            VM_Fail(ctx, "%s :: Divide by zero", texts.name);
        } else if (!known) {
            VM_Fail(ctx, "%s", texts.execution);
        }
    }
    // Released only now because Join and Repeat read the operands' text. This also runs after a
    // failure, so references already taken are not leaked.
    VM_ReleaseOperand(&l);
    VM_ReleaseOperand(&r);
    // A result that will not be pushed has no other holder, so its string is released here.
    if (ctx->leaving) {
        SharedString::ReleaseChecked(out.str);
        return sp;
    }
    return VM_PutResult(sp, asVariable, out.kind, out.real, out.integer, out.str);
}

}  // namespace

// The typed entry points skip the fast paths. DoAdd, DoSub, DoMul and DoDiv fall back on them with
// the stack pointer they were given.
uint8_t* DoAddTyped(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) { return Operate(Arith::Add, kAddTexts, word, sp, ctx); }
uint8_t* DoSubTyped(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) { return Operate(Arith::Sub, kSubTexts, word, sp, ctx); }
uint8_t* DoMulTyped(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) { return Operate(Arith::Mul, kMulTexts, word, sp, ctx); }
uint8_t* DoDivTyped(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) { return Operate(Arith::Div, kDivTexts, word, sp, ctx); }
uint8_t* DoRem(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
    double l, r;
    uint8_t* base;
    bool asVariable;
    // The tests run in this order because `r` is filled by VM_FastNumbers. VM_PutReal can only
    // write a real, while Rem gives integers for some pairs, so the pair is checked first.
    if (VM_DivRealPair(word) && VM_FastNumbers(word, sp, ctx, &l, &r, &base, &asVariable) && VM_DivDivisorOk(r)) {
        return VM_PutReal(base, asVariable, VM_DivReals(l, r));
    }
    // A refused divisor also ends up here, and the general path takes the operands again from the
    // same `sp` and reports it.
    return Operate(Arith::Rem, kRemTexts, word, sp, ctx);
}
uint8_t* DoMod(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
    double l, r;
    uint8_t* base;
    bool asVariable;
    // The divisor is tested before computing, so a zero divisor goes to Operate, which raises the
    // error.
    if (VM_FastNumbers(word, sp, ctx, &l, &r, &base, &asVariable) && VM_ModDivisorOk(r)) {
        return VM_PutReal(base, asVariable, VM_ModReals(l, r));
    }
    return Operate(Arith::Mod, kModTexts, word, sp, ctx);
}

uint8_t* DoAdd(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
    double l, r;
    uint8_t* base;
    bool asVariable;
    if (VM_FastNumbers(word, sp, ctx, &l, &r, &base, &asVariable)) return VM_PutReal(base, asVariable, l + r);
    // Two texts joined, what building a text repeats: the general path's result without its
    // operand tables. A join too long is the general path's to report.
    SharedString *left, *right;
    if (VM_FastTexts(word, sp, ctx, &left, &right, &base, &asVariable)) {
        // The old references are released only after a successful join. When Join returns null
        // they must stay untouched, because DoAddTyped takes the same two operands from `sp`
        // again.
        if (SharedString* joined = Join(left, right)) {
            SharedString::ReleaseChecked(left);
            SharedString::ReleaseChecked(right);
            return VM_PutResult(base, asVariable, VMOperand::String, 0.0, 0, joined);
        }
    }
    return DoAddTyped(word, sp, operand, ctx);
}

uint8_t* DoSub(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
    double l, r;
    uint8_t* base;
    bool asVariable;
    if (VM_FastNumbers(word, sp, ctx, &l, &r, &base, &asVariable)) return VM_PutReal(base, asVariable, l - r);
    return DoSubTyped(word, sp, operand, ctx);
}

uint8_t* DoMul(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
    double l, r;
    uint8_t* base;
    bool asVariable;
    if (VM_FastNumbers(word, sp, ctx, &l, &r, &base, &asVariable)) return VM_PutReal(base, asVariable, l * r);
    return DoMulTyped(word, sp, operand, ctx);
}

uint8_t* DoDiv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
    double l, r;
    uint8_t* base;
    bool asVariable;
    // No divisor test is needed to match the general path: Numeric also divides reals without one.
    if (VM_FastNumbers(word, sp, ctx, &l, &r, &base, &asVariable)) return VM_PutReal(base, asVariable, l / r);
    return DoDivTyped(word, sp, operand, ctx);
}
