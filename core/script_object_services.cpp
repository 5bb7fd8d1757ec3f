// core/script_object_services.cpp: number conversions of plain values, and the script-object queries through
// their hook table.
#include "core/script_object_services.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/rvalue.h"
#include "core/script_white_space.h"

namespace {

// The answers while no script-object runtime is running.
bool NoFunctionObject(const VxObjectBase*) { return false; }
// Leaves out unwritten, so a caller of JS_ToNumber must test the result code before reading the
// number.
int NoObjectNumber(RValue*, VxObjectBase*) { return kJsCannotConvert; }
// Writes the unset kind, not undefined, so a missing property stays distinct from one that holds
// undefined. The fields are overwritten without a release.
void NoProperty(VxObjectBase*, RValue* out, const char*) {
    out->v64 = 0;
    out->flags = 0;
    out->kind = kKindUnset;
}
bool NotCallable(const RValue*) { return false; }
void NoCall(VxObjectBase*, RValue* result, const RValue*, int, RValue*) { RValue_SetUndefined(result); }
uint32_t NoVisitStamp(const VxObjectBase*) { return 0; }
void KeepNoVisitStamp(VxObjectBase*, uint32_t) {}
void NoThrow(const char*) {}


}  // namespace

// Null hooks wait for the script-object layer; until it fills them their uses stop the game.
ScriptObjectHooks ScriptObject_Hooks = {.isFunctionObject = NoFunctionObject,
                                        .objectToNumber = NoObjectNumber,
                                        .getProperty = NoProperty,
                                        .isCallable = NotCallable,
                                        .callFunctionValue = NoCall,
                                        .getVisitStamp = NoVisitStamp,
                                        .setVisitStamp = KeepNoVisitStamp,
                                        .objectOperator = nullptr,
                                        .throwReferenceError = NoThrow,
                                        .callValue = nullptr,
                                        .readObjectScope = nullptr,
                                        .writeObjectScope = nullptr,
                                        .deleteObjectScope = nullptr,
                                        .addInstanceAccessors = nullptr,
                                        .callGetter = nullptr,
                                        .callSetter = nullptr};

// One cursor moves through leading space, number and trailing space. Each number form leaves p at
// the first character it did not take, and the last loop judges the rest: "12abc" gives 12 with p
// at 'a', hence NaN.
double JS_StringToNumber(const char* text) {
    if (!text || !*text) return 0.0;
    const char* p = text;
    // Decoding moves its cursor past the character even when that is not white space, so next does
    // the probing and p stays on the number's first character.
    const char* next = p;
    // Leading white space; a text of nothing else is 0.
    for (;;) {
        if (!*p) return 0.0;
        next = p;
        if (!JS_IsWhiteSpace(JS_DecodeChar(&next))) break;
        p = next;
    }
    double value = 0.0;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        // Without this test a bare "0x" would pass as 0.
        if (!JS_IsRadixDigit(uint8_t(*p), 16)) return NAN;
        // "0x1F" goes 1, then 1 * 16 + 15 = 31. Summing in a double makes long texts lose low bits
        // instead of wrapping.
        for (int d; (d = JS_RadixDigitValue(uint8_t(*p), 16)) >= 0; ++p) value = value * 16.0 + d;
    } else if (std::strncmp(p, "Infinity", 8) == 0) {
        value = INFINITY;
        p += 8;
    } else if (std::strncmp(p, "+Infinity", 9) == 0 || std::strncmp(p, "-Infinity", 9) == 0) {
        // The signed forms must be tested before the decimal branch, which also takes a sign but
        // would find no digits after it.
        value = *p == '-' ? -INFINITY : INFINITY;
        p += 9;
    } else if (*p == '.' || *p == '+' || *p == '-' || (*p >= '0' && *p <= '9')) {
        // Decimal only: the longest prefix of the form [sign] digits [. digits] [e [sign] digits].
        const char* q = p + ((*p == '+' || *p == '-') ? 1 : 0);
        // Counts digits on both sides of the point, so ".5" and "5." are numbers. With none, as in
        // "+" or ".", p stays put and the last loop returns NaN.
        size_t digits = 0;
        while (*q >= '0' && *q <= '9') ++q, ++digits;
        if (*q == '.') {
            ++q;
            while (*q >= '0' && *q <= '9') ++q, ++digits;
        }
        if (digits > 0) {
            if (*q == 'e' || *q == 'E') {
                // A separate cursor tries the exponent, and q follows only once a digit is found:
                // "1e+" keeps "1" and then fails on the 'e'.
                const char* e = q + 1;
                if (*e == '+' || *e == '-') ++e;
                if (*e >= '0' && *e <= '9') {
                    while (*e >= '0' && *e <= '9') ++e;
                    q = e;
                }
            }
            // strtod sees only the accepted prefix, since it would read "-0x10" as hexadecimal.
            // Here "-0" is copied and the 'x' gives NaN.
            const std::string literal(p, q);
            value = std::strtod(literal.c_str(), nullptr);
            p = q;
        }
    }
    // Trailing white space; anything else makes the text no number.
    while (*p) {
        // The decoder advances p itself. A text matching no form, such as "abc", arrives unmoved
        // and also ends here.
        if (!JS_IsWhiteSpace(JS_DecodeChar(&p))) return NAN;
    }
    return value;
}

int JS_ToNumber(RValue* out, const RValue* value) {
    double d;
    switch (value->Kind()) {
        case kKindNumber:
        case kKindBool: d = value->real; break;
        case kKindInt32: d = double(value->v32); break;
        // Beyond 2^53 this rounds: 9007199254740993 becomes 9007199254740992.
        case kKindInt64: d = double(value->v64); break;
        case kKindString: d = JS_StringToNumber(RValue_StringText(value)); break;
        case kKindUndefined: d = NAN; break;
        case kKindNull: d = 0.0; break;
        // The hook writes out and its code is returned unchanged, so kJsExceptionRaised can reach
        // the caller.
        case kKindObject: return value->obj ? ScriptObject_Hooks.objectToNumber(out, value->obj) : kJsCannotConvert;
        default: return kJsCannotConvert;
    }
    RValue_SetReal(out, d);
    return kJsConverted;
}

// The table is read at every call, so a replaced hook takes effect at once. There is no null test
// here or in the forwarders below: these entries must stay filled.
bool JS_IsFunctionObject(const VxObjectBase* object) { return ScriptObject_Hooks.isFunctionObject(object); }

void JS_GetProperty(VxObjectBase* object, RValue* out, const char* name) {
    ScriptObject_Hooks.getProperty(object, out, name);
}

bool JS_IsCallable(const RValue* value) { return ScriptObject_Hooks.isCallable(value); }

void JS_CallFunctionValue(VxObjectBase* self, RValue* result, const RValue* function, int argc, RValue* args) {
    ScriptObject_Hooks.callFunctionValue(self, result, function, argc, args);
}

uint32_t JS_GetVisitStamp(const VxObjectBase* object) { return ScriptObject_Hooks.getVisitStamp(object); }
void JS_SetVisitStamp(VxObjectBase* object, uint32_t stamp) { ScriptObject_Hooks.setVisitStamp(object, stamp); }
