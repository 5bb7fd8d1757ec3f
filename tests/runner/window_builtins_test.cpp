// tests/runner/window_builtins_test.cpp: the window and display built-ins and the operations behind
// them, on a null main window: cursor slots, size requests and the reset countdown, caption, colour,
// position, the display reset and the pacing settings, display modes, the cursor and the mouse in
// screen, window and room terms, the monitors, the clipboard and the shell built-ins; and a game
// scaling its window to the display on an SDL window under the offscreen driver.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/builtin_registry.h"
#include "core/frame_hooks.h"
#include "core/game_header.h"
#include "core/runner_settings.h"
#include "core/rvalue.h"
#include "core/shared_array.h"
#include "graphics/gr_d3d.h"
#include "graphics/gr_d3d_pending.h"
#include "host/gpu/gpu_device.h"
#include "host/window/window.h"
#include "host/window/window_messages.h"
#include "host/window/window_sdl.h"
#include "room/room.h"
#include "room/views.h"
#include "runner/input/io_state.h"
#include "runner/graphics_functions.h"
#include "runner/main_window.h"
#include "runner/window_builtins.h"
#include "runner/window_ops.h"
#include "tests/core/builtin_call.h"
#include "tests/runner/input/input_reset.h"
#include "world/misc_functions.h"

namespace {

using builtin_test::Call;
using builtin_test::CallReal;
using builtin_test::Real;
using builtin_test::Text;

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
        RegisterGraphicsFunctions();
        RegisterMiscFunctions();
    }
    void TearDown() override {
        Builtin_FreeAll();
        Window_Destroy();
        Window_State = WindowStateData{};
        GraphicsDevice = GraphicsDeviceData{};
        RunnerSettings = RunnerSettingsData{};
        DrawEventsEnabled = true;
        DisplaySettings = DisplaySettingsData{};
        HostScreen_SetNull(nullptr);
    }
};

std::string CallText(const char* name, std::vector<RValue> args = {}) {
    RValue r = builtin_test::Call(name, std::move(args));
    EXPECT_EQ(r.Kind(), kKindString) << name;
    std::string text = r.Kind() == kKindString && RValue_StringText(&r) ? RValue_StringText(&r) : "";
    RValue_FreeIfNeeded(&r);
    return text;
}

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

// Every size the window takes through the display code fits the 1366 x 768 screen with the frame
// (16 across, 39 down), and the game reads back the size the window has: a request larger than
// the screen, while the countdown runs and when it ends, and a size asked for in full screen on
// the way back from it.
TEST_F(WindowBuiltins, SizesTheWindowTakesFitTheScreenWithTheirFrame) {
    GpuDeviceParams params;
    params.window = Window_State.window;
    ActiveGpuDevice = GpuDevice_CreateNull(params, nullptr);
    GR_D3D_EnumerateAdapters();
    const auto expectFitted = [](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(CallReal("window_get_width"), 1350);
        EXPECT_EQ(CallReal("window_get_height"), 729);
        EXPECT_EQ(CallReal("window_get_x"), 8);
        EXPECT_EQ(CallReal("window_get_y"), 31);
    };
    Call("window_set_position", {Real(200), Real(100)});
    Call("window_set_size", {Real(1920), Real(1080)});
    GR_ApplyPendingWindowSize();
    expectFitted("during the countdown");
    EXPECT_EQ(Window_State.requestedWidth, 1350);
    ASSERT_TRUE(GR_D3D_ApplyDisplayState());
    expectFitted("after the reset");
    EXPECT_EQ(Window_GetWidth(), 1350);
    EXPECT_EQ(GraphicsDevice.backBufferHeight, 729);

    Window_SetFullscreen(true);
    ASSERT_TRUE(GR_D3D_ApplyDisplayState());
    Call("window_set_size", {Real(1366), Real(768)});
    Window_SetFullscreen(false);
    ASSERT_TRUE(GR_D3D_ApplyDisplayState());
    expectFitted("back from full screen");
    delete ActiveGpuDevice;
    ActiveGpuDevice = nullptr;
    GR_D3D_EnumerateAdapters();  // without a device: frees the adapter list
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

TEST_F(WindowBuiltins, DisplayModesChangeThePretendScreen) {
    EXPECT_EQ(CallReal("display_test_all", {Real(1024), Real(600), Real(75), Real(16)}), 1);
    EXPECT_EQ(CallReal("display_get_width"), 1366);  // only tested
    EXPECT_EQ(CallReal("display_set_size", {Real(1024), Real(0)}), 1);
    EXPECT_EQ(CallReal("display_get_width"), 1024);
    EXPECT_EQ(CallReal("display_get_height"), 768);  // 0 keeps it
    EXPECT_EQ(CallReal("display_set_colordepth", {Real(16)}), 1);
    EXPECT_EQ(CallReal("display_set_frequency", {Real(75)}), 1);
    EXPECT_EQ(CallReal("display_get_colordepth"), 16);
    EXPECT_EQ(CallReal("display_get_frequency"), 75);
    EXPECT_EQ(CallReal("display_set_all", {Real(800), Real(600), Real(-1), Real(32)}), 1);
    EXPECT_EQ(CallReal("display_get_height"), 600);
    EXPECT_EQ(CallReal("display_get_frequency"), 75);

    // Without a window the system is not asked.
    Window_Destroy();
    EXPECT_EQ(CallReal("display_set_size", {Real(640), Real(480)}), 0);
    EXPECT_EQ(CallReal("display_test_all", {Real(640), Real(480), Real(0), Real(0)}), 0);
}

TEST_F(WindowBuiltins, CursorInScreenWindowAndRoomTerms) {
    InputTest_Reset();
    Call("window_set_position", {Real(100), Real(50)});
    Call("display_mouse_set", {Real(130), Real(90)});
    EXPECT_EQ(CallReal("display_mouse_get_x"), 130);
    EXPECT_EQ(CallReal("display_mouse_get_y"), 90);
    // The move reaches the game as the window's message, then the frame.
    Platform_ProcessMessages();
    IO_StartFrame();
    EXPECT_EQ(CallReal("window_mouse_get_x"), 30);
    EXPECT_EQ(CallReal("window_mouse_get_y"), 40);

    Call("window_mouse_set", {Real(8), Real(6)});
    EXPECT_EQ(CallReal("display_mouse_get_x"), 108);
    Platform_ProcessMessages();
    IO_StartFrame();
    EXPECT_EQ(CallReal("window_mouse_get_y"), 6);

    // Not while another window has the focus.
    HostWindow_PostMessage(Window_State.window, kMsgKillFocus, 0, 0);
    Platform_ProcessMessages();
    Call("display_mouse_set", {Real(0), Real(0)});
    EXPECT_EQ(CallReal("display_mouse_get_x"), 108);

    // View 0 shows the room's (100, 100)..(500, 400) at half the size; entry 1 is unused.
    CRoom room;
    room.width = 1000;
    room.height = 1000;
    room.viewsEnabled = true;
    room.views[0].visible = true;
    room.views[0].surfaceId = -1;
    CurrentRoom = &room;
    // The room is drawn straight to the window's 640 x 480, one port unit to a pixel.
    Window_State.surfaceInUse = false;
    ViewPortScale = PortScale{};
    Window_SetViewPort(0, 0, 0, 200, 150, 100, 100, 400, 300, 0, -1, -1);
    EXPECT_EQ(CallReal("window_view_mouse_get_x", {Real(0)}), 116);
    EXPECT_EQ(CallReal("window_view_mouse_get_y", {Real(0)}), 112);
    EXPECT_EQ(CallReal("window_view_mouse_get_x", {Real(1)}), 8);
    EXPECT_EQ(CallReal("window_views_mouse_get_x"), 116);
    EXPECT_EQ(CallReal("window_views_mouse_get_y"), 112);
    CurrentRoom = nullptr;
    InputTest_Reset();
}

TEST_F(WindowBuiltins, VisibleRectsClipToEachMonitor) {
    // Two 1000 x 800 monitors side by side.
    AdapterInfo adapters[2] = {};
    adapters[0].desktop = {0, 0, 1000, 800, 32, 60, false};
    adapters[1].desktop = {1000, 0, 1000, 800, 32, 60, false};
    GraphicsDevice.adapters = adapters;
    GraphicsDevice.adapterCount = 2;
    struct Case {
        double x1, y1, x2, y2;
        std::vector<double> expected;
    };
    const Case kCases[] = {
        {900, 100, 1100, 300, {900, 100, 1000, 300, 0, 0, 1000, 800, 1000, 100, 1100, 300, 1000, 0, 2000, 800}},
        {-50, -50, 0, 900, {0, 0, 0, 0, 0, 0, 1000, 800, 0, 0, 0, 0, 1000, 0, 2000, 800}},
    };
    for (const Case& c : kCases) {
        RValue r = Call("window_get_visible_rects", {Real(c.x1), Real(c.y1), Real(c.x2), Real(c.y2)});
        ASSERT_EQ(r.Kind(), kKindArray);
        std::vector<double> got;
        for (int i = 0; i < 16; ++i) {
            RValue e;
            ASSERT_TRUE(RValue_ArrayGet(&e, &r, i));
            got.push_back(e.real);
        }
        EXPECT_EQ(got, c.expected);
        RValue_FreeIfNeeded(&r);
    }
    GraphicsDevice.adapters = nullptr;
    GraphicsDevice.adapterCount = 0;
    RValue none = Call("window_get_visible_rects", {Real(0), Real(0), Real(10), Real(10)});
    EXPECT_EQ(none.Kind(), kKindArray);
    RValue e;
    EXPECT_FALSE(RValue_ArrayGet(&e, &none, 0));
    ArrayBounds.failed = false;
    RValue_FreeIfNeeded(&none);
}

TEST_F(WindowBuiltins, DrawingMethodSettings) {
    EXPECT_EQ(CallReal("display_get_windows_vertex_buffer_method"), 0);
    for (double method : {2.0, 1.0, 7.0}) {
        Call("display_set_windows_vertex_buffer_method", {Real(method)});
        EXPECT_EQ(CallReal("display_get_windows_vertex_buffer_method"), method == 7.0 ? 1 : method);
    }
}

TEST_F(WindowBuiltins, ClipboardTitleAndShellHandles) {
    RValue text = Text("soup \xC3\xA9");
    Call("clipboard_set_text", {text});
    RValue_FreeIfNeeded(&text);
    EXPECT_EQ(CallReal("clipboard_has_text"), 1);
    EXPECT_EQ(CallText("clipboard_get_text"), "soup \xC3\xA9");
    // A string without text empties the clipboard and answers 0.
    RValue empty;
    RValue_InitString(&empty, nullptr);
    EXPECT_EQ(CallReal("clipboard_set_text", {empty}), 0);
    RValue_FreeIfNeeded(&empty);
    EXPECT_EQ(CallReal("clipboard_has_text"), 0);
    EXPECT_EQ(CallText("clipboard_get_text"), "");

    Window_SetCaption("Dishes", false);
    RValue title = Text("Other");
    Call("set_application_title", {title});
    RValue_FreeIfNeeded(&title);
    EXPECT_STREQ(Window_GetCaption(), "Dishes");

    RValue device = Call("window_device");
    EXPECT_EQ(device.Kind(), kKindPtr);
    EXPECT_EQ(device.ptr, static_cast<void*>(ActiveGpuDevice));

    // Priority is the calling thread's here: lowered on a thread of its own.
    std::thread([] {
        builtin_test::Call("set_program_priority", {Real(-1)});
        EXPECT_EQ(getpriority(PRIO_PROCESS, 0), 5);
    }).join();
}

// A game that fits its 320 x 240 room to the display at the largest whole scale, then centres.
TEST(WindowBuiltinsSdl, AGameScalesItsWindowToTheDisplay) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    RunnerHeadless = false;
    Window_State = WindowStateData{};
    GraphicsDevice = GraphicsDeviceData{};
    GameHeader_Reset();
    // Video and the OpenGL library are held for the rest of the process: Mesa stays mapped, so what
    // it keeps is not reported as lost from an unloaded module.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "SDL video cannot start here";
    SDL_GL_LoadLibrary(nullptr);
    CreateMainWindow(320, 240);
    ASSERT_NE(Window_State.window, nullptr);
    ASSERT_STREQ(HostWindow_DriverName(Window_State.window), "sdl");
    Platform_ProcessMessages();
    Builtin_FreeAll();
    RegisterGraphicsFunctions();

    const double displayWidth = CallReal("display_get_width"), displayHeight = CallReal("display_get_height");
    SDL_DisplayMode mode;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0);
    EXPECT_EQ(displayWidth, mode.w);
    EXPECT_EQ(displayHeight, mode.h);
    EXPECT_EQ(CallReal("window_get_width"), 320);
    EXPECT_EQ(CallReal("window_get_height"), 240);

    const int scale = std::max(1, std::min(int(displayWidth) / 320, int(displayHeight) / 240));
    Call("window_set_size", {Real(320 * scale), Real(240 * scale)});
    EXPECT_EQ(GraphicsDevice.resetPending, scale == 1 ? 0 : 10);
    GR_ApplyPendingWindowSize();  // what the display code does when the countdown ends
    Call("window_center");
    EXPECT_EQ(CallReal("window_get_width"), 320 * scale);
    EXPECT_EQ(CallReal("window_get_height"), 240 * scale);
    EXPECT_EQ(CallReal("window_get_x"), (displayWidth - 320 * scale) / 2);
    EXPECT_EQ(CallReal("window_get_y"), (displayHeight - 240 * scale) / 2);

    // The desktop's own mode is one the display lists; a made-up one is not.
    EXPECT_EQ(CallReal("display_test_all", {Real(displayWidth), Real(displayHeight), Real(0), Real(0)}), 1);
    EXPECT_EQ(CallReal("display_test_all", {Real(1234), Real(567), Real(0), Real(0)}), 0);

    Builtin_FreeAll();
    Window_Destroy();
    Window_State = WindowStateData{};
    GraphicsDevice = GraphicsDeviceData{};
    RunnerHeadless = true;
}

}  // namespace
