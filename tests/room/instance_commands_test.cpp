// tests/room/instance_commands_test.cpp: the game family's order, destroying once, counting and (de)activation of instances.
#include <cstring>
#include <string>

#include "graphics/projection.h"
#include "room/game_functions.h"
#include "room/instance_commands.h"
#include "tests/room/room_fixture.h"

namespace {

using namespace room_test;
using Strings = std::vector<std::string>;

// Code index that links the Destroy event pushed onto obj_a in StartRoom with the label "destroy"
// given to LogAs. Both places must use the same number, or the destroy lines expected below would
// not appear in Log.
constexpr int32_t kDestroy = 11;

class InstanceCommands : public RoomFixture {
protected:
    // obj_a (0) logs its events; obj_child (1) descends from it; obj_b (2) stands apart.
    void StartRoom() {
        FormObject a = LoggingObject("obj_a");
        a.events.push_back({kEventDestroy, 0, kDestroy});
        FormObject child = LoggingObject("obj_child");
        // A parent is named by its object index, so 0 points at obj_a. The indices come from the
        // order of the list passed to Game below; reordering that list would change what the
        // numbers in the tests mean.
        child.parent = 0;
        FormObject b = LoggingObject("obj_b");
        Load(Game({a, child, b}, {Room("rm_a")}, {0}));
        LogAs(kDestroy, "destroy");
        Game_Restart();
        // Drops whatever the room start logged, so that a test compares only the events it causes
        // itself.
        Log.clear();
    }
    // An instance whose box is fixed, whatever its sprite.
    static CInstance* Boxed(int32_t object, int32_t left, int32_t top, int32_t right, int32_t bottom) {
        CInstance* i = Instance_Create(object, float(left), float(top));
        i->bbox_left = left;
        i->bbox_top = top;
        i->bbox_right = right;
        i->bbox_bottom = bottom;
        // With the dirty mark cleared the hand-set box counts as up to date. If it stayed set, the
        // box could be worked out again and the region tests would lose their fixed coordinates.
        i->bboxDirty = false;
        return i;
    }
};

// Each row holds the id, argument count and flag expected outside layer mode; the loop derives the
// layer-mode id from it.
TEST_F(InstanceCommands, GameFamilyRegistersInItsOrderWithoutInstanceCreateInLayerMode) {
    struct Row {
        const char* name;
        int id, argc, flag;
    };
    const Row kRows[] = {
        {"move_random", 0, 2, 0},         {"mp_grid_create", 31, 6, 1},     {"instance_exists", 54, 1, 0},
        {"instance_create", 62, 3, 0},    {"instance_create_depth", 63, 4, 0}, {"instance_destroy", 67, -1, 0},
        {"room_previous", 84, 1, 0},      {"room_restart", 86, 0, 0},       {"transition_define", 93, 2, 1},
        {"transition_exists", 94, 1, 1},  {"sleep", 95, 1, 0},             {"rectangle_in_circle", 101, 7, 1},
    };
    for (bool layerMode : {false, true}) {
        SCOPED_TRACE(layerMode);
        LayerMode = layerMode;
        // Ids follow the order of registration, so the registry has to be empty before each pass
        // or the second pass would not start again at 0.
        Builtin_FreeAll();
        RegisterGameFunctions();
        EXPECT_EQ(Builtin_Count(), layerMode ? 101 : 102);
        for (const Row& row : kRows) {
            SCOPED_TRACE(row.name);
            int id = -1;
            const bool known = Builtin_ResolveName(row.name, &id);
            if (layerMode && std::strcmp(row.name, "instance_create") == 0) {
                EXPECT_FALSE(known);
                continue;
            }
            ASSERT_TRUE(known);
            // Leaving out instance_create (62) moves the later ids down by one: instance_destroy
            // is 67 in the first pass and 66 in the second, while instance_exists stays at 54.
            EXPECT_EQ(id, layerMode && row.id > 62 ? row.id - 1 : row.id);
            EXPECT_EQ(Builtin_Record(id)->argumentCount, row.argc);
            EXPECT_EQ(Builtin_Record(id)->flag, row.flag);
        }
    }
    LayerMode = false;
    Builtin_FreeAll();
}

// Three requests to destroy the same instance, two by pointer and one by id, must produce one
// Destroy and one CleanUp.
TEST_F(InstanceCommands, DestroyRunsDestroyThenCleanUpOnceAndWithoutEventsOnlyCleanUp) {
    StartRoom();
    CInstance* a = Instance_Create(0, 0, 0);
    CInstance* b = Instance_Create(0, 0, 0);
    EXPECT_EQ(Log, (Strings{"precreate:100001", "create:100001", "precreate:100002", "create:100002"}));
    EXPECT_TRUE(a->created);
    Log.clear();

    const int32_t before = Instance_ChangeCount;
    Instance_Destroy(a);
    Instance_Destroy(a);
    Instance_DestroyMatching(nullptr, nullptr, a->id, true);
    EXPECT_EQ(Log, (Strings{"destroy:100001", "cleanup:100001"}));
    EXPECT_TRUE(a->markedDestroyed);

    Log.clear();
    // Here 0 is an object index, not an instance id. The first instance is already marked, so only
    // the second is handled, and the false argument suppresses its Destroy event but not its
    // CleanUp.
    Instance_DestroyMatching(nullptr, nullptr, 0, false);
    EXPECT_EQ(Log, (Strings{"cleanup:100002"}));
    EXPECT_TRUE(b->markedDestroyed);
    // One change for each instance destroyed; the two repeated requests on the first add nothing
    // to the counter.
    EXPECT_EQ(Instance_ChangeCount - before, 2);
    EXPECT_EQ(Instance_Number(0), 0);
}

// One instance of each object is made, so obj_a counts 2 (its own and the child's), obj_child
// counts 1, and -3, which stands for all objects, counts 3. An index without an object counts 0.
TEST_F(InstanceCommands, CountsTakeChildrenAndPendingChangesAndSkipTheDead) {
    StartRoom();
    Instance_Create(0, 0, 0);
    Instance_Create(1, 0, 0);
    CInstance* b = Instance_Create(2, 0, 0);
    EXPECT_EQ(Instance_Number(0), 2);
    EXPECT_EQ(Instance_Number(1), 1);
    EXPECT_EQ(Instance_Number(-3), 3);
    EXPECT_EQ(Instance_Number(7), 0);

    Instance_Change(b, 1, false);
    EXPECT_EQ(Instance_Number(1), 2);  // before the frame relinks it
    EXPECT_EQ(Instance_ExistsByCount(b, nullptr, -1), 1);
    Instance_Destroy(b);
    // A destroyed instance stops counting at once, although the pointer b can still be read here
    // for its id.
    EXPECT_EQ(Instance_ExistsByCount(b, nullptr, -1), 0);
    EXPECT_FALSE(Instance_Exists(nullptr, nullptr, b->id));
    EXPECT_EQ(Instance_CreateAt(0, 0, 9), -1);  // unknown object: reported, nothing made
    EXPECT_EQ(Instance_Number(-3), 2);
}

TEST_F(InstanceCommands, ChangeRunsTheOldEndAndTheNewStart) {
    StartRoom();
    CInstance* b = Instance_Create(2, 0, 0);
    Log.clear();
    Instance_Change(b, 0, true);
    EXPECT_EQ(Log, (Strings{"cleanup:100001", "precreate:100001", "create:100001"}));  // obj_b has no Destroy
    EXPECT_EQ(b->object_index, 0);
    Log.clear();
    // Object 5 does not exist, so the change is dropped before any event runs and the instance
    // keeps its object.
    Instance_Change(b, 5, true);
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(b->object_index, 0);
}

// The source has a changed speed, so the copy's 6 can only come from the copied state and not from
// a fresh create.
TEST_F(InstanceCommands, CopyTakesANewIdAndTheStateAndRunsCreateOnlyWhenAsked) {
    StartRoom();
    CInstance* self = Instance_Create(0, 3, 4);
    self->speed = 6;
    for (bool events : {false, true}) {
        SCOPED_TRACE(events);
        Log.clear();
        RValue arg, result;
        RValue_SetReal(&arg, events ? 1 : 0);
        RValue_SetUndefined(&result);
        F_InstanceCopy(&result, self, self, 1, &arg);
        CInstance* copy = Instance_FindById(int32_t(result.real));
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, self);
        EXPECT_FLOAT_EQ(copy->x, 3);
        EXPECT_FLOAT_EQ(copy->speed, 6);
        // The created mark follows the argument: a copy made without events stays unmarked and
        // logs nothing, while one made with events logs two lines.
        EXPECT_EQ(copy->created, events);
        EXPECT_EQ(Log.size(), events ? 2u : 0u);
    }
    EXPECT_EQ(Instance_Number(0), 3);
}

TEST_F(InstanceCommands, CreateOnAMissingLayerIsFatalByNameAndOnlyNoisyById) {
    StartRoom();
    RValue args[4], result;
    RValue_SetReal(&args[0], 0);
    RValue_SetReal(&args[1], 0);
    RValue_SetReal(&args[2], 5);
    RValue_SetReal(&args[3], 0);
    RValue_SetUndefined(&result);
    // The third argument is the layer. As a number that matches no layer it yields -4 without a
    // fatal message; as a string, below, it yields the same -4 and a message with the name.
    F_InstanceCreateLayer(&result, nullptr, nullptr, 4, args);
    EXPECT_EQ(result.real, -4);
    EXPECT_EQ(TakeFatal(), "");
    RValue_InitString(&args[2], "Foreground");
    F_InstanceCreateLayer(&result, nullptr, nullptr, 4, args);
    EXPECT_EQ(result.real, -4);
    EXPECT_EQ(TakeFatal(), "instance_create_layer :: specified layer \"Foreground\" does not exist");
    RValue_FreeIfNeeded(&args[2]);
    EXPECT_EQ(Instance_Number(-3), 0);
}

TEST_F(InstanceCommands, DeactivationByObjectAllAndRegionAndActivationBack) {
    StartRoom();
    CInstance* self = Boxed(2, 0, 0, 10, 10);
    CInstance* touching = Boxed(0, 20, 20, 30, 30);   // meets the region's corner
    CInstance* outside = Boxed(1, 100, 100, 110, 110);

    Instance_DeactivateAll(self, true);
    EXPECT_FALSE(self->deactivated);
    EXPECT_TRUE(touching->deactivated && outside->deactivated);
    Instance_ActivateObject(self, nullptr, -3);
    EXPECT_FALSE(touching->deactivated || outside->deactivated);

    // The instance called outside is an obj_child, so it goes with its parent's index; the later
    // activation by index 1 brings back only the child.
    Instance_DeactivateObject(self, nullptr, 0);  // obj_a and its child
    EXPECT_TRUE(touching->deactivated && outside->deactivated);
    EXPECT_FALSE(self->deactivated);
    Instance_ActivateObject(self, nullptr, 1);
    EXPECT_TRUE(touching->deactivated);
    EXPECT_FALSE(outside->deactivated);
    Instance_ActivateAll();

    // Inside: what meets the region goes, self is kept by "not me".
    Instance_DeactivateRegion(self, 10, 10, 10, 10, true, true);
    EXPECT_FALSE(self->deactivated);
    EXPECT_TRUE(touching->deactivated);
    EXPECT_FALSE(outside->deactivated);
    // Activation by region uses the point of an instance without a sprite.
    Instance_ActivateRegion(15, 15, 10, 10, true);
    EXPECT_FALSE(touching->deactivated);

    // Outside: what lies wholly outside goes; a non-array filter changes nothing.
    RValue none;
    RValue_SetReal(&none, 0);
    // With the inside argument false the test is reversed. The region ends at 20, where the
    // touching box begins, so that instance stays and only the one at 100 goes.
    Instance_DeactivateRegionSpecial(self, 0, 0, 20, 20, false, false, none, none);
    EXPECT_FALSE(self->deactivated || touching->deactivated);
    EXPECT_TRUE(outside->deactivated);
    EXPECT_GT(Instance_ActivationList.count, 0);
}

}  // namespace
