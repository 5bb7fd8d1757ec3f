// tests/scriptobjects/instance_accessors_test.cpp: with script objects on, instances carry accessor properties for the instance built-in variables.
#include "scriptobjects/vm_object_scopes.h"
#include "tests/scriptobjects/script_objects_fixture.h"
#include "world/instance.h"
#include "world/variable_access.h"

namespace {

class InstanceAccessors : public ScriptObjectsTest {
protected:
    void SetUp() override {
        ScriptObjectsTest::SetUp();
        BuiltinVariable_Register("x", GetX, SetX);
        BuiltinVariable_Register("room", GetRoom, nullptr);
    }
    void TearDown() override {
        BuiltinVariable_FreeAll();
        ScriptObjectsTest::TearDown();
    }
    static bool GetX(CInstance* instance, int32_t, RValue* out) {
        RValue_AssignReal(out, instance->x);
        return true;
    }
    static bool SetX(CInstance* instance, int32_t, RValue* value) {
        instance->x = float(value->real);
        return true;
    }
    static bool GetRoom(CInstance*, int32_t, RValue* out) {
        RValue_AssignReal(out, 4);
        return true;
    }
};

// The VM reads and writes instances' properties by slot (scope -9), so the getter and setter run.
TEST_F(InstanceAccessors, InstanceVariablesReadAndWriteThroughTheInstance) {
    auto* instance = new CInstance(3, 5, 100001, -1, false);
    const RValue* own = instance->FindProperty("x");
    ASSERT_TRUE(own && JS_IsAccessorPair(own));
    EXPECT_EQ(own->flags & kAttrMask, kAttrEnumerable);
    RValue object = Obj(instance);
    RValue key = Undef();
    ObjectScopeAccess access{-9, -1, Variable_FindNameSlot("x"), int32_t(0x80000000u), "x", "obj", &object, &key};
    RValue x;
    JS_SetUnset(&x);
    EXPECT_TRUE(VM_ReadObjectScope(&access, &x));
    EXPECT_EQ(x.real, 3);
    RValue seven = Num(7);
    EXPECT_TRUE(VM_WriteObjectScope(&access, &seven));
    EXPECT_EQ(instance->x, 7);
    // Global built-in variables live on the engine-namespace object, not on instances.
    EXPECT_FALSE(instance->HasProperty("room"));
    delete instance;

    ScriptObjectsEnabled = false;
    instance = new CInstance(0, 0, 100002, -1, false);
    EXPECT_FALSE(instance->HasProperty("x"));
    delete instance;
}

// Global built-in variables are accessor pairs on the engine-namespace object, which ends the
// global scope chain: scope -11 reads and writes them through their getter and setter.
double Probe = 0;

TEST_F(InstanceAccessors, GlobalBuiltinsOnTheScopeChainUseTheirAccessors) {
    const BuiltinVariableGetter get = [](CInstance*, int32_t, RValue* out) {
        RValue_AssignReal(out, Probe + 1);
        return true;
    };
    const BuiltinVariableSetter set = [](CInstance*, int32_t, RValue* value) {
        Probe = value->real;
        return true;
    };
    RValue pair = Obj(JS_CreateAccessor(get, set));
    JS_EngineNamespace()->AddValueProperty("probe", &pair, kAttrEnumerable);
    const int32_t id = kUserVariableIdBase + Variable_FindNameSlot("probe");
    RValue nine = Num(9);
    Variable_SetOnScopeChain(id, int32_t(0x80000000u), &nine);
    EXPECT_EQ(Probe, 9);
    RValue out;
    RValue_SetUndefined(&out);
    EXPECT_TRUE(Variable_GetOnScopeChain(id, int32_t(0x80000000u), &out));
    EXPECT_EQ(out.Kind(), kKindNumber);
    EXPECT_EQ(out.real, 10);
}

}  // namespace
