// scriptobjects/math_object.cpp: Math: its constants and its eighteen functions.
#include "scriptobjects/math_object.h"

#include <cmath>

#include "core/object_base.h"
#include "library/random.h"
#include "scriptobjects/conversions.h"
#include "scriptobjects/native_helpers.h"
#include "scriptobjects/object_model.h"

namespace {

// False means the conversion threw; the callers then return at once and leave result as it was.
bool MathNumber(const RValue* value, double* d) { return JS_NumberOrThrow(value, d, "NoMessage"); }

// One-argument functions: NaN without an argument, later arguments ignored.
template <double (*F)(double)>
void Unary(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    double d = JS_NaN();
    if (argc > 0 && !MathNumber(&args[0], &d)) return;
    // argc is tested again so that F is not called without an argument: the answer is NaN whatever
    // F would make of it.
    JS_ReturnReal(result, argc > 0 ? F(d) : JS_NaN());
}

// These wrappers give the template one double-to-double function each; the std names are
// overloaded for other floating types.
double Abs(double d) { return std::fabs(d); }
double Acos(double d) { return std::acos(d); }
double Asin(double d) { return std::asin(d); }
double Atan(double d) { return std::atan(d); }
double Ceil(double d) { return std::ceil(d); }
double Cos(double d) { return std::cos(d); }
double Exp(double d) { return std::exp(d); }
double Floor(double d) { return std::floor(d); }
double Log(double d) { return std::log(d); }
double Sin(double d) { return std::sin(d); }
double Sqrt(double d) { return std::sqrt(d); }
double Tan(double d) { return std::tan(d); }

void Atan2(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    // With fewer than two arguments the answer is NaN at once, and a single argument is not even
    // converted, so it cannot throw.
    if (argc < 2) return JS_ReturnReal(result, JS_NaN());
    double y, x;
    if (!MathNumber(&args[0], &y) || !MathNumber(&args[1], &x)) return;
    // The first argument is y: atan2(1, 0) is half of pi, atan2(0, 1) is 0.
    JS_ReturnReal(result, std::atan2(y, x));
}

// Math.max (Larger) and Math.min: every argument converted; one NaN makes the result NaN.
template <bool Larger>
void Extreme(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    // The starting value loses to any other number and is also the answer without arguments: max()
    // gives -Infinity and min() gives Infinity.
    double best = Larger ? -INFINITY : INFINITY;
    for (int i = 0; i < argc; ++i) {
        double d;
        if (!MathNumber(&args[i], &d)) return;
        // Skips the comparison, not the conversion, so a later argument can still throw. max(3,
        // NaN, 5) goes 3, NaN and stays NaN.
        if (std::isnan(best)) continue;
        if (std::isnan(d) || (Larger ? d > best : d < best)) best = d;
    }
    JS_ReturnReal(result, best);
}

void Pow(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) return JS_ReturnReal(result, JS_NaN());
    double exponent, base;
    // The exponent is converted before the base, so if both conversions would throw, the
    // exponent's error is the one raised.
    if (!MathNumber(&args[1], &exponent) || !MathNumber(&args[0], &base)) return;
    JS_ReturnReal(result, MathObject_Pow(base, exponent));
}

void RandomReal(RValue* result, CInstance*, CInstance*, int, RValue*) { JS_ReturnReal(result, Random_Real(1.0)); }

void Round(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    double d = JS_NaN();
    if (argc > 0 && !MathNumber(&args[0], &d)) return;
    // No argument gives NaN, but an argument that is itself NaN goes through MathObject_Round and
    // gives -2147483648.
    JS_ReturnReal(result, argc > 0 ? MathObject_Round(d) : JS_NaN());
}

constexpr NativeMethodRow kMathFunctions[] = {
    {"abs", Unary<Abs>, 0},     {"acos", Unary<Acos>, 0},   {"asin", Unary<Asin>, 0},
    {"atan", Unary<Atan>, 0},   {"atan2", Atan2, 0},        {"ceil", Unary<Ceil>, 0},
    {"cos", Unary<Cos>, 0},     {"exp", Unary<Exp>, 0},     {"floor", Unary<Floor>, 0},
    {"log", Unary<Log>, 0},     {"max", Extreme<true>, 0},  {"min", Extreme<false>, 0},
    {"pow", Pow, 0},            {"random", RandomReal, 0},  {"round", Round, 0},
    {"sin", Unary<Sin>, 0},     {"sqrt", Unary<Sqrt>, 0},   {"tan", Unary<Tan>, 0},
};

struct MathConstant {
    const char* name;
    double value;
};
constexpr MathConstant kMathConstants[] = {
    {"E", 2.718281828459045},       {"LN10", 2.302585092994046},  {"LN2", 0.6931471805599453},
    {"LOG2E", 1.4426950408889634},  {"LOG10E", 0.4342944819032518}, {"PI", 3.141592653589793},
    {"SQRT1_2", 0.7071067811865476}, {"SQRT2", 1.4142135623730951},
};

}  // namespace

double MathObject_Pow(double base, double exponent) {
    // The C library gives 1 for these; the script rules give NaN.
    if (std::isnan(exponent)) return JS_NaN();
    // Covers 1 and -1 raised to either infinity.
    if (std::isinf(exponent) && std::fabs(base) == 1.0) return JS_NaN();
    // A NaN base with exponent 0 still gives 1 here.
    return std::pow(base, exponent);
}

double MathObject_Round(double d) {
    // Uses the current rounding mode, by default halves to the even neighbour: 2.5 gives 2 and 3.5
    // gives 4.
    const double r = std::nearbyint(d);
    // Tested before the cast, because converting NaN or an out-of-range double to int32_t is
    // undefined in C++. Such input gives the smallest 32-bit integer: 3000000000 becomes
    // -2147483648.
    if (std::isnan(r) || r < -2147483648.0 || r > 2147483647.0) return -2147483648.0;
    // The trip through an integer also drops the sign of zero: -0.4 gives 0, not -0.
    return double(int32_t(r));
}

void JS_InitMathObject() {
    VxObjectBase* math = JS_NewPlainObject();
    math->className = "Math";
    for (const MathConstant& c : kMathConstants) math->AddRealProperty(c.name, c.value, kAttrNone);
    JS_AddMethods(math, kMathFunctions, kAttrNone);
    // Without a global object Math is built but attached to nothing.
    if (GlobalScriptObject) GlobalScriptObject->AddObjectProperty("Math", math, kAttrNone);
}
