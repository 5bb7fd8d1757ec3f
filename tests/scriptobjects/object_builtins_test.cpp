// tests/scriptobjects/object_builtins_test.cpp: the Object statics, Object.prototype, the global functions and the engine namespace.
#include <cmath>

#include "scriptobjects/array_objects.h"
#include "scriptobjects/object_builtins.h"
#include "tests/scriptobjects/script_objects_fixture.h"

namespace {

using ObjectBuiltins = ScriptObjectsTest;

// Joins the elements of a script array with commas, for results that are arrays of strings. It
// takes the length first and then reads each index as an own property. An empty array gives an
// empty text, and the value must hold an object.
std::string Joined(const RValue& array) {
    std::string text;
    RValue length;
    JS_Get(array.obj, &length, "length");
    for (int i = 0; i < int(length.real); ++i) {
        RValue element;
        JS_GetOwnProperty(array.obj, &element, std::to_string(i).c_str());
        text += (i ? "," : "") + std::string(RValue_StringText(&element));
    }
    return text;
}

TEST_F(ObjectBuiltins, KeysNamesAndTheSealedTests) {
    VxObjectBase* o = JS_NewPlainObject();
    o->AddRealProperty("a", 1, kAttrAll);
    // This property is not enumerable, so keys leaves it out while getOwnPropertyNames still lists
    // it, in either order.
    o->AddRealProperty("b", 2, kFlagWritable | kFlagConfigurable);
    EXPECT_EQ(Joined(Call(Path("Object.keys"), GlobalScriptObject, {Obj(o)})), "a");
    const std::string names = Joined(Call(Path("Object.getOwnPropertyNames"), GlobalScriptObject, {Obj(o)}));
    EXPECT_TRUE(names == "a,b" || names == "b,a") << names;

    // isSealed looks at enumerable properties only.
    VxObjectBase* s = JS_NewPlainObject();
    // A configurable property would normally keep an object from counting as sealed. This one is
    // skipped because it is not enumerable, so closing the object to new properties is enough for
    // the answer 1.
    s->AddRealProperty("quiet", 1, kFlagConfigurable);
    Call(Path("Object.preventExtensions"), GlobalScriptObject, {Obj(s)});
    EXPECT_EQ(Call(Path("Object.isSealed"), GlobalScriptObject, {Obj(s)}).real, 1);
    EXPECT_EQ(Call(Path("Object.isExtensible"), GlobalScriptObject, {Obj(s)}).real, 0);

    Call(Path("Object.freeze"), GlobalScriptObject, {Obj(o)});
    EXPECT_EQ(Call(Path("Object.isFrozen"), GlobalScriptObject, {Obj(o)}).real, 1);
    const RValue nine = Num(9);
    // The write to the frozen property has no effect: the value read back is still 1.
    JS_Put(o, &nine, "a", false);
    RValue a;
    JS_GetOwnProperty(o, &a, "a");
    EXPECT_EQ(a.real, 1);

    Call(Path("Object.keys"), GlobalScriptObject, {Num(1)});
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
}

TEST_F(ObjectBuiltins, CreateDefineAndDescribe) {
    // Null is accepted as a request for an object with no prototype at all, while the number 5 is
    // refused.
    RValue bare = Call(Path("Object.create"), GlobalScriptObject, {Null()});
    ASSERT_TRUE(JS_IsObjectValue(&bare));
    EXPECT_EQ(bare.obj->prototype, nullptr);
    Call(Path("Object.create"), GlobalScriptObject, {Num(5)});
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");

    VxObjectBase* o = JS_NewPlainObject();
    // The description names only a value and enumerable. What it leaves out defaults to false, so
    // configurable reads back as 0, and that is what makes the later change from 3 to 4 fail.
    VxObjectBase* attributes = JS_NewPlainObject();
    attributes->AddRealProperty("value", 3, kAttrAll);
    attributes->AddBoolProperty("enumerable", true, kAttrAll);
    Call(Path("Object.defineProperty"), GlobalScriptObject, {Obj(o), Str("p"), Obj(attributes)});
    RValue described = Call(Path("Object.getOwnPropertyDescriptor"), GlobalScriptObject, {Obj(o), Str("p")});
    ASSERT_TRUE(JS_IsObjectValue(&described));
    RValue field;
    JS_GetOwnProperty(described.obj, &field, "value");
    EXPECT_EQ(field.real, 3);
    JS_GetOwnProperty(described.obj, &field, "configurable");
    EXPECT_EQ(field.real, 0);
    // An unknown name is answered with undefined, not with an exception.
    EXPECT_EQ(Call(Path("Object.getOwnPropertyDescriptor"), GlobalScriptObject, {Obj(o), Str("none")}).Kind(), kKindUndefined);
    // Redefining the fixed property with another value is refused.
    attributes->AddRealProperty("value", 4, kAttrAll);
    Call(Path("Object.defineProperty"), GlobalScriptObject, {Obj(o), Str("p"), Obj(attributes)});
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");

    Call(Path("Object.defineProperties"), GlobalScriptObject, {Obj(o), Str("x")});
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
    ReleaseHeld();
}

TEST_F(ObjectBuiltins, PrototypeMethods) {
    // The text puts the class name between "[object " and "]". For the Object prototype that inner
    // part is "[[Object]]", brackets included, which explains the three closing ones.
    EXPECT_EQ(Text(Call(Path("Object.prototype.toString"), JS_ObjectPrototype)), "[object [[Object]]]");
    const RValue values[] = {Num(1)};
    EXPECT_EQ(Text(Call(Path("Object.prototype.toString"), JS_NewArrayObject(1, values))), "[object Array]");
    VxObjectBase* o = JS_NewPlainObject();
    o->AddRealProperty("e", 1, kAttrAll);
    // Writable alone leaves the property not enumerable, yet it is still an own property, so the
    // two queries below give different answers for it.
    o->AddRealProperty("h", 1, kFlagWritable);
    RValue isEnumerable = Call(Path("Object.prototype.propertyIsEnumerable"), o, {Str("e")});
    EXPECT_EQ(isEnumerable.Kind(), kKindNumber);  // a number, not a bool
    EXPECT_EQ(isEnumerable.real, 1);
    EXPECT_EQ(Call(Path("Object.prototype.propertyIsEnumerable"), o, {Str("h")}).real, 0);
    EXPECT_EQ(Call(Path("Object.prototype.hasOwnProperty"), o, {Str("h")}).real, 1);
    // toString is reached through the prototype and is not stored on the object, so it does not
    // count as its own.
    EXPECT_EQ(Call(Path("Object.prototype.hasOwnProperty"), o, {Str("toString")}).real, 0);
    EXPECT_EQ(Call(Path("Object.prototype.isPrototypeOf"), JS_ObjectPrototype, {Obj(o)}).real, 1);
    // The search starts at the prototype of the argument, so an object is not its own prototype.
    EXPECT_EQ(Call(Path("Object.prototype.isPrototypeOf"), o, {Obj(o)}).real, 0);
    // Called as a plain function, Object wraps a primitive, and the wrapper reports the class
    // Number.
    const RValue wrapped = Call(Path("Object"), GlobalScriptObject, {Num(2)});
    EXPECT_EQ(Text(Call(Path("Object.prototype.toString"), wrapped.obj)), "[object Number]");
    ReleaseHeld();
}

TEST_F(ObjectBuiltins, GlobalFunctionsAndObject) {
    // Leading spaces and a sign come before the hex prefix, so "  -0x1A" is -(1 * 16 + 10), or
    // -26. Reading stops at the first character that is no digit in the radix: "12px" gives 12,
    // and "0x10" in base 10 stops at the x and gives 0. In base 16 the prefix is skipped and the
    // result is 16. A radix of 37 is out of range and gives NaN, as does an empty text.
    const struct {
        const char* text;
        double radix;  // NAN: no radix argument
        double value;
    } parseInts[] = {
        {"  -0x1A", NAN, -26}, {"12px", NAN, 12}, {"z", 37, NAN}, {"11", 2, 3}, {"0x10", 10, 0}, {"", NAN, NAN},
        {"0x10", 16, 16},      {"+7", NAN, 7},
    };
    for (const auto& c : parseInts) {
        std::vector<RValue> args = {Str(c.text)};
        // The argument is left out, not passed as NaN, so these rows test how the text alone
        // settles the radix.
        if (!std::isnan(c.radix)) args.push_back(Num(c.radix));
        const double got = Call(Path("parseInt"), GlobalScriptObject, args).real;
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(got)) << c.text;
        } else {
            EXPECT_EQ(got, c.value) << c.text;
        }
    }
    // The longest numeric start is used, exponent included: 3.5e2 is 350 and the letters after it
    // are ignored.
    EXPECT_EQ(Call(Path("parseFloat"), GlobalScriptObject, {Str("3.5e2xyz")}).real, 350);
    EXPECT_TRUE(std::isnan(Call(Path("parseFloat"), GlobalScriptObject, {Str("abc")}).real));
    // A number too large for a double gives NaN here, not infinity.
    EXPECT_TRUE(std::isnan(Call(Path("parseFloat"), GlobalScriptObject, {Str("1e999")}).real));
    // isFinite and isNaN convert their argument to a number first, so the text "12" is finite and
    // "abc" is NaN. A missing argument acts as undefined, which is NaN too.
    EXPECT_EQ(Call(Path("isFinite"), GlobalScriptObject, {Str("12")}).real, 1);
    EXPECT_EQ(Call(Path("isNaN"), GlobalScriptObject, {Str("abc")}).real, 1);
    EXPECT_EQ(Call(Path("isNaN"), GlobalScriptObject, {}).real, 1);

    const RValue global = Path("global");
    EXPECT_EQ(global.obj, GlobalScriptObject);
    EXPECT_EQ(GlobalScriptObject->scopeNext, JS_EngineNamespace());
    EXPECT_TRUE(JS_IsGlobalBuiltinName("room_speed"));
    EXPECT_FALSE(JS_IsGlobalBuiltinName("x"));
    // Fixed globals cannot be overwritten.
    const RValue one = Num(1);
    JS_Put(GlobalScriptObject, &one, "NaN", false);
    EXPECT_TRUE(std::isnan(Path("NaN").real));
    ReleaseHeld();
}

}  // namespace
