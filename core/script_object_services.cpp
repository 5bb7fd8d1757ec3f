// core/script_object_services.cpp: number conversions of plain values, and the script-object queries through
// their hook table.
#include "core/script_object_services.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/rvalue.h"

namespace {

// The answers while no script-object runtime is running.
bool NoFunctionObject(const VxObjectBase*) { return false; }
int NoObjectNumber(RValue*, VxObjectBase*) { return kJsCannotConvert; }
void NoProperty(VxObjectBase*, RValue* out, const char*) {
    out->v64 = 0;
    out->flags = 0;
    out->kind = kKindUnset;
}
bool NotCallable(const RValue*) { return false; }
void NoCall(VxObjectBase*, RValue* result, const RValue*, int, RValue*) { RValue_SetUndefined(result); }
uint32_t NoVisitStamp(const VxObjectBase*) { return 0; }
void KeepNoVisitStamp(VxObjectBase*, uint32_t) {}


// Script white space and line terminators, as UTF-8 sequences.
constexpr const char* kWhiteSpace[] = {
    "\t", "\n", "\v", "\f", "\r", " ",
    "\xC2\xA0",                                      // no-break space
    "\xE1\x9A\x80",                                  // ogham space mark
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85",
    "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",  // en quad .. hair space
    "\xE2\x80\xA8", "\xE2\x80\xA9",                  // line and paragraph separators
    "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",  // narrow no-break, medium mathematical, ideographic
    "\xEF\xBB\xBF",                                  // byte order mark
};

size_t WhiteSpaceAt(const char* p, const char* end) {
    for (const char* ws : kWhiteSpace) {
        size_t n = std::strlen(ws);
        if (size_t(end - p) >= n && std::memcmp(p, ws, n) == 0) return n;
    }
    return 0;
}

size_t WhiteSpaceBefore(const char* begin, const char* end) {
    for (const char* ws : kWhiteSpace) {
        size_t n = std::strlen(ws);
        if (size_t(end - begin) >= n && std::memcmp(end - n, ws, n) == 0) return n;
    }
    return 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// True when [p, end) is a whole unsigned decimal literal: digits [. digits] [exponent], or . digits [exponent].
bool IsDecimalLiteral(const char* p, const char* end) {
    size_t intDigits = 0, fracDigits = 0;
    while (p < end && IsDigit(*p)) ++p, ++intDigits;
    if (p < end && *p == '.') {
        ++p;
        while (p < end && IsDigit(*p)) ++p, ++fracDigits;
    }
    if (intDigits + fracDigits == 0) return false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-')) ++p;
        size_t expDigits = 0;
        while (p < end && IsDigit(*p)) ++p, ++expDigits;
        if (expDigits == 0) return false;
    }
    return p == end;
}

}  // namespace

ScriptObjectHooks ScriptObject_Hooks = {NoFunctionObject, NoObjectNumber, NoProperty, NotCallable,
                                        NoCall,           NoVisitStamp,   KeepNoVisitStamp};

double JS_StringToNumber(const char* text) {
    if (!text) return 0.0;
    const char* begin = text;
    const char* end = text + std::strlen(text);
    while (size_t n = WhiteSpaceAt(begin, end)) begin += n;
    while (size_t n = WhiteSpaceBefore(begin, end)) end -= n;
    if (begin == end) return 0.0;

    if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
        double v = 0.0;
        for (const char* p = begin + 2; p < end; ++p) {
            int d = HexDigit(*p);
            if (d < 0) return NAN;
            v = v * 16.0 + d;
        }
        return v;
    }
    const char* body = begin;
    double sign = 1.0;
    if (*body == '+' || *body == '-') {
        if (*body == '-') sign = -1.0;
        ++body;
    }
    if (size_t(end - body) == 8 && std::memcmp(body, "Infinity", 8) == 0) return sign * INFINITY;
    if (!IsDecimalLiteral(body, end)) return NAN;
    // The text is a valid literal now; strtod reads it whole (it needs a terminated copy).
    const std::string literal(begin, end);
    return std::strtod(literal.c_str(), nullptr);
}

int JS_ToNumber(RValue* out, const RValue* value) {
    double d;
    switch (value->Kind()) {
        case kKindNumber:
        case kKindBool: d = value->real; break;
        case kKindInt32: d = double(value->v32); break;
        case kKindInt64: d = double(value->v64); break;
        case kKindString: d = JS_StringToNumber(RValue_StringText(value)); break;
        case kKindUndefined: d = NAN; break;
        case kKindNull: d = 0.0; break;
        case kKindObject: return value->obj ? ScriptObject_Hooks.objectToNumber(out, value->obj) : kJsCannotConvert;
        default: return kJsCannotConvert;
    }
    RValue_SetReal(out, d);
    return kJsConverted;
}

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
