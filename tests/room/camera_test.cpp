// tests/room/camera_test.cpp: cameras and their manager: ids, the 2D flag, following a target, the update script, the saved section and applying to the device.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <optional>
#include <limits>
#include <vector>

#include "core/builtin_registry.h"
#include "core/code.h"
#include "core/compiled_code.h"
#include "core/event_context.h"
#include "core/game_header.h"
#include "core/object_base.h"
#include "core/script.h"
#include "graphics/debug_overlay.h"
#include "graphics/gr_d3d_pending.h"
#include "graphics/surface.h"
#include "library/buffers/buffer_standard.h"
#include "room/camera_manager.h"
#include "room/default_camera.h"
#include "room/room.h"
#include "room/room_draw.h"
#include "room/room_table.h"
#include "room/views.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/room/room_fixture.h"
#include "tools/packer/formwriter.h"
#include "world/instance.h"
#include "world/instance_id_map.h"
#include "world/object_table.h"

namespace {

// A live room of the given size as the current room, and a manager emptied before and after.
class Cameras : public ::testing::Test {
protected:
    // Ids restart at 0 after the reset, which the tests below rely on when they name cameras by
    // number. DefaultCameraId goes back to -1 with it, because a kept id could name an unrelated
    // camera made later.
    void SetUp() override {
        CameraManager.Reset();
        DefaultCameraId = -1;
        room = new CRoom();
        Runner_SetCurrentRoom(room);
    }
    // The current room is cleared before the delete, so the global does not point at freed memory
    // while the cameras are being dropped.
    void TearDown() override {
        Runner_SetCurrentRoom(nullptr);
        delete room;
        CameraManager.Reset();
        DefaultCameraId = -1;
    }

    // The camera's position in the room is the translation row of its inverse view.
    static void ExpectCentre(const CCamera& c, float x, float y) {
        EXPECT_NEAR(c.GetInvViewMat().m[12], x, 1e-3);
        EXPECT_NEAR(c.GetInvViewMat().m[13], y, 1e-3);
    }

    // Owned by the fixture: made in SetUp, deleted in TearDown. Tests change its size and views
    // freely, since each test gets a new one.
    CRoom* room = nullptr;
};

// Ids come from a counter, not from the position in the array. With 0, 1 and 2 made and 1
// destroyed, the next camera gets 3 although 1 is free, so a stale id held by a game cannot come
// to mean another camera. Reset alone brings the counter back to 0.
TEST_F(Cameras, IdsCountUpFromZeroAndAreNotHandedOutTwice) {
    for (int32_t expected : {0, 1, 2}) EXPECT_EQ(CameraManager.CreateCamera()->GetId(), expected);
    EXPECT_EQ(CameraManager.DestroyCamera(1), 1);
    // A second destroy of the same id finds nothing and answers -1, with the remaining cameras
    // untouched.
    EXPECT_EQ(CameraManager.DestroyCamera(1), -1);
    EXPECT_EQ(CameraManager.GetCamera(1), nullptr);
    ASSERT_NE(CameraManager.GetCamera(2), nullptr);
    EXPECT_EQ(CameraManager.GetCamera(2)->GetId(), 2);
    EXPECT_EQ(CameraManager.CreateCamera()->GetId(), 3);
    EXPECT_EQ(CameraManager.IndexOf(3), 2);  // the array closed the gap and kept id order

    CameraManager.Reset();
    EXPECT_EQ(CameraManager.Count(), 0);
    EXPECT_EQ(CameraManager.CreateCamera()->GetId(), 0);
}

// The manager keeps plain pointers to the active camera and to the cameras of the views.
// Destroying a camera has to clear both places, or later drawing would use freed memory.
TEST_F(Cameras, DestroyingTheActiveOrASlottedCameraForgetsIt) {
    Camera_CreateDefault();
    CCamera* viewCamera = CameraManager.CreateCamera();
    // Slot 0 belongs to the default camera, so the slot of a view is its index plus one: views[3]
    // shows up in slot 4 after UpdateViewSlots.
    room->views[3].cameraId = viewCamera->GetId();
    CameraManager.UpdateViewSlots();
    EXPECT_EQ(CameraManager.ViewSlot(0), CameraManager.GetCamera(DefaultCameraId));
    EXPECT_EQ(CameraManager.ViewSlot(4), viewCamera);

    CameraManager.SetActiveCamera(viewCamera->GetId());
    CameraManager.DestroyCamera(viewCamera->GetId());
    EXPECT_EQ(CameraManager.GetActiveCamera(), nullptr);
    EXPECT_EQ(CameraManager.ViewSlot(4), nullptr);
    // An id that no camera has yields null.
    EXPECT_EQ(CameraManager.SetActiveCamera(77), nullptr);
}

// Is2D is judged from the elements of the two matrices, so each case spoils a freshly built
// orthographic camera in one place and asks again.
TEST_F(Cameras, TwoDimensionalOnlyWhenOrthographicAndUntilted) {
    CCamera c;
    c.viewWidth = 200;
    c.viewHeight = 100;
    c.angle = 30;  // turning within the screen plane is still 2D
    c.BuildOrtho(100, 50);
    EXPECT_TRUE(c.Is2D());
    c.BuildPerspective(100, 50);
    EXPECT_FALSE(c.Is2D());
    EXPECT_TRUE(c.IsPerspective());

    // One changed matrix element and the answer expected for it.
    struct Case {
        bool view;  // the element goes into the view matrix, else the projection
        int element;
        float value;
        bool is2D;
    };
    // Scale (projection 0) and translation (view 12) leave the picture flat. Projection 4 mixes y
    // into x, projection 11 feeds depth into w as a perspective does, and view 2 and 6 let x and y
    // change depth, which is a tilt. NAN stands for a value that equals nothing, zero included,
    // and must count as not 2D; negative zero must not be mistaken for a negative number.
    const Case kCases[] = {{false, 0, 3.0f, true},  {false, 4, 0.5f, false}, {false, 11, 1.0f, false},
                           {false, 6, NAN, false},  {true, 2, 0.1f, false},  {true, 6, -0.1f, false},
                           {true, 12, 50.0f, true}, {true, 10, -0.0f, true}};
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.element);
        // Building again each time removes the element changed by the previous case, so that the
        // cases stay independent.
        c.BuildOrtho(100, 50);
        Matrix4x4 m = k.view ? c.GetViewMat() : c.GetProjMat();
        m.m[k.element] = k.value;
        if (k.view) {
            c.SetViewMat(m);
        } else {
            c.SetProjMat(m);
        }
        EXPECT_EQ(c.Is2D(), k.is2D);
    }
}

// Building refreshes the view, the projection, their product and the inverses together and clears
// the rebuild flag. Code that reads only an inverse relies on that.
TEST_F(Cameras, BuildKeepsProductsAndInversesInStep) {
    CCamera c;
    c.viewWidth = 320;
    c.viewHeight = 240;
    c.needsRebuild = true;
    c.BuildOrtho(200, 150);
    EXPECT_FALSE(c.NeedsRebuild());
    ExpectCentre(c, 200, 150);
    // The eye stands 16000 units in front of the room plane, on the negative z side.
    EXPECT_FLOAT_EQ(c.GetInvViewMat().m[14], -16000.0f);

    // The room's right-hand edge lies under clip x = 1, its top under clip y = -1.
    float inverse[16];
    c.GetInvViewProjMat(inverse);
    // Clip x = 1 maps to half the width plus the centre: 160 + 200 = 360. In the next line clip y
    // = -1 maps to -120 + 150 = 30, so clip y grows downwards in the room here.
    EXPECT_NEAR(inverse[0] + inverse[12], 360.0, 1e-3);
    EXPECT_NEAR(-inverse[5] + inverse[13], 30.0, 1e-3);
    float forward[16];
    c.GetViewProjMat(forward);
    EXPECT_NEAR(forward[0], 2.0 / 320, 1e-7);
}

// A plain instance registered by id; deleted by the test.
CInstance* MakeInstance(int32_t id, float x, float y, int32_t object = -1) {
    auto* instance = new CInstance(x, y, id, object, object >= 0);
    // Cameras look their target up by id, so an instance missing from the map could not be
    // followed.
    InstanceIdMap_Insert(instance);
    return instance;
}
// The map entry goes first, while the id can still be read from the instance and before the map
// would hold a dead pointer.
void DeleteInstance(CInstance* instance) {
    InstanceIdMap_Delete(instance->id);
    delete instance;
}

// Update works on each axis alike: it shifts the view until the target is at least the border away
// from the edge, limits the shift to the speed and holds the result inside the room. A speed of -1
// means no limit, 0 means no movement.
TEST_F(Cameras, FollowingMovesTheViewWithinBorderRoomAndSpeed) {
    // The view's start, the room size and the target position of one step, with the view corner
    // expected after it.
    struct Case {
        const char* what;
        float x, y, border, speed;
        int32_t roomW, roomH;
        float tx, ty;
        float wantX, wantY;
    };
    // A 100 x 100 view.
    const Case kCases[] = {
        {"border of half the view centres the target", 0, 0, 50, -1, 1000, 1000, 300.7f, 400.2f, 250, 350},
        {"inside the borders nothing moves", 100, 100, 20, -1, 1000, 1000, 150, 150, 100, 100},
        {"past the right and lower borders", 0, 0, 20, -1, 1000, 1000, 90, 95, 10, 15},
        {"past the left and upper borders", 100, 100, 20, -1, 1000, 1000, 110, 105, 90, 85},
        {"speed 0 does not move", 0, 0, 50, 0, 1000, 1000, 300, 400, 0, 0},
        {"speed limits each axis", 0, 0, 50, 5, 1000, 1000, 300, 400, 5, 5},
        {"speed limits leftward moves too", 500, 500, 50, 7, 1000, 1000, 300, 400, 493, 493},
        {"the room's left and top edges hold the view", 200, 200, 50, -1, 1000, 1000, 10, 10, 0, 0},
        {"the room's right and lower edges hold the view", 0, 0, 50, -1, 1000, 800, 990, 790, 900, 700},
        {"a room smaller than the view leaves it negative", 0, 0, 50, -1, 60, 40, 30, 20, -40, -60},
    };
    CInstance* followed = MakeInstance(100001, 0, 0);
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.what);
        // The room limits are read from the current room, which is this object, so changing it in
        // place is enough for the next Update.
        room->width = k.roomW;
        room->height = k.roomH;
        followed->x = k.tx;
        followed->y = k.ty;
        // A new camera per case keeps matrices and flags of the case before out of the result.
        CCamera c;
        c.viewX = k.x;
        c.viewY = k.y;
        c.viewWidth = c.viewHeight = 100;
        c.borderX = c.borderY = k.border;
        c.speedX = c.speedY = k.speed;
        c.target = followed->id;
        c.Update();
        EXPECT_FLOAT_EQ(c.viewX, k.wantX);
        EXPECT_FLOAT_EQ(c.viewY, k.wantY);
        // Rebuilt around the new rectangle.
        ExpectCentre(c, k.wantX + 50, k.wantY + 50);
    }
    DeleteInstance(followed);
}

// A target that cannot be followed must not stop the rest of Update: the rectangle stays, yet a
// pending rebuild is still carried out.
TEST_F(Cameras, TargetsThatNameNothingUsableOnlyRebuild) {
    CInstance* gone = MakeInstance(100002, 500, 500);
    gone->MarkDestroyed();
    // In order: no target, an instance marked destroyed but still in the map, an instance id that
    // was not registered, and a small number read as an object index with no such object made
    // here.
    for (int32_t target : {-1, 100002, 100003, 42}) {
        SCOPED_TRACE(target);
        CCamera c;
        c.viewWidth = c.viewHeight = 100;
        c.target = target;
        c.viewX = 10;
        c.needsRebuild = true;  // as after camera_set_view_pos
        c.Update();
        EXPECT_EQ(c.viewX, 10);
        EXPECT_FALSE(c.NeedsRebuild());
        // The unmoved 100 x 100 view at (10, 0) has its centre at (60, 50).
        ExpectCentre(c, 60, 50);
    }
    DeleteInstance(gone);
}

TEST_F(Cameras, AnObjectTargetFollowsItsFirstUsableInstanceDescendantsIncluded) {
    Object_ResetTable();
    const int32_t parent = Object_Add();
    const int32_t child = Object_Add();
    Object_FindByIndex(child)->parentIndex = parent;
    // The links are made from the parentIndex values, so this has to come after they are set; the
    // search from the parent reaches the child's instances through them.
    Object_LinkParents();
    CInstance* sleeping = MakeInstance(100010, 900, 900, child);
    // The sleeping instance is made first, so a search that ignored the flag would choose it and
    // aim at 900 instead of 400.
    sleeping->deactivated = true;
    CInstance* awake = MakeInstance(100011, 400, 300, child);

    CCamera c;
    c.viewWidth = c.viewHeight = 100;
    c.borderX = c.borderY = 50;
    c.speedX = c.speedY = -1;
    c.target = parent;
    room->width = room->height = 2000;
    c.Update();
    // 400 - 50 = 350 across and 300 - 50 = 250 down, the position of the awake instance with the
    // view centred on it.
    EXPECT_EQ(c.viewX, 350);
    EXPECT_EQ(c.viewY, 250);

    // The instances belong to an object in the table, so they are deleted before the table is
    // freed.
    DeleteInstance(sleeping);
    DeleteInstance(awake);
    Object_Free();
}

// ---- Scripts ------------------------------------------------------------------------------------

struct ScriptSeen {
    int runs = 0;
    // A value that no camera id or event here takes, so a script that did not run cannot look like
    // one that did.
    int32_t eventObject = -99;
    CInstance* self = nullptr;
};
// The script functions have a fixed signature with no room for test data, so they report through
// this global; the CameraScripts fixture clears it before each test.
ScriptSeen Seen;

// Moves the running camera to (70, 80), as camera_set_view_pos would.
RValue* ScrMove(CInstance* self, CInstance*, RValue* result, int, RValue**) {
    ++Seen.runs;
    Seen.eventObject = EventContext.objectIndex;
    Seen.self = self;
    // While an update script runs, the event's object index carries the id of the camera being
    // updated. That is how a script learns which camera it serves.
    CCamera* c = CameraManager.GetCamera(EventContext.objectIndex);
    c->viewX = 70;
    c->viewY = 80;
    c->needsRebuild = true;
    // A string result holds memory, unlike a number. Returning one makes Update responsible for
    // releasing it, which a leak checker can observe.
    RValue_SetString(result, "released by the caller");
    return result;
}

// Deletes the camera from inside its own Update, the hardest case for the caller: on return its
// camera pointer is dead.
RValue* ScrDestroy(CInstance*, CInstance*, RValue* result, int, RValue**) {
    ++Seen.runs;
    CameraManager.DestroyCamera(EventContext.objectIndex);
    return result;
}

// The position in this table is the code index that the FormScript records in SetUp refer to: 0
// moves the camera, 1 destroys it.
const CompiledEntry kScriptEntries[] = {
    {"quill_Script_scr_move", nullptr, ScrMove},
    {"quill_Script_scr_destroy", nullptr, ScrDestroy},
};

class CameraScripts : public Cameras {
protected:
    void SetUp() override {
        Cameras::SetUp();
        // The descriptor and the compiled mode are put in place before the script chunk is read
        // and prepared, so that Script_Prepare can tie the scripts to the functions above.
        descriptor = {};
        descriptor.entryCount = int32_t(std::size(kScriptEntries));
        descriptor.entryTable = kScriptEntries;
        ActiveCompiledCode = &descriptor;
        savedMode = CompiledCodeMode;
        CompiledCodeMode = true;
        CodeChunk = {false, 0};
        Seen = {};
        FormWriter writer;
        writer.scripts = {FormScript{"scr_move", 0}, FormScript{"scr_destroy", 1}};
        FormLayout layout;
        bytes = writer.Build(&layout);
        const FormChunkSpan* scpt = FormLayout_Find(layout, "SCPT");
        ASSERT_TRUE(Script_ReadChunk(bytes.data() + scpt->dataOffset, scpt->size, bytes.data()));
        ASSERT_TRUE(Script_Prepare());
    }
    void TearDown() override {
        // The room ends first, while the script system is still up, and with it the manager's
        // script instance goes.
        CameraManager.RoomEnd();
        Script_Shutdown();
        // The descriptor is a member of the fixture, so the global pointer to it must not outlive
        // the test.
        ActiveCompiledCode = nullptr;
        CompiledCodeMode = savedMode;
        Cameras::TearDown();
    }
    CompiledCodeDescriptor descriptor{};
    // The built game data is kept as a member because the script reader is given pointers into it;
    // a local in SetUp would be gone before the test body runs.
    std::vector<uint8_t> bytes;
    bool savedMode = true;
};

// A camera with an update script does not follow its target itself, even when the script cannot
// run. Update lends the event's object index to the script and puts the old one back afterwards.
TEST_F(CameraScripts, AnUpdateScriptReplacesFollowingAndSeesItsCamera) {
    CInstance* followed = MakeInstance(100001, 600, 600);
    CCamera* c = CameraManager.CreateCamera();
    c->viewWidth = c->viewHeight = 100;
    c->target = followed->id;
    c->updateScript = 0;
    // The camera's id is 0, so 5 tells the two apart: the script must see 0 and the caller must
    // find 5 again.
    EventContext.objectIndex = 5;

    c->Update();  // outside a room there is no script instance: nothing runs, nothing follows
    EXPECT_EQ(Seen.runs, 0);
    EXPECT_EQ(c->viewX, 0);

    CameraManager.RoomStart();
    ASSERT_NE(CameraManager.ScriptInstance(), nullptr);
    EXPECT_EQ(CameraManager.ScriptInstance()->id, 0);
    c->Update();
    EXPECT_EQ(Seen.runs, 1);
    EXPECT_EQ(Seen.eventObject, c->GetId());
    EXPECT_EQ(Seen.self, CameraManager.ScriptInstance());
    EXPECT_EQ(EventContext.objectIndex, 5);
    EXPECT_EQ(c->viewX, 70);  // where the script put it, not where the target is
    // The script's change is picked up in the same Update: the rebuild comes after the script,
    // around (70 + 50, 80 + 50).
    ExpectCentre(*c, 120, 130);
    DeleteInstance(followed);
}

TEST_F(CameraScripts, WithScriptObjectsTheUpdateScriptRunsWithTheGlobalObjectAsSelf) {
    // The global object is shared by the whole test program, so the earlier one is kept and put
    // back once the temporary one is freed.
    VxObjectBase* const keptGlobal = GlobalScriptObject;
    GlobalScriptObject = VxObjectBase_Alloc(2, kKindUnset, false);
    ScriptObjectsEnabled = true;
    CCamera* c = CameraManager.CreateCamera();
    c->updateScript = 0;
    c->Update();  // no room has started: the global object needs no script instance
    ScriptObjectsEnabled = false;
    EXPECT_EQ(Seen.runs, 1);
    // The script receives the global object through a parameter typed as an instance, so only the
    // addresses are compared and no instance field is read through it.
    EXPECT_EQ(static_cast<const void*>(Seen.self), static_cast<const void*>(GlobalScriptObject));
    EXPECT_EQ(c->viewX, 70);
    VxObjectBase_Free(GlobalScriptObject);
    GlobalScriptObject = keptGlobal;
}

TEST_F(CameraScripts, AScriptThatDestroysItsCameraEndsTheUpdate) {
    CameraManager.RoomStart();
    CCamera* c = CameraManager.CreateCamera();
    c->updateScript = 1;
    // Leaves work pending for after the script, so that an Update which failed to notice the loss
    // of its camera would touch it again.
    c->needsRebuild = true;
    c->Update();  // the camera is gone: the sanitizer would catch a rebuild of freed memory
    EXPECT_EQ(Seen.runs, 1);
    EXPECT_EQ(CameraManager.Count(), 0);
}

// ---- Saved section ------------------------------------------------------------------------------

TEST_F(Cameras, SavedSectionRoundTripsAndKeepsIds) {
    for (int i = 0; i < 4; ++i) CameraManager.CreateCamera();
    // With id 0 gone, ids and array positions no longer agree, and a load that numbered the
    // cameras afresh would be caught.
    CameraManager.DestroyCamera(0);  // ids 1, 2, 3 remain
    CCamera* c = CameraManager.GetCamera(2);
    c->viewX = 12.5f;
    c->viewWidth = 300;
    c->viewHeight = 200;
    c->speedY = -1;
    c->borderX = 7;
    c->angle = 15;
    c->target = 100004;
    c->beginScript = 3;
    c->updateScript = 9;
    c->BuildPerspective(160, 100);
    c->needsRebuild = true;

    Buffer_Standard saved(1, buffer_grow, 1);
    CameraManager.Save(&saved);
    // Four bytes hold the count, and each of the three cameras takes four bytes more than its
    // fixed record.
    EXPECT_EQ(saved.usedSize, 4 + 3 * (4 + kCameraRecordBytes));

    CameraManager.Reset();
    CameraManager.CreateCamera();  // replaced by the load
    // Saving leaves the buffer's position at the end, so it must go back to the start before
    // reading.
    saved.Seek(buffer_seek_start, 0);
    ASSERT_TRUE(CameraManager.Load(&saved));
    ASSERT_EQ(CameraManager.Count(), 3);
    for (int32_t id : {1, 2, 3}) EXPECT_NE(CameraManager.GetCamera(id), nullptr) << id;
    EXPECT_EQ(CameraManager.GetCamera(0), nullptr);
    EXPECT_EQ(CameraManager.ViewSlot(0), nullptr);

    const CCamera* back = CameraManager.GetCamera(2);
    EXPECT_EQ(back->viewX, 12.5f);
    EXPECT_EQ(back->viewWidth, 300);
    EXPECT_EQ(back->speedY, -1);
    EXPECT_EQ(back->borderX, 7);
    EXPECT_EQ(back->angle, 15);
    EXPECT_EQ(back->target, 100004);
    EXPECT_EQ(back->beginScript, 3);
    EXPECT_EQ(back->endScript, -1);
    EXPECT_EQ(back->updateScript, 9);
    EXPECT_FALSE(back->Is2D());
    EXPECT_TRUE(back->NeedsRebuild());
    float a[16], b[16];
    c = CameraManager.GetCamera(2);
    c->GetInvViewProjMat(a);
    back->GetInvViewProjMat(b);
    EXPECT_EQ(std::vector<float>(a, a + 16), std::vector<float>(b, b + 16));
    // A camera made after the load does not repeat a loaded id.
    EXPECT_EQ(CameraManager.CreateCamera()->GetId(), 4);
}

// Load has to read the whole section before it gives up the present cameras, since a failure found
// halfway must leave them in place.
TEST_F(Cameras, ASectionCutShortLeavesTheCamerasAsTheyWere) {
    for (int i = 0; i < 2; ++i) CameraManager.CreateCamera();
    Buffer_Standard saved(1, buffer_grow, 1);
    CameraManager.Save(&saved);

    // The cuts fall before the count, inside it, after the first four bytes of the first camera,
    // and 100 bytes into the second camera's record when the first has been read in full.
    for (int32_t cut : {0, 2, 8, 4 + 4 + kCameraRecordBytes + 4 + 100}) {
        SCOPED_TRACE(cut);
        Buffer_Standard shorter(saved.data, cut, buffer_fixed, 1, false);
        EXPECT_FALSE(CameraManager.Load(&shorter));
        EXPECT_EQ(CameraManager.Count(), 2);
        EXPECT_NE(CameraManager.GetCamera(1), nullptr);
    }
}

TEST_F(Cameras, ALoadedRecordWithoutAnIdTakesTheNextOne) {
    // The id is overwritten directly to get a record with -1 into the section.
    CameraManager.CreateCamera()->id = -1;
    Buffer_Standard saved(1, buffer_grow, 1);
    CameraManager.Save(&saved);
    CameraManager.Reset();
    // These take ids 0 to 4. The load throws the cameras away but not the counter, so the record
    // without an id becomes 5.
    for (int i = 0; i < 5; ++i) CameraManager.CreateCamera();
    saved.Seek(buffer_seek_start, 0);
    ASSERT_TRUE(CameraManager.Load(&saved));
    ASSERT_EQ(CameraManager.Count(), 1);
    EXPECT_EQ(CameraManager.At(0)->GetId(), 5);
}

// A saved id at the top of the range leaves no id for the next camera: the section is refused and
// the cameras stay as they were, instead of the next id wrapping.
TEST_F(Cameras, ASavedIdAtTheTopOfItsRangeIsRefused) {
    CameraManager.CreateCamera()->id = std::numeric_limits<int32_t>::max();
    Buffer_Standard saved(1, buffer_grow, 1);
    CameraManager.Save(&saved);
    CameraManager.Reset();
    // This camera, with id 0, is the one that must survive the refused load.
    CameraManager.CreateCamera();
    saved.Seek(buffer_seek_start, 0);
    EXPECT_FALSE(CameraManager.Load(&saved));
    ASSERT_EQ(CameraManager.Count(), 1);
    EXPECT_EQ(CameraManager.At(0)->GetId(), 0);
}

// ---- Rooms in layer mode -----------------------------------------------------------------------

class LayerRoomCameras : public room_test::RoomFixture {
protected:
    void SetUp() override {
        RoomFixture::SetUp();
        CameraManager.Reset();
        LayerMode = true;
    }
    // The base class takes the rooms down while layer mode is still on, as it was when they were
    // made; cameras left over are dropped last.
    void TearDown() override {
        RoomFixture::TearDown();
        LayerMode = false;
        CameraManager.Reset();
    }
};

// The views of a layered room move through their cameras; the view records stay as loaded.
TEST_F(LayerRoomCameras, ViewsUpdateMovesTheCamerasOfVisibleViewsOnly) {
    FormObject hero;
    hero.name = "hero";
    FormRoom r = room_test::Room("rm_a", {room_test::Placed(100001, 0, 500, 50)});
    r.width = 2000;
    r.viewsEnabled = true;
    FormRoomView view;
    view.visible = true;
    view.width = 100;
    view.height = 480;
    view.borderH = 10;
    view.followObject = 0;
    // Equal to the first view in everything but visibility, so that flag alone explains why its
    // camera stays put.
    FormRoomView hidden = view;
    hidden.visible = false;
    r.views = {view, hidden};
    FormWriter game = room_test::Game({hero}, {r}, {0});
    // Major version 2 is what makes the loader treat the rooms as layered.
    game.header.majorVersion = 2;
    Load(game);
    Room_Start(0, true);
    Views_Update();
    const CCamera* shown = CameraManager.GetCamera(CurrentRoom->views[0].cameraId);
    const CCamera* notShown = CameraManager.GetCamera(CurrentRoom->views[1].cameraId);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(notShown, nullptr);
    // The target at 500 must stay 10 away from the right edge of a view 100 wide: 500 + 10 - 100 =
    // 410. The centre is then 410 + 50 = 460.
    EXPECT_EQ(shown->viewX, 410);  // the target's right border reached
    EXPECT_NEAR(shown->GetInvViewMat().m[12], 460, 1e-3);
    EXPECT_EQ(notShown->viewX, 0);
    EXPECT_EQ(CurrentRoom->views[0].x, 0);
    EXPECT_EQ(ViewCurrent, 0);
}

// Each room owns the cameras of its views: the loaded template has its own, a live room works on
// copies, and each set disappears with its room. Movement during play therefore does not reach the
// template.
TEST_F(LayerRoomCameras, RoomsMakeCopyAndFreeTheirViewsCameras) {
    FormRoom r = room_test::Room("rm_a");
    FormRoomView followed;
    followed.x = 10;
    followed.y = 20;
    followed.width = 320;
    followed.height = 240;
    followed.borderH = 16;
    followed.speedH = 4;
    followed.followObject = 3;
    r.views = {followed, FormRoomView{}};
    FormWriter game = room_test::Game({}, {r}, {0});
    game.header.majorVersion = 2;
    Load(game);

    // One camera per view record of the template.
    ASSERT_EQ(CameraManager.Count(), 2);
    const CRoom* source = Room_Get(0);
    const CCamera* made = CameraManager.GetCamera(source->views[0].cameraId);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->viewX, 10);
    EXPECT_EQ(made->viewHeight, 240);
    EXPECT_EQ(made->borderX, 16);
    EXPECT_EQ(made->speedX, 4);
    EXPECT_EQ(made->target, 3);
    EXPECT_TRUE(made->Is2D());
    // The matrices are already built on loading: 10 + 320 / 2 = 170.
    EXPECT_NEAR(made->GetInvViewMat().m[12], 170, 1e-3);
    // The room has only two view records, so the third view has no camera, which is written as -1.
    EXPECT_EQ(source->views[2].cameraId, -1);

    // The live room gets copies, and room start fills the slots and makes the script instance.
    Room_Start(0, true);
    // Two cameras of the template and two copies for the live room.
    EXPECT_EQ(CameraManager.Count(), 4);
    const CCamera* live = CameraManager.GetCamera(CurrentRoom->views[0].cameraId);
    ASSERT_NE(live, nullptr);
    EXPECT_NE(live, made);
    EXPECT_EQ(live->target, 3);
    EXPECT_EQ(live->speedX, 4);
    EXPECT_EQ(CameraManager.ViewSlot(1), live);
    EXPECT_NE(CameraManager.ScriptInstance(), nullptr);

    // Ending the game ends the room and deletes the live room with its cameras.
    Game_End();
    EXPECT_EQ(CameraManager.ScriptInstance(), nullptr);
    // The template's pair outlasts the game's end and goes when the rooms are freed.
    EXPECT_EQ(CameraManager.Count(), 2);
    Room_Free();
    EXPECT_EQ(CameraManager.Count(), 0);
}

// ---- Applying to the device ---------------------------------------------------------------------

class CameraApply : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        CameraManager.Reset();
    }
    void TearDown() override {
        CameraManager.Reset();
        GraphicsTest::TearDown();
    }
    // The manager owns the camera returned. BuildOrtho wants the centre, not the corner, hence
    // half the size is added: a view at (10, 20) of 200 x 100 is built around (110, 70).
    static CCamera* Make(float x, float y, float w, float h, float angle) {
        CCamera* c = CameraManager.CreateCamera();
        c->viewX = x;
        c->viewY = y;
        c->viewWidth = w;
        c->viewHeight = h;
        c->angle = angle;
        c->BuildOrtho(x + w / 2, y + h / 2);
        return c;
    }
};

TEST_F(CameraApply, AnOrthographicCameraGivesItsRectangleAsTheViewRegion) {
    CCamera* c = Make(10, 20, 200, 100, 0);
    c->Apply();
    // A reference to the global state, so the checks after each later Apply read the new values
    // through it.
    const GraphicsViewData& v = GraphicsView;
    EXPECT_NEAR(v.viewX, 10, 1e-3);
    EXPECT_NEAR(v.viewY, 20, 1e-3);
    EXPECT_NEAR(v.viewWidth, 200, 1e-3);
    EXPECT_NEAR(v.viewHeight, 100, 1e-3);
    EXPECT_NEAR(v.viewAngle, 0, 1e-3);
    // The whole-number region starts one unit before the view's left edge of 10, while its bottom
    // is 20 + 100 = 120.
    EXPECT_EQ(v.region.left, 9);
    EXPECT_EQ(v.region.bottom, 120);
    // The device's projection is the camera's turned upside down; the camera keeps its own.
    EXPECT_FLOAT_EQ(v.deviceProjection.m[5], -c->GetProjMat().m[5]);
    EXPECT_GT(c->GetProjMat().m[5], 0);
    EXPECT_EQ(std::vector<float>(v.matrices[kMatrixView].m, v.matrices[kMatrixView].m + 16),
              std::vector<float>(c->GetViewMat().m, c->GetViewMat().m + 16));

    // A turned view keeps its size and centre; a turn of 90 degrees reads back as 270.
    Make(0, 0, 200, 100, 90)->Apply();
    EXPECT_NEAR(v.viewWidth, 200, 1e-3);
    EXPECT_NEAR(v.viewHeight, 100, 1e-3);
    EXPECT_NEAR(v.viewX, 0, 1e-3);
    EXPECT_NEAR(v.viewY, 0, 1e-3);
    EXPECT_NEAR(v.viewAngle, 270, 1e-3);

    // A pending rebuild happens first.
    c->viewX = 110;
    c->needsRebuild = true;
    c->Apply();
    EXPECT_FALSE(c->NeedsRebuild());
    EXPECT_NEAR(v.viewX, 110, 1e-3);
}

// The cache holds 16 rectangles and ages them by the frame counter. A hit must also bring the
// camera itself to the cached rectangle, not just the device.
TEST_F(CameraApply, TheDefaultViewAppliesTheDefaultCameraAndTheCacheKeepsTheSixteenLastRectangles) {
    CameraCache_Clear();
    const GraphicsViewData& v = GraphicsView;
    Camera_SetDefaultView(10, 20, 200, 100, 0);  // no default camera yet: nothing happens
    EXPECT_EQ(CameraManager.GetActiveCamera(), nullptr);

    Camera_CreateDefault();
    // The frame counter is set by hand, as it serves as the clock by which cache entries age.
    DebugOverlay.presentedFrames = 1;
    Camera_SetDefaultView(10, 20, 200, 100, 0);
    CCamera* camera = CameraManager.GetCamera(DefaultCameraId);
    EXPECT_EQ(CameraManager.GetActiveCamera(), camera);
    EXPECT_NEAR(v.viewX, 10, 1e-3);
    EXPECT_NEAR(v.viewWidth, 200, 1e-3);
    auto centreX = [&] { return camera->GetInvViewMat().m[12]; };
    EXPECT_NEAR(centreX(), 110, 1e-3);
    // Another rectangle, then the first again from its slot.
    Camera_SetDefaultView(0, 0, 64, 64, 0);
    EXPECT_NEAR(v.viewWidth, 64, 1e-3);
    ASSERT_NE(CameraCache_Find(10, 20, 200, 100, 0), nullptr);
    Camera_SetDefaultView(10, 20, 200, 100, 0);
    EXPECT_NEAR(v.viewX, 10, 1e-3);
    EXPECT_NEAR(centreX(), 110, 1e-3);

    // Fourteen more fill the cache; the rectangle used longest ago gives way to a new one.
    for (int i = 0; i < 14; ++i) {
        // Frames 2 to 15, all later than the first two rectangles; those two and these fourteen
        // make sixteen.
        DebugOverlay.presentedFrames = 2 + i;
        Camera_SetDefaultView(float(1000 + i), 0, 64, 64, 0);
    }
    DebugOverlay.presentedFrames = 20;
    // Looking an entry up counts as using it, so this check changes the order: the first rectangle
    // becomes the newest and (0, 0, 64, 64) from frame 1 is left as the oldest.
    ASSERT_NE(CameraCache_Find(10, 20, 200, 100, 0), nullptr);  // used again: the newest
    Camera_SetDefaultView(5000, 0, 64, 64, 0);
    EXPECT_EQ(CameraCache_Find(0, 0, 64, 64, 0), nullptr);  // the oldest, gone
    EXPECT_NE(CameraCache_Find(10, 20, 200, 100, 0), nullptr);
    EXPECT_NE(CameraCache_Find(1000, 0, 64, 64, 0), nullptr);
    DebugOverlay.presentedFrames = 0;
    CameraCache_Clear();
}

// Layered game data projects a surface target through the default camera, and the reset target
// goes back through it to the rectangle that was drawn before.
TEST_F(CameraApply, ASurfaceTargetInLayerModeProjectsThroughTheDefaultCamera) {
    CameraCache_Clear();
    Camera_CreateDefault();
    // The hook and LayerMode are global, so both are put back at the end for the tests that
    // follow.
    const auto keptHook = Surface_Hooks.setDefaultView;
    Surface_Hooks.setDefaultView = Camera_SetDefaultView;
    LayerMode = true;
    Camera_SetDefaultView(100, 50, 320, 240, 0);
    const int32_t surface = Surface_Create(32, 16, -1);
    ASSERT_GE(surface, 0);
    const CCamera* camera = CameraManager.GetCamera(DefaultCameraId);
    ASSERT_TRUE(Surface_SetTarget(0, surface));
    EXPECT_EQ(CameraManager.GetActiveCamera(), camera);
    // Setting the target rewrites the default camera's own rectangle to the surface's size, which
    // is why the reset further down has to restore 100 and 320 in the camera too.
    EXPECT_EQ(camera->viewWidth, 32);
    EXPECT_EQ(camera->viewHeight, 16);
    EXPECT_NEAR(GraphicsView.viewWidth, 32, 1e-3);
    ASSERT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(camera->viewX, 100);
    EXPECT_EQ(camera->viewWidth, 320);
    EXPECT_NEAR(GraphicsView.viewWidth, 320, 1e-3);
    Surface_Free(surface, true);
    LayerMode = false;
    Surface_Hooks.setDefaultView = keptHook;
    CameraCache_Clear();
}

// A perspective has no single rectangle in the room plane, so Apply reports the current room's
// area with no turn, or 1 x 1 when there is no room.
TEST_F(CameraApply, APerspectiveCameraShowsTheWholeRoomAndAViewOfNoHeightIsUnturned) {
    CCamera* c = Make(0, 0, 200, 100, 0);
    c->BuildPerspective(100, 50);
    c->Apply();
    EXPECT_EQ(GraphicsView.viewWidth, 1);  // no room
    EXPECT_EQ(GraphicsView.viewHeight, 1);
    CRoom room;
    room.width = 1024;
    room.height = 768;
    Runner_SetCurrentRoom(&room);
    c->Apply();
    EXPECT_EQ(GraphicsView.viewX, 0);
    EXPECT_EQ(GraphicsView.viewWidth, 1024);
    EXPECT_EQ(GraphicsView.viewHeight, 768);
    EXPECT_EQ(GraphicsView.viewAngle, 0);
    // The room is a local of this test, so the global pointer is cleared before it goes out of
    // scope.
    Runner_SetCurrentRoom(nullptr);

    // A projection that flattens y cannot be inverted: the view has no height and counts as unturned.
    CCamera* flat = Make(0, 0, 200, 100, 0);
    Matrix4x4 p = flat->GetProjMat();
    // A zero y scale puts all heights on one line, so the matrix has no inverse from which a
    // height or an angle could be read.
    p.m[5] = 0;
    flat->SetProjMat(p);
    flat->Apply();
    EXPECT_EQ(GraphicsView.viewHeight, 0);
    EXPECT_EQ(GraphicsView.viewAngle, 0);
}

}  // namespace
