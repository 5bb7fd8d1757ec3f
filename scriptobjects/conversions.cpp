// scriptobjects/conversions.cpp: ToBoolean, ToString, ToPrimitive and [[DefaultValue]], ToObject and the integer conversions.
#include "scriptobjects/conversions.h"

#include <cmath>
#include <cstring>

#include "core/error_report.h"
#include "core/number_text.h"
#include "core/value_convert.h"
#include "scriptobjects/functions.h"
#include "scriptobjects/number_objects.h"
#include "scriptobjects/object_model.h"
#include "scriptobjects/properties.h"
#include "scriptobjects/string_objects.h"

namespace {

// Turns script values from one type to another and hands back a result code, so a failed or
// throwing conversion can travel up to the caller. Objects go through F_JS_ToPrimitive, which asks
// JS_Object_DefaultValue to call the object's own toString or valueOf; the primitive that comes
// back is then converted like a plain value. The 32-bit and 16-bit integer conversions share
// ToUint32Bits and differ only in how they read its bits. Output values must hold nothing on
// entry, because they are written without being released first.
bool IsPrimitiveKind(uint32_t k) {
    switch (k) {
        case kKindNumber: case kKindString: case kKindUndefined: case kKindInt32:
        case kKindInt64: case kKindNull: case kKindBool:
            return true;
        default:
            return false;
    }
}

// A Number, String or Boolean object around a primitive.
VxObjectBase* NewWrapper(const char* className, const RValue* primitive) {
    if (primitive->Kind() == kKindBool) return JS_NewBooleanObject(primitive->real != 0.0);
    if (JS_IsNumberKind(primitive->Kind())) return JS_NewNumberObject(JS_NumberValue(primitive));
    if (std::strcmp(className, "String") == 0) return JS_NewStringObject(primitive);
    VxObjectBase* object = JS_NewPlainObject();
    object->className = className;
    object->AddValueProperty("[[PrimitiveValue]]", primitive, kAttrNone);
    return object;
}

// Null means the kind has no wrapper; F_JS_ToObject and JS_ToObjectForCall use that as their test
// before calling NewWrapper. The three number kinds share one class.
const char* WrapperClass(uint32_t kind) {
    switch (kind) {
        case kKindNumber: case kKindInt32: case kKindInt64: return "Number";
        case kKindString: return "String";
        case kKindBool: return "Boolean";
        default: return nullptr;
    }
}

// Doubles whose value is an integer from ToNumber, then sign(x) x floor(|x|) modulo 2^32.
int ToUint32Bits(const RValue* value, uint32_t* bits) {
    // A result code other than kJsConverted leaves *bits unwritten, so callers must return before
    // reading it.
    RValue n;
    JS_SetUnset(&n);
    if (const int r = JS_ToNumber(&n, value); r != kJsConverted) return r;
    const double d = n.Kind() == kKindNumber ? n.real : 0.0;
    // NaN, the infinities and both zeros become 0 here, which also keeps them away from fmod and
    // the integer cast below.
    if (JS_IsNonFinite(d) || d == 0) {
        *bits = 0;
        return kJsConverted;
    }
    // The fraction is dropped before the modulo, and fmod keeps the sign, so m lies strictly
    // between -2^32 and 2^32. Adding 2^32 to a negative m brings it into unsigned range: -3.5
    // becomes -3, then 4294967293. Likewise 4294967301 becomes 5.
    const double m = std::fmod(std::trunc(d), 4294967296.0);
    *bits = uint32_t(int64_t(m < 0 ? m + 4294967296.0 : m));
    return kJsConverted;
}

}  // namespace

// Built from its bits so that the NaN has one fixed pattern; memcpy moves the bits without
// breaking the aliasing rules.
double JS_NaN() {
    const uint64_t bits = 0x7FFFFFFFFFFFFFFFull;
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// Looks at the exponent bits alone, so the sign and the NaN payload do not matter.
bool JS_IsNonFinite(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return (bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull;
}

bool JS_ToBoolean(const RValue* value) {
    switch (value->Kind()) {
        case kKindNumber: case kKindInt32: case kKindInt64: {
            const double d = JS_NumberValue(value);
            // Zero of either sign and NaN are false; other numbers, the infinities included, are
            // true.
            return !(d == 0 || std::isnan(d));
        }
        case kKindString: {
            // Only the length counts: the string "0" is true, while a null text pointer is false
            // like an empty string.
            const char* text = RValue_StringText(value);
            return text && *text;
        }
        case kKindObject: return true;
        case kKindBool: return value->real != 0.0;
        case kKindUndefined: case kKindNull: return false;
        default:
            Error_Fatal("unhandled type (%d) for JS_ToBoolean", int(value->Kind()));
            return false;
    }
}

int JS_ToString(RValue* out, const RValue* value) {
    switch (value->Kind()) {
        case kKindNumber: case kKindInt32: case kKindInt64: {
            const double d = JS_NumberValue(value);
            char text[256];
            // NaN, the infinities and zero get their fixed spellings here, so the formatter sees
            // only finite, nonzero numbers. Comparing with 0 also catches negative zero, which is
            // written "0" without a sign.
            if (std::isnan(d)) {
                std::strcpy(text, "NaN");
            } else if (std::isinf(d)) {
                std::strcpy(text, d < 0 ? "-Infinity" : "Infinity");
            } else if (d == 0) {
                std::strcpy(text, "0");
            } else {
                Dtoa_FormatShortest(text, &d, 0, sizeof text);
            }
            RValue_InitString(out, text);
            out->flags = 0;
            return kJsConverted;
        }
        case kKindString:
            out->CopyFrom(*value);
            out->flags = 0;
            return kJsConverted;
        case kKindUndefined: RValue_InitString(out, "undefined"); break;
        case kKindNull: RValue_InitString(out, "null"); break;
        case kKindBool: RValue_InitString(out, value->real != 0.0 ? "true" : "false"); break;
        case kKindObject: {
            RValue primitive;
            JS_SetUnset(&primitive);
            // The recursion below goes one level deep, since a successful F_JS_ToPrimitive never
            // yields an object. When it fails, out is left alone and the code is passed up;
            // primitive is released either way.
            int r = F_JS_ToPrimitive(&primitive, value, kHintString);
            if (r == kJsConverted) r = JS_ToString(out, &primitive);
            RValue_FreeIfNeeded(&primitive);
            return r;
        }
        default: RValue_InitString(out, "[[unknown]]"); break;
    }
    out->flags = 0;
    return kJsConverted;
}

int F_JS_ToPrimitive(RValue* out, const RValue* value, int hint) {
    const uint32_t k = value->Kind();
    if (IsPrimitiveKind(k)) {
        out->CopyFrom(*value);
        return kJsConverted;
    }
    // A game instance has no methods to ask; where a number is wanted it is its id.
    if (int32_t id; hint != kHintString && Value_InstanceId(value, &id)) {
        // This holds for kHintNone as well as the number hints, since only the string hint is kept
        // out.
        RValue_SetReal(out, id);
        return kJsConverted;
    }
    // An object value with a null pointer does not pass this test and ends in the fatal error
    // below.
    if (k == kKindObject && value->obj) return JS_Object_DefaultValue(value->obj, out, hint);
    Error_Fatal("unhandled type for F_JS_ToPrimitive (%d)", int(k));
    return kJsCannotConvert;
}

// Tries toString and valueOf in the order the hint asks for and takes the first primitive result.
// With a number hint, a valueOf that returns an object is passed over and toString is called next.
// If neither gives a primitive the answer is kJsCannotConvert and out is not written.
int JS_Object_DefaultValue(VxObjectBase* object, RValue* out, int hint) {
    bool stringFirst;
    if (hint == kHintString) {
        stringFirst = true;
    } else if (hint == int(kKindNumber) || hint == int(kKindInt32) || hint == int(kKindInt64)) {
        stringFirst = false;
    } else {
        // Without a string or number hint a Date prefers its text and other objects prefer
        // valueOf.
        stringFirst = JS_HasClass(object, "Date");
    }
    const char* order[2] = {stringFirst ? "toString" : "valueOf", stringFirst ? "valueOf" : "toString"};
    for (const char* name : order) {
        RValue method;
        JS_SetUnset(&method);
        if (const int r = JS_Get(object, &method, name); r != kJsConverted) return r;
        // A property that is missing or is not a function is no error; the loop goes on to the
        // other name.
        if (JS_IsObjectValue(&method) && method.obj->objectKind == kObjectKindFunction) {
            RValue result;
            // Undefined counts as a primitive, so a method that leaves its result untouched ends
            // the search with undefined.
            RValue_SetUndefined(&result);
            const int r = JS_CallFunction(object, &result, static_cast<CScriptRef*>(method.obj), 0, nullptr);
            if (r == kJsExceptionRaised) {
                RValue_FreeIfNeeded(&result);
                return r;
            }
            // On success the result is handed to out without a release, so the caller now owns it;
            // an object result is released before the next name is tried.
            if (IsPrimitiveKind(result.Kind())) {
                *out = result;
                return kJsConverted;
            }
            RValue_FreeIfNeeded(&result);
        }
        RValue_FreeIfNeeded(&method);
    }
    return kJsCannotConvert;
}

// Undefined and null have no object form and return kJsCannotConvert, leaving it to the caller to
// raise an error. An object comes back as itself, not wrapped again.
int F_JS_ToObject(RValue* out, const RValue* value) {
    const uint32_t k = value->Kind();
    if (const char* className = WrapperClass(k)) {
        JS_SetObject(out, NewWrapper(className, value));
        return kJsConverted;
    }
    if (k == kKindObject) {
        out->CopyFrom(*value);
        return kJsConverted;
    }
    if (k == kKindUndefined || k == kKindNull) return kJsCannotConvert;
    Error_Fatal("unhandled type (%d) for F_JS_ToObject", int(k));
    return kJsCannotConvert;
}

int JS_ToObjectForCall(RValue* out, VxObjectBase*, VxObjectBase*, int, const RValue* value) {
    const uint32_t k = value->Kind();
    if (k == kKindUndefined || k == kKindNull) return kJsCannotConvert;
    if (k == kKindObject) {
        out->CopyFrom(*value);
        return kJsConverted;
    }
    // An int64 gets no wrapper here, unlike in F_JS_ToObject, and goes on to the fatal error.
    if (k != kKindInt64) {
        if (const char* className = WrapperClass(k)) {
            JS_SetObject(out, NewWrapper(className, value));
            return kJsConverted;
        }
    }
    Error_Fatal("Calling ToObject on an unhandled type %d", int(k));
    return kJsConverted;
}

int JS_ObjectToNumber(RValue* out, VxObjectBase* object) {
    RValue holder, primitive;
    JS_SetObject(&holder, object);
    JS_SetUnset(&primitive);
    // Because the result is a primitive, the JS_ToNumber call below does not come back into this
    // hook for the same object.
    int r = F_JS_ToPrimitive(&primitive, &holder, kHintNumber);
    if (r == kJsConverted) r = JS_ToNumber(out, &primitive);
    RValue_FreeIfNeeded(&primitive);
    return r;
}

double JS_ToInteger(const RValue* value) {
    RValue n;
    JS_SetUnset(&n);
    // A failed conversion gives 0, the same as a real zero, because this function has no result
    // code to return.
    if (JS_ToNumber(&n, value) != kJsConverted || n.Kind() != kKindNumber) return 0.0;
    const double d = n.real;
    if (std::isnan(d)) return 0.0;
    // Infinities and signed zero pass through unchanged; the rest is cut towards zero, so 2.7
    // gives 2 and -2.7 gives -2.
    if (std::isinf(d) || d == 0) return d;
    return std::trunc(d);
}

int JS_ToInt32(RValue* out, const RValue* value) {
    uint32_t bits;
    if (const int r = ToUint32Bits(value, &bits); r != kJsConverted) return r;
    // Reading the same bits as signed wraps the upper half to negative numbers: 3000000000 becomes
    // -1294967296.
    RValue_SetReal(out, double(int32_t(bits)));
    return kJsConverted;
}

int JS_ToUint32(RValue* out, const RValue* value) {
    uint32_t bits;
    if (const int r = ToUint32Bits(value, &bits); r != kJsConverted) return r;
    RValue_SetReal(out, double(bits));
    return kJsConverted;
}

int JS_ToUint16(RValue* out, const RValue* value) {
    uint32_t bits;
    if (const int r = ToUint32Bits(value, &bits); r != kJsConverted) return r;
    // Keeping the low 16 bits is the same as modulo 65536: 65537 gives 1 and -1 gives 65535.
    RValue_SetReal(out, double(bits & 0xFFFF));
    return kJsConverted;
}
