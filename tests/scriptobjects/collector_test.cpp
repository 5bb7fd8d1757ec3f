// tests/scriptobjects/collector_test.cpp: what a collection frees (unreachable objects, cycles included) and what it keeps.
#include "core/builtin_registry.h"
#include "core/current_object_stack.h"
#include "core/frame_hooks.h"
#include "core/shared_array.h"
#include "library/ds/ds_map.h"
#include "library/ds/ds_priority.h"
#include "library/ds/ds_queue.h"
#include "library/ds/ds_stack.h"
#include "library/ds/ds_tables.h"
#include "scriptobjects/collector.h"
#include "scriptobjects/operators.h"
#include "tests/scriptobjects/script_objects_fixture.h"
#include "world/instance.h"

namespace {

using Collector = ScriptObjectsTest;

// True while the object still holds its table entry (a freed object leaves the table).
bool Alive(const VxObjectBase* o, int32_t index) { return GlobalObjectTable.entries[index] == o && o->tableIndex == index; }

TEST_F(Collector, FreesUnreachableCyclesAndKeepsEveryRoot) {
    VxObjectBase* a = JS_NewPlainObject();
    VxObjectBase* b = JS_NewPlainObject();
    a->AddObjectProperty("other", b, kAttrAll);
    b->AddObjectProperty("other", a, kAttrAll);
    const int32_t ia = a->tableIndex, ib = b->tableIndex;

    VxObjectBase* fromGlobal = JS_NewPlainObject();
    VxObjectBase* nested = JS_NewPlainObject();
    fromGlobal->AddObjectProperty("child", nested, kAttrAll);
    GlobalScriptObject->AddObjectProperty("kept", fromGlobal, kAttrAll);
    const int32_t ig = fromGlobal->tableIndex, in = nested->tableIndex;

    auto instance = std::make_unique<CInstance>(0.0f, 0.0f, 100001, 0);
    VxObjectBase* fromInstance = JS_NewPlainObject();
    instance->AddObjectProperty("held", fromInstance, kAttrAll);
    const int32_t ii = fromInstance->tableIndex;

    VxObjectBase* written = JS_NewPlainObject();
    const int32_t iw = written->tableIndex;
    CurrentObjectStack_Push(written);

    const RValue thrown = Obj(JS_NewPlainObject());
    const int32_t it = thrown.obj->tableIndex;
    JS_Throw(&thrown);  // no handler: reported, and the value stays pending
    TakeFatal();

    GC_Collect();
    EXPECT_FALSE(Alive(a, ia));
    EXPECT_FALSE(Alive(b, ib));
    EXPECT_TRUE(Alive(fromGlobal, ig));
    EXPECT_TRUE(Alive(nested, in));
    EXPECT_TRUE(Alive(fromInstance, ii));
    EXPECT_TRUE(Alive(written, iw));
    EXPECT_TRUE(Alive(thrown.obj, it));
    EXPECT_TRUE(Alive(instance.get(), instance->tableIndex));
    EXPECT_GE(GC_LastFreedCount(), 2);
    // The prototypes and built-ins survive through the global object.
    EXPECT_EQ(Text(Call(Path("Object.prototype.toString"), fromGlobal)), "[object Object]");
    CurrentObjectStack_Pop();
    instance.reset();
}

TEST_F(Collector, LongChainsAreMarkedWithoutDeepRecursion) {
    VxObjectBase* head = JS_NewPlainObject();
    GlobalScriptObject->AddObjectProperty("chain", head, kAttrAll);
    VxObjectBase* tail = head;
    for (int i = 0; i < 200000; ++i) {
        VxObjectBase* next = JS_NewPlainObject();
        tail->AddObjectProperty("next", next, kAttrAll);
        tail = next;
    }
    const int32_t it = tail->tableIndex;
    GC_Collect();
    EXPECT_TRUE(Alive(tail, it));
    GlobalScriptObject->AddRealProperty("chain", 0, kAttrAll);
    GC_Collect();
    EXPECT_FALSE(Alive(tail, it));
    EXPECT_GE(GC_LastFreedCount(), 200001);
}

template <typename T>
T* AddStructure(DsSlotTable<T>& table) {
    T* structure = new T();
    table.slots[size_t(table.Alloc())] = structure;
    return structure;
}

TEST_F(Collector, ObjectsHeldOnlyByDataStructuresSurvive) {
    struct Held {
        const char* where;
        VxObjectBase* object;
        int32_t index;
    };
    std::vector<Held> held;
    auto make = [&](const char* where) {
        VxObjectBase* o = JS_NewPlainObject();
        held.push_back({where, o, o->tableIndex});
        return Obj(o);
    };
    const RValue number = Num(1);
    const RValue mapKey = make("map key"), mapValue = make("map value");
    AddStructure(DsMaps)->Add(&mapKey, &number);
    AddStructure(DsMaps)->Add(&number, &mapValue);
    const RValue stacked = make("stack");
    AddStructure(DsStacks)->Push(&stacked);
    // A queued script callback: the function and its argument wait in a queue.
    RValue callback;
    JS_SetObject(&callback, JS_CreateNativeFunction(nullptr, 0, false));
    held.push_back({"queued callback", callback.obj, callback.obj->tableIndex});
    const RValue argument = make("queued argument");
    CDS_Queue* queue = AddStructure(DsQueues);
    queue->Enqueue(&callback);
    queue->Enqueue(&argument);
    const RValue prioritised = make("priority value"), priority = make("priority");
    AddStructure(DsPriorities)->Add(&prioritised, &priority);

    GC_Collect();
    for (const Held& h : held) EXPECT_TRUE(Alive(h.object, h.index)) << h.where;
    Ds_FreeAll();
    GC_Collect();
    for (const Held& h : held) EXPECT_FALSE(Alive(h.object, h.index)) << h.where;
}

TEST_F(Collector, DestroyAllObjectsLeavesNoObjectOrPropertyBehind) {
    VxObjectBase* a = JS_NewPlainObject();
    VxObjectBase* b = JS_NewPlainObject();
    a->AddObjectProperty("other", b, kAttrAll);
    b->AddObjectProperty("other", a, kAttrAll);
    GlobalScriptObject->AddObjectProperty("kept", a, kAttrAll);
    auto instance = std::make_unique<CInstance>(0.0f, 0.0f, 100001, 0);
    const int32_t instances = 1;

    GC_DestroyAllObjects();
    EXPECT_EQ(GlobalObjectTable.count, instances);
    EXPECT_TRUE(Alive(instance.get(), instance->tableIndex));
    EXPECT_EQ(GlobalScriptObject, nullptr);
    EXPECT_EQ(JS_ObjectPrototype, nullptr);
    EXPECT_EQ(JS_FunctionPrototype, nullptr);
    instance.reset();
    EXPECT_EQ(ValueCellPool_UsedCount(), 0);
}

// The object and array built-ins make objects in every mode: with script objects off they are
// collected too, so a game that makes two a step keeps its memory flat.
TEST_F(Collector, CollectsWhileScriptObjectsAreOffAndMemoryStaysFlat) {
    int newObject = -1, newArray = -1;
    if (!Builtin_ResolveName("@@NewObject@@", &newObject)) JS_RegisterSupportFunctions();
    ASSERT_TRUE(Builtin_ResolveName("@@NewObject@@", &newObject));
    ASSERT_TRUE(Builtin_ResolveName("@@NewArray@@", &newArray));
    ScriptObjectsEnabled = false;
    GC_Collect();
    const int32_t entriesAtStart = GlobalObjectTable.count;
    VxObjectBase* kept = nullptr;
    for (int step = 0; step < 10000; ++step) {
        RValue made[2];
        for (int k = 0; k < 2; ++k) {
            RValue_SetUndefined(&made[k]);
            Builtin_CallByIndex(nullptr, nullptr, &made[k], 0, k == 0 ? newObject : newArray, nullptr);
        }
        ASSERT_EQ(made[0].Kind(), kKindObject);
        // The last object stays reachable through the global object; everything else is garbage.
        GlobalScriptObject->AddObjectProperty("kept", made[0].obj, kAttrAll);
        kept = made[0].obj;
        RValue_FreeIfNeeded(&made[0]);
        RValue_FreeIfNeeded(&made[1]);
        GC_Collect();
        ASSERT_LE(GlobalObjectTable.count, entriesAtStart + 2) << step;
    }
    EXPECT_TRUE(Alive(kept, kept->tableIndex));
    ScriptObjectsEnabled = true;
}

}  // namespace

// A value may still name an instance its room has freed (a global holding "self"): the collection
// follows values only to objects of the table, never into the freed instance.
TEST_F(Collector, AValueNamingAFreedInstanceIsNotFollowed) {
    auto instance = std::make_unique<CInstance>(0.0f, 0.0f, 100001, 0);
    GlobalScriptObject->AddObjectProperty("me", instance.get(), kAttrAll);
    VxObjectBase* kept = JS_NewPlainObject();
    GlobalScriptObject->AddObjectProperty("kept", kept, kAttrAll);
    const int32_t ik = kept->tableIndex;
    instance.reset();
    GC_Collect();  // under AddressSanitizer a read of the freed instance ends the test here
    EXPECT_TRUE(Alive(kept, ik));
}

// A destroyed instance that a value names stays as a retired, empty object until nothing names it;
// one that nothing names goes at the next collection, in every mode, so destroying keeps memory flat.
TEST_F(Collector, ARetiredInstanceLivesWhileNamedAndGoesAfter) {
    auto* named = new CInstance(0.0f, 0.0f, 100001, 0);
    named->AddRealProperty("hp", 5.0, kAttrAll);
    GlobalScriptObject->AddObjectProperty("me", named, kAttrAll);
    const int32_t in = named->tableIndex;
    Instance_Free(named);
    GC_Collect();
    ASSERT_TRUE(Alive(named, in));
    EXPECT_TRUE(Object_IsRetired(named));
    EXPECT_TRUE(named->markedDestroyed);
    EXPECT_FALSE(named->HasProperty("hp"));
    GlobalScriptObject->AddRealProperty("me", 0.0, kAttrAll);
    GC_Collect();  // deletes it; a second delete or a later read would end the test under AddressSanitizer
    EXPECT_NE(GlobalObjectTable.entries[in], named);

    ScriptObjectsEnabled = false;
    GC_Collect();
    const int32_t entriesAtStart = GlobalObjectTable.count;
    for (int step = 0; step < 10000; ++step) {
        auto* instance = new CInstance(0.0f, 0.0f, 100002 + step, 0);
        instance->AddRealProperty("hp", double(step), kAttrAll);
        Instance_Free(instance);
        GC_Collect();
        ASSERT_LE(GlobalObjectTable.count, entriesAtStart) << step;
    }
    ScriptObjectsEnabled = true;
}

// Objects that only arrays hold, nested arrays and further rows included, survive a collection;
// once the array goes, so do they.
TEST_F(Collector, ObjectsHeldOnlyByArraysSurvive) {
    VxObjectBase* inRow = JS_NewPlainObject();
    VxObjectBase* nestedDeep = JS_NewPlainObject();
    const int32_t ir = inRow->tableIndex, in = nestedDeep->tableIndex;
    RValue nested, outer;
    RValue_SetUndefined(&nested);
    RValue_SetUndefined(&outer);
    const RValue deepValue = Obj(nestedDeep), rowValue = Obj(inRow);
    RValue_SetIndexed(&nested, &deepValue, 3);
    RValue_SetIndexed(&outer, &rowValue, 0);
    RValue_SetIndexed(&outer, &nested, kArrayRowStride + 1);  // second row
    RValue* kept = GlobalScriptObject->FindOrAddSlot("kept");
    kept->CopyFrom(outer);
    RValue_FreeIfNeeded(&nested);
    RValue_FreeIfNeeded(&outer);
    GC_Collect();
    EXPECT_TRUE(Alive(inRow, ir));
    EXPECT_TRUE(Alive(nestedDeep, in));
    RValue_FreeIfNeeded(kept);
    RValue_SetUndefined(kept);
    GC_Collect();
    EXPECT_FALSE(Alive(inRow, ir));
    EXPECT_FALSE(Alive(nestedDeep, in));
}
