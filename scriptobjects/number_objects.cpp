// scriptobjects/number_objects.cpp: Boolean and Number: constructors, prototypes, and the number-to-text methods.
#include "scriptobjects/number_objects.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/script_object_services.h"
#include "scriptobjects/conversions.h"
#include "scriptobjects/exceptions.h"
#include "scriptobjects/native_helpers.h"
#include "scriptobjects/object_model.h"

namespace {

// Wraps bools and numbers in script objects and turns them back into values and text. A wrapper is
// a plain object with a class name, a shared prototype and its value in the internal
// "[[PrimitiveValue]]" property, which the prototype methods read back from "this". Fixed,
// exponential and precision text comes from snprintf, plain decimal text from the general string
// conversion, and text in another radix from Number_RadixText. The init functions set the two
// prototype pointers; a wrapper made while its pointer is null inherits from JS_ObjectPrototype
// instead.
VxObjectBase* BooleanPrototype = nullptr;
VxObjectBase* NumberPrototype = nullptr;

// Indexed by digit value, so 10 gives 'a' and 35 gives 'z'; a radix above 36 would read past the
// digits.
constexpr char kRadixDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr size_t kRadixTextSize = 1280;

VxObjectBase* NewWrapper(VxObjectBase* prototype, const char* className, const RValue* primitive) {
    VxObjectBase* object = JS_NewPlainObject();
    object->prototype = prototype ? prototype : JS_ObjectPrototype;
    object->className = className;
    object->AddValueProperty("[[PrimitiveValue]]", primitive, kAttrNone);
    return object;
}

// Goes through JS_ToString so that the text matches what an ordinary string conversion of the same
// number gives.
void ReturnNumberText(RValue* result, double d) {
    RValue n;
    RValue_SetReal(&n, d);
    RValue_FreeIfNeeded(result);
    JS_ToString(result, &n);
}

// ---- Boolean ----------------------------------------------------------------------------------------

bool BooleanArgument(int argc, RValue* args) { return argc > 0 && JS_ToBoolean(&args[0]); }

void BooleanCall(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    JS_ReturnBool(result, BooleanArgument(argc, args));
}

void BooleanConstruct(RValue* result, CScriptRef*, VxObjectBase*, int argc, RValue* args) {
    JS_ReturnObjectValue(result, JS_NewBooleanObject(BooleanArgument(argc, args)));
}

void BooleanToString(RValue* result, CInstance* self, CInstance*, int, RValue*) {
    VxObjectBase* o = JS_ThisObject(self);
    if (!JS_HasClass(o, "Boolean")) return JS_ThrowTypeError("Boolean.toString : object is not a Boolean");
    const RValue* v = JS_PrimitiveValue(o);
    // A Boolean object without a stored value still gets a text instead of a throw; BooleanValueOf
    // reports false for the same object.
    JS_ReturnText(result, !v ? "unknown-bool" : JS_ToBoolean(v) ? "true" : "false");
}

void BooleanValueOf(RValue* result, CInstance* self, CInstance*, int, RValue*) {
    VxObjectBase* o = JS_ThisObject(self);
    if (!JS_HasClass(o, "Boolean")) return JS_ThrowTypeError("Boolean.valueOf : object is not a Boolean");
    const RValue* v = JS_PrimitiveValue(o);
    JS_ReturnBool(result, v && JS_ToBoolean(v));
}

// ---- Number -----------------------------------------------------------------------------------------

// Argument 0's number (0 without one); false after a throw.
bool NumberArgument(int argc, RValue* args, double* d) {
    *d = 0.0;
    // With no argument the test stops at argc and 0 stands, so Number() gives 0, while an explicit
    // undefined goes through the conversion.
    return argc < 1 || JS_NumberOrThrow(&args[0], d, "Could not convert to a number");
}

void NumberCall(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    double d;
    // After a failed conversion the result is left untouched, because the exception is already
    // pending.
    if (NumberArgument(argc, args, &d)) JS_ReturnReal(result, d);
}

void NumberConstruct(RValue* result, CScriptRef*, VxObjectBase*, int argc, RValue* args) {
    double d;
    if (NumberArgument(argc, args, &d)) JS_ReturnObjectValue(result, JS_NewNumberObject(d));
}

// "this" of class "Number" and its value; TypeError with the message otherwise.
bool NumberThis(CInstance* self, double* d, const char* message) {
    VxObjectBase* o = JS_ThisObject(self);
    // The class is tested before the value is looked up, so another object that carries a
    // "[[PrimitiveValue]]", such as a Boolean wrapper, is refused here.
    const RValue* v = JS_HasClass(o, "Number") ? JS_PrimitiveValue(o) : nullptr;
    if (!v) {
        JS_ThrowTypeError(message);
        return false;
    }
    *d = JS_NumberValue(v);
    return true;
}

// The formatting methods read the primitive value of any object that has one.
bool FormatThis(CInstance* self, double* d) {
    const RValue* v = JS_PrimitiveValue(JS_ThisObject(self));
    // Only the kind of the stored value matters, not the class: a Boolean wrapper passes, a
    // wrapper around a string does not.
    if (!v || !(JS_IsNumberKind(v->Kind()) || v->Kind() == kKindBool)) {
        JS_ThrowTypeError("NoMessage");
        return false;
    }
    *d = JS_NumberValue(v);
    return true;
}

void NumberToString(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    double d;
    if (!NumberThis(self, &d, "Cannot use Number.prototype.toString on an object which is not of type Number.")) return;
    double radix = 10.0;
    if (argc == 1 && args[0].Kind() != kKindUndefined) radix = JS_ToInteger(&args[0]);
    // Converting the argument can raise an exception, and then the radix means nothing, so this
    // test has to come before the range checks.
    if (JS_ExceptionUnwinding()) return;
    if (radix == 10.0 || std::isinf(radix)) return ReturnNumberText(result, d);
    if (radix < 2 || radix > 36)
        return JS_ThrowRangeError("Number.prototype.toString radix must be between 2 and 36 inclusive.");
    // The cast is exact: the radix is a whole number between 2 and 36 by now, and 10 has already
    // left through the general conversion.
    JS_ReturnText(result, Number_RadixText(d, int(radix)).c_str());
}

void NumberToLocaleString(RValue* result, CInstance* self, CInstance*, int, RValue*) {
    double d;
    if (NumberThis(self, &d, "NoMessage")) ReturnNumberText(result, d);
}

void NumberValueOf(RValue* result, CInstance* self, CInstance*, int, RValue*) {
    double d;
    if (NumberThis(self, &d, "NoMessage")) JS_ReturnReal(result, d);
}

// A digit count in 0 .. 20 (low .. 20), RangeError with the message otherwise.
bool DigitCount(const RValue* value, double low, const char* message, int* count) {
    // The conversion drops any fraction before the range test, so 2.9 counts as 2 digits. The
    // lower bound is the caller's: 0 for toFixed and toExponential, 1 for toPrecision.
    const double n = JS_ToInteger(value);
    if (JS_ExceptionUnwinding()) return false;
    if (n < low || n > 20) {
        JS_ThrowRangeError(message);
        return false;
    }
    *count = int(n);
    return true;
}

void NumberToFixed(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    double d;
    if (!FormatThis(self, &d)) return;
    int digits = 0;
    if (argc > 0 && !DigitCount(&args[0], 0, "Number.prototype.toFixed fraction digits should be >= 1 and <= 20", &digits))
        return;
    // NaN needs its own test, since comparing it with 1e21 is false and it would reach snprintf,
    // which has its own spelling for it.
    if (std::isnan(d)) return JS_ReturnText(result, "NaN");
    // Large magnitudes of either sign (infinities too) keep their shortest text rather than a printf expansion.
    if (std::fabs(d) >= 1e21) return ReturnNumberText(result, d);
    // Large enough for the longest case: below 1e21 there are at most 21 integer digits, and a
    // sign, the point and 20 fraction digits make 43 characters.
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, d);
    JS_ReturnText(result, text);
}

void NumberToExponential(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    double d;
    if (!FormatThis(self, &d)) return;
    // Used when no digit count is given or it is undefined: 12345 then becomes "1.23450e+04".
    int digits = 5;
    if (argc > 0 && args[0].Kind() != kKindUndefined &&
        !DigitCount(&args[0], 0, "Number.prototype.toExponential fraction digits should be >= 1 and <= 20", &digits))
        return;
    // Infinities and NaN take the script spelling from the general conversion, not the one printf
    // uses.
    if (std::isnan(d) || std::isinf(d)) return ReturnNumberText(result, d);
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", digits, d);
    JS_ReturnText(result, text);
}

void NumberToPrecision(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    double d;
    if (!FormatThis(self, &d)) return;
    // Without a precision the method gives the same text as toString in radix 10.
    if (argc < 1 || args[0].Kind() == kKindUndefined) return ReturnNumberText(result, d);
    int precision = 0;
    if (!DigitCount(&args[0], 1, "Number.prototype.toPrecision fraction digits should be > 1 and <= 20", &precision))
        return;
    if (std::isnan(d) || std::isinf(d)) return ReturnNumberText(result, d);
    // Much larger than the other buffers because the "%f" pass below writes out the integer digits
    // in full, up to 309 of them for the largest double, plus sign, point and padding.
    char text[400];
    const int length = std::snprintf(text, sizeof text, "%.*g", precision, d);
    // "%g" drops trailing zeros, so a short whole number is formatted again with zeros as padding.
    // For 5 with precision 3 the first text is "5", length 1, and the second pass asks for 3 - 1 =
    // 2 decimals, giving "5.00".
    if (precision > length && !std::strchr(text, '.')) std::snprintf(text, sizeof text, "%.*f", precision - length, d);
    JS_ReturnText(result, text);
}

constexpr NativeMethodRow kBooleanMethods[] = {
    {"toString", BooleanToString, 0},
    {"valueOf", BooleanValueOf, 0},
};

constexpr NativeMethodRow kNumberMethods[] = {
    {"toString", NumberToString, 0},
    {"toLocaleString", NumberToLocaleString, 0},
    {"valueOf", NumberValueOf, 0},
    {"toFixed", NumberToFixed, 1},
    {"toExponential", NumberToExponential, 1},
    {"toPrecision", NumberToPrecision, 1},
};

}  // namespace

std::string Number_RadixText(double value, int radix) {
    if (std::isnan(value)) return "NaN";
    // Infinity must not reach the digit loop, where fmod of it is NaN and cannot be used as a
    // table index.
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    std::string text;
    text.reserve(64);
    // Negative zero does not compare below 0, so it is written without a sign.
    if (value < 0) text += '-';
    const double magnitude = std::fabs(value);
    double whole = std::floor(magnitude);
    double fraction = magnitude - whole;
    // The integer digits come least significant first; a double has at most 1024 of them.
    char reversed[1100];
    int count = 0;
    // Runs at least once, so a whole part of 0 still gives a digit: 0.5 in radix 2 becomes "0.1".
    do {
        const double digit = std::fmod(whole, radix);
        reversed[count++] = kRadixDigits[int(digit)];
        // Taking the digit off first leaves a multiple of the radix to divide: 255 - 15 = 240, and
        // 240 / 16 = 15 is the next whole part.
        whole = std::floor((whole - digit) / radix);
    } while (whole >= 1 && count < int(sizeof reversed));
    while (count > 0 && text.size() < kRadixTextSize - 1) text += reversed[--count];
    if (fraction != 0 && text.size() < kRadixTextSize - 1) {
        text += '.';
        // Many fractions have a long expansion in the chosen radix, so the size limit ends the
        // loop when the fraction has not reached 0 by then.
        while (fraction != 0 && text.size() < kRadixTextSize - 1) {
            fraction *= radix;
            // The fraction is below 1 before the multiplication, so the truncated product is a
            // valid digit from 0 to radix - 1.
            const int digit = int(fraction);
            text += kRadixDigits[digit];
            fraction -= digit;
        }
    }
    return text;
}

VxObjectBase* JS_NewBooleanObject(bool value) {
    RValue v;
    JS_SetBool(&v, value);
    return NewWrapper(BooleanPrototype, "Boolean", &v);
}

VxObjectBase* JS_NewNumberObject(double value) {
    RValue v;
    RValue_SetReal(&v, value);
    return NewWrapper(NumberPrototype, "Number", &v);
}

void JS_InitBooleanObject() {
    VxObjectBase* prototype = JS_NewPlainObject();
    prototype->className = "Boolean";
    // The prototype is itself a Boolean holding false, so toString and valueOf work when called
    // directly on it.
    prototype->AddBoolProperty("[[PrimitiveValue]]", false, kAttrNone);
    JS_AddMethods(prototype, kBooleanMethods, kAttrNone);
    // From here on new wrappers inherit from this prototype; the constructor is made afterwards,
    // so script cannot reach it before the pointer is set.
    BooleanPrototype = prototype;
    JS_MakeConstructor("Boolean", prototype, BooleanCall, BooleanConstruct, 0);
}

void JS_InitNumberObject() {
    VxObjectBase* prototype = JS_NewPlainObject();
    prototype->className = "Number";
    // As with Boolean, the prototype is a valid "this" for its own methods, with the value 0.
    prototype->AddRealProperty("[[PrimitiveValue]]", 0.0, kAttrNone);
    JS_AddMethods(prototype, kNumberMethods, kAttrHidden);
    NumberPrototype = prototype;
    CScriptRef* number = JS_MakeConstructor("Number", prototype, NumberCall, NumberConstruct, 0);
    number->prototype = JS_ObjectPrototype;
    number->AddRealProperty("MAX_VALUE", DBL_MAX, kAttrNone);
    // The smallest positive double, a subnormal; DBL_MIN is only the smallest normalized one and
    // is far larger.
    number->AddRealProperty("MIN_VALUE", 5e-324, kAttrNone);
    number->AddRealProperty("NaN", JS_NaN(), kAttrNone);
    number->AddRealProperty("NEGATIVE_INFINITY", -INFINITY, kAttrNone);
    number->AddRealProperty("POSITIVE_INFINITY", INFINITY, kAttrNone);
}

// Only drops the pointers and releases no object. A wrapper made afterwards falls back to
// JS_ObjectPrototype until the init functions run again.
void JS_ForgetNumberObjects() {
    BooleanPrototype = nullptr;
    NumberPrototype = nullptr;
}
