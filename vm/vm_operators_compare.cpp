// vm/vm_operators_compare.cpp: the typed comparison `set` with the epsilon rule and its kinds, and `neg` and `not` in place.
#include <cstring>

#include "core/script_object_services.h"
#include "core/value_convert.h"
#include "library/math_routines.h"
#include "library/value_compare.h"
#include "vm/vm_operand.h"

namespace {

// `set` resolves references (arrays, pointers, objects) by their whole address: equal exactly
// when both name the same thing. An instance is its id, so that it equals the id and every other
// value naming it.
uint8_t* TakeCompared(VMExec* ctx, uint8_t* sp, int type, VMTaken* out, int position) {
    // Every field is set before the first return, so the caller can compare and release the
    // operand even if nothing was taken.
    out->kind = VMOperand::Unresolved;
    out->variable = false;
    out->real = 0.0;
    out->integer = 0;
    out->str = nullptr;
    const int bytes = VM_StackItemSize(type);
    if (bytes == 0 || !VM_CheckPop(ctx, sp, bytes, "DoSet")) return sp;
    if (type != kVMTypeVariable) {
        // Strings are legal here, so their texts are null. The variable texts stay empty because
        // variables are resolved below and do not reach this call.
        static const VMOperatorTexts kTyped = {"DoSet", {nullptr, nullptr}, {}, ""};
        return VM_TakeOperand(ctx, sp, type, out, kTyped, position);
    }
    RValue v = VM_ReadValue(sp);
    out->variable = true;
    switch (v.Kind()) {
        case kKindNumber:
        case kKindBool:
            out->real = v.real;
            out->kind = VMOperand::Real;
            break;
        case kKindString:
            out->str = v.str;
            out->kind = VMOperand::String;
            // Leaves early to skip the free below: the string reference passes to `out`, and
            // DoSetTyped releases it after comparing.
            return sp + 16;
        case kKindArray:
        case kKindPtr:
            // Only the address is kept, as a number. The value may be freed below because the
            // address is compared and never followed.
            out->integer = int64_t(reinterpret_cast<intptr_t>(v.ptr));
            out->kind = VMOperand::Int64;
            break;
        case kKindObject:
            if (int32_t id; Value_InstanceId(&v, &id)) {
                out->real = id;
                out->kind = VMOperand::Real;
                break;
            }
            out->integer = int64_t(reinterpret_cast<intptr_t>(v.obj));
            out->kind = VMOperand::Int64;
            break;
        case kKindInt32:
            out->integer = v.v32;
            out->kind = VMOperand::Int32;
            break;
        case kKindInt64:
            out->integer = v.v64;
            out->kind = VMOperand::Int64;
            break;
        case kKindUndefined:
            // The undefined value's payload is kept, since Compare matches two undefined values by
            // it.
            out->integer = v.v32;
            out->kind = VMOperand::Undefined;
            break;
        default:
            VM_Fail(ctx, "DoSet :%d: Malformed variable", position);
            break;
    }
    RValue_FreeIfNeeded(&v);
    // A variable takes 16 bytes on the stack.
    return sp + 16;
}

bool ByKind(int kind, double d) { return VM_CompareByKind(kind, d); }

// Kinds 1 to 6 mean less, less or equal, equal, not equal, greater or equal, and greater. `c` is a
// text order, so no epsilon applies, unlike ByKind, which judges a difference of numbers.
bool ByOrder(int kind, int c) {
    switch (kind) {
        case 1: return c < 0;
        case 2: return c <= 0;
        case 3: return c == 0;
        case 4: return c != 0;
        case 5: return c >= 0;
        case 6: return c > 0;
        default: return false;
    }
}

// Subtracts as unsigned so the result wraps at 32 bits without undefined behaviour. 5 against 7
// gives -2.0, which ByKind reads as less. DoSet's short path uses it too, so both paths agree.
double Diff32(int64_t a, int64_t b) { return double(int32_t(uint32_t(a) - uint32_t(b))); }

// Texts compare as the data structures compare them; a missing record is a missing text.
int CompareTexts(SharedString* a, SharedString* b) {
    // A local record with no text stands in for a missing one. The two values only borrow their
    // strings, so nothing is released here and the caller keeps its references.
    SharedString none{nullptr, 1, 0};
    RValue x, y;
    // Gives the values a defined state before the string and its kind are written over it.
    RValue_SetReal(&x, 0.0);
    RValue_SetReal(&y, 0.0);
    x.str = a ? a : &none;
    y.str = b ? b : &none;
    x.kind = y.kind = kKindString;
    return RValue_Compare(&x, &y, 0.0);
}

bool Compare(int kind, const VMTaken& l, const VMTaken& r) {
    using K = VMOperand;
    const K a = l.kind, b = r.kind;
    // The pairs are tried from the most specific to the general, and each turns into one signed
    // difference. A Real on either side is compared in doubles.
    if (a == K::Real && VM_IsNumber(b)) return ByKind(kind, l.real - VM_AsReal(r));
    if (b == K::Real && VM_IsNumber(a)) return ByKind(kind, VM_AsReal(l) - r.real);
    if (VM_IsInteger(a) && VM_IsInteger(b) && (a == K::Int64 || b == K::Int64)) {
        // The difference is taken in 64-bit integers and only then turned into a double, so large
        // values that differ by 1 still give 1 and do not round to equal.
        return ByKind(kind, double(int64_t(uint64_t(l.integer) - uint64_t(r.integer))));
    }
    if ((a == K::Int32 || a == K::Bool) && (b == K::Int32 || b == K::Bool)) return ByKind(kind, Diff32(l.integer, r.integer));
    if ((a == K::Real && b == K::Bool) || (a == K::Bool && b == K::Real)) {
        // Only the whole part of the difference counts: 0.5 is cut to 0 and the two are equal.
        return ByKind(kind, double(Real_TruncToInt32(VM_AsReal(l) - VM_AsReal(r))));
    }
    if ((a == K::Bool && b == K::String) || (a == K::String && b == K::Bool)) {
        // Against a bool, a string stands for 1 if it has a record and 0 if it has none; its text
        // is not read.
        const int64_t x = a == K::String ? (l.str ? 1 : 0) : l.integer;
        const int64_t y = b == K::String ? (r.str ? 1 : 0) : r.integer;
        return ByKind(kind, Diff32(x, y));
    }
    if (a == K::String && b == K::String) return ByOrder(kind, CompareTexts(l.str, r.str));
    if (a == K::Undefined && b == K::Undefined) return ByKind(kind, Diff32(l.integer, r.integer));
    // Any other mix of kinds is simply unequal: true for "not equal", false for the remaining
    // kinds, and no error is raised.
    return kind == 4;
}

void Flip(uint8_t* at, int bytes) { at[bytes - 1] ^= 0x80; }

}  // namespace

uint8_t* DoSet(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
    double l, r;
    uint8_t* base;
    bool asVariable;
    const int kind = int((word >> 8) & 0xF);
    // The comparison kind shares bits 8 to 11 with the mode of the other operators, so it is
    // masked out before the helper sees the word.
    if (kind >= 1 && kind <= 6 && VM_FastNumbers(word & ~0xF00u, sp, ctx, &l, &r, &base, &asVariable)) {
        // `base` is the stack with both operands gone. The stack grows downwards, so 4 bytes are
        // taken back for the int result.
        base -= 4;
        VM_WriteInt32(base, ByKind(kind, l - r) ? 1 : 0);
        return base;
    }
    // Two typed ints or bools, in any mix: their wrapped difference, as the general compare takes
    // their words (a bool's as it lies).
    const int rt = VM_FirstType(word), lt = VM_SecondType(word);
    // Checks that both 4-byte operands are present before reading them; a short stack goes on to
    // the general path.
    if (kind >= 1 && kind <= 6 && (rt == kVMTypeInt || rt == kVMTypeBool) && (lt == kVMTypeInt || lt == kVMTypeBool) &&
        !ctx->leaving && VM_StackAvailable(ctx, sp) >= 8) {
        // The right operand is on top. Moving up by 4 drops it, and the result then overwrites the
        // left one.
        const int64_t right = VM_ReadInt32(sp), left = VM_ReadInt32(sp + 4);
        sp += 4;
        VM_WriteInt32(sp, ByKind(kind, Diff32(left, right)) ? 1 : 0);
        return sp;
    }
    // Two texts, what a name's test compares: one record is equal to itself without a look at it.
    SharedString *left, *right;
    if (kind >= 1 && kind <= 6 && VM_FastTexts(word & ~0xF00u, sp, ctx, &left, &right, &base, &asVariable)) {
        // The references are released only after the comparison has read the texts, and both are
        // released even when they name one record.
        const int order = left == right ? 0 : CompareTexts(left, right);
        SharedString::ReleaseChecked(left);
        SharedString::ReleaseChecked(right);
        base -= 4;
        VM_WriteInt32(base, ByOrder(kind, order) ? 1 : 0);
        return base;
    }
    return DoSetTyped(word, sp, operand, ctx);
}

uint8_t* DoSetTyped(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
    const int kind = int((word >> 8) & 0xF);
    // Kinds above 6 are not ordinary comparisons and go to the script object hook with the stack
    // untouched.
    if (kind > 6) {
        if (ScriptObject_Hooks.objectOperator) return ScriptObject_Hooks.objectOperator(word, sp, nullptr, ctx);
        VM_Fail(ctx, "DoSet :: comparison kind %d needs script objects", kind);
        return sp;
    }
    VMTaken r, l;
    sp = TakeCompared(ctx, sp, VM_FirstType(word), &r, 1);
    sp = TakeCompared(ctx, sp, VM_SecondType(word), &l, 2);
    // If either operand failed, the comparison is skipped, as its fields may not hold a value.
    const bool truth = !ctx->leaving && Compare(kind, l, r);
    // Comes after Compare, which reads the strings, and before the `leaving` test, so a failure
    // also gives the references back.
    VM_ReleaseOperand(&l);
    VM_ReleaseOperand(&r);
    if (ctx->leaving) return sp;
    sp -= 4;
    // The answer is a plain typed int, 1 or 0, even when the operands were variables.
    VM_WriteInt32(sp, truth ? 1 : 0);
    return sp;
}

uint8_t* DoNeg(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
    const int mode = int((word >> 8) & 0xF);
    // Modes 1 and 2 go to script objects; other modes are handled here like mode 0.
    if (mode == 1 || mode == 2) {
        if (ScriptObject_Hooks.objectOperator) return ScriptObject_Hooks.objectOperator(word, sp, nullptr, ctx);
        VM_Fail(ctx, "DoNeg :: mode %d needs script objects", mode);
        return sp;
    }
    const int type = VM_FirstType(word);
    // The operand is changed in place, so the stack pointer returns unchanged. The check ensures
    // the bytes exist before they are touched.
    if (!VM_CheckPop(ctx, sp, VM_StackItemSize(type), "DoNeg")) return sp;
    switch (type) {
        case kVMTypeDouble:
            Flip(sp, 8);
            break;
        case kVMTypeFloat:
            Flip(sp, 4);
            break;
        case kVMTypeInt:
        case kVMTypeBool:
            // Negating through unsigned is defined for the smallest value too: -2147483648 stays
            // itself.
            VM_WriteInt32(sp, int32_t(0u - uint32_t(VM_ReadInt32(sp))));
            break;
        case kVMTypeLong: {
            uint64_t v;
            // memcpy reads the stack bytes without needing them aligned for a 64-bit value.
            std::memcpy(&v, sp, 8);
            v = 0 - v;
            std::memcpy(sp, &v, 8);
            break;
        }
        case kVMTypeString:
            VM_Fail(ctx, "DoNeg :: Execution Engine - Cannot operate on string type");
            break;
        case kVMTypeVariable: {
            RValue v = VM_ReadValue(sp);
            switch (v.Kind()) {
                case kKindNumber:
                // The real fills the first 8 bytes of the slot, so flipping there leaves the kind
                // field as it was.
                case kKindBool: Flip(sp, 8); break;
                // Writing the whole value back keeps its kind. The refused kinds below leave the
                // slot unwritten.
                case kKindInt32: v.v32 = int32_t(0u - uint32_t(v.v32)); VM_WriteValue(sp, v); break;
                case kKindInt64: v.v64 = int64_t(0 - uint64_t(v.v64)); VM_WriteValue(sp, v); break;
                case kKindString: VM_Fail(ctx, "DoNeg :1: Execution Engine - Cannot operate on string type"); break;
                case kKindArray: VM_Fail(ctx, "DoNeg :1: illegal array use"); break;
                case kKindPtr: VM_Fail(ctx, "DoNeg :1: illegal pointer use"); break;
                case kKindUndefined: VM_Fail(ctx, "DoNeg :1: undefined value"); break;
                default: VM_Fail(ctx, "DoNeg :1: Malformed variable"); break;
            }
            break;
        }
        default:
            break;
    }
    return sp;
}

uint8_t* DoNot(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
    const int mode = int((word >> 8) & 0xF);
    if (mode == 1 || mode == 2) {
        if (ScriptObject_Hooks.objectOperator) return ScriptObject_Hooks.objectOperator(word, sp, nullptr, ctx);
        VM_Fail(ctx, "DoNot :: mode %d needs script objects", mode);
        return sp;
    }
    const int type = VM_FirstType(word);
    if (!VM_CheckPop(ctx, sp, VM_StackItemSize(type), "DoNot")) return sp;
    switch (type) {
        case kVMTypeDouble: {
            double d;
            std::memcpy(&d, sp, 8);
            // Cuts the fraction and inverts all bits: 5.7 becomes 5, then -6.0.
            d = double(~Real_TruncToInt64(d));
            std::memcpy(sp, &d, 8);
            break;
        }
        case kVMTypeFloat: {
            float f;
            std::memcpy(&f, sp, 4);
            // A float is cut to 32 bits, where a double goes through 64.
            f = float(~Real_TruncToInt32(f));
            std::memcpy(sp, &f, 4);
            break;
        }
        case kVMTypeInt:
            VM_WriteInt32(sp, ~VM_ReadInt32(sp));
            break;
        case kVMTypeLong: {
            int64_t v;
            std::memcpy(&v, sp, 8);
            v = ~v;
            std::memcpy(sp, &v, 8);
            break;
        }
        case kVMTypeBool:
            // A typed bool is negated as a truth value: any nonzero word becomes 0. Inverting the
            // bits of 1 would give -2, which is still true.
            VM_WriteInt32(sp, VM_ReadInt32(sp) == 0 ? 1 : 0);
            break;
        case kVMTypeString:
            VM_Fail(ctx, "DoNot :: Execution Engine - Cannot operate on string type");
            break;
        case kVMTypeVariable: {
            RValue v = VM_ReadValue(sp);
            switch (v.Kind()) {
                case kKindNumber:
                case kKindBool: v.real = double(~Real_TruncToInt64(v.real)); VM_WriteValue(sp, v); break;
                // Integers in a variable are inverted at their own width and written back with
                // their kind kept.
                case kKindInt32: v.v32 = ~v.v32; VM_WriteValue(sp, v); break;
                case kKindInt64: v.v64 = ~v.v64; VM_WriteValue(sp, v); break;
                case kKindString: VM_Fail(ctx, "DoNot :: Execution Engine - Cannot operate on string type"); break;
                case kKindArray: VM_Fail(ctx, "DoNot :: illegal array use"); break;
                default: VM_Fail(ctx, "DoNot :: Malformed variable"); break;
            }
            break;
        }
        default:
            break;
    }
    return sp;
}
