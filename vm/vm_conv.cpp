// vm/vm_conv.cpp: `conv`, which turns the top item into another operand type: widening, narrowing, boxing and text.
#include <cctype>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/script_object_services.h"
#include "core/memory_manager.h"
#include "core/value_convert.h"
#include "core/value_text.h"
#include "vm/vm_operand.h"

namespace {

// The longest prefix of white space, a sign, digits with an optional point and an optional
// exponent; its length, 0 when there are no digits.
size_t DecimalPrefix(const char* t) {
    // Each part is scanned with no set limit on length, and the terminating NUL ends every loop,
    // since it is neither space nor digit.
    size_t i = 0;
    while (t[i] && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
    if (t[i] == '+' || t[i] == '-') ++i;
    size_t digits = 0;
    while (std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
    if (t[i] == '.') {
        ++i;
        while (std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
    }
    // Digits on both sides of the point count together, so "5." and ".5" pass, while "." or "-"
    // alone gives 0 although i has moved.
    if (digits == 0) return 0;
    if (t[i] == 'e' || t[i] == 'E') {
        // The exponent is tried with an index of its own and taken only when a digit follows, so
        // "2e+x" ends before the "e" and has length 1.
        size_t j = i + 1;
        if (t[j] == '+' || t[j] == '-') ++j;
        if (std::isdigit(static_cast<unsigned char>(t[j]))) {
            while (std::isdigit(static_cast<unsigned char>(t[j]))) ++j;
            i = j;
        }
    }
    return i;
}

// A null reference, or one without text, becomes a readable C string, because the parsers and
// strcmp below read through the pointer unchecked.
const char* TextOf(const SharedString* s) { return s && s->text ? s->text : ""; }

}  // namespace

// Text after the number is ignored: "12abc" gives 12, and "0x10" gives 0 because the prefix stops
// at the "x".
double VM_TextToReal(const char* text) {
    const size_t n = DecimalPrefix(text);
    if (n == 0) return 0.0;
    // strtod would read hex and "inf" as well; only the decimal prefix is its input.
    const std::string prefix(text, n);
    return std::strtod(prefix.c_str(), nullptr);
}

// Reads whole digits only, unlike VM_TextToReal: "3.9" gives 3, and "1e3" gives 1 rather than
// 1000. Text without digits gives 0, and results outside 32 bits are clamped to the nearest limit.
int32_t VM_TextToInt32(const char* text) {
    size_t i = 0;
    while (text[i] && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const bool negative = text[i] == '-';
    if (text[i] == '+' || text[i] == '-') ++i;
    int64_t v = 0;
    while (std::isdigit(static_cast<unsigned char>(text[i]))) {
        // Accumulation stops once v is past 2147483648. By then the number is out of range for
        // either sign, so the clamp decides the result and v can't overflow 64 bits however many
        // digits follow.
        if (v <= int64_t(INT32_MAX) + 1) v = v * 10 + (text[i] - '0');
        ++i;
    }
    if (negative) v = -v;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}

namespace {

// The operand once it is off the stack. The kind says which field holds it: real for Real and
// Float, integer for Int32, Int64 and Bool, str for String. While str is set it carries the
// stack's reference, which must end up in the result or be released.
struct Source {
    VMOperand kind = VMOperand::Unresolved;
    double real = 0.0;
    int64_t integer = 0;
    SharedString* str = nullptr;
};

SharedString* Text(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The formats used here fit the buffer: the longest "%lld" result is 20 characters. Longer text
// would be cut off by vsnprintf.
SharedString* Text(const char* format, ...) {
    char text[64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return SharedString::Create(text);
}

// Fills the target slot at `at`; false for a pair without a rule.
bool Convert(const Source& s, int target, uint8_t* at) {
    using K = VMOperand;
    // Stays null for every kind but String, so only the String cases below may read it.
    const char* text = s.kind == K::String ? TextOf(s.str) : nullptr;
    double real = 0.0;
    // Besides giving the number used by several targets, this switch turns away an unresolved kind
    // before anything is written to the slot.
    switch (s.kind) {
        case K::Real:
        case K::Float: real = s.real; break;
        case K::Int32:
        case K::Int64: real = double(s.integer); break;
        case K::Bool: real = s.integer ? 1.0 : 0.0; break;
        case K::String: real = VM_TextToReal(text); break;
        default: return false;
    }
    switch (target) {
        case kVMTypeDouble:
            std::memcpy(at, &real, 8);
            return true;
        case kVMTypeFloat: {
            const float f = float(real);
            std::memcpy(at, &f, 4);
            return true;
        }
        case kVMTypeInt:
        case kVMTypeLong: {
            int64_t v;
            switch (s.kind) {
                case K::Real:
                case K::Float: v = target == kVMTypeInt ? Real_TruncToInt32(real) : Real_TruncToInt64(real); break;
                case K::Bool: v = s.integer ? 1 : 0; break;
                // Text takes the 32-bit reader for both integer widths, so "3000000000" becomes
                // 2147483647 even as a long.
                case K::String: v = VM_TextToInt32(text); break;
                // A 64-bit integer narrowed to 32 bits keeps its low half instead of being
                // clamped: 4294967297 becomes 1.
                default: v = target == kVMTypeInt ? int32_t(uint32_t(uint64_t(s.integer))) : s.integer; break;
            }
            if (target == kVMTypeInt) {
                VM_WriteInt32(at, int32_t(v));
            } else {
                std::memcpy(at, &v, 8);
            }
            return true;
        }
        // Truth depends on the source kind: a real must exceed 0.5, so 0.5 is false; an integer
        // must be positive, so -1 is false; text must be exactly "true", so "1" is false.
        case kVMTypeBool: {
            bool b;
            switch (s.kind) {
                case K::Real:
                case K::Float: b = real > 0.5; break;
                case K::Int32:
                case K::Int64: b = s.integer > 0; break;
                case K::Bool: b = s.integer != 0; break;
                default: b = std::strcmp(text, "true") == 0; break;
            }
            VM_WriteInt32(at, b ? 1 : 0);
            return true;
        }
        case kVMTypeVariable: {
            RValue v;
            v.flags = 0;
            // Only a 64-bit integer keeps an integer payload. A 32-bit one falls to the last
            // branch and is boxed as a double, so 7 becomes the number 7.0.
            if (s.kind == K::Int64) {
                v.v64 = s.integer;
                v.kind = kKindInt64;
            } else if (s.kind == K::Bool) {
                v.real = real;
                v.kind = kKindBool;
            } else if (s.kind == K::String) {
                v.str = s.str;  // the reference moves into the value
                v.kind = kKindString;
            } else {
                v.real = real;
                v.kind = kKindNumber;
            }
            VM_WriteValue(at, v);
            return true;
        }
        case kVMTypeString: {
            SharedString* made;
            switch (s.kind) {
                // The same reference goes back on the stack; no text is copied, and the caller
                // must not release it.
                case K::String: made = s.str; break;
                case K::Int32: made = Text("%d", int32_t(s.integer)); break;
                case K::Int64: made = Text("%lld", static_cast<long long>(s.integer)); break;
                case K::Bool: made = SharedString::Create(s.integer ? "true" : "false"); break;
                // Reals are printed with six significant digits: 0.5 gives "0.5", but 1234567
                // gives "1.23457e+06".
                default: made = Text("%g", real); break;
            }
            std::memcpy(at, &made, sizeof made);
            return true;
        }
        default:
            return false;
    }
}

// Keeps its reference when it moved into the result.
bool MovesString(int target) { return target == kVMTypeString || target == kVMTypeVariable; }

// conv.b.v and conv.s.v, what a condition and a constant text take on their way into a value: the
// general path's value, in place, where the stack holds the item and room for the value. False,
// with nothing taken, otherwise.
[[gnu::always_inline]] inline bool BoolOrTextToValue(uint32_t word, uint8_t** sp, VMExec* ctx) {
    const int from = VM_FirstType(word);
    // Bits 8 to 11 are the mode ConvGeneral decodes; any mode at all leaves the fast path.
    if ((word & 0xF00) != 0 || VM_SecondType(word) != kVMTypeVariable || (from != kVMTypeBool && from != kVMTypeString)) return false;
    const int bytes = VM_StackItemSize(from);
    // The item's own bytes are reused, so only the difference to a 16-byte value must be free: 12
    // bytes for a 4-byte item. Both checks come before any read, so ConvGeneral can still start
    // from an untouched stack and report an underflow.
    if (VM_StackAvailable(ctx, *sp) < bytes || *sp - ctx->stackBlock < 16 - bytes) return false;
    RValue v;
    v.flags = 0;
    if (from == kVMTypeBool) {
        v.real = VM_ReadInt32(*sp) != 0 ? 1.0 : 0.0;
        v.kind = kKindBool;
    } else {
        std::memcpy(&v.str, *sp, sizeof v.str);  // the reference moves into the value
        v.kind = kKindString;
    }
    *sp += bytes - 16;
    VM_WriteValue(*sp, v);
    return true;
}

// Every other conversion, kept out of line so that the fast path above takes no frame of its own.
[[gnu::noinline]] uint8_t* ConvGeneral(uint32_t word, uint8_t* sp, VMExec* ctx);

}  // namespace

// The fast path moves sp only when it succeeds, so on false the general path receives the original
// pointer.
uint8_t* DoConv(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
    return BoolOrTextToValue(word, &sp, ctx) ? sp : ConvGeneral(word, sp, ctx);
}

namespace {

uint8_t* ConvGeneral(uint32_t word, uint8_t* sp, VMExec* ctx) {
    const int mode = int((word >> 8) & 0xF);
    // Either low mode bit sends the instruction to the script-object hook, which then owns the
    // whole operation. Without a hook the run fails and the stack is left as it was.
    if (mode & 3) {
        if (ScriptObject_Hooks.objectOperator) return ScriptObject_Hooks.objectOperator(word, sp, nullptr, ctx);
        VM_Fail(ctx, "DoConv :: mode %d needs script objects", mode);
        return sp;
    }
    const int from = VM_FirstType(word), to = VM_SecondType(word);
    const int bytes = VM_StackItemSize(from);
    if (!VM_CheckPop(ctx, sp, bytes, "DoConv")) return sp;
    // A source type that no case below matches leaves the kind Unresolved, which is caught after
    // the switch.
    Source s;
    switch (from) {
        case kVMTypeDouble:
            std::memcpy(&s.real, sp, 8);
            s.kind = VMOperand::Real;
            break;
        case kVMTypeFloat: {
            float f;
            std::memcpy(&f, sp, 4);
            s.real = f;
            s.kind = VMOperand::Float;
            break;
        }
        case kVMTypeInt:
            s.integer = VM_ReadInt32(sp);
            s.kind = VMOperand::Int32;
            break;
        case kVMTypeLong:
            std::memcpy(&s.integer, sp, 8);
            s.kind = VMOperand::Int64;
            break;
        case kVMTypeBool:
            s.integer = VM_ReadInt32(sp) != 0 ? 1 : 0;
            s.kind = VMOperand::Bool;
            break;
        case kVMTypeString:
            std::memcpy(&s.str, sp, sizeof s.str);
            s.kind = VMOperand::String;
            break;
        case kVMTypeVariable: {
            // This is a plain byte copy that takes no new reference: a string found here is the
            // stack's own reference, moved into s.
            RValue v = VM_ReadValue(sp);
            switch (v.Kind()) {
                case kKindNumber:
                // A boxed bool is treated as a number from here on, so it converts to the text
                // "1", while an unboxed bool gives "true".
                case kKindBool: s.real = v.real; s.kind = VMOperand::Real; break;
                case kKindString: s.str = v.str; s.kind = VMOperand::String; break;
                case kKindInt32: s.integer = v.v32; s.kind = VMOperand::Int32; break;
                case kKindInt64: s.integer = v.v64; s.kind = VMOperand::Int64; break;
                case kKindUndefined:
                // These kinds act as a bool taken from the payload's low 32 bits, so as text they
                // read "true" or "false".
                case kKindNull: s.integer = v.v32 != 0 ? 1 : 0; s.kind = VMOperand::Bool; break;
                // The item is not popped on this path; sp still points at it.
                case kKindUnset: VM_Fail(ctx, "DoConv :1: Could not find variable"); return sp;
                case kKindObject:
                    // An instance is its id where a number is asked for; anything else is refused below.
                    if (int32_t id; to != kVMTypeVariable && to != kVMTypeString && Value_InstanceId(&v, &id)) {
                        s.real = id;
                        s.kind = VMOperand::Real;
                        break;
                    }
                    [[fallthrough]];
                default: {
                    // Arrays, pointers and the rest stay variables; the report ends the run.
                    const uint32_t kind = v.Kind();
                    RValue_FreeIfNeeded(&v);
                    VM_Fail(ctx, "%s", kind == kKindArray ? "DoConv :1: illegal array use"
                                       : kind == kKindPtr ? "DoConv :1: illegal pointer use"
                                                          : "DoConv :1: Malformed variable");
                    // The value's reference is gone, so sp steps past its 16 bytes; left on the
                    // stack, it could be released a second time.
                    return sp + 16;
                }
            }
            break;
        }
        default:
            break;
    }
    sp += bytes;
    const int slot = VM_StackItemSize(to);
    if (slot == 0 || s.kind == VMOperand::Unresolved) {
        // The item is already popped, so nothing else would give this reference back.
        if (s.kind == VMOperand::String) SharedString::ReleaseChecked(s.str);
        VM_Fail(ctx, "DoConv :: Execution Error");
        return sp;
    }
    sp -= slot;
    // The source was copied into s beforehand, so the result may overwrite the same bytes.
    Convert(s, to, sp);
    // A number or bool result holds no reference to the text it was parsed from; text and variable
    // results took it over.
    if (s.kind == VMOperand::String && !MovesString(to)) SharedString::ReleaseChecked(s.str);
    return sp;
}

}  // namespace

// `conv.i.v` without a mode: the 4-byte integer on top becomes a 16-byte number value in place.
uint8_t* DoConvIntToValue(uint32_t, uint8_t* sp, const uint8_t*, VMExec* ctx) {
    // The 4 bytes popped and 12 more make up the 16-byte value.
    if (!VM_CheckPop(ctx, sp, 4, "DoConv") || !VM_CheckPush(ctx, sp, 12, "DoConv")) return sp;
    RValue v;
    // The integer must be read before the write below, which covers its bytes.
    RValue_SetReal(&v, VM_ReadInt32(sp));
    sp -= 12;
    VM_WriteValue(sp, v);
    return sp;
}
