// vm/vm_operand.h: how the operator handlers take their operands off the VM stack and leave their result.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/value_convert.h"
#include "library/math_routines.h"
#include "vm/vm_exec.h"

enum class VMOperand : uint8_t { Real, Float, Int32, Int64, Bool, String, Undefined, Unresolved };

// One operand taken off the stack. A string owns one reference; a refused variable owned nothing
// that is still held.
struct VMTaken {
    VMOperand kind;
    bool variable;
    double real;       // Real, Float
    int64_t integer;   // Int32 (sign-extended), Int64, Bool, Undefined (low 32 bits of the payload)
    SharedString* str;
};

// A handler's refusal texts. Index by the refused value: string, array, pointer, undefined,
// malformed; null accepts a string. position1/2 are for variables at the top and beneath it.
struct VMOperatorTexts {
    const char* name;
    const char* typedString[2];  // a typed string at position 1 and 2; null accepts it
    const char* variable[2][5];
    const char* execution;
};

enum VMRefusal { kVMRefuseString, kVMRefuseArray, kVMRefusePointer, kVMRefuseUndefined, kVMRefuseMalformed };

// Takes the operand of `type` on top (position 1 or 2) and moves sp past it. A refused operand is
// reported (the run then leaves) and comes back Unresolved, owning nothing.
uint8_t* VM_TakeOperand(VMExec* ctx, uint8_t* sp, int type, VMTaken* out, const VMOperatorTexts& texts, int position);

inline void VM_ReleaseOperand(VMTaken* t) {
    if (t->kind == VMOperand::String) t->str = SharedString::ReleaseChecked(t->str);
}

inline bool VM_IsInteger(VMOperand k) { return k == VMOperand::Int32 || k == VMOperand::Int64; }
inline bool VM_IsNumber(VMOperand k) { return k == VMOperand::Real || VM_IsInteger(k); }
inline double VM_AsReal(const VMTaken& t) { return t.kind == VMOperand::Real ? t.real : double(t.integer); }

// Leaves a result above sp: a 16-byte value when asVariable, else the typed item. The new top.
uint8_t* VM_PutResult(uint8_t* sp, bool asVariable, VMOperand kind, double real, int64_t integer, SharedString* str);

// Quotient and remainder that never trap: a zero divisor gives 0 (callers refuse it first), and
// the most negative value divided by -1 wraps to itself (remainder 0).
template <typename T>
inline T VM_SafeDiv(T a, T b) {
    if (b == 0) return 0;
    using U = std::make_unsigned_t<T>;
    if (b == T(-1)) return T(U(0) - U(a));
    return a / b;
}
template <typename T>
inline T VM_SafeRem(T a, T b) {
    if (b == 0 || b == T(-1)) return 0;
    return a % b;
}

// The readings `conv` gives a text: the leading decimal number (no hex, no "inf"), 0 when there is
// none; and the leading decimal integer clamped to 32 bits.
double VM_TextToReal(const char* text);
int32_t VM_TextToInt32(const char* text);

// ---- The numeric shortcut --------------------------------------------------------------------------
// Most operators in running code meet two numbers: typed reals and int32s, and variables holding a
// number or a bool. For those pairs (except int32 with int32, which stays an integer) every handler
// computes on reals, so the shortcut does that without the general operand scheme. The general
// handlers (the *Typed forms) give the same results.

inline bool VM_FastNumber(int type, const uint8_t* at, double* out) {
    switch (type) {
        case kVMTypeDouble:
            std::memcpy(out, at, 8);
            return true;
        case kVMTypeInt:
            *out = VM_ReadInt32(at);
            return true;
        case kVMTypeVariable: {
            uint32_t kind;
            std::memcpy(&kind, at + 12, 4);
            kind &= kKindMask;
            if (kind != kKindNumber && kind != kKindBool) return false;
            std::memcpy(out, at, 8);
            return true;
        }
        default:
            return false;
    }
}

// Takes both operands when they are such numbers: the stack above them in *base. False otherwise,
// with nothing taken.
inline bool VM_FastNumbers(uint32_t word, uint8_t* sp, const VMExec* ctx, double* l, double* r, uint8_t** base,
                           bool* asVariable) {
    const int rt = VM_FirstType(word), lt = VM_SecondType(word);
    if ((word & 0xF00) != 0 || (rt == kVMTypeInt && lt == kVMTypeInt)) return false;
    const int rs = VM_StackItemSize(rt);
    if (VM_StackAvailable(ctx, sp) < rs + VM_StackItemSize(lt)) return false;
    if (!VM_FastNumber(rt, sp, r) || !VM_FastNumber(lt, sp + rs, l)) return false;
    *base = sp + rs + VM_StackItemSize(lt);
    *asVariable = rt == kVMTypeVariable || lt == kVMTypeVariable;
    return true;
}

// A string operand of the type at `at`, a typed string or a value holding one, as VM_TakeOperand
// takes it (the reference moves to the taker); false for any other.
inline bool VM_FastText(int type, const uint8_t* at, SharedString** out) {
    if (type == kVMTypeVariable) {
        uint32_t kind;
        std::memcpy(&kind, at + 12, 4);
        if ((kind & kKindMask) != kKindString) return false;
    } else if (type != kVMTypeString) {
        return false;
    }
    std::memcpy(out, at, sizeof *out);
    return true;
}

// Both operands when they are texts, as VM_FastNumbers takes numbers: the references move to *l
// and *r, the stack above them in *base. False otherwise, with nothing taken.
inline bool VM_FastTexts(uint32_t word, uint8_t* sp, const VMExec* ctx, SharedString** l, SharedString** r, uint8_t** base,
                         bool* asVariable) {
    const int rt = VM_FirstType(word), lt = VM_SecondType(word);
    if ((word & 0xF00) != 0 || ctx->leaving) return false;
    const int rs = VM_StackItemSize(rt);
    if (rs == 0 || VM_StackAvailable(ctx, sp) < rs + VM_StackItemSize(lt)) return false;
    if (!VM_FastText(rt, sp, r) || !VM_FastText(lt, sp + rs, l)) return false;
    *base = sp + rs + VM_StackItemSize(lt);
    *asVariable = rt == kVMTypeVariable || lt == kVMTypeVariable;
    return true;
}

inline uint8_t* VM_PutReal(uint8_t* base, bool asVariable, double d) {
    if (asVariable) {
        base -= 16;
        VM_WriteNumber(base, d);
        return base;
    }
    base -= 8;
    std::memcpy(base, &d, 8);
    return base;
}

// mod of two reals the shortcut took (the divisor checked first: |r| >= 1e-10): fmod, which for
// integral operands below 2^53 is the integer remainder, signed as the dividend, a zero included.
inline bool VM_ModDivisorOk(double r) { return std::fabs(r) >= 1e-10; }
inline double VM_ModReals(double l, double r) {
    constexpr double kExact = 9007199254740992.0;  // 2^53
    if (std::fabs(l) < kExact && std::fabs(r) < kExact) {
        const int64_t a = int64_t(l), b = int64_t(r);
        if (double(a) == l && double(b) == r) {
            // A power of two, the usual wrap of an index, takes a mask where a division waits tens
            // of cycles; the remainder is signed as the dividend either way.
            const uint64_t magnitude = uint64_t(b < 0 ? -b : b);
            const int64_t m = (magnitude & (magnitude - 1)) == 0
                                  ? (a >= 0 ? int64_t(uint64_t(a) & (magnitude - 1)) : -int64_t(uint64_t(-a) & (magnitude - 1)))
                                  : a % b;
            return m != 0 ? double(m) : std::copysign(0.0, l);
        }
    }
    return std::fmod(l, r);
}
// div of two reals (both operands reals or variables, the divisor checked: |r| >= 1), as the
// general handler computes it.
inline bool VM_DivDivisorOk(double r) { return std::fabs(r) >= 1.0; }
inline double VM_DivReals(double l, double r) { return double(VM_SafeDiv(Real_TruncToInt64(l), Real_TruncToInt64(r))); }
// The operand pair div takes as two reals: no typed integer on either side.
inline bool VM_DivRealPair(uint32_t word) {
    auto real = [](int t) { return t == kVMTypeDouble || t == kVMTypeVariable; };
    return real(VM_FirstType(word)) && real(VM_SecondType(word));
}

// `set` of kinds 1 to 6 (lt le eq ne ge gt) on the difference of two numbers, within the epsilon.
inline bool VM_CompareByKind(int kind, double d) {
    const double e = MathEpsilon;
    switch (kind) {
        case 1: return d < -e;
        case 2: return d <= e;
        case 3: return d >= -e && d <= e;
        case 4: return d < -e || d > e;
        case 5: return d >= -e;
        case 6: return d > e;
        default: return false;
    }
}

// The general forms of the handlers that take the shortcut.
uint8_t* DoAddTyped(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoSubTyped(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoMulTyped(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoDivTyped(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* DoSetTyped(uint32_t, uint8_t*, const uint8_t*, VMExec*);
