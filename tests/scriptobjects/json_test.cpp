// tests/scriptobjects/json_test.cpp: JSON.parse and JSON.stringify, and the engine's JSON encoder on script objects.
#include <json-c/json.h>

#include <cmath>

#include "library/json_convert.h"
#include "scriptobjects/json_objects.h"
#include "tests/scriptobjects/script_objects_fixture.h"

namespace {

// Reaches both functions by their script path and calls them with the global object as this, as a
// script would. The helpers return only the result. A test that expects an exception discards that
// result and reads the message with Thrown() straight after the call.
class JsonObject : public ScriptObjectsTest {
protected:
    RValue Parse(const char* text) { return Call(Path("JSON.parse"), GlobalScriptObject, {Str(text)}); }
    std::string Stringify(const RValue& v) { return Text(Call(Path("JSON.stringify"), GlobalScriptObject, {v})); }
    // Reads an own property only, so an inherited one is not found. The returned value keeps its
    // flags, which lets a test check attributes as well as contents. The argument must hold an
    // object, as its pointer is used unchecked.
    static RValue Property(const RValue& object, const char* name) {
        RValue v;
        JS_GetOwnProperty(object.obj, &v, name);
        return v;
    }
};

TEST_F(JsonObject, ParseValues) {
    const RValue array = Parse("[1, 2]");
    ASSERT_TRUE(JS_IsObjectValue(&array));
    EXPECT_TRUE(JS_HasClass(array.obj, "Array"));
    RValue length;
    JS_SetUnset(&length);
    JS_Get(array.obj, &length, "length");
    EXPECT_EQ(length.real, 2);
    EXPECT_EQ(Property(array, "1").real, 2);
    // Elements of a parsed array carry kAttrHidden, while members of a parsed object get kAttrAll,
    // as checked below. Stringify still writes array elements, so its rule about enumerable
    // properties holds for plain objects and not for arrays.
    EXPECT_EQ(Property(array, "0").flags & kAttrMask, kAttrHidden);
    // A parsed true arrives as the number 1 and not as kKindBool, so the boolean type is lost
    // here, although stringify does print true for a real bool.
    const RValue t = Parse("true");
    EXPECT_EQ(t.Kind(), kKindNumber);
    EXPECT_EQ(t.real, 1);
    EXPECT_EQ(Parse("null").Kind(), kKindUndefined);
    // Spaces around the value are accepted. The escapes decode to the two UTF-8 bytes C3 A9, a
    // plain slash and a tab.
    EXPECT_EQ(Text(Parse(" \"\\u00e9\\/\\t\" ")), "\xC3\xA9/\t");

    const RValue object = Parse("{\"z\": 1, \"a\": {\"b\": [\"x\"]}}");
    EXPECT_EQ(object.obj->prototype, JS_ObjectPrototype);
    EXPECT_EQ(Property(object, "z").flags & kAttrMask, kAttrAll);
    const RValue keys = Call(Path("Object.keys"), GlobalScriptObject, {object});
    const std::string names = Text(Property(keys, "0")) + Text(Property(keys, "1"));
    // The order of the keys is not fixed, so both orders pass.
    EXPECT_TRUE(names == "za" || names == "az") << names;
    EXPECT_EQ(Text(Property(Property(Property(object, "a"), "b"), "0")), "x");
}

TEST_F(JsonObject, ParseErrors) {
    // A complete value followed by more text reports a zero-based position: here the x is at 2,
    // and in the next input the second closing bracket is at 4. A value that is itself broken gets
    // the general message without a position.
    Parse("1 x");
    EXPECT_EQ(Thrown(), "SyntaxError: JSON.parse - unexpected non-whitespace character at pos 2 of input");
    Parse("[1] ]");
    EXPECT_EQ(Thrown(), "SyntaxError: JSON.parse - unexpected non-whitespace character at pos 4 of input");
    Parse("[");
    EXPECT_EQ(Thrown(), "SyntaxError: JSON.parse - error parsing input data");
    Parse("{\"a\" 1}");
    EXPECT_EQ(Thrown(), "SyntaxError: JSON.parse - error parsing input data");
    // Without a prototype the object has neither toString nor valueOf, so the conversion to text
    // fails before any parsing starts.
    VxObjectBase* silent = JS_NewPlainObject();
    silent->prototype = nullptr;
    Call(Path("JSON.parse"), GlobalScriptObject, {Obj(silent)});
    EXPECT_EQ(Thrown(), "TypeError: Could not convert JSON.parse argument to string before parsing");
    // Without an argument the text is "undefined".
    Call(Path("JSON.parse"), GlobalScriptObject);
    EXPECT_EQ(Thrown(), "SyntaxError: JSON.parse - error parsing input data");
}

TEST_F(JsonObject, StringifyForms) {
    RValue i32{};
    i32.v32 = -7;
    i32.kind = kKindInt32;
    const struct {
        RValue value;
        const char* text;
    } cases[] = {
        {Num(1), "1.000000"},
        {Num(-0.5), "-0.500000"},
        {Num(INFINITY), "null"},
        {i32, "-7"},
        {Bool(true), "true"},
        {Undef(), "null"},
        {Null(), "null"},
        {Str("a/b\"c\\"), "\"a\\/b\\\"c\\\\\""},
        {Str("\b\t\n\r\f\x01\x1f\xC3\xA9"), "\"\\b\\t\\n\\r\\u000c\\u0001\\u001f\xC3\xA9\""},
        {Obj(JS_NewPlainObject()), "{ }"},
    };
    for (const auto& c : cases) EXPECT_EQ(Stringify(c.value), c.text);
    // The literal 2e400 is too large for a double, so it is written back as null. The member b is
    // kept with null and not left out.
    EXPECT_EQ(Stringify(Parse("{\"a\": [1, \"x\", {\"b\": null}, [], 2e400]}")),
              "{ \"a\": [ 1.000000, \"x\", { \"b\": null }, [ ], null ] }");

    // Only enumerable own properties are written; a getter is not called.
    VxObjectBase* o = JS_NewPlainObject();
    o->AddRealProperty("shown", 2, kAttrAll);
    o->AddRealProperty("hidden", 3, kAttrHidden);
    RValue pair;
    // Both accessor functions are null here. The property is still listed, with null as its value.
    JS_SetObject(&pair, JS_CreateNativeAccessor(nullptr, nullptr));
    o->AddValueProperty("got", &pair, kAttrAll);
    VxObjectBase* child = JS_NewPlainObject();
    child->prototype = o;  // inherited properties are not written
    EXPECT_EQ(Stringify(Obj(o)), "{ \"shown\": 2.000000, \"got\": null }");
    EXPECT_EQ(Stringify(Obj(child)), "{ }");
}

TEST_F(JsonObject, StringifyCyclesThrow) {
    VxObjectBase* a = JS_NewPlainObject();
    VxObjectBase* b = JS_NewPlainObject();
    a->AddObjectProperty("b", b, kAttrAll);
    b->AddObjectProperty("a", a, kAttrAll);
    Call(Path("JSON.stringify"), GlobalScriptObject, {Obj(a)});
    EXPECT_EQ(Thrown(), "TypeError: JSON.stringify - cyclic object value");
    // The same object twice side by side is no cycle.
    VxObjectBase* leaf = JS_NewPlainObject();
    VxObjectBase* pair = JS_NewPlainObject();
    pair->AddObjectProperty("p", leaf, kAttrAll);
    pair->AddObjectProperty("q", leaf, kAttrAll);
    // A check that remembered every object already written, and not just those still being
    // written, would throw at q.
    EXPECT_EQ(Stringify(Obj(pair)), "{ \"p\": { }, \"q\": { } }");
}

TEST_F(JsonObject, EngineEncoderWritesScriptObjects) {
    const RValue parsed = Parse("{\"list\": [1, \"x\", {}]}");
    // The encoder returns a json-c tree that the test must release with json_object_put. The
    // printed text belongs to that tree, so it is compared before the release. Numbers print as
    // 1.0 here, not as 1.000000.
    json_object* json = Json_EncodeValue(&parsed);
    EXPECT_STREQ(json_object_to_json_string_ext(json, JSON_C_TO_STRING_SPACED), "{ \"list\": [ 1.0, \"x\", { } ] }");
    json_object_put(json);
    // A cycle ends in null there, as the engine's own structures do.
    VxObjectBase* a = JS_NewPlainObject();
    a->AddObjectProperty("self", a, kAttrAll);
    const RValue cyclic = Obj(a);
    json = Json_EncodeValue(&cyclic);
    EXPECT_STREQ(json_object_to_json_string_ext(json, JSON_C_TO_STRING_SPACED), "{ \"self\": null }");
    json_object_put(json);
    json = Json_EncodeValue(&parsed);  // the cycle left nothing behind
    EXPECT_STREQ(json_object_to_json_string_ext(json, JSON_C_TO_STRING_SPACED), "{ \"list\": [ 1.0, \"x\", { } ] }");
    json_object_put(json);
}

}  // namespace
