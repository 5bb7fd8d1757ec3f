// tests/runner/main_window_test.cpp: the main window on the null window layer: its size at creation,
// the procedure's size, focus, key, mouse and close handling through the message pump, the size
// limits, the display-mode choice and the adapter check.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>
#include <string>
#include <vector>

#include "core/frame_hooks.h"
#include "core/game_header.h"
#include "core/pending_room.h"
#include "core/runner_settings.h"
#include "graphics/gr_d3d.h"
#include "graphics/vertex_batch.h"
#include "host/window/window.h"
#include "host/window/window_messages.h"
#include "runner/command_line.h"
#include "runner/main_loop.h"
#include "runner/main_window.h"
#include "runner/window_ops.h"
#include "tests/runner/input/input_reset.h"

namespace {

// A 1366 x 768 screen whose decorated windows get a 23-pixel caption and an 8-pixel frame: 16
// pixels more in width and 39 in height.
HostScreenInfo SmallScreen() {
    HostScreenInfo screen;
    screen.width = 1366;
    screen.height = 768;
    screen.captionHeight = 23;
    screen.frameThickness = 8;
    return screen;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunnerHeadless = true;
        LaunchedGameMode = false;
        RunnerSettings = RunnerSettingsData{};
        Window_State = WindowStateData{};
        GraphicsDevice = GraphicsDeviceData{};
        GameHeader_Reset();
        const HostScreenInfo screen = SmallScreen();
        HostScreen_SetNull(&screen);
        InputTest_Reset();
        MainLoop = MainLoopState{};
        MainLoop.running = true;
        PendingRoom = kPendingNone;
        QuitPosted = false;
    }
    void TearDown() override {
        Window_Destroy();
        Window_State = WindowStateData{};
        GraphicsDevice = GraphicsDeviceData{};
        HostScreen_SetNull(nullptr);
        GameHeader_Reset();
        MainLoop = MainLoopState{};
        PendingRoom = kPendingNone;
        LaunchedGameMode = false;
        QuitPosted = false;
    }

    // The main window of a game with these header flags, its creation message already pumped.
    void Create(uint32_t infoFlags = 0, int width = 800, int height = 600) {
        GameHeader.infoFlags = infoFlags;
        CreateMainWindow(width, height);
        ASSERT_NE(Window_State.window, nullptr);
        Platform_ProcessMessages();
    }

    static void Post(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0) {
        HostWindow_PostMessage(Window_State.window, message, wParam, lParam);
    }
    // The live key tables of a key as "held pressed released", each 0 or 1.
    static std::string Key(int k) {
        const IO_LiveStateData& l = IO_LiveState;
        return std::to_string(l.keyHeld[k]) + std::to_string(l.keyPressed[k]) + std::to_string(l.keyReleased[k]);
    }
};

TEST_F(MainWindowTest, CreationClampsTheGameSizeToTheScreen) {
    struct Case {
        uint32_t flags;
        int width, height, wantWidth, wantHeight;
    };
    // The usable height is 768 - 39 unless the game is borderless; flag 0x10 keeps the aspect.
    constexpr Case kCases[] = {
        {0x0000, 1920, 1080, 1366, 729}, {0x0010, 1920, 1080, 1296, 729}, {0x4000, 1920, 1080, 1366, 768},
        {0x4010, 1920, 1080, 1366, 768}, {0x0010, 800, 600, 800, 600},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.flags);
        Create(c.flags, c.width, c.height);
        EXPECT_EQ(Window_GetWidth(), c.wantWidth);
        EXPECT_EQ(Window_GetHeight(), c.wantHeight);
        EXPECT_EQ(Window_GetClientWidth(), c.wantWidth);
        EXPECT_EQ(Window_GetClientHeight(), c.wantHeight);
        EXPECT_EQ(Window_State.savedWidth, c.wantWidth);
        EXPECT_EQ(Window_State.headerWidth, c.width);
        Window_Destroy();
    }
}

// Once shown, the window is fitted with its real frame (side borders too) into the work area the
// desktop's panels leave, the whole frame centred on it; the device reset keeps that place.
TEST_F(MainWindowTest, TheShownWindowFitsItsFrameIntoTheWorkArea) {
    HostScreenInfo screen = SmallScreen();
    screen.usableY = 28;  // a 28-pixel panel at the top
    screen.usableWidth = 1366;
    screen.usableHeight = 740;
    HostScreen_SetNull(&screen);
    struct Case {
        uint32_t flags;
        int width, height, x, y, wantWidth, wantHeight;
    };
    constexpr Case kCases[] = {
        {0x0000, 1920, 1080, 8, 59, 1350, 701},  // 740 - 39 high, 1366 - 16 wide
        {0x0010, 1920, 1080, 60, 59, 1246, 701},  // aspect kept
        {0x4000, 1920, 1080, 0, 28, 1366, 740},  // borderless: the work area itself
        {0x0000, 800, 600, 283, 109, 800, 600},  // fits as it is: only centred
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.flags);
        Create(c.flags, c.width, c.height);
        HostWindow_Show(Window_State.window);
        Platform_ProcessMessages();
        int x = 0, y = 0;
        HostWindow_GetPosition(Window_State.window, &x, &y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(Window_GetClientWidth(), c.wantWidth);
        EXPECT_EQ(Window_GetClientHeight(), c.wantHeight);
        EXPECT_TRUE(Window_State.keepPosition);
        Window_Destroy();
        Window_State.keepPosition = false;
    }
}

TEST_F(MainWindowTest, CreationSetsStyleCaptionCursorAndFullScreen) {
    Create(0x0020 | 0x0040);
    EXPECT_EQ(Window_State.windowedStyle, kWindowStyleResizable);
    EXPECT_STREQ(Window_State.caption.c_str(), "Made with Lumora: Atelox");
    EXPECT_EQ(Window_State.cursorConstant, 0);
    EXPECT_EQ(HostWindow_GetCursor(Window_State.window), kHostCursorArrow);
    Window_Destroy();

    // Without flag 0x20 there is no cursor; a full-screen game keeps its header size to return to.
    Create(0x4001, 1920, 1080);
    EXPECT_EQ(Window_State.windowedStyle, kWindowStylePopup);
    EXPECT_EQ(Window_State.cursorConstant, -1);
    EXPECT_EQ(HostWindow_GetCursor(Window_State.window), -1);
    EXPECT_TRUE(Window_GetFullscreen());
    EXPECT_EQ(Window_State.savedWidth, 1920);
    EXPECT_EQ(Window_State.savedHeight, 1080);
}

TEST_F(MainWindowTest, TheFirstRestoreSizeIsSkippedAndTheNextStartsTheCountdown) {
    GameHeader.infoFlags = 0;
    CreateMainWindow(800, 600);
    Platform_ProcessMessages();  // the creation's restore size
    EXPECT_FALSE(Window_State.skipFirstSize);
    EXPECT_EQ(Window_State.requestedWidth, -1);
    EXPECT_EQ(GraphicsDevice.resetPending, 0);

    Post(kMsgSize, kSizeRestored, 1024 | 700 << 16);
    Platform_ProcessMessages();
    EXPECT_EQ(Window_State.requestedWidth, 1024);
    EXPECT_EQ(Window_State.requestedHeight, 700);
    EXPECT_TRUE(Window_State.sizeChanged);
    EXPECT_EQ(GraphicsDevice.resetPending, 10);

    // An empty side is an unknown size; a minimise and any size in full screen change nothing.
    Post(kMsgSize, kSizeMaximized, 1024);
    Platform_ProcessMessages();
    EXPECT_EQ(Window_State.requestedWidth, -1);
    EXPECT_EQ(Window_State.requestedHeight, -1);
    Window_State.requestedWidth = 5;
    Post(kMsgSize, kSizeMinimized, 0);
    Platform_ProcessMessages();
    Window_State.fullScreen = true;
    Post(kMsgSize, kSizeRestored, 300 | 200 << 16);
    Platform_ProcessMessages();
    EXPECT_EQ(Window_State.requestedWidth, 5);
}

// The window manager answers a resize in its own time: a size message for the program's earlier
// resize that arrives after the game asked for another size leaves the game's size pending; the
// answer to the game's own size, and every size after it, count as they always did.
TEST_F(MainWindowTest, ALateSizeMessageDoesNotUndoTheSizeTheGameAskedFor) {
    Create();
    Window_SetSize(700, 500);
    Post(kMsgSize, kSizeRestored, 800 | 600 << 16);  // the answer to an earlier resize
    Platform_ProcessMessages();
    EXPECT_EQ(Window_State.requestedWidth, 700);
    EXPECT_EQ(Window_State.requestedHeight, 500);
    Post(kMsgSize, kSizeRestored, 700 | 500 << 16);
    Post(kMsgSize, kSizeRestored, 640 | 480 << 16);  // the player's own sizing
    Platform_ProcessMessages();
    EXPECT_EQ(Window_State.requestedWidth, 640);
    EXPECT_EQ(Window_State.requestedHeight, 480);
    EXPECT_EQ(GraphicsDevice.resetPending, 10);
}

TEST_F(MainWindowTest, SizingByTheFrameWaitsForItsEndAndKeepsEachSideAtLeastOne) {
    Create();
    Post(kMsgSizing);
    Post(kMsgSize, kSizeRestored, 300 | 200 << 16);  // ignored while sizing
    Platform_ProcessMessages();
    EXPECT_TRUE(Window_State.inSizeMove);
    EXPECT_EQ(Window_State.requestedWidth, -1);

    HostWindow_SetClientRect(Window_State.window, 0, 0, 0, 0);
    Post(kMsgExitSizeMove);
    Platform_ProcessMessages();
    EXPECT_FALSE(Window_State.inSizeMove);
    EXPECT_EQ(Window_State.requestedWidth, 1);
    EXPECT_EQ(Window_State.requestedHeight, 1);
    EXPECT_EQ(GraphicsDevice.resetPending, 10);

    // Without a sizing before it the end changes nothing.
    GraphicsDevice.resetPending = 0;
    Post(kMsgExitSizeMove);
    Platform_ProcessMessages();
    EXPECT_EQ(GraphicsDevice.resetPending, 0);
}

TEST_F(MainWindowTest, MinMaxInfoAddsTheFrameToEachLimitSet) {
    Create();
    Window_State.maxWidth = 800;
    Window_State.minHeight = 100;
    HostMinMaxInfo info{-7, -7, -7, -7};
    MainWindowProc(Window_State.window, kMsgGetMinMaxInfo, 0, reinterpret_cast<intptr_t>(&info));
    EXPECT_EQ(info.maxTrackWidth, 816);
    EXPECT_EQ(info.minTrackHeight, 139);
    EXPECT_EQ(info.minTrackWidth, -7);  // no limit: left as the system had it
    EXPECT_EQ(info.maxTrackHeight, -7);
}

TEST_F(MainWindowTest, AltAndCtrlArriveAsTheGenericKeyThenTheirSide) {
    Create();
    const intptr_t rightAlt = intptr_t(1 | 0x38 << 16 | kKeyDataExtended | kKeyDataAltDown);
    const intptr_t leftCtrl = intptr_t(1 | 0x1D << 16);
    Post(kMsgSysKeyDown, kVkMenu, rightAlt);
    Post(kMsgKeyDown, kVkControl, leftCtrl);
    Post(kMsgKeyDown, kVkShift, intptr_t(1 | 0x36 << 16 | kKeyDataWasDown));
    Post(kMsgKeyUp, kVkControl, leftCtrl | intptr_t(kKeyDataWasDown | kKeyDataReleased));
    Platform_ProcessMessages();
    // The right Alt, left Ctrl pressed and released, Shift held as a repeat (so not pressed).
    EXPECT_EQ(Key(18), "110");
    EXPECT_EQ(Key(165), "110");
    EXPECT_EQ(Key(17), "011");
    EXPECT_EQ(Key(162), "011");
    EXPECT_EQ(Key(16), "100");
    EXPECT_EQ(IO_LiveState.lastKey, 16);
    EXPECT_EQ(IO_LiveState.currentKey, 16);
}

TEST_F(MainWindowTest, CharactersAndMovesReachTheInputState) {
    Create();
    Post(kMsgChar, 0xE9);
    Post(kMsgMouseMove, 0, intptr_t(uint16_t(-3) | 40 << 16));
    Platform_ProcessMessages();
    EXPECT_EQ(IO_LiveState.lastChar, u'\u00E9');
    EXPECT_EQ(std::u16string(IO_LiveState.keyboardString), u"\u00E9");
    EXPECT_EQ(IO_LiveState.mouseX, -3);
    EXPECT_EQ(IO_LiveState.mouseY, 40);
}

TEST_F(MainWindowTest, TwoClicksLeaveTheCaptureReleased) {
    Create();
    Post(kMsgLButtonDown, kMkLButton, 10 | 20 << 16);
    Platform_ProcessMessages();
    EXPECT_EQ(Window_State.captureCount, 1);
    EXPECT_TRUE(HostWindow_HasCapture(Window_State.window));
    Post(kMsgLButtonUp, 0, 10 | 20 << 16);
    Post(kMsgRButtonDown, kMkRButton, 11 | 21 << 16);
    Post(kMsgRButtonUp, 0, 11 | 21 << 16);
    Post(kMsgNcMButtonUp);  // a release with nothing held stays at 0
    Platform_ProcessMessages();
    EXPECT_EQ(Window_State.captureCount, 0);
    EXPECT_FALSE(HostWindow_HasCapture(Window_State.window));
    // Every button went up again, the middle one without having gone down; the presses since the
    // last poll stay for it to see.
    const IO_LiveStateData& l = IO_LiveState;
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(l.mouseHeld[b], 0) << b;
        EXPECT_EQ(l.mousePressed[b], b < 2 ? 1 : 0) << b;
        EXPECT_EQ(l.mouseReleased[b], 1) << b;
    }
    EXPECT_EQ(l.mouseLastButton, 2);
    EXPECT_EQ(l.mouseButton, 0);
    EXPECT_EQ(l.pointers[0].flags, 0u);
    EXPECT_EQ(l.pointers[0].x, 10);
    EXPECT_EQ(l.pointers[0].y, 20);
}

TEST_F(MainWindowTest, TheWheelReportsItsDirectionWithTheKeyWord) {
    Create();
    HostWindow* window = Window_State.window;
    const uintptr_t up = uintptr_t(uint16_t(120)) << 16 | kMkShift | kMkLButton;
    const uintptr_t down = uintptr_t(uint16_t(-240)) << 16 | kMkControl | kMkMButton;
    EXPECT_EQ(MainWindowProc(window, kMsgMouseWheel, up, 5 | 6 << 16), 0);
    EXPECT_EQ(MainWindowProc(window, kMsgMouseWheel, down, 7 | 8 << 16), 0);
    EXPECT_EQ(MainWindowProc(window, kMsgMouseWheel, 0, 0), 1);  // no turn: not handled
    EXPECT_TRUE(IO_LiveState.wheelUp);
    EXPECT_TRUE(IO_LiveState.wheelDown);
}

TEST_F(MainWindowTest, CloseEndsThePumpWithTheQuitFlagsAndLeavesLaterMessages) {
    Create();
    Post(kMsgClose);
    Platform_ProcessMessages();
    EXPECT_FALSE(MainLoop.running);
    EXPECT_TRUE(MainLoop.quitMessage);

    MainLoop = MainLoopState{};
    MainLoop.running = true;
    HostWindow_PostQuit(Window_State.window, 0);
    Post(kMsgKeyDown, 'A', 1);
    Platform_ProcessMessages();
    EXPECT_FALSE(MainLoop.running);
    EXPECT_EQ(Key('A'), "000");
    HostMessage left;
    ASSERT_TRUE(HostWindow_PeekMessage(Window_State.window, &left));
    EXPECT_EQ(left.message, uint32_t(kMsgKeyDown));
}

TEST_F(MainWindowTest, AltF4ClosesAGameStartedDirectly) {
    Create();
    Post(kMsgSysKeyDown, kVkF4, intptr_t(1 | 0x3E << 16 | kKeyDataAltDown));
    Platform_ProcessMessages();
    EXPECT_FALSE(MainLoop.running);
    EXPECT_TRUE(MainLoop.quitMessage);
    EXPECT_EQ(PendingRoom, kPendingNone);
    EXPECT_EQ(Key(kVkF4), "000");
}

TEST_F(MainWindowTest, AltF4EndsALaunchedGameAndIsReportedAsAKey) {
    LaunchedGameMode = true;
    Create();
    Post(kMsgSysKeyDown, kVkF4, intptr_t(1 | 0x3E << 16 | kKeyDataAltDown));
    Platform_ProcessMessages();
    EXPECT_TRUE(MainLoop.running);
    EXPECT_EQ(PendingRoom, kPendingEndGame);
    EXPECT_EQ(Key(kVkF4), "110");
}

TEST_F(MainWindowTest, AltEnterSwitchesFullScreenWhileTheOptionIsOn) {
    Create();
    GraphicsDevice.backBufferWidth = 800;
    GraphicsDevice.backBufferHeight = 600;
    Post(kMsgSysChar, '\r', intptr_t(kKeyDataAltDown));
    Platform_ProcessMessages();
    EXPECT_TRUE(Window_GetFullscreen());
    EXPECT_EQ(GraphicsDevice.resetPending, 1);
    EXPECT_EQ(Window_State.savedWidth, 800);

    RunnerSettings.altEnterFullscreen = false;
    Post(kMsgSysChar, '\r', intptr_t(kKeyDataAltDown));
    Platform_ProcessMessages();
    EXPECT_TRUE(Window_GetFullscreen());
}

TEST_F(MainWindowTest, FocusFollowsTheFocusAndActivationMessages) {
    Create();
    Post(kMsgKillFocus);
    Platform_ProcessMessages();
    EXPECT_FALSE(Window_State.hasFocus);
    Post(kMsgNcActivate, 1);
    Platform_ProcessMessages();
    EXPECT_TRUE(Window_State.hasFocus);
    Post(kMsgActivateApp, 0);
    Platform_ProcessMessages();
    EXPECT_FALSE(Window_State.hasFocus);
}

TEST_F(MainWindowTest, TheCursorMessageShowsTheCurrentCursorOverTheClientAreaOnly) {
    Create(0x20);
    HostWindow* window = Window_State.window;
    Window_State.currentCursor = kHostCursorHand;
    EXPECT_EQ(MainWindowProc(window, kMsgSetCursor, 0, intptr_t(kHitClient)), 1);
    EXPECT_EQ(HostWindow_GetCursor(window), kHostCursorHand);
    RunnerSettings.showCursor = false;
    EXPECT_EQ(MainWindowProc(window, kMsgSetCursor, 0, 2), 0);  // the frame: left to the system
    EXPECT_EQ(HostWindow_GetCursor(window), kHostCursorHand);
    MainWindowProc(window, kMsgSetCursor, 0, intptr_t(kHitClient));
    EXPECT_EQ(HostWindow_GetCursor(window), -1);
}

TEST_F(MainWindowTest, ThePumpServesOnlyTheMainThread) {
    Create();
    Post(kMsgClose);
    std::thread other([] { Platform_ProcessMessages(); });
    other.join();
    EXPECT_TRUE(MainLoop.running);
    Platform_ProcessMessages();
    EXPECT_FALSE(MainLoop.running);
}

TEST_F(MainWindowTest, WithoutAWindowTheQuitRequestIsAFlagThePumpTakes) {
    Platform_PostQuit();
    EXPECT_TRUE(QuitPosted);
    Platform_ProcessMessages();
    EXPECT_FALSE(QuitPosted);
    EXPECT_FALSE(MainLoop.running);
    EXPECT_TRUE(MainLoop.quitMessage);
    EXPECT_EQ(Window_GetClientWidth(), 0);
}

TEST_F(MainWindowTest, ViewPortsAreCountedOnceEach) {
    Window_InitState();
    Window_SetViewPort(0, 0, 0, 100, 100, 0, 0, 200, 200, 0, -1, 0);
    Window_SetViewPort(0, 0, 0, 50, 50, 0, 0, 200, 200, 0, -1, 0);
    Window_SetViewPort(31, 0, 0, 50, 50, 0, 0, 200, 200, 0, -1, 0);
    Window_SetViewPort(32, 0, 0, 50, 50, 0, 0, 200, 200, 0, -1, 0);
    EXPECT_EQ(Window_State.viewPortCount, 2);
    EXPECT_EQ(Window_State.viewPorts[0].portWidth, 50.0f);
    Window_ClearViewPort(0);
    Window_ClearViewPort(0);
    Window_ClearViewPort(-1);
    EXPECT_EQ(Window_State.viewPortCount, 1);
}

// The graphics device's first adapter with the given modes; the test owns the arrays.
class DisplayModeTest : public MainWindowTest {
protected:
    void Use(std::vector<DisplayModeInfo> list) {
        modes = std::move(list);
        adapter = AdapterInfo{};
        adapter.modes = modes.data();
        adapter.modeCount = int(modes.size());
        GraphicsDevice.adapters = &adapter;
        GraphicsDevice.adapterCount = 1;
    }
    std::vector<DisplayModeInfo> modes;
    AdapterInfo adapter{};
};

TEST_F(DisplayModeTest, TheSmallestModeHoldingTheSizeIsChosenFirst) {
    Use({{640, 480, 32, 60, 0, 0}, {800, 600, 16, 60, 0, 0}, {800, 600, 32, 75, 0, 0}, {1024, 768, 32, 60, 0, 0}});
    EXPECT_EQ(Display_FindMode(700, 500), &modes[1]);  // the same spare later does not replace it
    EXPECT_EQ(Display_FindMode(1024, 768), &modes[3]);
    // Nothing holds it: the nearest area.
    EXPECT_EQ(Display_FindMode(2000, 1000), &modes[3]);
}

TEST_F(DisplayModeTest, EqualAreasPrefer32BitsAndThenARateNear60) {
    Use({{1024, 768, 16, 60, 0, 0}, {1024, 768, 32, 85, 0, 0}, {1024, 768, 32, 59, 0, 0}, {1024, 768, 32, 50, 0, 0}});
    EXPECT_EQ(Display_FindMode(4000, 4000), &modes[2]);
    Use({});
    EXPECT_EQ(Display_FindMode(800, 600), nullptr);
    GraphicsDevice.adapterCount = 0;
    EXPECT_EQ(Display_FindMode(800, 600), nullptr);
}

TEST_F(DisplayModeTest, AnIntelAdapterGetsTheWorkAroundsUnlessVanilla) {
    Use({});
    std::snprintf(adapter.description, sizeof adapter.description, "Mesa INTEL(R) UHD Graphics 620");
    RunOptions.vanillaGraphics = true;
    Display_CheckAdapter();
    EXPECT_FALSE(GraphicsDevice.manualClears);
    RunOptions.vanillaGraphics = false;
    Display_CheckAdapter();
    EXPECT_TRUE(GraphicsDevice.manualClears);
    EXPECT_TRUE(VertexBatch.intelWorkaround);
    VertexBatch.intelWorkaround = false;
}

}  // namespace
