// tests/scriptobjects/operators_test.cpp: equality and relational comparison on mixed kinds, typeof, new, instanceof and literals.
#include <cmath>

#include <memory>

#include "core/builtin_registry.h"
#include "core/frame_hooks.h"
#include "scriptobjects/operators.h"
#include "tests/scriptobjects/script_objects_fixture.h"
#include "world/instance.h"
#include "world/instance_id_map.h"

namespace {

using Operators = ScriptObjectsTest;

// Has the signature of a native script function, ignores its arguments and returns 2. The tests
// use it as a valueOf with a known answer, and as a function that was never set up as a
// constructor.
void AnswerTwo(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(result, 2); }

TEST_F(Operators, EqualityOnMixedKinds) {
    // Converts to 2 through its own valueOf, so it can equal the number 2 and the text "2". The
    // object below has no such method and serves for the identity rows.
    VxObjectBase* two = JS_NewPlainObject();
    two->AddObjectProperty("valueOf", JS_CreateNativeFunction(AnswerTwo, 0, false), kAttrAll);
    VxObjectBase* other = JS_NewPlainObject();
    RValue int32{};
    int32.v32 = 1;
    int32.kind = kKindInt32;
    // {x, y, ==, ===}
    const struct {
        RValue x, y;
        bool loose, strict;
    } cases[] = {
        {Null(), Undef(), true, false},    {Null(), Num(0), false, false},  {Str("1"), Num(1), true, false},
        {Num(1), Str("1"), true, false},   {Bool(true), Num(1), true, true}, {Num(1), int32, true, true},
        {Obj(two), Num(2), true, false},   {Obj(two), Str("2"), true, false}, {Str("2"), Obj(two), true, false},
        {Num(NAN), Num(NAN), false, false}, {Num(0), Num(-0.0), true, true}, {Str("ab"), Str("ab"), true, true},
        {Obj(two), Obj(two), true, true},  {Obj(two), Obj(other), false, false}, {Undef(), Num(0), false, false},
        {Str(""), Num(0), true, false},    {Bool(false), Str("0"), true, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        RValue out;
        // The return value only says whether the conversions worked. The answer itself is in out,
        // whereas the strict comparison returns its answer directly.
        ASSERT_EQ(JS_AbstractEquals(&out, &cases[i].x, &cases[i].y), kJsConverted) << "row " << i;
        EXPECT_EQ(out.real == 1.0, cases[i].loose) << "row " << i;
        EXPECT_EQ(JS_StrictEquals(&cases[i].x, &cases[i].y), cases[i].strict) << "row " << i;
    }
}

// A persistent instance that a room change carried on is the same instance as the copy holding
// its id, while that copy lives; a destroyed instance that was not carried equals only itself.
TEST_F(Operators, ACarriedInstanceEqualsTheCopyThatHoldsItsId) {
    // These two are not held by a unique_ptr, because Instance_Free only retires them: the
    // comparisons below still read them, and the collection at the end removes them. The carried
    // flag is set before the instance is freed.
    auto* carried = new CInstance(0.0f, 0.0f, 100001, 0);
    auto* destroyed = new CInstance(0.0f, 0.0f, 100002, 0);
    carried->carriedAway = true;
    Instance_Free(carried);
    Instance_Free(destroyed);
    auto copy = std::make_unique<CInstance>(0.0f, 0.0f, 100001, 0);
    auto other = std::make_unique<CInstance>(0.0f, 0.0f, 100002, 0);  // its id, but no carry led to it
    // The id map is where the comparison finds the living copy for a carried instance. The copies
    // belong to the unique_ptrs, so the test takes both entries out of the map again before those
    // go out of scope.
    InstanceIdMap_Insert(copy.get());
    InstanceIdMap_Insert(other.get());
    const RValue c = Obj(carried), d = Obj(destroyed), cc = Obj(copy.get()), o = Obj(other.get());
    EXPECT_TRUE(JS_StrictEquals(&c, &cc));
    EXPECT_TRUE(JS_StrictEquals(&cc, &c));
    EXPECT_TRUE(JS_StrictEquals(&d, &d));
    // The ids match and the copy is in the map, but this instance was not marked as carried, so
    // the shared id is not enough.
    EXPECT_FALSE(JS_StrictEquals(&d, &o));
    EXPECT_FALSE(JS_StrictEquals(&c, &d));
    InstanceIdMap_Delete(100001);  // the copy is gone from the room
    EXPECT_FALSE(JS_StrictEquals(&c, &cc));
    // With the copy gone the carried instance falls back to plain identity and equals only itself.
    EXPECT_TRUE(JS_StrictEquals(&c, &c));
    InstanceIdMap_Delete(100002);
    GC_Collect();  // nothing names the two retired instances: they go
}

// A game instance has no valueOf or toString: where a number is wanted it is its id (a destroyed
// one its old id), against numbers it compares as that id, as text it keeps an object's conversion;
// other objects keep theirs.
TEST_F(Operators, AGameInstanceIsItsIdWhereANumberIsWanted) {
    auto live = std::make_unique<CInstance>(0.0f, 0.0f, 100002, 0);
    auto* destroyed = new CInstance(0.0f, 0.0f, 100003, 0);
    Instance_Free(destroyed);
    const RValue e = Obj(live.get()), gone = Obj(destroyed), plain = Obj(JS_NewPlainObject());
    RValue id32{};
    id32.v32 = 100002;
    id32.kind = kKindInt32;
    // {value, hint, result, number}
    const struct {
        RValue value;
        int hint;
        int result;
        double number;
    } primitives[] = {
        {e, kHintNumber, kJsConverted, 100002},
        {e, kHintNone, kJsConverted, 100002},
        {gone, kHintNumber, kJsConverted, 100003},
        {e, kHintString, kJsCannotConvert, 0},
    };
    for (size_t i = 0; i < std::size(primitives); ++i) {
        RValue out;
        // The same variable takes both conversions, so it is reset before each one and cannot show
        // a result left from the last.
        JS_SetUnset(&out);
        ASSERT_EQ(F_JS_ToPrimitive(&out, &primitives[i].value, primitives[i].hint), primitives[i].result) << "row " << i;
        // The row that must fail ends here: it has no number to compare, and JS_ToNumber uses no
        // string hint.
        if (primitives[i].result != kJsConverted) continue;
        EXPECT_EQ(out.real, primitives[i].number) << "row " << i;
        JS_SetUnset(&out);
        ASSERT_EQ(JS_ToNumber(&out, &primitives[i].value), kJsConverted) << "row " << i;
        EXPECT_EQ(out.real, primitives[i].number) << "row " << i;
    }
    RValue text;
    JS_SetUnset(&text);
    EXPECT_EQ(JS_ToString(&text, &e), kJsCannotConvert);
    RValue number;
    JS_SetUnset(&number);
    ASSERT_EQ(JS_ToNumber(&number, &plain), kJsConverted);  // through its prototype's toString text
    // The text that toString gives for a plain object is not a number, so the result is NaN and
    // not a failure.
    EXPECT_TRUE(std::isnan(number.real));
    // {x, y, ==, ===, x < y}
    const struct {
        RValue x, y;
        bool loose, strict, less;
    } cases[] = {
        {e, Num(100002), true, true, false},    {Num(100002), e, true, true, false},   {e, id32, true, true, false},
        {e, Str("100002"), true, false, false}, {e, Num(100003), false, false, true},  {gone, Num(100003), true, true, false},
        {Num(100002), gone, false, false, true}, {e, Bool(true), false, false, false}, {e, Num(NAN), false, false, false},
        {e, e, true, true, false},              {e, gone, false, false, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        RValue out;
        ASSERT_EQ(JS_AbstractEquals(&out, &cases[i].x, &cases[i].y), kJsConverted) << "row " << i;
        EXPECT_EQ(out.real == 1.0, cases[i].loose) << "row " << i;
        EXPECT_EQ(JS_StrictEquals(&cases[i].x, &cases[i].y), cases[i].strict) << "row " << i;
        ASSERT_EQ(JS_RelationalCompare(&out, &cases[i].x, &cases[i].y, true), kJsConverted) << "row " << i;
        // A comparison with NaN leaves undefined in out, so the kind is tested before the number
        // is read.
        EXPECT_EQ(out.Kind() == kKindNumber && out.real == 1.0, cases[i].less) << "row " << i;
    }
    // The failed conversions to text report only through their return value and leave no exception
    // behind.
    EXPECT_EQ(Thrown(), "");
    GC_Collect();
}

TEST_F(Operators, RelationalComparisonOfStringsNumbersAndNaN) {
    // {x, y, result: 1 true, 0 false, -1 undefined}
    const struct {
        RValue x, y;
        int result;
    } cases[] = {
        {Str("abc"), Str("abd"), 1}, {Str("ab"), Str("abc"), 1}, {Str("abc"), Str("ab"), 0}, {Str("a"), Str("a"), 0},
        {Str("\xC3\xA9"), Str("z"), 0}, {Num(1), Num(NAN), -1},  {Num(1), Str("2"), 1},     {Str("10"), Str("9"), 1},
        {Num(-INFINITY), Num(-1e308), 1}, {Num(0), Num(-0.0), 0}, {Null(), Num(1), 1},       {Undef(), Num(1), -1},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        RValue out;
        ASSERT_EQ(JS_RelationalCompare(&out, &cases[i].x, &cases[i].y, true), kJsConverted) << "row " << i;
        // Undefined is mapped to -1, so one integer column can hold all three outcomes.
        const int got = out.Kind() == kKindUndefined ? -1 : int(out.real);
        EXPECT_EQ(got, cases[i].result) << "row " << i;
    }
}

// Adds the registered support functions to the script object fixture, so that operators and
// literals can be tested through the registry routines, called directly by name.
class SupportBuiltins : public Operators {
protected:
    void SetUp() override {
        Operators::SetUp();
        JS_RegisterSupportFunctions();
    }
    // Undoes SetUp in reverse: the registry goes first, while the script objects set up by the
    // base fixture still exist.
    void TearDown() override {
        Builtin_FreeAll();
        Operators::TearDown();
    }
    // The arguments are taken by value, so a routine that changes them touches only this copy. The
    // result starts as the number 0, which is what a routine that writes nothing would return.
    RValue Run(const char* name, std::vector<RValue> args) {
        int id = -1;
        EXPECT_TRUE(Builtin_ResolveName(name, &id)) << name;
        RValue result;
        RValue_SetReal(&result, 0);
        Builtin_Record(id)->routine(&result, nullptr, nullptr, int(args.size()), args.empty() ? nullptr : args.data());
        return result;
    }
    std::string TypeOf(RValue v) {
        RValue r = Run("@@typeof@@", {v});
        // The text is copied into a std::string before the value that holds it is freed.
        std::string text = RValue_StringText(&r);
        RValue_FreeIfNeeded(&r);
        return text;
    }
};

TEST_F(SupportBuiltins, TypeofNewAndInstanceof) {
    RValue unset;
    JS_SetUnset(&unset);
    EXPECT_EQ(TypeOf(Null()), "object");
    EXPECT_EQ(TypeOf(unset), "undefined");
    EXPECT_EQ(TypeOf(Path("Object")), "function");
    EXPECT_EQ(TypeOf(Obj(JS_NewPlainObject())), "object");
    EXPECT_EQ(TypeOf(Bool(true)), "boolean");
    EXPECT_EQ(TypeOf(Str("s")), "string");

    // The constructor comes first and its own arguments follow.
    RValue made = Run("@@new@@", {Path("TypeError"), Str("m")});
    EXPECT_EQ(Text(made), "TypeError: m");
    // The operands are in reverse of the source order: the constructor comes first, then the
    // object under test. A TypeError is also an Error through its prototype chain, but it is not a
    // RangeError.
    RValue isError = Run("@@instanceof@@", {Path("Error"), made});
    EXPECT_EQ(isError.Kind(), kKindBool);
    EXPECT_EQ(isError.real, 1);
    EXPECT_EQ(Run("@@instanceof@@", {Path("RangeError"), made}).real, 0);

    // With that order, the first row has an unset left side and the second an unset right side. A
    // missing operand is reported before its type is looked at: the second row complains about the
    // unset constructor, not about the 1. After that, the right side must be an object and then a
    // function.
    const struct {
        std::vector<RValue> args;
        const char* thrown;
    } failures[] = {
        {{Path("Object"), unset}, "ReferenceError: lhs of instanceof does not exist"},
        {{unset, Num(1)}, "ReferenceError: rhs of instanceof does not exist"},
        {{Num(1), Num(1)}, "TypeError: Trying to look for instances of something which isn't an object"},
        {{Obj(JS_NewPlainObject()), Num(1)}, "TypeError: Trying to find instances of something which isn't a function (2)"},
    };
    for (const auto& f : failures) {
        Run("@@instanceof@@", f.args);
        EXPECT_EQ(Thrown(), f.thrown);
    }
    // instanceof with a function whose slot 0 holds no object.
    Run("@@instanceof@@", {Obj(JS_CreateNativeFunction(AnswerTwo, 0, false)), Obj(JS_NewPlainObject())});
    EXPECT_EQ(Thrown(), "TypeError: Left-hand side of instanceof is not an object");
    Run("@@new@@", {unset});
    EXPECT_EQ(Thrown(), "ReferenceError: Trying to find a constructor which does not exist");
    Run("@@new@@", {Obj(JS_NewPlainObject())});
    EXPECT_EQ(Thrown(), "TypeError: Trying to construct something that isn't a function");
    // isNaN is a function, so it gets past the check before, but it can only be called and not
    // constructed.
    Run("@@new@@", {Path("isNaN")});
    EXPECT_EQ(Thrown(), "TypeError: Trying to construct something that does not have a constructor");
    ReleaseHeld();
}

TEST_F(SupportBuiltins, LiteralsAndForIn) {
    // The arguments are pairs of name and value. A repeated name takes the last value, so a is 2,
    // and the final name without a value is still created, holding undefined. That leaves two
    // properties for the loop below.
    RValue o = Run("@@NewObject@@", {Str("a"), Num(1), Str("a"), Num(2), Str("b")});
    ASSERT_TRUE(JS_IsObjectValue(&o));
    RValue a, b;
    JS_GetOwnProperty(o.obj, &a, "a");
    JS_GetOwnProperty(o.obj, &b, "b");
    EXPECT_EQ(a.real, 2);
    EXPECT_EQ(a.flags, kAttrAll);
    EXPECT_EQ(b.Kind(), kKindUndefined);

    RValue iterator = Run("@@ForInIterator@@", {o});
    ASSERT_EQ(iterator.Kind(), kKindIterator);
    int names = 0;
    for (;;) {
        // Run hands over a copy of the iterator, yet the loop moves on, so the position is kept
        // behind the value and shared by its copies. Undefined marks the end, and each name
        // belongs to the caller, who frees it.
        RValue name = Run("@@ForInIteratorGetNext@@", {iterator});
        if (name.Kind() == kKindUndefined) break;
        ++names;
        RValue_FreeIfNeeded(&name);
    }
    EXPECT_EQ(names, 2);
    // Reaching the end does not release the iterator; that takes this separate call.
    Run("@@ForInIteratorDelete@@", {iterator});
    // Null has nothing to walk through, so the result is undefined and no iterator is made that
    // would need deleting.
    EXPECT_EQ(Run("@@ForInIterator@@", {Null()}).Kind(), kKindUndefined);
    Run("@@ForInIteratorGetNext@@", {Num(1)});
    // A value that is no iterator is a fatal engine error, read with TakeFatal, and not a script
    // exception.
    EXPECT_EQ(TakeFatal(), "For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point");

    RValue array = Run("@@NewQuillArray@@", {Num(4), Num(5)});
    // This literal makes an engine array, not a script object of class Array, and the test frees
    // it through the value itself.
    EXPECT_EQ(array.Kind(), kKindArray);
    RValue_FreeIfNeeded(&array);
    ReleaseHeld();
}

}  // namespace
