// library/math_builtins.cpp: the math built-ins and RegisterMathFunctions, which registers the whole family in its order.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/argument_fetch.h"
#include "core/builtin_quick.h"
#include "core/error_report.h"
#include "library/math_family.h"
#include "library/math_routines.h"

namespace {

// ---- Double precision ------------------------------------------------------------------------------

template <double (*Fn)(double)>
void Real1(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    // The zero is written before args is read, so a call with no argument still leaves a real. It
    // also means result must not share storage with args[0], whose value would be gone by the next
    // line.
    RValue_SetReal(result, 0.0);
    // Fn is a template argument, so each wrapped function gets its own instantiation with the
    // common built-in signature, and the table below can hold it as an ordinary function pointer.
    if (argc >= 1) RValue_SetReal(result, Fn(Argument_GetReal(args, 0)));
}

// The two-argument form of Real1. Both arguments must be present, since one alone leaves the 0 and
// Fn is not called. C++ does not fix which of the two is fetched first.
template <double (*Fn)(double, double)>
void Real2(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0.0);
    if (argc >= 2) RValue_SetReal(result, Fn(Argument_GetReal(args, 0), Argument_GetReal(args, 1)));
}

// The three-argument form, used for clamp and lerp, with the same rule that too few arguments give
// 0.
template <double (*Fn)(double, double, double)>
void Real3(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0.0);
    if (argc >= 3)
        RValue_SetReal(result, Fn(Argument_GetReal(args, 0), Argument_GetReal(args, 1), Argument_GetReal(args, 2)));
}

double Abs(double x) { return std::fabs(x); }
// Rounds towards negative infinity, so -2.5 gives -3, where a cast to an integer would give -2.
double Floor(double x) { return std::floor(x); }
double Ceil(double x) { return std::ceil(x); }
// Both comparisons fail for NaN as well as for zero, so NaN yields 0 here instead of passing
// through.
double Sign(double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }
// The fraction keeps the sign of x, because trunc rounds towards zero: -2.75 gives -2.75 - (-2) =
// -0.75. An infinity gives NaN, being infinity minus infinity.
double Frac(double x) { return x - std::trunc(x); }
double Sqr(double x) { return x * x; }
double Exp(double x) { return std::exp(x); }
// Nothing is reported for arguments outside the domain: 0 gives negative infinity and a negative
// number gives NaN. Log2, Log10 and LogN rely on the library logarithms in the same way.
double Ln(double x) { return std::log(x); }
// A quotient of natural logarithms, so the last bits can differ from what std::log2 would return.
// A change of method could alter results that scripts compare exactly.
double Log2(double x) { return std::log(x) / std::log(2.0); }
double Log10(double x) { return std::log10(x); }
// Works in double throughout, while Degrees further down first narrows its argument to float. The
// two are therefore not interchangeable.
double RadToDeg(double x) { return x * 180.0 / kMathPi; }
// Follows pow: an exponent of 0 gives 1 for any base, and a negative base with a fractional
// exponent gives NaN, with no report.
double Power(double x, double y) { return std::pow(x, y); }
// The base comes first: n = 2 and x = 8 gives ln 8 / ln 2, about 3. A base of 1 divides by zero,
// so x = 8 then gives infinity.
double LogN(double n, double x) { return std::log(x) / std::log(n); }
// The lower bound is applied first and the upper one last, so hi wins when the bounds are crossed:
// x = 5, lo = 10, hi = 0 goes to 10 and then to 0. A NaN x stays NaN, because std::max and
// std::min return their first argument when the comparison fails.
double Clamp(double x, double lo, double hi) { return std::min(std::max(x, lo), hi); }
// t is not limited to 0 .. 1, so values outside it extrapolate: a = 10, b = 20, t = 1.5 gives 10 +
// 1.5 * 10 = 25. Rounding in b - a can make t = 1 miss b by a little.
double Lerp(double a, double b, double t) { return a + t * (b - a); }

void F_Sqrt(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    // This 0 is also what remains in result after a negative argument has been reported.
    RValue_SetReal(result, 0.0);
    if (argc < 1) return;
    const double x = Argument_GetReal(args, 0);
    // NaN and negative zero are not below 0, so both go on to std::sqrt, which returns them as
    // they are.
    if (x < 0) {
        Error_BuildReport("Cannot apply sqrt to negative number.", 0);
        return;
    }
    RValue_SetReal(result, std::sqrt(x));
}

// F_Sqrt for a number, which reports only below 0.
bool QuickSqrt(RValue* result, RValue* args) {
    // The kind is checked before the fetch, so values of other kinds are left to F_Sqrt and its
    // conversion. On either false return, result has not been touched.
    if (args[0].Kind() != kKindNumber) return false;
    const double x = Argument_GetReal(args, 0);
    // A negative number is declined here without a message, which keeps the error report in F_Sqrt
    // alone.
    if (x < 0) return false;
    RValue_SetReal(result, std::sqrt(x));
    return true;
}

// Takes any number of arguments, as its row's count of -1 allows. Arguments 1, 2 and 6 sum to 9
// and give 9 / 3 = 3.
void F_Mean(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    double sum = 0;
    for (int i = 0; i < argc; ++i) sum += Argument_GetReal(args, i);
    // The test on argc avoids 0 / 0, which would give NaN for a call without arguments.
    RValue_SetReal(result, argc > 0 ? sum / argc : 0.0);
}

// Sorts the arguments and picks one of them, so the result is a value that was passed in, never an
// average of two.
void F_Median(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0.0);
    // Without this return, values would be empty and the index argc / 2 = 0 would read past its
    // end.
    if (argc <= 0) return;
    // The sort works on a copy of the numbers, so the caller's args keep their order.
    std::vector<double> values(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i) values[size_t(i)] = Argument_GetReal(args, i);
    // A total order, NaN last, so that a text argument reading as NaN cannot upset the sort.
    std::sort(values.begin(), values.end(),
              [](double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); });
    // For an even count this is the upper of the two middle values: 1, 2, 3, 4 picks index 2,
    // which holds 3. NaN arguments still count towards the position, so 1, NaN, NaN gives NaN.
    RValue_SetReal(result, values[size_t(argc / 2)]);
}

// min and min3 share this function, as max and max3 share the next. The count limits stand in
// their table rows, and the final flag picks the largest instead of the smallest.
void F_Min(RValue* result, CInstance*, CInstance*, int argc, RValue* args) { Math_MinMaxOf(result, argc, args, false); }
void F_Max(RValue* result, CInstance*, CInstance*, int argc, RValue* args) { Math_MinMaxOf(result, argc, args, true); }

// The result parameter is unnamed because this built-in writes none, so whatever the caller put
// there before the call remains.
void F_MathSetEpsilon(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc >= 1) Math_SetEpsilon(Argument_GetReal(args, 0));
}

void F_MathGetEpsilon(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, MathEpsilon); }

// ---- Single precision: trigonometry ------------------------------------------------------------------

float Radians(float degrees) { return float(double(degrees) * kMathPi / 180.0); }
// The radians are narrowed to float before the conversion, so the result carries single-precision
// error although it is a double. For atan(1), the float nearest pi / 4 converts to about
// 45.00000125, not 45.
double Degrees(double radians) { return double(float(radians)) * 180.0 / kMathPi; }

// The argument arrives as a float but the sine is computed and returned in double. Only the input
// is rounded to single precision, here and in the functions that follow.
double Sin(float x) { return std::sin(double(x)); }
double Cos(float x) { return std::cos(double(x)); }
// No float equals pi / 2 exactly, so the pole is not hit: the nearest float lies just above it and
// gives about -2.29e7, large but finite.
double Tan(float x) { return std::tan(double(x)); }
// Radians rounds to float, so exact angles miss their exact sines: 180 becomes 3.14159274, whose
// sine is about -8.7e-8. Trig1 passes such values through Math_SnapTrig before they reach the
// script.
double DSin(float x) { return std::sin(double(Radians(x))); }
double DCos(float x) { return std::cos(double(Radians(x))); }
double DTan(float x) { return std::tan(double(Radians(x))); }
double ArcTan(float x) { return std::atan(double(x)); }
// Degrees is applied inside, so Trig1 snaps the value in degrees, the unit the script receives.
double DArcTan(float x) { return Degrees(std::atan(double(x))); }

// The single-precision counterpart of Real1: the argument is fetched as a float and the result
// goes through Math_SnapTrig. Functions given to it must take a float, which keeps those for Real1
// from being used here by mistake.
template <double (*Fn)(float)>
void Trig1(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0.0);
    if (argc >= 1) RValue_SetReal(result, Math_SnapTrig(Fn(Argument_GetFloat(args, 0))));
}

// arcsin, arccos and their degree forms refuse arguments outside -1 .. 1.
template <bool Cosine, bool InDegrees>
void InverseTrig(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0.0);
    if (argc < 1) return;
    const float x = Argument_GetFloat(args, 0);
    // The bounds themselves are accepted. NaN fails both comparisons, so it is not reported and
    // comes out of acos or asin as NaN.
    if (x < -1.0f || x > 1.0f) {
        // The degree forms use the same two messages, so the text does not show whether arccos or
        // darccos was called. The result stays at the 0 set above.
        Error_BuildReport(Cosine ? "Error in function arccos()." : "Error in function arcsin().", 0);
        return;
    }
    // acos gives 0 .. pi and asin gives -pi/2 .. pi/2. Cosine is a compile-time constant, so each
    // instantiation settles on one of them.
    const double r = Cosine ? std::acos(double(x)) : std::asin(double(x));
    // Conversion comes before snapping, so Math_SnapTrig sees the number in the unit that is
    // returned. Swapping the two would apply it to radians for the degree forms.
    RValue_SetReal(result, Math_SnapTrig(InDegrees ? Degrees(r) : r));
}

// The vertical part is the first argument and the horizontal part the second, as in std::atan2,
// and their signs select the quadrant: 1 and -1 give 3 * pi / 4, or about 135 in degrees.
template <bool InDegrees>
void ArcTan2(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0.0);
    if (argc < 2) return;
    const double r = std::atan2(double(Argument_GetFloat(args, 0)), double(Argument_GetFloat(args, 1)));
    RValue_SetReal(result, Math_SnapTrig(InDegrees ? Degrees(r) : r));
}

// ---- Single precision: vectors and containment -------------------------------------------------------

template <int N>
bool Floats(int argc, RValue* args, float (&out)[N]) {
    // N is deduced from the caller's array, so the size declared there is also the number of
    // arguments required. On false, nothing in out has been written and it must not be read.
    if (argc < N) return false;
    for (int i = 0; i < N; ++i) out[i] = Argument_GetFloat(args, i);
    return true;
}

// The pattern for the wrappers below: f is uninitialised until Floats succeeds, and the
// conditional calls the routine only then. Too few arguments give 0. The size of f must match the
// highest index used.
void F_PointDistance(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    float f[4];
    RValue_SetReal(result, Floats(argc, args, f) ? Math_PointDistance(f[0], f[1], f[2], f[3]) : 0.0);
}
void F_PointDistance3d(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    float f[6];
    RValue_SetReal(result, Floats(argc, args, f) ? Math_PointDistance3d(f[0], f[1], f[2], f[3], f[4], f[5]) : 0.0);
}
void F_PointDirection(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    float f[4];
    RValue_SetReal(result, Floats(argc, args, f) ? Math_PointDirection(f[0], f[1], f[2], f[3]) : 0.0);
}
void F_LengthDirX(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    float f[2];
    RValue_SetReal(result, Floats(argc, args, f) ? Math_LengthDirX(f[0], f[1]) : 0.0);
}
void F_LengthDirY(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    float f[2];
    RValue_SetReal(result, Floats(argc, args, f) ? Math_LengthDirY(f[0], f[1]) : 0.0);
}
void F_AngleDifference(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    float f[2];
    RValue_SetReal(result, Floats(argc, args, f) ? Math_AngleDifference(f[0], f[1]) : 0.0);
}
void F_DotProductNormalised(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    float f[4];
    RValue_SetReal(result, Floats(argc, args, f) ? Math_DotProductNormalised(f[0], f[1], f[2], f[3]) : 0.0);
}
void F_DotProductNormalised3d(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    float f[6];
    RValue_SetReal(result,
                   Floats(argc, args, f) ? Math_DotProductNormalised3d(f[0], f[1], f[2], f[3], f[4], f[5]) : 0.0);
}

// Fetches doubles, where the normalised forms go through Floats and lose precision beyond a float.
// The vectors come one after the other, so 1, 2, 3, 4 gives 1 * 3 + 2 * 4 = 11.
void F_DotProduct(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0.0);
    if (argc < 4) return;
    RValue_SetReal(result, Argument_GetReal(args, 0) * Argument_GetReal(args, 2) +
                               Argument_GetReal(args, 1) * Argument_GetReal(args, 3));
}
// The second vector starts at argument 3, so 1 to 6 give 1 * 4 + 2 * 5 + 3 * 6 = 32.
void F_DotProduct3d(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0.0);
    if (argc < 6) return;
    RValue_SetReal(result, Argument_GetReal(args, 0) * Argument_GetReal(args, 3) +
                               Argument_GetReal(args, 1) * Argument_GetReal(args, 4) +
                               Argument_GetReal(args, 2) * Argument_GetReal(args, 5));
}

}  // namespace

// The containment tests are rows of the game family.
void F_PointInRectangle(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    float f[6];
    RValue_SetReal(result, Floats(argc, args, f) ? Math_PointInRectangle(f[0], f[1], f[2], f[3], f[4], f[5]) : 0);
}
// The && stops before PointInTriangle when arguments are lacking, so f is not read unset. The
// truth value is stored as the real 1 or 0.
void F_PointInTriangle(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    float f[8];
    RValue_SetReal(result, Floats(argc, args, f) && PointInTriangle(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]));
}
void F_PointInCircle(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    float f[5];
    RValue_SetReal(result, Floats(argc, args, f) ? Math_PointInCircle(f[0], f[1], f[2], f[3], f[4]) : 0);
}
void F_RectangleInRectangle(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    float f[8];
    RValue_SetReal(result,
                   Floats(argc, args, f) ? Math_RectangleInRectangle(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]) : 0);
}
// Ten floats: the first four describe the rectangle and the other six the triangle's corners,
// passed on in the order the script gave them.
void F_RectangleInTriangle(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    float f[10];
    RValue_SetReal(result, Floats(argc, args, f) ? Math_RectangleInTriangle(f[0], f[1], f[2], f[3], f[4], f[5], f[6],
                                                                            f[7], f[8], f[9])
                                                 : 0);
}
void F_RectangleInCircle(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    float f[7];
    RValue_SetReal(result,
                   Floats(argc, args, f) ? Math_RectangleInCircle(f[0], f[1], f[2], f[3], f[4], f[5], f[6]) : 0);
}

namespace {

// The family's order is binding: a row's position is its id.
constexpr BuiltinRow kMathFamily[] = {
    {"is_bool", F_IsBool, 1, 0, When::Always, Builtin_QuickPlain<F_IsBool, kQuickAny>},
    {"is_real", F_IsReal, 1, 0, When::Always, Builtin_QuickPlain<F_IsReal, kQuickAny>},
    {"is_string", F_IsString, 1, 0, When::Always, Builtin_QuickPlain<F_IsString, kQuickAny>},
    {"is_array", F_IsArray, 1, 0, When::Always, Builtin_QuickPlain<F_IsArray, kQuickAny>},
    {"is_undefined", F_IsUndefined, 1, 0, When::Always, Builtin_QuickPlain<F_IsUndefined, kQuickAny>},
    {"is_int32", F_IsInt32, 1, 0, When::Always, Builtin_QuickPlain<F_IsInt32, kQuickAny>},
    {"is_int64", F_IsInt64, 1, 0, When::Always, Builtin_QuickPlain<F_IsInt64, kQuickAny>},
    {"is_ptr", F_IsPtr, 1, 0, When::Always, Builtin_QuickPlain<F_IsPtr, kQuickAny>},
    {"is_vec3", F_IsVec3, 1, 0, When::Always},
    {"is_vec4", F_IsVec4, 1, 0, When::Always},
    {"is_matrix", F_IsMatrix, 1, 0, When::Always},
    {"typeof", F_TypeOf, 1, 0, When::Always},
    {"array_length_1d", F_ArrayLength1d, 1, 0, When::Always, Builtin_QuickPlain<F_ArrayLength1d, kQuickAny>},
    {"array_length_2d", F_ArrayLength2d, 2, 0, When::Always, Builtin_QuickPlain<F_ArrayLength2d, kQuickAny, kQuickNumber>},
    {"array_height_2d", F_ArrayHeight2d, 1, 0, When::Always, Builtin_QuickPlain<F_ArrayHeight2d, kQuickAny>},
    {"array_get", F_ArrayGet, 2, 0, When::Always},
    {"array_set", F_ArraySet, 3, 0, When::Always},
    {"array_set_pre", F_ArraySetPre, 3, 0, When::Always},
    {"array_set_post", F_ArraySetPost, 3, 0, When::Always},
    {"array_get_2D", F_ArrayGet2D, 3, 0, When::Always},
    {"array_set_2D", F_ArraySet2D, 4, 0, When::Always},
    {"array_set_2D_pre", F_ArraySet2DPre, 4, 0, When::Always},
    {"array_set_2D_post", F_ArraySet2DPost, 4, 0, When::Always},
    {"array_equals", F_ArrayEquals, 2, 0, When::Always},
    {"array_create", F_ArrayCreate, -1, 0, When::Always},
    {"array_copy", F_ArrayCopy, 5, 0, When::Always},
    {"random", F_Random, 1, 0, When::Always},
    {"random_range", F_RandomRange, 2, 0, When::Always},
    {"irandom", F_IRandom, 1, 0, When::Always},
    {"irandom_range", F_IRandomRange, 2, 0, When::Always},
    {"random_use_old_version", F_RandomUseOldVersion, 1, 0, When::Always},
    {"random_set_seed", F_RandomSetSeed, 1, 0, When::Always},
    {"random_get_seed", F_RandomGetSeed, 0, 0, When::Always},
    {"randomize", F_Randomize, 0, 0, When::Always},
    {"randomise", F_Randomize, 0, 0, When::Always},
    {"abs", Real1<Abs>, 1, 0, When::Always, Builtin_QuickPlain<Real1<Abs>, kQuickNumber>},
    {"round", Real1<Math_Round>, 1, 0, When::Always, Builtin_QuickPlain<Real1<Math_Round>, kQuickNumber>},
    {"floor", Real1<Floor>, 1, 0, When::Always, Builtin_QuickPlain<Real1<Floor>, kQuickNumber>},
    {"ceil", Real1<Ceil>, 1, 0, When::Always, Builtin_QuickPlain<Real1<Ceil>, kQuickNumber>},
    {"sign", Real1<Sign>, 1, 0, When::Always, Builtin_QuickPlain<Real1<Sign>, kQuickNumber>},
    {"frac", Real1<Frac>, 1, 0, When::Always, Builtin_QuickPlain<Real1<Frac>, kQuickNumber>},
    {"sqrt", F_Sqrt, 1, 0, When::Always, QuickSqrt},
    {"sqr", Real1<Sqr>, 1, 0, When::Always, Builtin_QuickPlain<Real1<Sqr>, kQuickNumber>},
    {"exp", Real1<Exp>, 1, 0, When::Always},
    {"ln", Real1<Ln>, 1, 0, When::Always},
    {"log2", Real1<Log2>, 1, 0, When::Always},
    {"log10", Real1<Log10>, 1, 0, When::Always},
    {"sin", Trig1<Sin>, 1, 0, When::Always, Builtin_QuickPlain<Trig1<Sin>, kQuickNumber>},
    {"cos", Trig1<Cos>, 1, 0, When::Always, Builtin_QuickPlain<Trig1<Cos>, kQuickNumber>},
    {"tan", Trig1<Tan>, 1, 0, When::Always, Builtin_QuickPlain<Trig1<Tan>, kQuickNumber>},
    {"arcsin", InverseTrig<false, false>, 1, 0, When::Always},
    {"arccos", InverseTrig<true, false>, 1, 0, When::Always},
    {"arctan", Trig1<ArcTan>, 1, 0, When::Always, Builtin_QuickPlain<Trig1<ArcTan>, kQuickNumber>},
    {"arctan2", ArcTan2<false>, 2, 0, When::Always, Builtin_QuickPlain<ArcTan2<false>, kQuickNumber, kQuickNumber>},
    {"dsin", Trig1<DSin>, 1, 0, When::Always, Builtin_QuickPlain<Trig1<DSin>, kQuickNumber>},
    {"dcos", Trig1<DCos>, 1, 0, When::Always, Builtin_QuickPlain<Trig1<DCos>, kQuickNumber>},
    {"dtan", Trig1<DTan>, 1, 0, When::Always, Builtin_QuickPlain<Trig1<DTan>, kQuickNumber>},
    {"darcsin", InverseTrig<false, true>, 1, 0, When::Always},
    {"darccos", InverseTrig<true, true>, 1, 0, When::Always},
    {"darctan", Trig1<DArcTan>, 1, 0, When::Always, Builtin_QuickPlain<Trig1<DArcTan>, kQuickNumber>},
    {"darctan2", ArcTan2<true>, 2, 0, When::Always, Builtin_QuickPlain<ArcTan2<true>, kQuickNumber, kQuickNumber>},
    {"degtorad", Real1<DegToRad>, 1, 0, When::Always, Builtin_QuickPlain<Real1<DegToRad>, kQuickNumber>},
    {"radtodeg", Real1<RadToDeg>, 1, 0, When::Always, Builtin_QuickPlain<Real1<RadToDeg>, kQuickNumber>},
    {"power", Real2<Power>, 2, 0, When::Always, Builtin_QuickPlain<Real2<Power>, kQuickNumber, kQuickNumber>},
    {"logn", Real2<LogN>, 2, 0, When::Always, Builtin_QuickPlain<Real2<LogN>, kQuickNumber, kQuickNumber>},
    {"min", F_Min, -1, 0, When::Always, Builtin_QuickPlain<F_Min, kQuickNumber, kQuickNumber>, 2},
    {"max", F_Max, -1, 0, When::Always, Builtin_QuickPlain<F_Max, kQuickNumber, kQuickNumber>, 2},
    {"min3", F_Min, 3, 0, When::Always, Builtin_QuickPlain<F_Min, kQuickNumber, kQuickNumber, kQuickNumber>},
    {"max3", F_Max, 3, 0, When::Always, Builtin_QuickPlain<F_Max, kQuickNumber, kQuickNumber, kQuickNumber>},
    {"mean", F_Mean, -1, 0, When::Always},
    {"median", F_Median, -1, 0, When::Always},
    {"choose", F_Choose, -1, 0, When::Always},
    {"clamp", Real3<Clamp>, 3, 1, When::Always, Builtin_QuickPlain<Real3<Clamp>, kQuickNumber, kQuickNumber, kQuickNumber>},
    {"lerp", Real3<Lerp>, 3, 1, When::Always, Builtin_QuickPlain<Real3<Lerp>, kQuickNumber, kQuickNumber, kQuickNumber>},
    {"real", F_Real, 1, 0, When::Always},
    {"bool", F_Bool, 1, 0, When::Always},
    {"string", F_String, 1, 0, When::Always, Builtin_QuickPlain<F_String, kQuickNumber | kQuickText>},
    {"int64", F_Int64, 1, 0, When::Always},
    {"ptr", F_Ptr, 1, 0, When::Always},
    {"string_format", F_StringFormat, 3, 0, When::Always},
    {"chr", F_Chr, 1, 0, When::Always},
    {"ansi_char", F_AnsiChar, 1, 0, When::Always},
    {"ord", F_Ord, 1, 0, When::Always, Builtin_QuickPlain<F_Ord, kQuickText>},
    {"string_length", F_StringLength, 1, 0, When::Always, Builtin_QuickPlain<F_StringLength, kQuickText>},
    {"string_pos", F_StringPos, 2, 0, When::Always, Builtin_QuickPlain<F_StringPos, kQuickText, kQuickText>},
    {"string_copy", F_StringCopy, 3, 0, When::Always, Builtin_QuickPlain<F_StringCopy, kQuickText, kQuickNumber, kQuickNumber>},
    {"string_char_at", F_StringCharAt, 2, 0, When::Always, Builtin_QuickPlain<F_StringCharAt, kQuickText, kQuickNumber>},
    {"string_ord_at", F_StringOrdAt, 2, 0, When::Always, Builtin_QuickPlain<F_StringOrdAt, kQuickText, kQuickNumber>},
    {"string_byte_length", F_StringByteLength, 1, 0, When::Always, Builtin_QuickPlain<F_StringByteLength, kQuickText>},
    {"string_byte_at", F_StringByteAt, 2, 0, When::Always},
    {"string_set_byte_at", F_StringSetByteAt, 3, 0, When::Always},
    {"string_delete", F_StringDelete, 3, 0, When::Always},
    {"string_insert", F_StringInsert, 3, 0, When::Always},
    {"string_lower", F_StringLower, 1, 0, When::Always, Builtin_QuickPlain<F_StringLower, kQuickText>},
    {"string_upper", F_StringUpper, 1, 0, When::Always, Builtin_QuickPlain<F_StringUpper, kQuickText>},
    {"string_repeat", F_StringRepeat, 2, 0, When::Always},
    {"string_letters", F_StringLetters, 1, 0, When::Always, Builtin_QuickPlain<F_StringLetters, kQuickText>},
    {"string_digits", F_StringDigits, 1, 0, When::Always, Builtin_QuickPlain<F_StringDigits, kQuickText>},
    {"string_lettersdigits", F_StringLettersDigits, 1, 0, When::Always, Builtin_QuickPlain<F_StringLettersDigits, kQuickText>},
    {"string_replace", F_StringReplace, 3, 0, When::Always},
    {"string_replace_all", F_StringReplaceAll, 3, 0, When::Always},
    {"string_count", F_StringCount, 2, 0, When::Always},
    {"string_hash_to_newline", F_StringHashToNewline, 1, 0, When::Always},
    {"point_distance", F_PointDistance, 4, 0, When::Always, Builtin_QuickPlain<F_PointDistance, kQuickNumber, kQuickNumber, kQuickNumber, kQuickNumber>},
    {"point_direction", F_PointDirection, 4, 0, When::Always, Builtin_QuickPlain<F_PointDirection, kQuickNumber, kQuickNumber, kQuickNumber, kQuickNumber>},
    {"lengthdir_x", F_LengthDirX, 2, 0, When::Always, Builtin_QuickPlain<F_LengthDirX, kQuickNumber, kQuickNumber>},
    {"lengthdir_y", F_LengthDirY, 2, 0, When::Always, Builtin_QuickPlain<F_LengthDirY, kQuickNumber, kQuickNumber>},
    {"point_distance_3d", F_PointDistance3d, 6, 0, When::Always},
    {"dot_product", F_DotProduct, 4, 0, When::Always, Builtin_QuickPlain<F_DotProduct, kQuickNumber, kQuickNumber, kQuickNumber, kQuickNumber>},
    {"dot_product_normalised", F_DotProductNormalised, 4, 0, When::Always},
    {"dot_product_normalized", F_DotProductNormalised, 4, 0, When::Always},
    {"dot_product_3d", F_DotProduct3d, 6, 0, When::Always},
    {"dot_product_3d_normalised", F_DotProductNormalised3d, 6, 0, When::Always},
    {"dot_product_3d_normalized", F_DotProductNormalised3d, 6, 0, When::Always},
    {"math_set_epsilon", F_MathSetEpsilon, 1, 0, When::Always},
    {"math_get_epsilon", F_MathGetEpsilon, 0, 0, When::Always},
    {"angle_difference", F_AngleDifference, 2, 0, When::Always},
};


}  // namespace

// Hands over the whole table in one call. Since ids follow position, inserting, removing or moving
// a row changes the ids of others, and second spellings such as randomise need their rows kept
// too.
void RegisterMathFunctions() {
    Builtin_RegisterTable(kMathFamily);
}

