// tests/scriptobjects/functions_exceptions_test.cpp: native function calls, apply/call/bind, instanceof, Error objects and uncaught throws.
#include <limits>

#include "scriptobjects/array_objects.h"
#include "scriptobjects/object_builtins.h"
#include "tests/scriptobjects/script_objects_fixture.h"

namespace {

using FunctionsAndErrors = ScriptObjectsTest;

// Answers with the text of "this" and its arguments' count.
VxObjectBase* SeenThis = nullptr;
// Starts at -1 so that a call with no arguments, which records 0, differs from no call at all.
int SeenArgc = -1;
double SeenFirst = 0;
void Recorder(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    // Native functions receive "this" typed as an instance even when it is a plain object, so the
    // pointer is cast back and must not be used as an instance here.
    SeenThis = reinterpret_cast<VxObjectBase*>(self);
    SeenArgc = argc;
    // args is read only when there is an argument; -1 marks that there was none.
    SeenFirst = argc > 0 ? args[0].real : -1;
    RValue_AssignReal(result, 42);
}

TEST_F(FunctionsAndErrors, CallApplyAndBindChooseThisAndArguments) {
    CScriptRef* f = JS_CreateNativeFunction(Recorder, 2, true);
    const RValue fv = Obj(f);
    VxObjectBase* o = JS_NewPlainObject();

    // The second parameter of Call is the "this" of the built-in, here the function to run. The
    // list holds the built-in's own arguments, the first of which becomes the "this" Recorder
    // sees.
    RValue r = Call(Path("Function.prototype.call"), f, {});
    EXPECT_EQ(r.real, 42);
    EXPECT_EQ(SeenThis, GlobalScriptObject);  // no this argument: the global object
    EXPECT_EQ(SeenArgc, 0);

    Call(Path("Function.prototype.call"), f, {Obj(o), Num(5)});
    EXPECT_EQ(SeenThis, o);
    // The first argument, o, was used up as "this", so only the 5 is passed on.
    EXPECT_EQ(SeenArgc, 1);
    EXPECT_EQ(SeenFirst, 5);

    // Null or undefined in place of the list means no arguments, not an error.
    for (const RValue& none : {Null(), Undef()}) {
        Call(Path("Function.prototype.apply"), f, {Obj(o), none});
        EXPECT_EQ(SeenArgc, 0);
    }
    const RValue list[] = {Num(8), Num(9)};
    // The array's elements become separate arguments, so Recorder counts 2 and sees 8 first.
    Call(Path("Function.prototype.apply"), f, {Obj(o), Obj(JS_NewArrayObject(2, list))});
    EXPECT_EQ(SeenArgc, 2);
    EXPECT_EQ(SeenFirst, 8);
    Call(Path("Function.prototype.apply"), f, {Obj(o), Num(5)});
    EXPECT_EQ(Thrown(), "TypeError: Second argument to Function.prototype.apply is not an object");
    Call(Path("Function.prototype.call"), o, {});
    EXPECT_EQ(Thrown(), "TypeError: Using Function.prototype.call on a non-callable object");

    // bind keeps this, records its arguments and shortens "length".
    RValue bound = Call(Path("Function.prototype.bind"), f, {Obj(o), Num(3)});
    ASSERT_TRUE(JS_IsObjectValue(&bound));
    // The bound function is called with a different object as "this", yet Recorder must still see
    // o.
    Call(bound, JS_NewPlainObject(), {});
    EXPECT_EQ(SeenThis, o);
    RValue boundArgs, length;
    // The recorded list leaves out the "this" given to bind, so 3 sits at index 0 and the length
    // is 1.
    JS_GetOwnProperty(bound.obj, &boundArgs, "[[BoundArgs]]");
    ASSERT_TRUE(JS_IsObjectValue(&boundArgs));
    RValue first;
    JS_GetOwnProperty(boundArgs.obj, &first, "0");
    EXPECT_EQ(first.real, 3);
    JS_Get(boundArgs.obj, &length, "length");
    EXPECT_EQ(length.real, 1);
    JS_GetOwnProperty(bound.obj, &length, "length");
    EXPECT_EQ(length.real, 1);  // 2 + 1 - 2 arguments of bind
    RValue caller;
    JS_SetUnset(&caller);
    // The read itself throws; no call to the property's value is needed.
    JS_Get(bound.obj, &caller, "caller");
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
    (void)fv;
}

TEST_F(FunctionsAndErrors, InstanceOfWalksThePrototypeLinks) {
    CScriptRef* f = JS_CreateNativeFunction(Recorder, 0, true);
    VxObjectBase* prototype = JS_NewPlainObject();
    // The function's prototype slot and the object's prototype link are set by hand, so the test
    // depends on the links alone and no constructor runs.
    JS_SetObject(f->GetSlot(kSlotPrototypeOrGetter), prototype, kAttrHidden);
    VxObjectBase* instance = JS_NewPlainObject();
    instance->prototype = prototype;
    const RValue iv = Obj(instance), pv = Obj(prototype), number = Num(1);
    EXPECT_EQ(JS_HasInstance(f, &iv), 1);
    EXPECT_EQ(JS_HasInstance(f, &pv), 0);  // the object itself is not its own instance
    EXPECT_EQ(JS_HasInstance(f, &number), 0);
    CScriptRef* bare = JS_CreateNativeFunction(Recorder, 0, false);
    // A function created without a prototype answers 2, apart from the yes (1) and no (0) above,
    // so the result must not be treated as a plain boolean.
    EXPECT_EQ(JS_HasInstance(bare, &iv), 2);
}

TEST_F(FunctionsAndErrors, ErrorObjectsCarryTypeMessageAndPrototype) {
    for (const char* type : {"TypeError", "RangeError", "Error"}) {
        const RValue constructor = Path(type);
        ASSERT_TRUE(JS_IsObjectValue(&constructor)) << type;
        auto* f = static_cast<CScriptRef*>(constructor.obj);
        const RValue message = Str("x");
        // The constructor is used both as an ordinary function and through its construct entry,
        // and the two results must pass the same checks.
        RValue called = Call(constructor, GlobalScriptObject, {message});
        RValue constructed;
        RValue_SetUndefined(&constructed);
        RValue args[] = {message};
        f->construct(&constructed, f, nullptr, 1, args);
        for (const RValue& e : {called, constructed}) {
            ASSERT_TRUE(JS_IsObjectValue(&e)) << type;
            // The class name is "Error" for each of the types; the prototype and the text are what
            // tell them apart.
            EXPECT_STREQ(e.obj->className, "Error");
            EXPECT_EQ(e.obj->prototype, JS_ErrorPrototype(type));
            EXPECT_EQ(Text(e), std::string(type) + ": x");
            EXPECT_EQ(Text(Call(Path("Object.prototype.toString"), e.obj)), "[object Error]");
        }
    }
    // The prototypes chain to Error's, and toString drops an empty name.
    EXPECT_EQ(JS_ErrorPrototype("URIError")->prototype, JS_ErrorPrototype("Error"));
    RValue e;
    RValue_SetUndefined(&e);
    const RValue message = Str("only the message");
    RValue args[] = {message};
    JS_CreateErrorObject("Error", JS_ErrorPrototype("Error"), &e, 1, args);
    // The attributes are opened up so that the JS_Put below can replace the name. The pointer is
    // used unchecked, which relies on the error object having a "name" property.
    e.obj->FindProperty("name")->flags = kAttrAll;
    const RValue empty = Str("");
    JS_Put(e.obj, &empty, "name", false);
    EXPECT_EQ(Text(e), "only the message");
    // Not an error object: TypeError.
    Call(Path("Error.prototype.toString"), JS_NewPlainObject());
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
}

TEST_F(FunctionsAndErrors, UncaughtThrowsEndTheGameWithTheirText) {
    // A thrown value need not be an error object; the report contains its text.
    const RValue text = Str("plain text");
    JS_Throw(&text);
    EXPECT_EQ(TakeFatal(), "Unable to find a handler for exception plain text\nNO CALLSTACK\n");
    // With no handler to unwind to, the throw must not leave the unwinding state switched on.
    EXPECT_FALSE(JS_ExceptionUnwinding());
    JS_ThrowReferenceError("unimplemented function");
    EXPECT_EQ(Thrown(), "ReferenceError: unimplemented function");
    // This global function can be looked up, but calling it throws the same error as the direct
    // throw above.
    Call(Path("encodeURI"), GlobalScriptObject);
    EXPECT_EQ(Thrown(), "ReferenceError: unimplemented function");
}

// Calls are padded to a function's "length": any number there is bounded as an argument count is,
// so a huge or endless one neither overflows the conversion nor sizes a huge argument array.
TEST_F(FunctionsAndErrors, AFunctionsLengthIsBoundedAsAnArgumentCount) {
    // The function pointer may be null because only the length is read and nothing is called.
    CScriptRef* f = JS_CreateNativeFunction(nullptr, 2, false);
    EXPECT_EQ(JS_FunctionLength(f), 2);
    for (double length : {1e12, 1e300, std::numeric_limits<double>::infinity()}) {
        // The length is overwritten on the same function each time. 1e12 does not fit in 32 bits
        // and infinity fits no integer type, yet each result is 65535.
        f->AddRealProperty("length", length, kAttrNone);
        EXPECT_EQ(JS_FunctionLength(f), 65535) << length;
    }
}

}  // namespace
