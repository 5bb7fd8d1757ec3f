// tests/world/object_table_test.cpp: object definitions from the OBJT chunk, the table by index and name, parents, deletion and handlers.
#include "world/object_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "core/code.h"
#include "core/compiled_code.h"
#include "core/event_context.h"
#include "core/game_header.h"
#include "core/object_base.h"
#include "resources/game_data.h"
#include "tests/core/fatal_capture.h"
#include "tools/packer/formwriter.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/object_names.h"

namespace {

struct Built {
    FormLayout layout;  // before the bytes: Build fills it while they are made
    std::vector<uint8_t> bytes;
    explicit Built(const FormWriter& game) : bytes(game.Build(&layout)) {}
    uint32_t Objt() const { return FormLayout_Find(layout, "OBJT")->dataOffset; }
    uint32_t Entry(uint32_t i) const { return Form_Read32(bytes, Objt() + 4 + 4 * i); }
    // The reader checks its chunk against the block the loader made current.
    bool Load() const {
        const FormChunkSpan* span = FormLayout_Find(layout, "OBJT");
        GameData_SetBlock(bytes.data(), uint32_t(bytes.size()));
        const bool ok = Object_Load(bytes.data() + span->dataOffset, span->size, bytes.data());
        GameData_SetBlock(nullptr, 0);
        return ok;
    }
};

FormObject Named(const char* name, int32_t parent = -1) {
    FormObject o;
    o.name = name;
    o.parent = parent;
    return o;
}

class ObjectTable : public FatalCapture {
protected:
    void SetUp() override {
        FatalCapture::SetUp();
        ObjectTable_Create();
        GameHeader.formatVersion = 16;
        CompiledCodeMode = true;
        ActiveCompiledCode = nullptr;
        ObjectSpriteMarker = false;
        Object_ResetTable();
    }
    void TearDown() override {
        Object_Free();
        ActiveCompiledCode = nullptr;
        FatalCapture::TearDown();
    }
};

TEST_F(ObjectTable, DefinitionsRoundTrip) {
    FormWriter game;
    FormObject a = Named("obj_a");
    a.sprite = 3;
    a.solid = true;
    a.visible = false;
    a.persistent = true;
    a.depth = -5;
    a.mask = 2;
    a.physics.enabled = true;
    a.physics.shape = 2;
    a.physics.density = 0.5f;
    a.physics.friction = 0.75f;
    a.physics.kinematic = true;
    a.physics.points = {{1, 2}, {3, 4}};
    // Alarm 2 listed twice: one handler, loaded twice, with the later code.
    a.events = {{0, 0, 10}, {3, 0, 11}, {2, 2, 12}, {2, 2, 13}, {8, 64, 14}};
    game.objects = {a, std::nullopt, Named("obj_b", 0)};
    ASSERT_TRUE(Built(game).Load());

    EXPECT_EQ(Object_Count(), 3);
    EXPECT_FALSE(Object_Exists(1));
    EXPECT_EQ(Object_GetName(1), std::string("<undefined>"));
    const CObject* o = Object_FindByIndex(0);
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->name, "obj_a");
    EXPECT_EQ(o->index, 0);
    EXPECT_EQ(o->flags, kObjectFlagSolid | kObjectFlagPersistent | kObjectFlagCollisions);
    EXPECT_EQ(o->sprite, 3);
    EXPECT_EQ(o->depth, -5);
    EXPECT_EQ(o->mask, 2);
    EXPECT_EQ(o->parentIndex, -1);
    EXPECT_TRUE(o->physicsEnabled);
    EXPECT_EQ(o->physicsShape, 2);
    EXPECT_EQ(o->physicsDensity, 0.5f);
    EXPECT_EQ(o->physicsFriction, 0.75f);
    EXPECT_TRUE(o->physicsAwake);
    EXPECT_TRUE(o->physicsKinematic);
    ASSERT_EQ(o->physicsPointCount, 2);
    EXPECT_EQ(o->physicsPoints[3], 4.0f);

    EXPECT_EQ(o->GetEvent(0, 0)->code->codeIndex, 10);
    EXPECT_EQ(o->GetEvent(3, 0)->code->codeIndex, 11);
    EXPECT_EQ(o->events[2].count, 3);
    EXPECT_EQ(o->GetEvent(2, 2)->code->codeIndex, 13);
    EXPECT_EQ(o->GetEvent(2, 1), nullptr);
    EXPECT_EQ(o->GetEvent(8, 64)->code->codeIndex, 14);
    EXPECT_EQ(o->GetEvent(3, 1), nullptr);  // past the type's array
    EXPECT_EQ(o->GetEvent(1, 0), nullptr);  // a type without handlers

    const CObject* b = Object_FindByIndex(2);
    EXPECT_EQ(b->parent, o);
    EXPECT_EQ(b->flags, kObjectFlagVisible | kObjectFlagCollisions);
    EXPECT_EQ(Object_Find("obj_b"), 2);
    EXPECT_EQ(Object_Find("obj_B"), -1);
    EXPECT_EQ(Object_GetName(2), std::string("obj_b"));

    // Additions continue after every index handed out, holes included.
    EXPECT_EQ(Object_Add(), 3);
    EXPECT_STREQ(Object_FindByIndex(3)->name, "__newobject3");
    EXPECT_EQ(Object_FindByIndex(3)->flags, kObjectFlagsAtStart);
    EXPECT_TRUE(Object_Prepare());
    EXPECT_EQ(Object_Count(), 4);
}

TEST_F(ObjectTable, PhysicsFieldsFollowTheDataVersion) {
    struct Case {
        uint8_t version;
        bool enabled;
        float friction;
        bool awake;
        int32_t points;
    };
    // Up to 5 nothing is stored; below 9 friction, awake and kinematic take their defaults.
    const Case kCases[] = {{5, false, 0.0f, false, 0}, {8, true, 0.2f, true, 1}, {9, true, 0.5f, false, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(int(c.version));
        FormWriter game;
        game.header.formatVersion = c.version;
        GameHeader.formatVersion = c.version;
        FormObject o = Named("o");
        o.physics.enabled = true;
        o.physics.friction = 0.5f;
        o.physics.awake = false;
        o.physics.points = {{7, 8}};
        o.events = {{0, 0, 1}};
        game.objects = {o};
        ASSERT_TRUE(Built(game).Load());
        const CObject* def = Object_FindByIndex(0);
        EXPECT_EQ(def->physicsEnabled, c.enabled);
        EXPECT_EQ(def->physicsFriction, c.friction);
        EXPECT_EQ(def->physicsAwake, c.awake);
        EXPECT_EQ(def->physicsPointCount, c.points);
        EXPECT_NE(def->GetEvent(0, 0), nullptr);  // the event table is found after the physics block
    }
}

TEST_F(ObjectTable, SpriteWordMarkerBit) {
    FormWriter game;
    FormObject marked = Named("m");
    marked.sprite = int32_t(0x80000004u);
    game.objects = {Named("plain"), marked};
    ASSERT_TRUE(Built(game).Load());
    EXPECT_EQ(Object_FindByIndex(0)->sprite, -1);  // bits 28..30 set: taken as it is
    EXPECT_EQ(Object_FindByIndex(1)->sprite, 4);
    EXPECT_TRUE(ObjectSpriteMarker);
}

TEST_F(ObjectTable, TableOrderDecidesNameLookUps) {
    FormWriter game;
    game.objects.resize(518);
    game.objects[1] = Named("twin");
    game.objects[5] = Named("five");
    game.objects[512] = Named("twin");
    game.objects[517] = Named("five+512");
    ASSERT_TRUE(Built(game).Load());
    // 512 shares bucket 0 with index 0 and comes before bucket 1.
    EXPECT_EQ(Object_Find("twin"), 512);
    EXPECT_EQ(Object_Find("five"), 5);
    EXPECT_EQ(Object_Find("five+512"), 517);
    EXPECT_EQ(Object_Find(nullptr), -1);
    EXPECT_EQ(Object_GetName(-1), std::string("<undefined>"));
    EXPECT_EQ(Object_FindByIndex(518), nullptr);
}

TEST_F(ObjectTable, ParentsAreLinkedOnlyBelowTheIndexLimit) {
    FormWriter game;
    game.objects.resize(100001);
    game.objects[0] = Named("child", 100000);
    game.objects[1] = Named("other", 99999);  // names no definition
    game.objects[100000] = Named("high");
    ASSERT_TRUE(Built(game).Load());
    EXPECT_EQ(Object_FindByIndex(0)->parent, nullptr);
    EXPECT_EQ(Object_FindByIndex(0)->parentIndex, 100000);
    EXPECT_EQ(Object_FindByIndex(1)->parent, nullptr);
}

TEST_F(ObjectTable, EmptyTablePreparesAndNamesNothing) {
    EXPECT_TRUE(Object_Prepare());
    EXPECT_EQ(Object_Count(), 0);
    EXPECT_EQ(Object_GetName(0), std::string("<undefined>"));
    EXPECT_EQ(Object_Add(), 0);
    Object_Free();
    EXPECT_FALSE(Object_Exists(0));
    EXPECT_EQ(Object_GetName(0), std::string("<undefined>"));
}

// Deleting a definition leaves nothing pointing at it: not its children, not live instances (on
// an instance list or not), not the instance lists of its ancestors.
TEST_F(ObjectTable, DeletingADefinitionDetachesWhatReferredToIt) {
    FormWriter game;
    game.objects = {Named("grand"), Named("parent", 0), Named("child", 1)};
    ASSERT_TRUE(Built(game).Load());
    CObject* grand = Object_FindByIndex(0);
    CObject* parent = Object_FindByIndex(1);
    CObject* child = Object_FindByIndex(2);

    auto ofParent = std::make_unique<CInstance>(0.0f, 0.0f, 100001, 1);
    auto ofChild = std::make_unique<CInstance>(0.0f, 0.0f, 100002, 2);
    auto deactivated = std::make_unique<CInstance>(0.0f, 0.0f, 100003, 1);  // on no list
    ofParent->object = parent;
    ofChild->object = child;
    deactivated->object = parent;
    parent->AddInstance(ofParent.get());
    child->AddInstance(ofChild.get());
    EXPECT_EQ(grand->allInstances.count, 2);

    EXPECT_TRUE(Object_Delete(1));
    EXPECT_FALSE(Object_Exists(1));
    EXPECT_EQ(child->parent, nullptr);
    EXPECT_EQ(child->parentIndex, 1);
    EXPECT_EQ(ofParent->object, nullptr);
    EXPECT_EQ(deactivated->object, nullptr);
    EXPECT_EQ(ofChild->object, child);
    EXPECT_EQ(grand->allInstances.count, 0);
    EXPECT_EQ(child->allInstances.count, 1);

    // The child's instances still come and go through its own lists.
    child->RemoveInstance(ofChild.get());
    EXPECT_EQ(child->allInstances.count, 0);
    ofChild.reset();
    // Linking again does not find the deleted parent; the index is never handed out again.
    Object_LinkParents();
    EXPECT_EQ(child->parent, nullptr);
    EXPECT_EQ(Object_Add(), 3);
    EXPECT_TRUE(Object_Delete(1));  // nothing there: still true
    EXPECT_TRUE(Object_Delete(-4));

    // Shutdown leaves no instance pointing at a freed definition either.
    auto ofGrand = std::make_unique<CInstance>(0.0f, 0.0f, 100004, 0);
    ofGrand->object = grand;
    grand->AddInstance(ofGrand.get());
    Object_Free();
    EXPECT_EQ(ofGrand->object, nullptr);
}

TEST_F(ObjectTable, AncestryAndInheritedHandlers) {
    FormWriter game;
    FormObject grand = Named("grand");
    grand.events = {{3, 0, 5}};
    FormObject parent = Named("parent", 0);
    parent.events = {{4, 0, 6}};  // meets grand, and so every descendant of grand
    game.objects = {grand, parent, Named("child", 1), Named("other")};
    ASSERT_TRUE(Built(game).Load());
    const CObject* child = Object_FindByIndex(2);
    struct Case {
        int32_t index;
        bool descends;
    };
    const Case kCases[] = {{1, true}, {0, true}, {2, false}, {3, false}, {-1, false}};
    for (const Case& c : kCases) EXPECT_EQ(child->IsDescendantOf(c.index), c.descends) << c.index;

    int32_t found = -1;
    EXPECT_EQ(child->FindEventInherited(3, 0, &found)->code->codeIndex, 5);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(child->FindEventInherited(4, 2, &found)->code->codeIndex, 6);  // 2 descends from 0
    EXPECT_EQ(found, 1);
    EXPECT_EQ(child->FindEventInherited(4, 3, &found), nullptr);
    EXPECT_TRUE(child->HasEvent(3, 0));
    EXPECT_FALSE(child->HasEvent(4, 2));  // only a direct handler counts here
    EXPECT_FALSE(Object_FindByIndex(3)->HasEvent(3, 0));

    // A deleted parent ends every walk, but its index is still the child's parent index.
    ASSERT_TRUE(Object_Delete(1));
    EXPECT_TRUE(child->IsDescendantOf(1));
    EXPECT_FALSE(child->IsDescendantOf(0));
    EXPECT_EQ(child->FindEventInherited(3, 0), nullptr);
}

TEST_F(ObjectTable, ClearingInstanceListsKeepsTheInstances) {
    FormWriter game;
    game.objects = {Named("p"), Named("c", 0)};
    ASSERT_TRUE(Built(game).Load());
    auto instance = std::make_unique<CInstance>(0.0f, 0.0f, 100001, 1);
    Object_FindByIndex(1)->AddInstance(instance.get());
    EXPECT_EQ(Object_FindByIndex(0)->allInstances.count, 1);
    Object_ClearInstanceLists();
    EXPECT_EQ(Object_FindByIndex(0)->allInstances.count, 0);
    EXPECT_EQ(Object_FindByIndex(1)->instances.head, nullptr);
}

TEST_F(ObjectTable, ParentCyclesAreRefused) {
    for (const std::vector<int32_t>& parents : {std::vector<int32_t>{0}, std::vector<int32_t>{1, 2, 0}}) {
        FormWriter game;
        for (int32_t p : parents) game.objects.push_back(Named("o", p));
        EXPECT_FALSE(Built(game).Load());
        EXPECT_EQ(Object_Count(), 0);
    }
}

// Each case changes one field of a valid chunk; the reader must refuse the chunk, leave the table
// empty and read nothing outside the container.
TEST_F(ObjectTable, BadEntriesRefuseTheChunk) {
    FormWriter game;
    FormObject o = Named("o");
    o.events = {{3, 0, 1}};
    game.objects = {o};
    const Built good(game);
    // Entry layout for data version 16 without points: physics at 32, point count at 64, the event
    // type count at 80 and the type offsets from 84.
    const uint32_t entry = good.Entry(0);
    const uint32_t stepList = Form_Read32(good.bytes, entry + 84 + 4 * 3);
    const uint32_t eventEntry = Form_Read32(good.bytes, stepList + 4);
    ASSERT_EQ(Form_Read32(good.bytes, entry + 80), 15u);      // the event type count
    ASSERT_EQ(Form_Read32(good.bytes, stepList), 1u);         // one Step handler
    ASSERT_EQ(Form_Read32(good.bytes, eventEntry + 4), 1u);   // with one action
    struct Case {
        const char* what;
        uint32_t field;
        uint32_t value;
    };
    const Case kCases[] = {
        {"entry count past the chunk", good.Objt(), 0x10000000},
        {"entry offset past the container", good.Objt() + 4, 0xFFFFFFF0},
        {"name offset past the container", entry, 0x7FFFFFF0},
        {"point count past the container", entry + 64, 0x20000000},
        {"event type list past the container", entry + 84, 0xFFFFFF00},
        {"event list count past the container", stepList, 0x40000000},
        {"event entry past the container", stepList + 4, 0xFFFFFFFC},
        {"step number that no step can have", eventEntry, 300},
        {"action record past the container", eventEntry + 8, 0xFFFFFFE0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Built built(game);
        Form_Write32(built.bytes, c.field, c.value);
        EXPECT_FALSE(built.Load());
        EXPECT_EQ(Object_Count(), 0);
        EXPECT_FALSE(Object_Exists(0));
    }
    // A Collision number is an object index: past 255 it may name any object of the chunk, no more.
    for (uint32_t number : {299u, 300u}) {
        FormWriter many;
        many.objects.resize(300);
        FormObject a = Named("a");
        a.events = {{4, number, 1}};
        many.objects[0] = a;
        EXPECT_EQ(Built(many).Load(), number < 300) << number;
    }
}

TEST_F(ObjectTable, InvalidEventArgumentsAreFatal) {
    FormWriter game;
    game.objects = {Named("o")};
    ASSERT_TRUE(Built(game).Load());
    const CObject* o = Object_FindByIndex(0);
    EXPECT_EQ(o->GetEvent(15, 0), nullptr);
    EXPECT_EQ(TakeFatal(), "Invalid event argument");
    EXPECT_EQ(o->GetEvent(0, -1), nullptr);
    EXPECT_EQ(TakeFatal(), "Invalid event argument");
}

// ---- Handlers --------------------------------------------------------------------------------------

struct Ran {
    CInstance* self;
    CInstance* other;
    uint8_t relative;
};
std::vector<Ran> Runs;

void RecordEvent(CInstance* self, CInstance* other) { Runs.push_back({self, other, ActionRelativeFlag}); }

TEST_F(ObjectTable, HandlersRunTheirCodeWithRelativeCleared) {
    const CompiledEntry entries[] = {{"quill_Object_o_Create_0", RecordEvent, nullptr}};
    CompiledCodeDescriptor descriptor{};
    descriptor.entryCount = 1;
    descriptor.entryTable = entries;
    ActiveCompiledCode = &descriptor;
    Runs.clear();

    FormWriter game;
    FormObject o = Named("o");
    o.events = {{0, 0, 0}};
    game.objects = {o};
    ASSERT_TRUE(Built(game).Load());
    CEvent* handler = Object_FindByIndex(0)->GetEvent(0, 0);
    ASSERT_NE(handler, nullptr);
    CInstance* const self = reinterpret_cast<CInstance*>(0x1000);
    CInstance* const other = reinterpret_cast<CInstance*>(0x2000);
    ActionRelativeFlag = 1;
    EXPECT_TRUE(handler->Execute(self, other));
    EXPECT_EQ(ActionRelativeFlag, 1);
    ASSERT_EQ(Runs.size(), 1u);
    EXPECT_EQ(Runs[0].self, self);
    EXPECT_EQ(Runs[0].other, other);
    EXPECT_EQ(Runs[0].relative, 0);
    ActionRelativeFlag = 0;

    // Without code units in the game a handler has no code and counts as absent.
    CompiledCodeMode = false;
    CodeChunk = {false, 0};
    ASSERT_TRUE(Built(game).Load());
    EXPECT_EQ(Object_FindByIndex(0)->GetEvent(0, 0), nullptr);
    CompiledCodeMode = true;
}

}  // namespace
