// tests/world/event_passes_test.cpp: the visiting rule of the per-frame passes, boundary and view events, and asynchronous event delivery.
#include "world/event_passes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "graphics/gr_d3d_pending.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"
#include "room/camera_manager.h"
#include "tests/world/world_fixture.h"
#include "world/event.h"

namespace {

using world_test::Behaviour;
using world_test::Def;

class EventPasses : public world_test::WorldFixture {
protected:
    void TearDown() override {
        Sprite_ResetTable();
        WorldFixture::TearDown();
    }
    // Handler `code` records the instance's name and the event number it ran for.
    void Record(int code) {
        Behaviour[code] = [this](CInstance* self, CInstance*) {
            seen.push_back(names[self] + " " + std::to_string(EventContext.number));
        };
    }
    CInstance* Named(const char* name, int32_t objectIndex, float x = 0.0f, float y = 0.0f) {
        CInstance* i = Make(objectIndex);
        i->SetPosition(x, y);
        names[i] = name;
        return i;
    }
    // Sprite 0 exists, so that instances with it have a shape; their boxes are set by hand.
    static void InstallSprite() {
        Sprite_ResetTable();
        SpriteTable.objects = static_cast<CSprite**>(MEM_ALLOC_CLEAR(sizeof(CSprite*)));
        SpriteTable.names = static_cast<char**>(MEM_ALLOC_CLEAR(sizeof(char*)));
        SpriteTable.count = 1;
        SpriteTable.objects[0] = new CSprite();
        SpriteTable.objects[0]->frameCount = 1;
    }
    static void SetBox(CInstance* i, int32_t left, int32_t top, int32_t right, int32_t bottom) {
        i->sprite_index = 0;
        i->bbox_left = left;
        i->bbox_top = top;
        i->bbox_right = right;
        i->bbox_bottom = bottom;
        i->bboxDirty = false;
    }

    // Object 0 records Outside View 0 .. 2 and Boundary View 0 and 2.
    void LoadViewer() {
        InstallSprite();
        LoadObjects({Def("viewer", -1,
                         {{kEventOther, kOtherOutsideView + 0, 0},
                          {kEventOther, kOtherOutsideView + 1, 0},
                          {kEventOther, kOtherOutsideView + 2, 0},
                          {kEventOther, kOtherBoundaryView + 0, 0},
                          {kEventOther, kOtherBoundaryView + 2, 0}})});
        Record(0);
    }

    std::vector<std::string> seen;
    std::map<CInstance*, std::string> names;
};

TEST_F(EventPasses, AnInstanceMadeDuringAPassWaitsForTheNextPass) {
    LoadObjects({Def("spawner", -1, {{kEventStep, kStepNormal, 0}, {kEventStep, kStepEnd, 1}})});
    CInstance* first = Named("first", 0);
    Behaviour[0] = [&](CInstance* self, CInstance*) {
        seen.push_back(names[self] + " step");
        if (self == first) Named("child", 0);
    };
    Behaviour[1] = [&](CInstance* self, CInstance*) { seen.push_back(names[self] + " end step"); };
    // Destroyed and deactivated instances are passed over too.
    Named("destroyed", 0)->MarkDestroyed();
    Named("asleep", 0)->deactivated = true;

    Step_Perform(kStepNormal);
    Step_Perform(kStepEnd);
    EXPECT_EQ(seen, (std::vector<std::string>{"first step", "first end step", "child end step"}));
}

TEST_F(EventPasses, OutsideRoomFiresOncePerExitAndIntersectEveryPass) {
    LoadObjects({Def("walker", -1, {{kEventOther, kOtherOutsideRoom, 0}, {kEventOther, kOtherIntersectBoundary, 0}})});
    Record(0);
    CInstance* w = Named("w", 0);
    struct Pass {
        float x;
        std::vector<std::string> events;
    };
    const Pass kPasses[] = {
        {100, {}},
        {-1, {"w 0", "w 1"}},
        {-5, {"w 1"}},          // still outside: no second Outside Room
        {640, {}},              // on the edge counts as inside
        {641, {"w 0", "w 1"}},  // out again
    };
    for (const Pass& p : kPasses) {
        SCOPED_TRACE(p.x);
        w->SetPosition(p.x, 10.0f);
        seen.clear();
        Boundary_Perform();
        EXPECT_EQ(seen, p.events);
    }

    // With a shape the box decides: Outside Room when it has left entirely, Intersect while it
    // crosses an edge.
    InstallSprite();
    SetBox(w, -20, 10, -2, 20);
    w->wasOutsideRoom = false;
    seen.clear();
    Boundary_Perform();
    EXPECT_EQ(seen, (std::vector<std::string>{"w 0", "w 1"}));
    SetBox(w, -20, 10, 5, 20);
    seen.clear();
    Boundary_Perform();
    EXPECT_EQ(seen, std::vector<std::string>{"w 1"});
}

TEST_F(EventPasses, ViewEventsFollowVisibleViewsAndTheirTurn) {
    LoadViewer();
    room.viewsEnabled = true;
    room.views[0] = RoomView{};
    room.views[0].visible = true;
    room.views[0].width = 100.0f;
    room.views[0].height = 100.0f;
    room.views[1].visible = false;    // never fires
    room.views[2] = room.views[0];
    room.views[2].angle = 45.0f;      // a diamond about (50, 50): bounds -20 .. 120

    Named("inside", 0, 50, 50);
    Named("beyond", 0, 150, 50);     // outside both views' bounds
    Named("corner", 0, 2, 2);        // inside the bounds of both, outside the turned view
    SetBox(Named("crossing", 0), 90, 40, 115, 60);   // over view 0's right edge and over the diamond's
    SetBox(Named("boxed", 0), 40, 40, 60, 60);       // well inside both
    SetBox(Named("far", 0), 300, 300, 310, 310);     // beyond both: only Outside View

    Boundary_Perform();
    const std::vector<std::string> expected = {
        "beyond 40", "far 40",                 // Outside View 0
        "beyond 42", "corner 42", "far 42",    // Outside View 2
        "crossing 50",                         // Boundary View 0
        "crossing 52",                         // Boundary View 2: crosses the diamond's edge
    };
    EXPECT_EQ(seen, expected);

    room.viewsEnabled = false;
    seen.clear();
    Boundary_Perform();
    EXPECT_TRUE(seen.empty());
}

// With layers, the views' cameras decide what each view covers; a view without one covers nothing.
TEST_F(EventPasses, ViewEventsWithLayersFollowTheViewsCameras) {
    LoadViewer();
    LayerMode = true;
    CameraManager.Reset();
    auto camera = [](float angle) {
        CCamera* c = CameraManager.CreateCamera();
        c->viewWidth = c->viewHeight = 100.0f;
        c->angle = angle;
        c->needsRebuild = true;  // the pass builds it before reading it
        return c->GetId();
    };
    room.viewsEnabled = true;
    room.views[0] = RoomView{};
    room.views[0].visible = true;
    room.views[0].cameraId = camera(0.0f);
    room.views[1] = room.views[0];
    room.views[1].cameraId = -1;  // covers 0, 0, 0, 0
    room.views[2] = room.views[0];
    room.views[2].cameraId = camera(45.0f);  // a diamond about (50, 50)

    Named("inside", 0, 50, 50);
    Named("corner", 0, 2, 2);
    SetBox(Named("crossing", 0), 90, 40, 115, 60);
    SetBox(Named("boxed", 0), 40, 40, 60, 60);

    Boundary_Perform();
    const std::vector<std::string> expected = {
        "inside 41", "corner 41", "crossing 41", "boxed 41",  // Outside View 1
        "corner 42",                                          // Outside View 2
        "crossing 50", "crossing 52",                         // Boundary View 0 and 2
    };
    EXPECT_EQ(seen, expected);
    LayerMode = false;
    CameraManager.Reset();
}

TEST_F(EventPasses, AsyncEventsReachOnlyTheirNumbersAndIgnoreAPendingRoomChange) {
    LoadObjects({Def("listener", -1, {{kEventOther, 62, 0}, {kEventOther, 65, 0}, {kEventOther, 67, 0}, {kEventOther, 75, 0}})});
    Record(0);
    Named("l", 0);
    PendingRoom = 3;  // the gate would stop Other events on a non-persistent instance
    for (int32_t number : {59, 62, 65, 67, 75, 76}) Async_PerformEvent(number);
    EXPECT_EQ(seen, (std::vector<std::string>{"l 62", "l 67", "l 75"}));
}

}  // namespace
