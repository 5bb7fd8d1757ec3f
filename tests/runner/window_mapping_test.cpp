// tests/runner/window_mapping_test.cpp: window positions mapped into the room through the view ports and back, the view found under a point, and device positions.
#include "runner/window_mapping.h"

#include <gtest/gtest.h>

#include "graphics/gr_d3d.h"
#include "graphics/gr_d3d_pending.h"
#include "room/camera_manager.h"
#include "room/room.h"
#include "runner/main_window.h"
#include "tests/runner/input/input_reset.h"

namespace {

// A 640 x 480 back buffer showing a 1280 x 960 room; no application rectangle offset.
class WindowMapping : public ::testing::Test {
protected:
    void SetUp() override {
        Window_State = WindowStateData{};
        GraphicsDevice = GraphicsDeviceData{};
        GraphicsDevice.backBufferWidth = 640;
        GraphicsDevice.backBufferHeight = 480;
        LayerMode = false;
        room.width = 1280;
        room.height = 960;
        CurrentRoom = &room;
        InputTest_Reset();
    }
    void TearDown() override {
        CurrentRoom = nullptr;
        LayerMode = false;
        CameraManager.Reset();
        Window_State = WindowStateData{};
        GraphicsDevice = GraphicsDeviceData{};
        InputTest_Reset();
    }
    // Room view i and its view-port entry: the port in window pixels shows the world rectangle.
    void View(int i, float px, float py, float pw, float ph, float wx, float wy, float ww, float wh, float angle = 0,
              int32_t camera = -1) {
        room.views[i].visible = true;
        room.views[i].surfaceId = -1;
        Window_SetViewPort(i, px, py, pw, ph, wx, wy, ww, wh, angle, -1, camera);
    }

    CRoom room;
};

TEST_F(WindowMapping, ViewToRoomScalesTurnsAndRefusesUnusableEntries) {
    View(0, 0, 0, 320, 240, 100, 50, 640, 480);         // twice as large
    View(1, 320, 0, 320, 240, 0, 0, 320, 240, 90);      // turned a quarter
    View(2, 0, 240, 0, 240, 0, 0, 320, 240);            // zero width
    const struct {
        int32_t entry, x, y;
        bool mapped;
        int32_t roomX, roomY;
    } cases[] = {
        {0, 0, 0, true, 100, 50},
        {0, 10, 20, true, 120, 90},
        {0, 319, 239, true, 738, 528},
        // The port's centre maps to the world's centre; 90 degrees turns (+10, 0) in the port into
        // (0, +10) in the room.
        {1, 480, 120, true, 160, 120},
        {1, 490, 120, true, 160, 130},
        {2, 0, 300, false, -7, -7},
        {3, 0, 0, false, -7, -7},   // unused
        {32, 0, 0, false, -7, -7},  // past the table
        {-1, 0, 0, false, -7, -7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.entry << " (" << c.x << ", " << c.y << ")");
        int32_t rx = -7, ry = -7;
        EXPECT_EQ(Window_ViewToRoom(c.entry, c.x, c.y, &rx, &ry), c.mapped);
        EXPECT_EQ(rx, c.roomX);
        EXPECT_EQ(ry, c.roomY);
    }
}

TEST_F(WindowMapping, RoomToWindowIsTheInverseThroughAPort) {
    View(0, 0, 0, 320, 240, 100, 50, 640, 480);
    View(1, 320, 0, 320, 240, 0, 0, 320, 240, 90);
    const struct {
        int32_t entry;
        float roomX, roomY;
        int32_t x, y;
    } cases[] = {
        {0, 120, 90, 10, 20},
        {1, 160, 130, 490, 120},
        {5, 12.4f, 7.6f, 12, 8},  // an unused entry only rounds the point
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        int32_t x = 0, y = 0;
        Window_RoomToWindow(c.entry, c.roomX, c.roomY, &x, &y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

TEST_F(WindowMapping, TheHigherViewWinsWhereVisiblePortsOverlap) {
    room.viewsEnabled = true;
    View(0, 0, 0, 640, 480, 0, 0, 640, 480);
    View(3, 100, 100, 200, 200, 1000, 500, 200, 200);
    EXPECT_EQ(Window_FindViewAt(150, 150), 3);
    EXPECT_EQ(Window_FindViewAt(50, 50), 0);
    int32_t rx = 0, ry = 0;
    Window_PointToRoom(150, 150, &rx, &ry);
    EXPECT_EQ(rx, 1050);
    EXPECT_EQ(ry, 550);

    // A view drawing to a surface, or an invisible one, is passed over.
    room.views[3].surfaceId = 4;
    EXPECT_EQ(Window_FindViewAt(150, 150), 0);
    room.views[3].surfaceId = -1;
    room.views[3].visible = false;
    EXPECT_EQ(Window_FindViewAt(150, 150), 0);

    // Outside every port: no view, and the point goes through the last entry tried (view 0).
    room.views[3].visible = true;
    Window_ClearViewPort(0);
    room.views[0].visible = false;
    EXPECT_EQ(Window_FindViewAt(50, 50), -1);
    Window_PointToRoom(50, 50, &rx, &ry);
    EXPECT_EQ(rx, 950);
    EXPECT_EQ(ry, 450);
}

TEST_F(WindowMapping, WithoutViewsTheWindowStretchesOverTheRoom) {
    int32_t rx = 0, ry = 0;
    Window_PointToRoom(320, 100, &rx, &ry);
    EXPECT_EQ(rx, 640);
    EXPECT_EQ(ry, 200);
    EXPECT_EQ(Window_FindViewAt(320, 100), -1);

    // Without a room the window position is the room position.
    CurrentRoom = nullptr;
    Window_PointToRoom(320, 100, &rx, &ry);
    EXPECT_EQ(rx, 320);
    EXPECT_EQ(ry, 100);
    EXPECT_EQ(Window_FindViewAt(320, 100), -1);
}

TEST_F(WindowMapping, DevicePositionsGoThroughTheRoom) {
    IO_FrameState.deviceX[0] = 100;
    IO_FrameState.deviceY[0] = 40;
    EXPECT_EQ(Device_GetRoomX(0), 200);
    EXPECT_EQ(Device_GetRoomY(0), 80);
    EXPECT_EQ(Device_GetRoomX(10), 0);
    EXPECT_EQ(Device_GetRoomY(-1), 0);
    CurrentRoom = nullptr;
    EXPECT_EQ(Device_GetRoomX(0), 100);
    EXPECT_EQ(Device_GetRoomY(0), 40);
}

TEST_F(WindowMapping, LayerModeMapsThroughTheViewCamera) {
    LayerMode = true;
    CCamera* camera = CameraManager.CreateCamera();
    camera->viewX = 0;
    camera->viewY = 0;
    camera->viewWidth = 320;
    camera->viewHeight = 240;
    camera->BuildOrtho(160, 120);
    View(0, 0, 0, 640, 480, 0, 0, 320, 240, 0, camera->GetId());
    // Two window pixels to a room unit; the odd pixels land half-way, clear of the inverse
    // matrix's rounding, and truncate.
    const struct {
        int32_t x, y, roomX, roomY;
    } cases[] = {{0, 0, 0, 0}, {321, 241, 160, 120}, {481, 241, 240, 120}, {639, 479, 319, 239}};
    for (const auto& c : cases) {
        int32_t rx = -1, ry = -1;
        ASSERT_TRUE(Window_ViewToRoom(0, c.x, c.y, &rx, &ry));
        EXPECT_EQ(rx, c.roomX) << c.x;
        EXPECT_EQ(ry, c.roomY) << c.y;
    }
    int32_t x = 0, y = 0;
    Window_RoomToWindow(0, 240, 120, &x, &y);
    EXPECT_EQ(x, 480);
    EXPECT_EQ(y, 240);

    // In layer mode the port, not the world rectangle, decides which view holds the point.
    EXPECT_EQ(Window_FindViewAt(639, 479), 0);
    EXPECT_EQ(Window_FindViewAt(640, 100), -1);
}

}  // namespace
