// tests/scriptobjects/instance_accessors_test.cpp: with script objects on, instances carry accessor properties for the instance built-in variables.
#include "scriptobjects/vm_object_scopes.h"
#include "tests/scriptobjects/script_objects_fixture.h"
#include "world/instance.h"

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

}  // namespace
