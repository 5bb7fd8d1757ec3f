// tests/scriptobjects/number_math_test.cpp: Boolean and Number objects, the number-to-text methods and Math.
#include <cmath>

#include "scriptobjects/number_objects.h"
#include "tests/scriptobjects/script_objects_fixture.h"

namespace {

// Calls the methods by their script path and reduces each outcome to one text or one double, so
// that the tests can be written as tables of arguments and expected results.
class NumberMath : public ScriptObjectsTest {
protected:
    // A Number method called on a Number object holding d; its text, or what it threw.
    std::string NumberMethod(const char* method, double d, std::vector<RValue> args) {
        const RValue r = Call(Path(std::string("Number.prototype.") + method), JS_NewNumberObject(d), std::move(args));
        // The exception is read before the result is used, and its message takes the place of the
        // result. One table column can then hold either outcome.
        const std::string thrown = Thrown();
        return thrown.empty() ? Text(r) : thrown;
    }
    // Checks that the result is a number but does not ask for an exception. Calls that should
    // throw therefore go through Call and Thrown, as in MathConversionFailures.
    double MathCall(const char* name, std::vector<RValue> args) {
        const RValue r = Call(Path(std::string("Math.") + name), GlobalScriptObject, std::move(args));
        EXPECT_EQ(r.Kind(), kKindNumber) << name;
        return r.real;
    }
};

// A native function that throws, as the valueOf of an object whose conversion fails with an exception.
void ThrowBoom(RValue*, CInstance*, CInstance*, int, RValue*) { JS_ThrowTypeError("boom"); }

TEST_F(NumberMath, NumberTextMethods) {
    const double nan = JS_NaN();
    // The radix is cut to an integer: 36.9 counts as 36, and 255 is 7 * 36 + 3, hence "73". It is
    // used only when it is the sole argument, so a second one brings back decimal text, as do
    // undefined and infinity. In base 2, -5.5 is -101.1, as 5 is 101 and one half is .1.
    const struct {
        const char* method;
        double value;
        // An empty list and an explicit undefined are different calls, because the methods can see
        // the argument count.
        std::vector<RValue> args;
        // toFixed without digits rounds to an integer, sends the tie 2.5 to the even 2, and
        // changes to exponent text at 1e21. toExponential gives five decimals by default and at
        // least two exponent digits. toPrecision keeps trailing zeros, as in 5.00, and picks the
        // exponent form when the number has more integer digits than asked for: 123456 with 2
        // digits gives 1.2e+05, while 0.000123 stays in fixed form.
        const char* text;
    } cases[] = {
        {"toString", -5.5, {Num(2)}, "-101.1"},
        {"toString", 255, {Num(16)}, "ff"},
        {"toString", 255, {Num(36.9)}, "73"},
        {"toString", 255, {Num(10)}, "255"},
        {"toString", 255, {Num(16), Num(2)}, "255"},
        {"toString", 255, {Undef()}, "255"},
        {"toString", 255, {Num(INFINITY)}, "255"},
        {"toString", -0.0, {Num(2)}, "0"},
        {"toString", nan, {Num(2)}, "NaN"},
        {"toString", 0.1, {}, "0.1"},
        {"toString", 255, {Num(37)}, "RangeError: Number.prototype.toString radix must be between 2 and 36 inclusive."},
        {"toString", 255, {Num(1)}, "RangeError: Number.prototype.toString radix must be between 2 and 36 inclusive."},
        {"toFixed", 3.14159, {Num(2)}, "3.14"},
        {"toFixed", 12.7, {}, "13"},
        {"toFixed", 2.5, {Num(0)}, "2"},
        {"toFixed", 1e21, {Num(2)}, "1e+21"},
        {"toFixed", -1e21, {Num(2)}, "-1e+21"},
        {"toFixed", -INFINITY, {}, "-Infinity"},
        {"toFixed", nan, {Num(2)}, "NaN"},
        {"toFixed", 1, {Num(21)}, "RangeError: Number.prototype.toFixed fraction digits should be >= 1 and <= 20"},
        {"toFixed", 1, {Num(-1)}, "RangeError: Number.prototype.toFixed fraction digits should be >= 1 and <= 20"},
        {"toExponential", 123.456, {}, "1.23456e+02"},
        {"toExponential", 0, {Num(2)}, "0.00e+00"},
        {"toExponential", -0.00015, {Undef()}, "-1.50000e-04"},
        {"toExponential", 1, {Num(21)},
         "RangeError: Number.prototype.toExponential fraction digits should be >= 1 and <= 20"},
        {"toPrecision", 5, {Num(3)}, "5.00"},
        {"toPrecision", 5, {Num(1)}, "5"},
        {"toPrecision", 123456, {Num(2)}, "1.2e+05"},
        {"toPrecision", 0.000123, {Num(2)}, "0.00012"},
        {"toPrecision", 0.1, {}, "0.1"},
        {"toPrecision", nan, {Num(3)}, "NaN"},
        {"toPrecision", 5, {Num(0)}, "RangeError: Number.prototype.toPrecision fraction digits should be > 1 and <= 20"},
        {"toLocaleString", 1e21, {}, "1e+21"},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberMethod(c.method, c.value, c.args), c.text) << c.method << " " << c.value;
}

TEST_F(NumberMath, RadixFractionsStopAtTheBufferLimit) {
    // One half in base 3 is 0.1111 without end, so only the limit stops it: two characters for
    // "0." and 1277 digits.
    const std::string third = Number_RadixText(0.5, 3);
    EXPECT_EQ(third.size(), 1279u);
    EXPECT_EQ(third.substr(0, 6), "0.1111");
    // 0.75 is one half plus one quarter, which base 2 holds exactly, so the digits end by
    // themselves.
    EXPECT_EQ(Number_RadixText(-0.75, 2), "-0.11");
    // 1e300 lies between 2^996 and 2^997, which makes 997 binary digits, with no fraction after
    // them.
    EXPECT_EQ(Number_RadixText(1e300, 2).size(), 997u);
}

TEST_F(NumberMath, WrongThisThrows) {
    // The wrapped value is not enough: these methods check the class of this, so a Boolean object
    // is refused by Number's toString and a Number object by Boolean's methods.
    Call(Path("Number.prototype.toString"), JS_NewBooleanObject(true), {Num(2)});
    EXPECT_EQ(Thrown(), "TypeError: Cannot use Number.prototype.toString on an object which is not of type Number.");
    Call(Path("Number.prototype.valueOf"), JS_NewPlainObject());
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
    Call(Path("Boolean.prototype.toString"), JS_NewNumberObject(1));
    EXPECT_EQ(Thrown(), "TypeError: Boolean.toString : object is not a Boolean");
    Call(Path("Boolean.prototype.valueOf"), JS_NewNumberObject(1));
    EXPECT_EQ(Thrown(), "TypeError: Boolean.valueOf : object is not a Boolean");
    // The formatting methods read any primitive value: a Boolean object formats as 1 or 0.
    EXPECT_EQ(Text(Call(Path("Number.prototype.toFixed"), JS_NewBooleanObject(true), {Num(1)})), "1.0");
}

TEST_F(NumberMath, ConstructorsAndWrappers) {
    // A missing argument gives 0, but an explicit undefined, two lines down, gives NaN. The
    // argument count decides, not just the value.
    EXPECT_EQ(Call(Path("Number"), GlobalScriptObject).real, 0);
    // Surrounding spaces are ignored and the hex prefix is understood: 1 * 16 + 15 is 31.
    EXPECT_EQ(Call(Path("Number"), GlobalScriptObject, {Str(" 0x1f ")}).real, 31);
    EXPECT_TRUE(std::isnan(Call(Path("Number"), GlobalScriptObject, {Undef()}).real));
    VxObjectBase* silent = JS_NewPlainObject();
    silent->prototype = nullptr;  // no valueOf, no toString: cannot convert
    Call(Path("Number"), GlobalScriptObject, {Obj(silent)});
    EXPECT_EQ(Thrown(), "TypeError: Could not convert to a number");

    // Called through Construct, the same function returns an object that wraps the value, where
    // the plain calls above return the bare number.
    const RValue five = Construct("Number", {Num(5)});
    ASSERT_TRUE(JS_IsObjectValue(&five));
    EXPECT_TRUE(JS_HasClass(five.obj, "Number"));
    EXPECT_EQ(five.obj->prototype, Path("Number.prototype").obj);
    EXPECT_EQ(Text(five), "5");
    EXPECT_EQ(Path("Number").obj->prototype, JS_ObjectPrototype);
    EXPECT_EQ(Path("Number.MAX_VALUE").real, 1.7976931348623157e308);
    EXPECT_EQ(Path("Number.MIN_VALUE").real, 5e-324);
    EXPECT_TRUE(std::isnan(Path("Number.NaN").real));

    RValue b = Call(Path("Boolean"), GlobalScriptObject, {Str("x")});
    // A bool keeps its value in the real field, as numbers do, so the kind is what tells true from
    // 1.
    EXPECT_EQ(b.Kind(), kKindBool);
    EXPECT_EQ(b.real, 1);
    EXPECT_EQ(Call(Path("Boolean"), GlobalScriptObject).real, 0);
    const RValue wrapped = Construct("Boolean", {Num(0)});
    EXPECT_EQ(Text(Call(Path("Boolean.prototype.toString"), wrapped.obj)), "false");
    // Boolean.prototype is itself a Boolean object holding false, so it passes the class check
    // that refuses other objects.
    EXPECT_EQ(Text(Call(Path("Boolean.prototype.toString"), Path("Boolean.prototype").obj)), "false");

    // ToObject wraps primitives with the constructors' prototypes, so their methods are found.
    RValue object;
    const RValue n = Num(255);
    ASSERT_EQ(F_JS_ToObject(&object, &n), kJsConverted);
    EXPECT_EQ(Text(Call(Path("Number.prototype.toString"), object.obj, {Num(16)})), "ff");
    RValue method;
    JS_SetUnset(&method);
    // The method is looked up from the wrapper through its prototype chain, then called with that
    // wrapper as this, which is the path a method call on a primitive needs.
    JS_Get(object.obj, &method, "toFixed");
    EXPECT_EQ(Text(Call(method, object.obj, {Num(1)})), "255.0");
    const RValue t = Bool(true);
    ASSERT_EQ(F_JS_ToObject(&object, &t), kJsConverted);
    EXPECT_EQ(Text(object), "true");
}

TEST_F(NumberMath, MathFunctions) {
    const double nan = JS_NaN();
    // round sends ties to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. NaN and values
    // beyond the 32-bit range come out as -2147483648, but a missing argument gives NaN.
    const struct {
        const char* name;
        std::vector<RValue> args;
        // pow differs from the C library function where the base is 1 or -1 and the exponent is
        // infinite, and for 1 with a NaN exponent: C returns 1 there, these rows want NaN. A NaN
        // base with exponent 0 still gives 1.
        double result;
    } cases[] = {
        {"round", {Num(2.5)}, 2},
        {"round", {Num(3.5)}, 4},
        {"round", {Num(-2.5)}, -2},
        {"round", {Num(nan)}, -2147483648.0},
        {"round", {Num(3e9)}, -2147483648.0},
        {"round", {}, nan},
        {"max", {}, -INFINITY},
        {"max", {Num(1), Num(nan), Num(3)}, nan},
        {"max", {Num(1), Str("7"), Num(3)}, 7},
        {"min", {}, INFINITY},
        {"min", {Num(3), Num(-1), Num(2)}, -1},
        {"pow", {Num(nan), Num(0)}, 1},
        {"pow", {Num(1), Num(INFINITY)}, nan},
        {"pow", {Num(-1), Num(-INFINITY)}, nan},
        {"pow", {Num(1), Num(nan)}, nan},
        {"pow", {Num(-8), Num(1.0 / 3)}, nan},
        {"pow", {Num(-INFINITY), Num(3)}, -INFINITY},
        {"pow", {Num(-0.0), Num(-1)}, -INFINITY},
        {"pow", {Num(2), Num(10)}, 1024},
        {"pow", {Num(2)}, nan},
        {"abs", {Num(-3), Num(9)}, 3},
        {"abs", {}, nan},
        {"sqrt", {Str("16")}, 4},
        {"floor", {Num(-1.5)}, -2},
        {"ceil", {Num(-1.5)}, -1},
        {"atan2", {Num(1)}, nan},
        {"atan2", {Num(1), Num(1)}, std::atan2(1.0, 1.0)},
        {"exp", {Num(0)}, 1},
        {"log", {Num(-1)}, nan},
    };
    for (const auto& c : cases) {
        const double r = MathCall(c.name, c.args);
        // NaN is not equal to itself, so these rows need their own test.
        if (std::isnan(c.result)) {
            EXPECT_TRUE(std::isnan(r)) << c.name;
        } else {
            EXPECT_EQ(r, c.result) << c.name;
            // 0 and -0 compare equal, so only the sign bit can tell them apart.
            EXPECT_EQ(std::signbit(r), std::signbit(c.result)) << c.name;
        }
    }
    EXPECT_EQ(Path("Math.PI").real, M_PI);
    EXPECT_EQ(Path("Math.SQRT1_2").real, std::sqrt(0.5));
    for (int i = 0; i < 1000; ++i) {
        const double r = MathCall("random", {});
        ASSERT_TRUE(r >= 0 && r < 1) << r;
    }
}

TEST_F(NumberMath, MathConversionFailures) {
    VxObjectBase* throwing = JS_NewPlainObject();
    // The two objects fail in different ways: this one raises an exception during conversion,
    // while the one without a prototype just cannot be converted and raises nothing.
    throwing->AddObjectProperty("valueOf", JS_CreateNativeFunction(ThrowBoom, 0, false), kAttrHidden);
    Call(Path("Math.abs"), GlobalScriptObject, {Obj(throwing)});
    EXPECT_EQ(Thrown(), "TypeError: boom");
    // pow converts the exponent first: its exception wins over the base's failure.
    VxObjectBase* silent = JS_NewPlainObject();
    silent->prototype = nullptr;
    Call(Path("Math.pow"), GlobalScriptObject, {Obj(silent), Obj(throwing)});
    EXPECT_EQ(Thrown(), "TypeError: boom");
    // One argument that cannot be converted makes the whole call throw, even after a valid number.
    // As the conversion raised nothing, the exception comes from max itself.
    Call(Path("Math.max"), GlobalScriptObject, {Num(1), Obj(silent)});
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
}

}  // namespace
