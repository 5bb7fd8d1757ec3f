// tests/world/variable_builtins_test.cpp: the "variable_" built-ins called by id as compiled code calls them.
#include <gtest/gtest.h>

#include "world/misc_functions.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "core/rvalue.h"
#include "core/shared_array.h"
#include "core/variable_names.h"
#include "room/room.h"
#include "room/room_table.h"
#include "tests/core/fatal_capture.h"
#include "world/instance.h"
#include "world/instance_lookup.h"
#include "world/object_table.h"
#include "world/variable_access.h"
#include "tests/core/builtin_call.h"

namespace {

using builtin_test::Real;

// Storage behind the "score" built-in, read directly by a test to show that a write by name went
// through SetScore.
double Score = 0;
// Succeeds even without an instance and then gives -1.
bool GetX(CInstance* instance, int32_t, RValue* out) {
    RValue_AssignReal(out, instance ? instance->x : -1.0);
    return true;
}
bool SetX(CInstance* instance, int32_t, RValue* value) {
    if (instance) instance->x = float(value->real);
    return true;
}
bool GetScore(CInstance*, int32_t, RValue* out) {
    RValue_AssignReal(out, Score);
    return true;
}
bool SetScore(CInstance*, int32_t, RValue* value) {
    Score = value->real;
    return true;
}

// Owns a string argument for the length of a call.
struct Text {
    RValue value;
    // Built-ins take pointers to values, so tests pass the address of value and keep the Text
    // alive until the call returns.
    explicit Text(const char* text) { RValue_InitString(&value, text); }
    ~Text() { RValue_FreeIfNeeded(&value); }
};

class VariableBuiltins : public FatalCapture {
protected:
    // Like a running game, but with the real built-in functions registered. The registry is
    // emptied first so that names resolve to this registration alone.
    void SetUp() override {
        FatalCapture::SetUp();
        Object_ResetTable();
        for (int i = 0; i < 7; ++i) Object_Add();
        Runner_SetCurrentRoom(&room);
        Builtin_FreeAll();
        RegisterMiscFunctions();
        // Both tables have one slot more than the names defined below. The spare global slot 1 is
        // where "bonus" lands; on the instance side new names start at 2, after the reserved
        // slots.
        Variable_InitNameTables(2, 2);
        Variable_DefineName("hp", kVariableScopeInstance, 0);
        Variable_DefineName("lives", kVariableScopeGlobal, 0);
        ASSERT_EQ(BuiltinVariable_Register("x", GetX, SetX), 0);
        // The count is 1 at this point, which leaves x outside global scope and puts score inside
        // it.
        BuiltinVariable_FirstGlobal = BuiltinVariable_Count();
        ASSERT_EQ(BuiltinVariable_Register("score", GetScore, SetScore), 1);
        GlobalScriptObject = VxObjectBase_Alloc(2, kKindUnset, false);
        Score = 0;
    }
    // Takes things down in dependency order: instances before their room and objects, the global
    // object before the pool. The function registry is emptied last so later tests don't inherit
    // it.
    void TearDown() override {
        room.DeleteActiveInstances();
        Runner_SetCurrentRoom(nullptr);
        Object_Free();
        VxObjectBase_Free(GlobalScriptObject);
        GlobalScriptObject = nullptr;
        VxObjectBase_FreePool();
        BuiltinVariable_FreeAll();
        BuiltinVariable_FirstGlobal = 0;
        Variable_FreeNameArrays();  // as at exit, then as at start
        Variable_CreateNameArrays();
        Builtin_FreeAll();
        FatalCapture::TearDown();
    }

    // Objects 0..6 exist; the room makes the instance with the id asked for.
    CInstance* Add(int32_t id, int32_t objectIndex, float x = 0) {
        // The next instance gets LastInstanceId plus one, hence the subtraction.
        LastInstanceId = id - 1;
        return room.CreateInstance(x, 0.0f, objectIndex);
    }

    // Calls the built-in by name through its id; the caller frees the result.
    static RValue Call(const char* name, std::vector<RValue*> args, CInstance* self = nullptr) {
        int id = -1;
        EXPECT_TRUE(Builtin_ResolveName(name, &id)) << name;
        RValue result;
        // A built-in that stores no result thus returns undefined rather than stray contents.
        RValue_SetUndefined(&result);
        Builtin_CallByIndex(self, self, &result, int(args.size()), id, args.data());
        return result;
    }
    // Checks the kind as well as the number. The exists functions answer with a bool whose 0 or 1
    // is also read from real, so they pass kKindBool.
    static double CallReal(const char* name, std::vector<RValue*> args, uint32_t kind = kKindNumber) {
        RValue r = Call(name, std::move(args));
        EXPECT_EQ(r.Kind(), kind) << name;
        const double d = r.real;
        RValue_FreeIfNeeded(&r);
        return d;
    }
    static uint32_t CallKind(const char* name, std::vector<RValue*> args) {
        RValue r = Call(name, std::move(args));
        // Taken before the value is freed, since freeing may alter it.
        const uint32_t kind = r.Kind();
        RValue_FreeIfNeeded(&r);
        return kind;
    }

    CRoom room;
};

TEST_F(VariableBuiltins, GlobalsByName) {
    Text lives("lives"), bonus("bonus"), missing("missing");
    RValue three = Real(3), four = Real(4);
    EXPECT_EQ(CallReal("variable_global_exists", {&lives.value}, kKindBool), 0.0);
    // "lives" has a name and a slot but no value yet. Scripts see undefined here, whereas
    // Variable_GetGlobal reports such a slot as unset.
    EXPECT_EQ(CallKind("variable_global_get", {&lives.value}), kKindUndefined);
    Call("variable_global_set", {&lives.value, &three});
    EXPECT_EQ(CallReal("variable_global_get", {&lives.value}), 3.0);
    EXPECT_EQ(CallReal("variable_global_exists", {&lives.value}, kKindBool), 1.0);

    // A new name becomes a global with the flags of a new variable.
    Call("variable_global_set", {&bonus.value, &four});
    // "lives" has slot 0, so the first name added at run time gets slot 1, still within the global
    // object's two slots.
    const int32_t slot = Variable_FindGlobalName("bonus");
    ASSERT_EQ(slot, 1);
    EXPECT_EQ(GlobalScriptObject->GetSlot(slot)->real, 4.0);
    EXPECT_EQ(GlobalScriptObject->GetSlot(slot)->flags, kNewVariableFlags);
    EXPECT_EQ(CallReal("variable_global_get", {&bonus.value}), 4.0);

    EXPECT_EQ(CallKind("variable_global_get", {&missing.value}), kKindUndefined);
    EXPECT_EQ(CallReal("variable_global_exists", {&missing.value}, kKindBool), 0.0);
    EXPECT_EQ(Variable_FindGlobalName("missing"), -1);  // reading adds no name
}

TEST_F(VariableBuiltins, GlobalNamedLikeABuiltinFunctionGivesAFunctionObject) {
    // Names the unused slot after a registered function. The slot stays unset, so the read finds
    // the function instead of a value.
    Variable_DefineName("variable_global_get", kVariableScopeGlobal, 1);
    Text name("variable_global_get");
    RValue r = Call("variable_global_get", {&name.value});
    ASSERT_EQ(r.Kind(), kKindObject);
    EXPECT_EQ(r.obj->objectKind, kObjectKindFunction);
    // The returned object belongs to the caller, and this test frees it directly as an object.
    VxObjectBase_Free(r.obj);
}

TEST_F(VariableBuiltins, BuiltinVariablesOnlyOfGlobalScopeAreGlobals) {
    Text score("score"), x("x");
    RValue seven = Real(7);
    Call("variable_global_set", {&score.value, &seven});
    // Looks at the variable itself, so the test would notice if "score" had become a user global
    // instead of reaching the setter.
    EXPECT_EQ(Score, 7.0);
    EXPECT_EQ(CallReal("variable_global_get", {&score.value}), 7.0);
    EXPECT_EQ(CallReal("variable_global_exists", {&score.value}, kKindBool), 1.0);

    Call("variable_global_set", {&x.value, &seven});  // ignored
    EXPECT_EQ(CallKind("variable_global_get", {&x.value}), kKindUndefined);
    EXPECT_EQ(CallReal("variable_global_exists", {&x.value}, kKindBool), 0.0);
    // The ignored write must not create a user global called "x" either, which would hide the
    // mistake from the script.
    EXPECT_EQ(Variable_FindGlobalName("x"), -1);
}

TEST_F(VariableBuiltins, InstanceVariablesByIdAndName) {
    CInstance* a = Add(100001, 3, 2.0f);
    Text hp("hp"), speed2("speed2"), x("x");
    RValue id = Real(100001), self = Real(-1), nobody = Real(100050), nine = Real(9);

    EXPECT_EQ(CallReal("variable_instance_get", {&id, &x.value}), 2.0);
    EXPECT_EQ(CallKind("variable_instance_get", {&self, &x.value}), kKindUndefined);  // self is no id
    // "hp" is a known name, but this instance has not written it, so it reads as undefined.
    EXPECT_EQ(CallKind("variable_instance_get", {&id, &hp.value}), kKindUndefined);

    // "speed2" is unknown until now: setting it by name adds it to the instance names, while
    // reading an unknown global adds nothing.
    Call("variable_instance_set", {&id, &speed2.value, &nine});
    EXPECT_EQ(Variable_FindNameSlot("speed2"), 2);  // past the two internal slots
    EXPECT_EQ(CallReal("variable_instance_get", {&id, &speed2.value}), 9.0);
    Call("variable_instance_set", {&id, &x.value, &nine});
    EXPECT_EQ(a->x, 9.0f);
    Call("variable_instance_set", {&nobody, &hp.value, &nine});  // no such instance: nothing happens

    // A destroyed instance is still found by id.
    a->MarkDestroyed();
    // This differs from Variable_GetOnTarget, which refuses a destroyed instance even when named
    // by id.
    EXPECT_EQ(CallReal("variable_instance_get", {&id, &speed2.value}), 9.0);
}

TEST_F(VariableBuiltins, InstanceExistsAsksEveryLiveInstanceOfTheTarget) {
    Add(100001, 3);
    CInstance* b = Add(100002, 3);
    Text hp("hp"), x("x"), unknown("unknown");
    RValue object3 = Real(3), object4 = Real(4), all = Real(-3), idB = Real(100002), idA = Real(100001);
    RValue one = Real(1);

    EXPECT_EQ(CallReal("variable_instance_exists", {&object3, &hp.value}, kKindBool), 0.0);
    // 100000 is the id of "hp". Only the second instance gets it, so asking object 3 gives 1 only
    // if the search goes on past the first instance.
    Variable_SetInstanceVar(b, 100000, kArrayWholeValue, &one);
    EXPECT_EQ(CallReal("variable_instance_exists", {&object3, &hp.value}, kKindBool), 1.0);
    EXPECT_EQ(CallReal("variable_instance_exists", {&all, &hp.value}, kKindBool), 1.0);
    EXPECT_EQ(CallReal("variable_instance_exists", {&idB, &hp.value}, kKindBool), 1.0);
    EXPECT_EQ(CallReal("variable_instance_exists", {&idA, &hp.value}, kKindBool), 0.0);
    // Object 4 has no instances, so even the built-in x does not exist there; on object 3 it does.
    EXPECT_EQ(CallReal("variable_instance_exists", {&object4, &x.value}, kKindBool), 0.0);
    EXPECT_EQ(CallReal("variable_instance_exists", {&object3, &x.value}, kKindBool), 1.0);
    EXPECT_EQ(CallReal("variable_instance_exists", {&object3, &unknown.value}, kKindBool), 0.0);

    // The remaining live instance of object 3 has no "hp", so the answer falls back to 0.
    b->deactivated = true;
    EXPECT_EQ(CallReal("variable_instance_exists", {&object3, &hp.value}, kKindBool), 0.0);
}

TEST_F(VariableBuiltins, InstanceGetNamesListsTheSetVariables) {
    CInstance* a = Add(100001, 3);
    Text hp("hp"), speed2("speed2");
    RValue id = Real(100001), one = Real(1);
    Call("variable_instance_set", {&id, &hp.value, &one});
    Call("variable_instance_set", {&id, &speed2.value, &one});
    // Adds the name "later" and touches its slot without storing a value, which leaves three names
    // but only two set variables.
    a->GetSlot(Variable_FindOrAddSlot(a, "later"));  // a cell that holds nothing is not listed

    RValue names = Call("variable_instance_get_names", {&id});
    ASSERT_EQ(names.Kind(), kKindArray);
    ASSERT_EQ(names.arr->rowCount, 1);
    std::vector<std::string> listed;
    for (int32_t i = 0; i < names.arr->rows[0].length; ++i) listed.emplace_back(RValue_StringText(&names.arr->rows[0].elements[i]));
    // Sorted because the test does not rely on the order in which names are listed.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"hp", "speed2"}));
    RValue_FreeIfNeeded(&names);

    RValue nobody = Real(100050);
    // An id without an instance still gives an array, with one empty row, so a script can loop
    // over the result without checking its kind.
    RValue none = Call("variable_instance_get_names", {&nobody});
    ASSERT_EQ(none.Kind(), kKindArray);
    EXPECT_EQ(none.arr->rows[0].length, 0);
    RValue_FreeIfNeeded(&none);
}

}  // namespace
