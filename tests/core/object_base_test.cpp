// tests/core/object_base_test.cpp: slots and map cells of object bases, the global object table and the free pool.
#include "core/object_base.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/rvalue.h"
#include "core/variable_names.h"
#include "world/instance.h"

namespace {

// Exercises object bases through their whole life: storing values in slots or map cells,
// registration in the global table, reuse through the pool, named properties and marking. Each
// test begins with an empty table, so the first object registered gets index 0, and with the one
// name "hp" defined. Tests free what they allocate, and several then look at the freed base again,
// which works only because the pool keeps its memory until teardown. Counts, indices and string
// reference counts serve as the evidence, so an extra allocation in the middle of a test shifts
// the numbers expected after it.
class ObjectBase : public ::testing::Test {
protected:
    void SetUp() override {
        // A fresh table, so that indices are predictable.
        ObjectTable_Free();
        ObjectTable_Create();
        Variable_InitNameTables(2, 2);
        Variable_DefineName("hp", kVariableScopeInstance, 0);
    }
    void TearDown() override {
        VxObjectBase_FreePool();
        Variable_FreeNameArrays();  // as at exit, then as at start
        Variable_CreateNameArrays();
        ObjectTable_Free();
        ObjectTable_Create();
    }
};

TEST_F(ObjectBase, InstanceCellsAreMadeOnceAndReturnedWithTheInstance) {
    // Taken as a baseline, so the test does not depend on cells already in use elsewhere.
    const int32_t cellsBefore = ValueCellPool_UsedCount();
    auto owned = std::make_unique<CInstance>(1.0f, 2.0f, 100001, 0);
    CInstance& instance = *owned;
    {
        EXPECT_EQ(instance.objectKind, kObjectKindInstance);
        EXPECT_EQ(instance.slotCount, 2);
        EXPECT_EQ(instance.tableIndex, 0);
        EXPECT_EQ(GlobalObjectTable.entries[0], &instance);
        EXPECT_EQ(instance.xstart, 1.0f);
        EXPECT_EQ(instance.Schedule().alarm[11], -1);

        // Asking for a slot creates its cell, unset, even though 7 lies beyond the slot count of
        // 2. Later requests return the same cell, so the pool count rises by one only.
        RValue* cell = instance.GetSlot(7);
        EXPECT_EQ(cell->Kind(), kKindUnset);
        EXPECT_EQ(instance.GetSlot(7), cell);
        EXPECT_EQ(instance.GetSlotRef(7), cell);
        EXPECT_EQ(ValueCellPool_UsedCount(), cellsBefore + 1);
        RValue_InitString(cell, "held");
        SharedString* text = cell->str;
        ++text->refCount;  // keep the record to see the instance let go of it

        // Cells exist and hold nothing: no property yet.
        instance.GetSlot(0);
        EXPECT_FALSE(instance.HasProperty("hp"));
        EXPECT_FALSE(instance.HasProperty("nothing"));
        EXPECT_EQ(instance.FindProperty("nothing"), nullptr);
        // FindProperty gives the cell although HasProperty has just said false: the cell exists
        // but is unset. Writing a number through it is what turns it into a property.
        RValue_SetReal(instance.FindProperty("hp"), 3);
        EXPECT_TRUE(instance.HasProperty("hp"));
        // Unlike FindProperty, this accepts a name nobody defined and gives it a slot, which the
        // name lookup then finds.
        RValue* added = instance.FindOrAddSlot("fresh");
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added, instance.GetSlot(Variable_FindNameSlot("fresh")));

        // Cells survive the map's growth.
        for (int32_t s = 100; s < 140; ++s) RValue_SetReal(instance.GetSlot(s), s);
        // Forty further cells leave the address unchanged, so a caller may keep a cell pointer
        // while the map grows.
        EXPECT_EQ(instance.GetSlot(7), cell);
        EXPECT_EQ(instance.GetSlot(120)->real, 120.0);

        // Destroys the instance early, so the reference and the cell pointers above must not be
        // used from here on. Only the text record remains, through the extra count: it drops from
        // 2 to 1.
        owned.reset();
        EXPECT_EQ(text->refCount, 1);
        SharedString::Release(text);
    }
    EXPECT_EQ(ValueCellPool_UsedCount(), cellsBefore);
    EXPECT_EQ(GlobalObjectTable.count, 0);
}

TEST_F(ObjectBase, SlotArraysArePresetAndGrow) {
    VxObjectBase* object = VxObjectBase_Alloc(3, kKindUnset, true);
    ASSERT_NE(object->slots, nullptr);
    EXPECT_EQ(object->slotCapacity, 3);
    for (int32_t s = 0; s < 3; ++s) EXPECT_EQ(object->slots[s].Kind(), kKindUnset);
    // Index 10 needs room for at least 11 slots, so the array of 3 has to grow. The new slot is
    // unset like the preset ones, and no map is created beside the array.
    RValue* far = object->GetSlot(10);
    EXPECT_EQ(far->Kind(), kKindUnset);
    EXPECT_GE(object->slotCapacity, 11);
    EXPECT_EQ(object->varMap, nullptr);
    RValue_SetReal(far, 1);
    VxObjectBase_Free(object);
}

TEST_F(ObjectBase, TableReusesTheLowestFreedEntryAndGrowsByHalf) {
    std::vector<VxObjectBase*> objects;
    for (int i = 0; i < 5; ++i) objects.push_back(VxObjectBase_Alloc(1, kKindUnset, false));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(objects[size_t(i)]->tableIndex, i);
    // Frees 3 and then 1, so the base freed last is also the one whose entry is lowest: the next
    // allocation returns objects[1] at entry 1, and the one after it objects[3] at entry 3.
    VxObjectBase_Free(objects[3]);
    VxObjectBase_Free(objects[1]);
    EXPECT_EQ(objects[1]->tableIndex, -1);
    EXPECT_EQ(GlobalObjectTable.count, 3);

    // Pooled bases come back in last-freed order and take the freed entries from the lowest up.
    VxObjectBase* again = VxObjectBase_Alloc(1, kKindUnset, false);
    EXPECT_EQ(again, objects[1]);
    EXPECT_EQ(again->tableIndex, 1);
    VxObjectBase* next = VxObjectBase_Alloc(1, kKindUnset, false);
    EXPECT_EQ(next, objects[3]);
    EXPECT_EQ(next->tableIndex, 3);

    while (GlobalObjectTable.count < kObjectTableFirstCapacity) objects.push_back(VxObjectBase_Alloc(0, kKindUnset, false));
    EXPECT_EQ(GlobalObjectTable.capacity, kObjectTableFirstCapacity);
    // A full table does not grow until one more object arrives. That object takes the first new
    // entry, whose index equals the old capacity.
    VxObjectBase* beyond = VxObjectBase_Alloc(0, kKindUnset, false);
    EXPECT_EQ(GlobalObjectTable.capacity, kObjectTableFirstCapacity * 3 / 2);
    EXPECT_EQ(beyond->tableIndex, kObjectTableFirstCapacity);
    objects.push_back(beyond);
    for (size_t i = 0; i < objects.size(); ++i) {
        // Entries 1 and 3 of the vector are the same bases as again and next; freeing them here as
        // well would free them twice.
        if (i != 1 && i != 3) VxObjectBase_Free(objects[i]);
    }
    VxObjectBase_Free(again);
    VxObjectBase_Free(next);
    EXPECT_EQ(GlobalObjectTable.count, 0);
}

TEST_F(ObjectBase, PooledBasesAreEmptiedAndGrowSlotsOnlyWhenAsked) {
    VxObjectBase* object = VxObjectBase_Alloc(2, kKindUnset, false);
    RValue_InitString(object->GetSlot(1), "released when freed");
    VxObjectBase_Free(object);
    EXPECT_EQ(object->varMap, nullptr);
    EXPECT_EQ(object->tableIndex, -1);

    VxObjectBase* plain = VxObjectBase_Alloc(4, kKindUnset, false);
    // The checks below mean something only if this is the base that held the string, hence the
    // assertion on the address.
    ASSERT_EQ(plain, object);
    EXPECT_EQ(plain->slots, nullptr);
    EXPECT_EQ(plain->slotCount, 4);
    EXPECT_EQ(plain->GetSlot(1)->Kind(), kKindUnset);
    VxObjectBase_Free(plain);

    VxObjectBase* withSlots = VxObjectBase_Alloc(6, kKindNumber, true);
    // The same base now gets an array of six, preset to the requested kind up to its last slot.
    ASSERT_EQ(withSlots, object);
    ASSERT_NE(withSlots->slots, nullptr);
    EXPECT_EQ(withSlots->slotCapacity, 6);
    EXPECT_EQ(withSlots->slots[5].Kind(), kKindNumber);
    VxObjectBase_Free(withSlots);
}

TEST_F(ObjectBase, FunctionObjectsAreRegisteredAndDeletedNotPooled) {
    auto* function = new CScriptRef(2, kKindUnset);
    EXPECT_EQ(function->objectKind, kObjectKindFunction);
    EXPECT_GE(function->tableIndex, 0);
    EXPECT_EQ(function->boundSelf.Kind(), kKindUnset);
    EXPECT_EQ(GlobalObjectTable.count, 1);
    // This deletes the object, so unlike a pooled base it cannot be inspected afterwards; only the
    // table count is read.
    VxObjectBase_Free(function);  // the sanitizer build catches a pooled (leaked) one
    EXPECT_EQ(GlobalObjectTable.count, 0);

    // A base deleted while registered leaves the table too.
    auto* direct = new VxObjectBase(1, kKindUnset);
    // The constructor call does not register a plain base, so the test does it and stores the
    // index, which lets the destructor find the entry. Entry 0 is free again after the function
    // object.
    direct->tableIndex = ObjectTable_Add(direct);
    delete direct;
    EXPECT_EQ(GlobalObjectTable.count, 0);
    EXPECT_EQ(GlobalObjectTable.entries[0], nullptr);
}

TEST_F(ObjectBase, FreeingTheTableUnregistersLiveObjects) {
    VxObjectBase* object = VxObjectBase_Alloc(1, kKindUnset, false);
    ObjectTable_Free();
    // A stale index would point into the table created next, where freeing this object could clear
    // an entry belonging to another.
    EXPECT_EQ(object->tableIndex, -1);
    ObjectTable_Create();
    VxObjectBase_Free(object);  // finds no entry to clear
    EXPECT_EQ(GlobalObjectTable.count, 0);
}

TEST_F(ObjectBase, NamedPropertiesReplaceTheirOldValue) {
    VxObjectBase* object = VxObjectBase_Alloc(0, kKindUnset, false);
    VxObjectBase* target = VxObjectBase_Alloc(0, kKindUnset, false);
    object->AddStringProperty("hp", "first", 3);
    SharedString* first = object->FindProperty("hp")->str;
    ++first->refCount;  // kept to see the property let go of it
    object->AddIntProperty("hp", 7, 1);
    EXPECT_EQ(first->refCount, 1);
    SharedString::Release(first);
    const RValue* hp = object->FindProperty("hp");
    EXPECT_EQ(hp->Kind(), kKindNumber);
    EXPECT_EQ(hp->real, 7.0);
    // The flags come from the latest call alone: 3 from the string is replaced by 1, not merged
    // with it.
    EXPECT_EQ(hp->flags, 1u);

    object->AddBoolProperty("on", true, 0);
    EXPECT_EQ(object->FindProperty("on")->Kind(), kKindBool);
    EXPECT_EQ(object->FindProperty("on")->real, 1.0);
    object->AddObjectProperty("link", target, 5);
    EXPECT_EQ(object->FindProperty("link")->obj, target);
    RValue text;
    RValue_InitString(&text, "shared");
    object->AddValueProperty("copy", &text, 2);
    EXPECT_EQ(object->FindProperty("copy")->str, text.str);
    // The property shares the string record instead of duplicating the text: one count for the
    // local value, one for the property.
    EXPECT_EQ(text.str->refCount, 2);
    EXPECT_EQ(object->FindProperty("copy")->flags, 2u);

    // A non-extensible object takes no new value.
    object->flags &= ~kObjectFlagExtensible;
    object->AddRealProperty("hp", 9, 0);
    EXPECT_EQ(object->FindProperty("hp")->real, 7.0);

    // A copy gets its own cells; what it held before is released.
    VxObjectBase* copy = VxObjectBase_Alloc(0, kKindUnset, false);
    copy->AddValueProperty("extra", &text, 0);
    EXPECT_EQ(text.str->refCount, 3);
    copy->CopyPropertiesFrom(*object);
    EXPECT_EQ(text.str->refCount, 3);  // one dropped with the old map, one taken by the copy
    EXPECT_EQ(copy->FindProperty("hp")->real, 7.0);
    EXPECT_NE(copy->FindProperty("hp"), object->FindProperty("hp"));
    EXPECT_FALSE(copy->HasProperty("extra"));
    RValue_FreeIfNeeded(&text);
    for (VxObjectBase* o : {object, target, copy}) VxObjectBase_Free(o);
}

TEST_F(ObjectBase, MarkingReachesHeldObjectsOncePerCollection) {
    VxObjectBase* root = VxObjectBase_Alloc(0, kKindUnset, false);
    VxObjectBase* held = VxObjectBase_Alloc(0, kKindUnset, false);
    VxObjectBase* proto = VxObjectBase_Alloc(0, kKindUnset, false);
    root->AddObjectProperty("child", held, 0);
    held->AddObjectProperty("back", root, 0);  // a cycle ends at the stamp
    root->prototype = proto;
    root->flags |= kObjectFlagClearedByMark;

    // A new stamp makes all objects count as unvisited. Marking again under the same stamp adds
    // nothing, which the second call on root shows.
    ++GlobalObjectTable.collectionStamp;
    GCMark.markedCount = 0;
    // Eight words of 32 bits give the 256 bits passed to Mark; table index i is bit i % 32 of word
    // i / 32.
    uint32_t bits[8] = {};
    root->Mark(bits, 256);
    EXPECT_EQ(GCMark.markedCount, 3);
    for (VxObjectBase* o : {root, held, proto}) EXPECT_TRUE(bits[o->tableIndex / 32] & (1u << (o->tableIndex % 32)));
    EXPECT_FALSE(root->flags & kObjectFlagClearedByMark);
    root->Mark(bits, 256);
    EXPECT_EQ(GCMark.markedCount, 3);

    // Past the age limit only a forced mark counts.
    ++GlobalObjectTable.collectionStamp;
    GCMark.ageLimit = 0;
    // Age 1 exceeds the limit of 0, so the plain mark skips the object. It must also leave it
    // unstamped, or the forced mark below, under the same stamp, would find it already visited.
    held->age = 1;
    held->Mark(bits, 256);
    EXPECT_EQ(GCMark.markedCount, 3);
    GCMark.forceMark = true;
    held->Mark(bits, 256);
    EXPECT_EQ(GCMark.markedCount, 6);  // held, then root and its prototype through it (age 0)
    // Mark switches the force off itself, so it applies to one call only.
    EXPECT_FALSE(GCMark.forceMark);
    // GCMark is global and outlives this test, so the limit must not stay at 0.
    GCMark.ageLimit = 0x7FFFFFFF;
    root->prototype = nullptr;
    for (VxObjectBase* o : {root, held, proto}) VxObjectBase_Free(o);
}

}  // namespace
