// tests/scriptobjects/instance_accessors_test.cpp: with script objects on, instances carry accessor properties for the instance built-in variables.
#include <memory>
#include <string>
#include <vector>

#include "core/frame_hooks.h"
#include "runner/variable_catalogue.h"
#include "scriptobjects/collector.h"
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

// Instances with the engine's whole built-in variable catalogue, as the runner registers it.
class CatalogueAccessors : public ScriptObjectsTest {
protected:
    void SetUp() override {
        ScriptObjectsTest::SetUp();
        BuiltinVariable_RegisterAll();
    }
    void TearDown() override {
        for (CInstance* instance : live) delete instance;
        BuiltinVariable_FreeAll();
        ScriptObjectsTest::TearDown();
    }

    CInstance* Make(float x = 0) {
        live.push_back(new CInstance(x, 0, nextId++, -1, false));
        return live.back();
    }
    // Destroyed: retired until a collection deletes it.
    void Destroy(CInstance* instance) {
        std::erase(live, instance);
        Instance_Free(instance);
    }

    // An object given an accessor pair of its own for each instance built-in variable, by name in
    // registration order: what every instance used to be made with.
    static VxObjectBase* NameByName() {
        VxObjectBase* o = VxObjectBase_Alloc(InstanceVariableCount, kKindUnset, false);
        for (int32_t i = 0; i < BuiltinVariable_Count(); ++i) {
            const BuiltinVariableRecord* v = BuiltinVariable_Get(i);
            if (JS_IsGlobalBuiltinName(v->name)) continue;
            RValue pair = Obj(JS_CreateAccessor(v->getter, v->setter));
            o->AddValueProperty(v->name, &pair, kAttrEnumerable);
        }
        return o;
    }

    // Name, flags and what kind of value each property holds, in the map's order (the order every
    // enumeration of an instance's variables walks).
    static std::vector<std::string> Listing(VxObjectBase* o) {
        std::vector<std::string> lines;
        int32_t cursor = -1, slot = 0;
        while (o->varMap && o->varMap->Next(&cursor, &slot)) {
            const RValue* v = *o->varMap->Find(slot);
            std::string line = Variable_GetName(nullptr, kVariableScopeInstance, slot + kUserVariableIdBase);
            line += " " + std::to_string(v->flags) + " ";
            if (JS_IsAccessorPair(v)) {
                line += "accessor";
                line += v->obj->GetSlot(kSlotPrototypeOrGetter)->Kind() == kKindAccessor ? " get" : "";
                line += v->obj->GetSlot(kSlotSetterOrStore)->Kind() == kKindAccessor ? " set" : "";
            } else {
                line += Text(*v);
            }
            lines.push_back(line);
        }
        return lines;
    }

    static void AddUserVariables(VxObjectBase* o) {
        for (int i = 0; i < 40; ++i) {
            const std::string name = "user" + std::to_string(i * 7 % 40);
            RValue_AssignReal(o->FindOrAddSlot(name.c_str()), i);
            o->FindProperty(name.c_str())->flags = kAttrAll;
        }
    }

    // A read or write of the property through an object value (scope -9), as compiled code does.
    static RValue Read(CInstance* instance, const char* name) {
        RValue object = Obj(instance), key = Undef(), out;
        JS_SetUnset(&out);
        const ObjectScopeAccess a{-9, -1, Variable_FindNameSlot(name), int32_t(0x80000000u), name, "obj", &object, &key};
        EXPECT_TRUE(VM_ReadObjectScope(&a, &out));
        return out;
    }
    static void Write(CInstance* instance, const char* name, double value) {
        RValue object = Obj(instance), key = Undef(), v = Num(value);
        const ObjectScopeAccess a{-9, -1, Variable_FindNameSlot(name), int32_t(0x80000000u), name, "obj", &object, &key};
        EXPECT_TRUE(VM_WriteObjectScope(&a, &v));
    }

    std::vector<CInstance*> live;
    int32_t nextId = 100001;
};

// Instances made at any point (the first one, one after many were made, destroyed and collected)
// list the same properties in the same order, with the same flags, as name-by-name accessors give,
// before and after the game adds variables of its own.
TEST_F(CatalogueAccessors, InstancesListTheirPropertiesAsNameByNameAccessorsDo) {
    CInstance* first = Make();
    VxObjectBase* reference = NameByName();
    GlobalScriptObject->AddObjectProperty("reference", reference, kAttrAll);
    const std::vector<std::string> expected = Listing(reference);
    ASSERT_GT(expected.size(), 50u);
    EXPECT_EQ(Listing(first), expected);
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 10; ++i) Destroy(Make());
        GC_Collect();
    }
    CInstance* later = Make();
    EXPECT_EQ(Listing(later), expected);

    AddUserVariables(reference);
    AddUserVariables(first);
    AddUserVariables(later);
    EXPECT_EQ(Listing(first), Listing(reference));
    EXPECT_EQ(Listing(later), Listing(reference));
    // Global built-in variables stay off instances.
    EXPECT_FALSE(first->HasProperty("room"));
    EXPECT_TRUE(first->HasProperty("x"));
}

// Many instances share one layout: each reads and writes its own fields through an object value;
// a read-only variable keeps its accessor and its value.
TEST_F(CatalogueAccessors, EachInstanceReadsAndWritesItsOwnBuiltInVariables) {
    std::vector<CInstance*> many;
    for (int i = 0; i < 20; ++i) many.push_back(Make(float(i)));
    for (int i = 0; i < 20; ++i) Write(many[size_t(i)], "x", 100 + i);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(many[size_t(i)]->x, 100 + i);
        EXPECT_EQ(Read(many[size_t(i)], "x").real, 100 + i);
        EXPECT_EQ(Read(many[size_t(i)], "id").real, many[size_t(i)]->id);
    }
    const double left = Read(many[3], "bbox_left").real;
    Write(many[3], "bbox_left", 55);
    EXPECT_EQ(Read(many[3], "bbox_left").real, left);
    EXPECT_TRUE(JS_IsAccessorPair(many[3]->FindProperty("bbox_left")));
    // A user variable of one instance is not another's.
    Write(many[0], "hp", 9);
    EXPECT_EQ(Read(many[0], "hp").real, 9);
    EXPECT_EQ(Read(many[1], "hp").Kind(), kKindUndefined);
}

// Collections while no instance is alive keep the accessors later instances are made with, and
// cycles of making, destroying and collecting instances end with as many objects and cells as
// the first cycle left.
TEST_F(CatalogueAccessors, AccessorsOutliveEveryInstanceAndCyclesStayFlat) {
    Destroy(Make());
    GC_Collect();
    GC_Collect();
    CInstance* again = Make(4);
    EXPECT_EQ(Read(again, "x").real, 4);
    Destroy(again);

    int32_t objects = -1, cells = -1;
    for (int cycle = 0; cycle < 5; ++cycle) {
        std::vector<CInstance*> wave;
        for (int i = 0; i < 50; ++i) wave.push_back(Make(float(i)));
        for (CInstance* instance : wave) {
            Write(instance, "x", 1);
            Write(instance, "hp", 2);
            EXPECT_EQ(Read(instance, "x").real, 1);
            Destroy(instance);
        }
        GC_Collect();
        if (cycle == 0) {
            objects = GlobalObjectTable.count;
            cells = ValueCellPool_UsedCount();
        }
        EXPECT_EQ(GlobalObjectTable.count, objects) << "cycle " << cycle;
        EXPECT_EQ(ValueCellPool_UsedCount(), cells) << "cycle " << cycle;
    }
}

// A built-in variable registered after instances exist reaches only the instances made after it;
// the earlier ones keep the accessors they were made with through later collections.
TEST_F(CatalogueAccessors, VariablesRegisteredLaterReachOnlyLaterInstances) {
    CInstance* before = Make(2);
    BuiltinVariable_Register("late_probe", [](CInstance*, int32_t, RValue* out) {
        RValue_AssignReal(out, 77);
        return true;
    }, nullptr);
    CInstance* after = Make(3);
    GC_Collect();
    EXPECT_FALSE(before->HasProperty("late_probe"));
    EXPECT_EQ(Read(after, "late_probe").real, 77);
    EXPECT_EQ(Read(before, "x").real, 2);
    EXPECT_EQ(Read(after, "x").real, 3);
}

}  // namespace
