// tests/room/room_draw_test.cpp: the room draw pass without a device: draw events per view, views
// following instances, the view-port table and the GUI transform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/gr_d3d.h"
#include "graphics/surface.h"
#include "graphics/window_state.h"
#include "room/room_draw.h"
#include "room/views.h"
#include "tests/room/room_fixture.h"

namespace {

using namespace room_test;

// Numbering starts at 11 because the fixture gives 1 to 10 a meaning. Each value indexes Behaviour
// and the compiled entry table, so it must stay below kHandlerCount, which is 24.
constexpr int32_t kDraw = 11, kBegin = 12, kEnd = 13, kPre = 14, kPost = 15, kGui = 16;

class RoomDraw : public RoomFixture {
protected:
    // The base SetUp runs first because it clears every Behaviour slot, and handlers registered
    // before it would be lost. The surface, GUI, port and window globals are reset here because
    // the base does not touch them.
    void SetUp() override {
        RoomFixture::SetUp();
        Surface_ResetAll();
        GuiSettings = GuiSettingsData{};
        ViewPortScale = PortScale{};
        Window_State = WindowStateData{};
        GraphicsDevice.backBufferWidth = 640;
        GraphicsDevice.backBufferHeight = 480;
        LogAs(kDraw, "draw");
        LogAs(kBegin, "begin");
        LogAs(kEnd, "end");
        LogAs(kPre, "pre");
        LogAs(kPost, "post");
        LogAs(kGui, "gui");
    }
    void TearDown() override {
        Surface_ResetAll();
        GraphicsDevice = GraphicsDeviceData{};
        Window_State = WindowStateData{};
        RoomFixture::TearDown();
    }

    // Each draw event gets its own code index, so the log shows both which event ran and in what
    // order. Tests pass this as the only object, which is why instances are placed with object
    // index 0.
    static FormObject Drawer() {
        FormObject o;
        o.name = "drawer";
        o.events = {{kEventDraw, 0, kDraw},  {kEventDraw, 72, kBegin}, {kEventDraw, 73, kEnd},
                    {kEventDraw, 76, kPre},  {kEventDraw, 77, kPost},  {kEventDraw, 64, kGui}};
        return o;
    }
};

// Begin, draw and end repeat for each visible view, while pre, post and GUI run once around the
// whole pass. The current view must be back at 0 afterwards.
TEST_F(RoomDraw, TwoViewsDrawTheRoomTwiceAndPreAndPostDrawOnce) {
    FormRoom r = Room("rm", {Placed(100001, 0)});
    r.viewsEnabled = true;
    FormRoomView v;
    v.visible = true;
    v.width = v.portWidth = 320;
    // Both views show the same part of the room and differ only in port: 0 to 320 and 320 to 640,
    // side by side across the 640-wide back buffer.
    r.views = {v, v};
    r.views[1].portX = 320;
    Load(Game({Drawer()}, {r}, {0}));
    Game_Restart();
    // Only what DrawRoom itself logs may be compared below.
    Log.clear();

    DrawRoom();
    const std::vector<std::string> expected = {"pre:100001", "begin:100001", "draw:100001", "end:100001",
                                               "begin:100001", "draw:100001", "end:100001",  "post:100001",
                                               "gui:100001"};
    EXPECT_EQ(Log, expected);
    EXPECT_EQ(ViewCurrent, 0);
    // Both ports are in the window's table.
    EXPECT_TRUE(Window_State.viewPorts[0].used);
    EXPECT_TRUE(Window_State.viewPorts[1].used);
    EXPECT_FLOAT_EQ(Window_State.viewPorts[1].portX, 320);
    EXPECT_FALSE(Window_State.viewPorts[2].used);
}

// A restored game's ports are outside input: edges past the coordinate range fit the window to the
// screen instead of overflowing.
TEST_F(RoomDraw, FittingTheWindowToPortsAtTheEndsOfTheRangeHoldsAtTheScreen) {
    FormRoom r = Room("rm", {});
    r.viewsEnabled = true;
    FormRoomView v;
    v.visible = true;
    r.views = {v, v};
    Load(Game({Drawer()}, {r}, {0}));
    Game_Restart();
    // The values go into the live room after the restart, as restored data would. The right edge
    // of view 0 is INT32_MAX + INT32_MAX, which no int32_t can hold; view 1 does the same for the
    // bottom edge.
    CurrentRoom->views[0].portX = CurrentRoom->views[0].portWidth = INT32_MAX;
    CurrentRoom->views[1].portY = CurrentRoom->views[1].portHeight = INT32_MAX;
    Window_FitToRoom();
    int screenWidth = 0, screenHeight = 0;
    GR_D3D_GetScreenSize(&screenWidth, &screenHeight);
    EXPECT_EQ(GraphicsDevice.drawWidth, screenWidth);
    EXPECT_EQ(GraphicsDevice.drawHeight, screenHeight);
}

TEST_F(RoomDraw, AViewFollowsItsInstanceWithinTheRoomAndItsSpeed) {
    FormRoom r = Room("rm", {Placed(100001, 0, 400, 100)});
    r.width = 1000;
    r.height = 480;
    r.viewsEnabled = true;
    FormRoomView v;
    v.visible = true;
    v.width = 200;
    v.height = 200;
    v.followObject = 100001;
    v.borderH = v.borderV = 32;
    r.views = {v};
    Load(Game({Drawer()}, {r}, {0}));
    Game_Restart();
    RoomView& view = CurrentRoom->views[0];
    CInstance* target = Instance_FindById(100001);
    ASSERT_NE(target, nullptr);

    // The steps depend on their order, as each starts from the view position the last one left.
    // The first gives 232. The second wants 600 + 32 - 200 = 432 but may move only 4, to 236. The
    // last wants 950 + 100 - 200 = 850, and the room's edge limits it to 1000 - 200 = 800.
    const struct {
        const char* what;
        float targetX;
        int32_t speed;
        int32_t border;
        float viewX;
    } steps[] = {
        {"no limit: the border's edge jumps to the target", 400, -1, 32, 400 + 32 - 200},
        {"speed 4: at most 4 units a frame", 600, 4, 32, 236},
        {"speed 0 holds the view", 900, 0, 32, 236},
        {"a border of half the width centres, then the room's edge clamps", 950, -1, 100, 800},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        target->x = s.targetX;
        view.speedH = s.speed;
        view.borderH = s.border;
        Views_Update();
        EXPECT_FLOAT_EQ(view.x, s.viewX);
    }
    // A view wider than the room ends at a negative position.
    CurrentRoom->width = 150;
    // The right edge decides here: 150 - 200 = -50, with no later clamp back to 0.
    Views_Update();
    EXPECT_FLOAT_EQ(view.x, -50);
}

// The sizes give the same factor both ways, 1280 / 320 = 4 and 720 / 180 = 4, so the GUI covers
// the window without bars.
TEST_F(RoomDraw, TheGuiScalesToItsSizeOverTheWholeWindow) {
    GraphicsDevice.backBufferWidth = 1280;
    GraphicsDevice.backBufferHeight = 720;
    GuiSettings.width = 320;
    GuiSettings.height = 180;
    Gui_SetupProjection();
    Matrix4x4 m, inverse;
    const GuiTransform t = Gui_ComputeTransform(&m, &inverse);
    EXPECT_FLOAT_EQ(t.scaleX, 4);
    EXPECT_FLOAT_EQ(t.scaleY, 4);
    // The region is in GUI units, 320 x 180, not in the window's 1280 x 720 pixels.
    const GrRect& area = GraphicsView.region;
    EXPECT_EQ(area.left, 0);
    EXPECT_EQ(area.top, 0);
    EXPECT_EQ(area.right, 320);
    EXPECT_EQ(area.bottom, 180);
    // The window's centre is the GUI's.
    float inv[16];
    Gui_GetInverseMatrix(inv);
    // Elements 0 and 12 serve as the x scale and offset, 5 and 13 as those of y. The inverse goes
    // from window to GUI, so 640 becomes 640 / 4 = 160.
    EXPECT_FLOAT_EQ(640 * inv[0] + inv[12], 160);
    EXPECT_FLOAT_EQ(360 * inv[5] + inv[13], 90);
}

}  // namespace
