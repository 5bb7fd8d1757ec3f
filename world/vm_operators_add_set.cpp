// world/vm_operators_add_set.cpp: the typed `add`, `sub` and `set` handlers over numbers, bools and strings, enough for loops and counters.
#include <cstring>

#include "library/math_routines.h"
#include "world/vm_exec.h"

namespace {

// Implements three stack instructions for the bytecode interpreter: addition, subtraction and
// comparison. The stack grows downward, so popping raises sp and pushing lowers it. A handler pops
// its right operand, then its left, into tagged Taken records, picks a rule from the two tags,
// releases the strings it took and pushes a result. Arithmetic keeps the operand types where it
// can, while a comparison pushes a 32-bit 0 or 1. When ctx->leaving is set after the pops, a
// handler pushes nothing and returns the stack pointer with the operands gone.
enum class Operand : uint8_t { Real, Int32, Int64, Bool, String, Undefined, Unresolved };

// The tag decides which payload counts: real for Real, integer for Int32, Int64 and Bool, str for
// String. Undefined and Unresolved carry none.
struct Taken {
    Operand kind;
    double real;
    int64_t integer;
    SharedString* str;  // owned reference for a string
    // Set when the operand came from a variable slot; arithmetic uses it to choose the form of its
    // result.
    bool variable;
};

// Takes the operand of `type` on top; a variable resolves by its value kind. `who` names the
// handler and `position` the operand in refusal messages; null refuses nothing by message.
uint8_t* Take(VMExec* ctx, uint8_t* sp, int type, Taken* out, const char* who, int position) {
    *out = {Operand::Unresolved, 0.0, 0, nullptr, false};
    const int bytes = VM_StackItemSize(type);
    // An item with no known size, or one that fails the pop check, leaves sp where it was and the
    // operand Unresolved, so callers can still pass it to Release.
    if (bytes == 0 || !VM_CheckPop(ctx, sp, bytes, who)) return sp;
    switch (type) {
        case kVMTypeDouble:
            // Items of 4 bytes can leave sp off an 8-byte boundary, so wider values are copied
            // bytewise instead of read through a cast pointer.
            std::memcpy(&out->real, sp, 8);
            out->kind = Operand::Real;
            break;
        case kVMTypeInt:
            out->integer = VM_ReadInt32(sp);
            out->kind = Operand::Int32;
            break;
        case kVMTypeLong:
            std::memcpy(&out->integer, sp, 8);
            out->kind = Operand::Int64;
            break;
        case kVMTypeBool:
            out->integer = VM_ReadInt32(sp);
            out->kind = Operand::Bool;
            break;
        case kVMTypeString:
            // Only the pointer is copied and no count is added: the reference the stack item held
            // now belongs to out, and the caller must release it once.
            std::memcpy(&out->str, sp, sizeof out->str);
            out->kind = Operand::String;
            break;
        case kVMTypeVariable: {
            RValue v = VM_ReadValue(sp);
            out->variable = true;
            switch (v.Kind()) {
                case kKindNumber:
                // A bool in a variable becomes Real and so can be added, whereas a bool typed on
                // the stack keeps the Bool tag, which arithmetic rejects.
                case kKindBool:
                    out->real = v.real;
                    out->kind = Operand::Real;
                    break;
                case kKindInt32:
                    out->integer = v.v32;
                    out->kind = Operand::Int32;
                    break;
                case kKindInt64:
                    out->integer = v.v64;
                    out->kind = Operand::Int64;
                    break;
                case kKindString:
                    out->str = v.str;
                    out->kind = Operand::String;
                    break;
                case kKindUndefined:
                    out->kind = Operand::Undefined;
                    break;
                default:
                    RValue_FreeIfNeeded(&v);
                    break;
            }
            if (who && out->kind == Operand::Unresolved) {
                const char* what = v.Kind() == kKindArray ? "illegal array use"
                                   : v.Kind() == kKindPtr ? "illegal pointer use"
                                                          : "Malformed variable";
                VM_Fail(ctx, "%s :%d: %s", who, position, what);
            } else if (who && out->kind == Operand::Undefined) {
                // Position 1 is the top item, the right operand, so "DoAdd :1: undefined value"
                // blames the right side. DoSet passes a null name and so can compare undefined
                // values.
                VM_Fail(ctx, "%s :%d: undefined value", who, position);
            }
            break;
        }
        default:
            break;
    }
    return sp + bytes;
}

void Release(Taken* t) {
    if (t->kind == Operand::String) t->str = SharedString::ReleaseChecked(t->str);
}

// Bool is left out on purpose of the callers' rules: typed bools fail in arithmetic and get their
// own branches in DoSet.
bool IsNumber(Operand k) { return k == Operand::Real || k == Operand::Int32 || k == Operand::Int64; }

// Writes a result: a variable slot when either operand was a variable, else the typed item.
uint8_t* PutResult(uint8_t* sp, bool asVariable, Operand kind, double real, int64_t integer, SharedString* str) {
    if (asVariable) {
        RValue v;
        v.flags = 0;
        switch (kind) {
            case Operand::Int32:
                // Clearing the 64-bit payload first keeps stale bytes out of the slot beside the
                // 32-bit value.
                v.v64 = 0;
                v.v32 = int32_t(integer);
                v.kind = kKindInt32;
                break;
            case Operand::Int64:
                v.v64 = integer;
                v.kind = kKindInt64;
                break;
            case Operand::String:
                v.str = str;
                v.kind = kKindString;
                break;
            default:
                v.real = real;
                v.kind = kKindNumber;
                break;
        }
        sp -= 16;
        VM_WriteValue(sp, v);
        return sp;
    }
    switch (kind) {
        case Operand::Int32:
            sp -= 4;
            VM_WriteInt32(sp, int32_t(integer));
            return sp;
        case Operand::Int64:
            sp -= 8;
            std::memcpy(sp, &integer, 8);
            return sp;
        case Operand::String:
            sp -= kVMStringItemBytes;
            std::memcpy(sp, &str, sizeof str);
            return sp;
        default:
            sp -= 8;
            std::memcpy(sp, &real, 8);
            return sp;
    }
}

// Meant for numbers and bools. An Int64 beyond 2^53 in magnitude may be rounded by the conversion.
double AsReal(const Taken& t) { return t.kind == Operand::Real ? t.real : double(t.integer); }

uint8_t* AddOrSub(uint32_t word, uint8_t* sp, VMExec* ctx, bool add) {
    const char* who = add ? "DoAdd" : "DoSub";
    Taken r, l;
    sp = Take(ctx, sp, VM_FirstType(word), &r, who, 1);
    sp = Take(ctx, sp, VM_SecondType(word), &l, who, 2);
    const bool asVariable = l.variable || r.variable;
    // A failed operand may sit beside a good string, so both are released before leaving without a
    // result.
    if (ctx->leaving) {
        Release(&l);
        Release(&r);
        return sp;
    }
    if (IsNumber(l.kind) && IsNumber(r.kind)) {
        if (l.kind == Operand::Real || r.kind == Operand::Real) {
            const double v = add ? AsReal(l) + AsReal(r) : AsReal(l) - AsReal(r);
            return PutResult(sp, asVariable, Operand::Real, v, 0, nullptr);
        }
        // Unsigned arithmetic makes overflow wrap instead of being undefined. For two Int32
        // operands, 2147483647 + 1 gives 2147483648, which the narrowing below turns into
        // -2147483648. If either side is Int64, the full 64-bit result is kept.
        const uint64_t a = uint64_t(l.integer), b = uint64_t(r.integer);
        const int64_t v = int64_t(add ? a + b : a - b);
        if (l.kind == Operand::Int32 && r.kind == Operand::Int32) {
            return PutResult(sp, asVariable, Operand::Int32, 0, int32_t(uint32_t(v)), nullptr);
        }
        return PutResult(sp, asVariable, Operand::Int64, 0, v, nullptr);
    }
    if (add && l.kind == Operand::String && r.kind == Operand::String) {
        // A null string counts as empty. The text is copied left then right, so "ab" and "cde"
        // give lengths 2 and 3 and the right part starts at index 2.
        const int32_t ln = l.str ? l.str->length : 0, rn = r.str ? r.str->length : 0;
        SharedString* joined = SharedString::CreateUninitialised(ln + rn);
        if (ln) std::memcpy(joined->text, l.str->text, size_t(ln));
        if (rn) std::memcpy(joined->text + ln, r.str->text, size_t(rn));
        joined->text[ln + rn] = '\0';
        // The operands may go only after their text has been copied. The new string's reference
        // passes to the stack through PutResult.
        Release(&l);
        Release(&r);
        return PutResult(sp, asVariable, Operand::String, 0, 0, joined);
    }
    if (!add && (l.kind == Operand::String || r.kind == Operand::String)) {
        VM_Fail(ctx, "DoSub :: Execution Engine - Cannot operate on string type");
    }
    Release(&l);
    Release(&r);
    VM_Fail(ctx, "%s :: Execution Error", who);
    return sp;
}

// Judges left minus right with a tolerance: kinds 1 to 6 are less, less or equal, equal, not
// equal, greater or equal, greater. A difference within epsilon of zero counts as equal, so it is
// neither less nor greater.
bool ByKind(int kind, double d) {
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

int CompareTexts(const SharedString* a, const SharedString* b) {
    const char* x = a && a->text ? a->text : "";
    const char* y = b && b->text ? b->text : "";
    const int c = std::strcmp(x, y);
    // strcmp promises only a sign, and DoSet uses this result as a table index, so it must be
    // exactly -1, 0 or 1.
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

uint8_t* DoAdd(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) { return AddOrSub(word, sp, ctx, true); }

uint8_t* DoSub(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) { return AddOrSub(word, sp, ctx, false); }

uint8_t* DoSet(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
    const int kind = int((word >> 8) & 0xF);
    // Refused before anything is popped, so sp is returned unchanged. The check also keeps kind
    // inside kTable below.
    if (kind < 1 || kind > 6) {
        VM_Fail(ctx, "DoSet :: comparison kind %d needs script objects", kind);
        return sp;
    }
    Taken r, l;
    sp = Take(ctx, sp, VM_FirstType(word), &r, nullptr, 1);
    sp = Take(ctx, sp, VM_SecondType(word), &l, nullptr, 2);
    // Pairs that match no branch below, such as a string and a number, count as different: kind 4
    // yields true and the rest false.
    bool truth = kind == 4;
    const bool lInt = l.kind == Operand::Int32 || l.kind == Operand::Bool;
    const bool rInt = r.kind == Operand::Int32 || r.kind == Operand::Bool;
    if (lInt && rInt) {
        truth = ByKind(kind, double(int32_t(uint32_t(l.integer) - uint32_t(r.integer))));
    } else if ((l.kind == Operand::Real && (IsNumber(r.kind))) || (r.kind == Operand::Real && IsNumber(l.kind))) {
        truth = ByKind(kind, AsReal(l) - AsReal(r));
    } else if (IsNumber(l.kind) && IsNumber(r.kind)) {
        // Reached when neither side is Real and at least one is Int64; subtracting as integers
        // avoids rounding the operands to double first.
        truth = ByKind(kind, double(int64_t(uint64_t(l.integer) - uint64_t(r.integer))));
    } else if ((l.kind == Operand::Real && r.kind == Operand::Bool) || (l.kind == Operand::Bool && r.kind == Operand::Real)) {
        truth = ByKind(kind, double(int32_t(AsReal(l) - AsReal(r))));
    } else if (l.kind == Operand::String && r.kind == Operand::String) {
        const int c = CompareTexts(l.str, r.str);
        // Rows are the kind, columns the order less, equal, greater. Comparing "a" with "b" gives
        // c = -1, hence column 0: true for kinds 1, 2 and 4. Row 0 is filler, since kind starts at
        // 1.
        constexpr bool kTable[7][3] = {{}, {true, false, false}, {true, true, false}, {false, true, false},
                                       {true, false, true}, {false, true, true}, {false, false, true}};
        truth = kTable[kind][c + 1];
    } else if (l.kind == Operand::Undefined && r.kind == Operand::Undefined) {
        // Two undefined values compare as a zero difference, so kinds 2, 3 and 5 hold.
        truth = ByKind(kind, 0.0);
    }
    Release(&l);
    Release(&r);
    if (ctx->leaving) return sp;
    // The result is a plain 4-byte item even when an operand was a variable, unlike the results of
    // add and sub.
    sp -= 4;
    VM_WriteInt32(sp, truth ? 1 : 0);
    return sp;
}
