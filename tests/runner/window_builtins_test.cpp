// tests/runner/window_builtins_test.cpp: the window and display built-ins and the operations behind
// them, on a null main window: cursor slots, size requests and the reset countdown, caption, colour,
// position, the display reset and the pacing settings.
#include <gtest/gtest.h>

#include <vector>

#include "core/builtin_registry.h"
#include "core/frame_hooks.h"
#include "core/game_header.h"
#include "core/runner_settings.h"
#include "core/rvalue.h"
#include "graphics/gr_d3d.h"
#include "host/window/window.h"
#include "runner/main_window.h"
#include "runner/window_ops.h"
#include "tests/core/builtin_call.h"

namespace {

using builtin_test::Call;
using builtin_test::CallReal;

RValue Real(double d) {
    RValue v;
    RValue_SetReal(&v, d);
    return v;
}

class WindowBuiltins : public ::testing::Test {
protected:
    void SetUp() override {
        RunnerHeadless = true;
        RunnerSettings = RunnerSettingsData{};
        Window_State = WindowStateData{};
        GraphicsDevice = GraphicsDeviceData{};
        DisplaySettings = DisplaySettingsData{};
        GameHeader_Reset();
        HostScreenInfo screen;
        screen.width = 1366;
        screen.height = 768;
        screen.captionHeight = 23;
        screen.frameThickness = 8;
        HostScreen_SetNull(&screen);
        CreateMainWindow(800, 600);
        ASSERT_NE(Window_State.window, nullptr);
        Platform_ProcessMessages();
        Builtin_FreeAll();
        Window_RegisterBuiltins();
    }
    void TearDown() override {
        Builtin_FreeAll();
        Window_Destroy();
        Window_State = WindowStateData{};
        GraphicsDevice = GraphicsDeviceData{};
        RunnerSettings = RunnerSettingsData{};
        DrawEventsEnabled = true;
        HostScreen_SetNull(nullptr);
    }
};

TEST_F(WindowBuiltins, CursorConstantsChooseTheirTableSlot) {
    Call("window_set_cursor", {Real(-20)});  // cr_help
    EXPECT_EQ(Window_State.currentCursor, kHostCursorHelp);
    EXPECT_EQ(HostWindow_GetCursor(Window_State.window), kHostCursorHelp);
    EXPECT_EQ(CallReal("window_get_cursor"), -20);

    struct Case {
        int32_t constant;
        int slot;
    };
    constexpr Case kCases[] = {{0, 0}, {-1, 1}, {-2, 0}, {-5, 1}, {-13, 11}, {-18, 11}, {-21, 10}, {-22, 14}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.constant);
        Window_SetCursor(c.constant);
        EXPECT_EQ(Window_State.currentCursor, c.slot);
    }
    // Outside the table, or with the show-cursor option off, the constant is only stored.
    Window_SetCursor(5);
    EXPECT_EQ(Window_GetCursor(), 5);
    EXPECT_EQ(Window_State.currentCursor, 14);
    RunnerSettings.showCursor = false;
    Window_SetCursor(-3);
    EXPECT_EQ(Window_GetCursor(), -3);
    EXPECT_EQ(Window_State.currentCursor, 14);
}

TEST_F(WindowBuiltins, SizeRequestsSetThePendingSizeAndTheCountdown) {
    // A side of 0 or less: nothing at all.
    Call("window_set_size", {Real(0), Real(300)});
    EXPECT_EQ(Window_State.requestedWidth, -1);
    EXPECT_EQ(GraphicsDevice.resetPending, 0);
    // The size the window has: the pending size, the countdown as it was.
    GraphicsDevice.resetPending = 4;
    Call("window_set_size", {Real(800), Real(600)});
    EXPECT_EQ(Window_State.requestedWidth, 800);
    EXPECT_EQ(GraphicsDevice.resetPending, 4);
    // A new size restarts the countdown, unless a reset is due at the next frame.
    Call("window_set_size", {Real(640), Real(480)});
    EXPECT_EQ(Window_State.requestedWidth, 640);
    EXPECT_EQ(Window_State.requestedHeight, 480);
    EXPECT_EQ(GraphicsDevice.resetPending, 10);
    GraphicsDevice.resetPending = 1;
    Call("window_set_size", {Real(500), Real(400)});
    EXPECT_EQ(GraphicsDevice.resetPending, 1);
    // In full screen the pending size is all.
    GraphicsDevice.resetPending = 0;
    Window_State.fullScreen = true;
    Call("window_set_size", {Real(400), Real(300)});
    EXPECT_EQ(Window_State.requestedWidth, 400);
    EXPECT_EQ(GraphicsDevice.resetPending, 0);
}

TEST_F(WindowBuiltins, PositionIsTheClientAreasCorner) {
    Call("window_set_position", {Real(100), Real(50)});
    EXPECT_EQ(CallReal("window_get_x"), 100);
    EXPECT_EQ(CallReal("window_get_y"), 50);
    EXPECT_EQ(CallReal("window_get_width"), 800);
    EXPECT_EQ(CallReal("window_get_height"), 600);
    Call("window_center");
    EXPECT_EQ(CallReal("window_get_x"), (1366 - 816) / 2 + 8);
    EXPECT_EQ(CallReal("window_get_y"), (768 - 639) / 2 + 31);
    Call("window_set_rectangle", {Real(10), Real(40), Real(640), Real(480)});
    EXPECT_EQ(CallReal("window_get_x"), 10);
    EXPECT_EQ(Window_State.requestedWidth, 640);
    EXPECT_TRUE(Window_State.sizeChanged);
}

TEST_F(WindowBuiltins, CaptionColourAndFullScreenReadBackWhatWasSet) {
    RValue caption;
    RValue_InitString(&caption, "Dishes");
    Call("window_set_caption", {caption});
    RValue_FreeIfNeeded(&caption);
    RValue read = Call("window_get_caption");
    ASSERT_EQ(read.Kind(), kKindString);
    EXPECT_STREQ(RValue_StringText(&read), "Dishes");
    RValue_FreeIfNeeded(&read);

    Call("window_set_colour", {Real(double(0x12345678))});
    EXPECT_EQ(Window_State.colour, 0xFF345678u);
    EXPECT_EQ(CallReal("window_get_color"), double(0x345678));

    Call("window_set_fullscreen", {Real(1)});
    EXPECT_EQ(CallReal("window_get_fullscreen"), 1);
    EXPECT_EQ(GraphicsDevice.resetPending, 1);
}

TEST_F(WindowBuiltins, DisplaySettingsAndTheirReadBacks) {
    Call("display_set_sleep_margin", {Real(-1)});
    EXPECT_EQ(CallReal("display_get_sleep_margin"), 4294967295.0);

    Call("display_set_timing_method", {Real(1)});
    Call("display_set_timing_method", {Real(5)});
    EXPECT_EQ(CallReal("display_get_timing_method"), 1);

    Call("display_reset", {Real(4), Real(1)});
    EXPECT_EQ(GraphicsDevice.requestedAntialias, 4);
    EXPECT_EQ(GraphicsDevice.savedSwapEffect, kSwapEffectDiscard);
    EXPECT_TRUE(GraphicsDevice.vsync);
    EXPECT_EQ(GraphicsDevice.resetPending, 1);
    Call("display_reset", {Real(3), Real(0)});
    EXPECT_EQ(GraphicsDevice.requestedAntialias, 0);
    EXPECT_EQ(GraphicsDevice.savedSwapEffect, kSwapEffectCopy);

    Call("display_set_windows_alternate_sync", {Real(1)});
    EXPECT_EQ(CallReal("display_get_windows_alternate_sync"), 1);
    Call("draw_enable_drawevent", {Real(0)});
    EXPECT_FALSE(DrawEventsEnabled);

    EXPECT_EQ(CallReal("display_get_width"), 1366);
    EXPECT_EQ(CallReal("display_get_height"), 768);
    EXPECT_EQ(CallReal("display_get_colordepth"), 32);
    EXPECT_EQ(CallReal("window_get_visible"), 1);
    EXPECT_EQ(CallReal("window_get_stayontop"), 0);
}

TEST_F(WindowBuiltins, SizeLimitsReachTheMinMaxMessage) {
    Call("window_set_max_width", {Real(800)});
    Call("window_set_min_height", {Real(100)});
    EXPECT_EQ(Window_State.maxWidth, 800);
    EXPECT_EQ(Window_State.minHeight, 100);
    EXPECT_EQ(Window_State.minWidth, 0);
}

TEST_F(WindowBuiltins, TheHandleIsAPointerValue) {
    RValue handle = Call("window_handle");
    EXPECT_EQ(handle.Kind(), kKindPtr);
    EXPECT_EQ(handle.ptr, static_cast<void*>(Window_State.window));
}

}  // namespace
