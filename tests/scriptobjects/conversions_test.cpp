// tests/scriptobjects/conversions_test.cpp: ToString, ToBoolean, the integer conversions and [[DefaultValue]] over tables of values.
#include <cmath>

#include "core/builtin_registry.h"
#include "tests/scriptobjects/script_objects_fixture.h"

namespace {

using Conversions = ScriptObjectsTest;

// A method that answers with a fixed value: a number, or (for 0) a new plain object.
template <int Answer>
void Answers(RValue* result, CInstance*, CInstance*, int, RValue*) {
    // The result cell may arrive holding a value, so it is released before being overwritten.
    RValue_FreeIfNeeded(result);
    // Answer is a template constant, so each instantiation is a plain function that can be handed
    // to JS_CreateNativeFunction with no state of its own.
    if (Answer == 0) {
        JS_SetObject(result, JS_NewPlainObject());
    } else {
        RValue_SetReal(result, Answer);
    }
}

TEST_F(Conversions, ToStringOfPrimitives) {
    // Minus zero loses its sign, and the two large numbers differ: 1e21 is written with an
    // exponent, while 1.5e21 is written out in full digits.
    const struct {
        RValue value;
        const char* text;
    } cases[] = {
        {Num(-0.0), "0"},         {Num(1.5), "1.5"},     {Num(NAN), "NaN"},           {Num(-INFINITY), "-Infinity"},
        {Num(1e21), "1e+21"},     {Num(1e-7), "1e-7"},   {Num(123.456), "123.456"},   {Bool(true), "true"},
        {Bool(false), "false"},   {Undef(), "undefined"}, {Null(), "null"},           {Str("x y"), "x y"},
        {Num(1.5e21), "1500000000000000000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(c.value), c.text);
    // The value, flags and kind are filled in by hand to get the 64-bit integer kind rather than a
    // real. 1234567890123 does not fit in 32 bits, so a conversion that narrowed it would give
    // other digits.
    RValue int64;
    int64.v64 = 1234567890123LL;
    int64.flags = 0;
    int64.kind = kKindInt64;
    EXPECT_EQ(Text(int64), "1234567890123");
}

TEST_F(Conversions, ToBooleanAndTheIntegerConversions) {
    const RValue empty = Str(""), zeroText = Str("0"), abc = Str("abc");
    EXPECT_FALSE(JS_ToBoolean(&empty));
    // The text "0" is true: a string is not turned into a number first.
    EXPECT_TRUE(JS_ToBoolean(&zeroText));
    for (double d : {0.0, -0.0, double(NAN)}) {
        const RValue n = Num(d);
        EXPECT_FALSE(JS_ToBoolean(&n));
    }
    const RValue object = Obj(JS_NewPlainObject());
    EXPECT_TRUE(JS_ToBoolean(&object));

    // The integer conversions drop the fraction towards zero, then wrap modulo 2^32 or 2^16 rather
    // than clamp. So -3.7 becomes -3, which is 4294967293 as uint32 and 65533 as uint16, and
    // -2147483649 wraps up to 2147483647. NaN and infinity become 0.
    const struct {
        double in;
        double int32, uint32, uint16;
    } cases[] = {
        {2147483648.0, -2147483648.0, 2147483648.0, 0},
        {-2147483649.0, 2147483647.0, 2147483647.0, 65535},
        {4294967295.5, -1, 4294967295.0, 65535},
        {-1, -1, 4294967295.0, 65535},
        {NAN, 0, 0, 0},
        {INFINITY, 0, 0, 0},
        {-3.7, -3, 4294967293.0, 65533},
        {65537, 65537, 65537, 1},
    };
    for (const auto& c : cases) {
        const RValue in = Num(c.in);
        RValue out;
        // The result is read from the real field even for the integer conversions, and only once
        // the status says the conversion worked.
        ASSERT_EQ(JS_ToInt32(&out, &in), kJsConverted);
        EXPECT_EQ(out.real, c.int32) << c.in;
        ASSERT_EQ(JS_ToUint32(&out, &in), kJsConverted);
        EXPECT_EQ(out.real, c.uint32) << c.in;
        ASSERT_EQ(JS_ToUint16(&out, &in), kJsConverted);
        EXPECT_EQ(out.real, c.uint16) << c.in;
    }
    const RValue negative = Num(-2.9);
    // Truncation is towards zero, so -2.9 gives -2 and not -3. Text that is no number gives 0
    // below.
    EXPECT_EQ(JS_ToInteger(&negative), -2);
    EXPECT_EQ(JS_ToInteger(&abc), 0);
}

TEST_F(Conversions, DefaultValueTriesTheMethodsInHintOrder) {
    VxObjectBase* o = JS_NewPlainObject();
    // The two methods answer with different numbers, so the result tells which one ran first:
    // ToNumber asks valueOf and gets 2, while ToString asks toString and gets 7.
    o->AddObjectProperty("valueOf", JS_CreateNativeFunction(Answers<2>, 0, false), kAttrAll);
    o->AddObjectProperty("toString", JS_CreateNativeFunction(Answers<7>, 0, false), kAttrAll);
    const RValue value = Obj(o);
    RValue n;
    ASSERT_EQ(JS_ToNumber(&n, &value), kJsConverted);
    EXPECT_EQ(n.real, 2);
    EXPECT_EQ(Text(value), "7");

    // A Date takes hint String without a hint.
    o->className = "Date";
    RValue p;
    JS_SetUnset(&p);
    ASSERT_EQ(F_JS_ToPrimitive(&p, &value, kHintNone), kJsConverted);
    // Only the class name of the object changed, and the answer is now toString's 7 instead of
    // valueOf's 2.
    EXPECT_EQ(p.real, 7);

    // Both methods answering objects: no primitive.
    VxObjectBase* stubborn = JS_NewPlainObject();
    // Answers<0> returns a fresh object, so neither method yields a primitive and the conversion
    // has nothing left to try.
    stubborn->AddObjectProperty("valueOf", JS_CreateNativeFunction(Answers<0>, 0, false), kAttrAll);
    stubborn->AddObjectProperty("toString", JS_CreateNativeFunction(Answers<0>, 0, false), kAttrAll);
    const RValue s = Obj(stubborn);
    RValue out;
    JS_SetUnset(&out);
    EXPECT_EQ(JS_ToString(&out, &s), kJsCannotConvert);
    // A plain object reads as Object.prototype.toString says.
    EXPECT_EQ(Text(Obj(JS_NewPlainObject())), "[object Object]");
}

TEST_F(Conversions, ToObjectWrapsPrimitivesAndRefusesUndefinedAndNull) {
    const struct {
        RValue value;
        const char* className;
    } cases[] = {{Num(3), "Number"}, {Str("s"), "String"}, {Bool(true), "Boolean"}};
    for (const auto& c : cases) {
        RValue out;
        JS_SetUnset(&out);
        ASSERT_EQ(F_JS_ToObject(&out, &c.value), kJsConverted);
        ASSERT_TRUE(JS_IsObjectValue(&out));
        EXPECT_STREQ(out.obj->className, c.className);
        RValue primitive;
        // The wrapper keeps the original value in an own property with this bracketed name. Only
        // the kind is compared here, not the content.
        JS_GetOwnProperty(out.obj, &primitive, "[[PrimitiveValue]]");
        EXPECT_EQ(primitive.Kind(), c.value.Kind());
    }
    RValue out;
    JS_SetUnset(&out);
    const RValue undefined = Undef(), null = Null();
    // A refusal is reported through the status alone; out is not looked at afterwards.
    EXPECT_EQ(F_JS_ToObject(&out, &undefined), kJsCannotConvert);
    EXPECT_EQ(F_JS_ToObject(&out, &null), kJsCannotConvert);
}

}  // namespace
