// tests/runner/debug_overlay_clicks_test.cpp: the hidden tap sequences that open the debug panel and
// its toggles, the panel's buttons, and the marker stack's limits.
#include <gtest/gtest.h>

#include "graphics/debug_overlay.h"
#include "graphics/gr_d3d.h"
#include "graphics/window_state.h"
#include "room/room.h"
#include "runner/debug_overlay_clicks.h"

namespace {

class OverlayClicks : public ::testing::Test {
protected:
    void SetUp() override {
        GraphicsDevice.backBufferWidth = 640;
        GraphicsDevice.backBufferHeight = 480;
        Window_State.windowWidth = 640;
        Window_State.windowHeight = 480;
        CurrentRoom = nullptr;
        DebugOverlay_Flags = 0;
        DebugOverlay.tapPosition = 0;
    }
    void TearDown() override {
        GraphicsDevice = GraphicsDeviceData{};
        Window_State = WindowStateData{};
        DebugOverlay_Flags = 0;
        DebugOverlay.tapPosition = 0;
    }
    // The centre of a cell of the 10 x 10 grid.
    static void TapCell(uint32_t entry) { DebugOverlay_HandleClickAt(int32_t(entry & 0xFF) * 64 + 32, int32_t((entry >> 8) & 0xFF) * 48 + 24); }
    static void TapAll(const uint32_t* sequence, int length) {
        for (int i = 0; i < length; ++i) TapCell(sequence[i]);
    }
};

TEST_F(OverlayClicks, SevenTapsOpenThePanelAndEightMoreItsToggles) {
    TapAll(kOverlayPanelTaps, 6);
    EXPECT_EQ(DebugOverlay_Flags, 0u);
    TapCell(kOverlayPanelTaps[6]);
    EXPECT_EQ(DebugOverlay_Flags, kOverlayPanel);
    TapAll(kOverlayToggleTaps, 8);
    EXPECT_EQ(DebugOverlay_Flags, kOverlayPanel | kOverlayPanelToggles);
    // With the toggles active the two switches flip their bits.
    DebugOverlay_HandleClickAt(40, 18);
    EXPECT_TRUE(DebugOverlay_Flags & kOverlayTimingBars);
    DebugOverlay_HandleClickAt(40, 38);
    EXPECT_TRUE(DebugOverlay_Flags & kOverlayAudio);
    // "CLOSE" hides the panel and its toggles together; the bars stay.
    DebugOverlay_HandleClickAt(640 - 50, 88);
    EXPECT_EQ(DebugOverlay_Flags, kOverlayTimingBars | kOverlayAudio);
}

TEST_F(OverlayClicks, ATapOutsideTheGridKeepsTheSequenceAndAWrongCellRestartsIt) {
    TapAll(kOverlayPanelTaps, 3);
    EXPECT_EQ(DebugOverlay.tapPosition, 3);
    DebugOverlay_HandleClickAt(700, 10);  // column 10
    EXPECT_EQ(DebugOverlay.tapPosition, 3);
    DebugOverlay_HandleClickAt(320, 240);  // the centre is not the fourth tap
    EXPECT_EQ(DebugOverlay.tapPosition, 0);
}

TEST_F(OverlayClicks, ClicksAreScaledToTheRoom) {
    CRoom room;
    room.width = 1280;
    room.height = 960;
    CurrentRoom = &room;
    // Window (16, 12) is room (32, 24): still the top-left cell of a 640 x 480 window's grid.
    DebugOverlay_HandleClickAt(16, 12);
    EXPECT_EQ(DebugOverlay.tapPosition, 1);
    // Window (200, 12) is room (400, 24): column 6, not the second tap's column 9.
    DebugOverlay_HandleClickAt(200, 12);
    EXPECT_EQ(DebugOverlay.tapPosition, 0);
    CurrentRoom = nullptr;
}

TEST_F(OverlayClicks, MarkersNestAtMostTwentyDeepAndAtMost1024AFrame) {
    DebugOverlay.inFrame = false;
    DebugOverlay_BeginFrame();  // "Total" is the first
    for (int i = 0; i < 30; ++i) DebugOverlay_PushMarker(0xFFFFFFFFu, "deep");
    EXPECT_EQ(DebugOverlay.markerCount, kOverlayMaxOpenMarkers);
    for (int i = 0; i < 30; ++i) DebugOverlay_PopMarker();
    EXPECT_EQ(DebugOverlay.depth, 1);
    DebugOverlay_PopMarker();
    for (int i = 0; i < 2000; ++i) {
        DebugOverlay_PushMarker(0xFFFFFFFFu, "flat");
        DebugOverlay_PopMarker();
    }
    EXPECT_EQ(DebugOverlay.markerCount, kOverlayMaxMarkers);
    EXPECT_EQ(DebugOverlay.depth, 0);
    DebugOverlay.inFrame = false;
}

}  // namespace
