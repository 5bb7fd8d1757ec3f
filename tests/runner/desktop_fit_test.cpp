// tests/runner/desktop_fit_test.cpp: the main window on a player's desktop (Xvfb with openbox) at
// two screen sizes: the puzzle back from full screen, and a game that asks for a window as large as
// the display, each keep their whole decorated window on the screen and read back the size the
// window has.
#include <gtest/gtest.h>

#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/asset_ids.h"
#include "game/link_records.h"
#include "game/unit_support.h"
#include "graphics/gr_d3d.h"
#include "graphics/window_state.h"
#include "runner/main_window.h"
#include "tests/fixtures/game_code.h"
#include "tests/fixtures/process_run.h"
#include "tests/game/play_harness.h"
#include "tests/host/x_display.h"
#include "tests/room/room_fixture.h"
#include "tools/packer/formwriter.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

constexpr const char* kGameCaption = "Made with Lumora: Atelox";

struct Screen {
    const char* name;
    int width, height;
};
constexpr Screen kScreens[] = {{"1920x1080", 1920, 1080}, {"1366x768", 1366, 768}};
void PrintTo(const Screen& screen, std::ostream* out) { *out << screen.name; }

class DesktopFit : public ::testing::TestWithParam<Screen> {
protected:
    void SetUp() override {
        server_ = std::make_unique<XvfbServer>(GetParam().name, true);
        if (!server_->Ready()) GTEST_SKIP() << "no desktop to test on (" << server_->Failure() << ")";
        display_ = XOpenDisplay(server_->Display().c_str());
        ASSERT_NE(display_, nullptr);
        previousHandler_ = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        char pattern[] = "/tmp/desktopfitXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = std::string(pattern) + "/";
        setenv("XDG_DATA_HOME", folder_.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override {
        if (display_) {
            XCloseDisplay(display_);
            XSetErrorHandler(previousHandler_);
        }
        if (!folder_.empty()) std::system(("rm -rf '" + folder_ + "'").c_str());
        server_.reset();
    }

    bool OnScreen(const XFrame& f) const { return f.Inside(GetParam().width, GetParam().height); }

    // Alt+Enter as the player types it, to the window that has the keyboard.
    void AltEnter(Window window) {
        XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
        const KeyCode alt = XKeysymToKeycode(display_, XK_Alt_L), enter = XKeysymToKeycode(display_, XK_Return);
        XTestFakeKeyEvent(display_, alt, True, CurrentTime);
        XTestFakeKeyEvent(display_, enter, True, CurrentTime);
        XTestFakeKeyEvent(display_, enter, False, CurrentTime);
        XTestFakeKeyEvent(display_, alt, False, CurrentTime);
        XSync(display_, False);
    }

    std::unique_ptr<XvfbServer> server_;
    Display* display_ = nullptr;
    int (*previousHandler_)(Display*, XErrorEvent*) = nullptr;
    std::string folder_;
};

// The puzzle scales its window to what it reads back: in full screen it asks for the whole screen,
// which on the way back must be fitted with the frame, and the sizes it asks for after that settle.
TEST_P(DesktopFit, ThePuzzleBackFromFullScreenKeepsItsWholeWindowOnTheScreen) {
    // The harness names the offscreen driver; the desktop's is the one wanted here.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    play_test::PlayHarness game;
    ASSERT_TRUE(game.Start(true)) << "the game did not start";
    const auto stepUntil = [&](const std::function<bool()>& done, int frames) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            if (!game.Step()) return false;
        }
        return done();
    };
    Window window = 0;
    ASSERT_TRUE(stepUntil([&] { return (window = XDisplay_FindViewable(display_, kGameCaption)) != 0; }, 300))
        << "the game's window was never shown";
    const auto frame = [&] { return XDisplay_Frame(display_, window); };
    // Settled: nothing pending, the puzzle's scaling has caught up with the size it reads, and the
    // window manager shows the window at that size.
    CInstance* aspect = game.First(mincery::obj_aspect);
    ASSERT_NE(aspect, nullptr);
    const auto settled = [&] {
        const XFrame f = frame();
        const int width = Window_GetClientWidth(), height = Window_GetClientHeight();
        return GraphicsDevice.resetPending == 0 && Window_State.requestedWidth == -1 &&
               mincery::ToNumber(game.Local(aspect, mincery::v_width)) == width &&
               mincery::ToNumber(game.Local(aspect, mincery::v_height)) == height && f.known && f.clientWidth == width &&
               f.clientHeight == height;
    };
    ASSERT_TRUE(stepUntil(settled, 600)) << "the first window did not settle: " << frame().Text();
    EXPECT_TRUE(OnScreen(frame())) << frame().Text();

    AltEnter(window);
    ASSERT_TRUE(stepUntil([] { return Window_GetFullscreen(); }, 300)) << "Alt+Enter did not reach the game";
    // In full screen the puzzle reads the screen's size and asks for it.
    ASSERT_TRUE(stepUntil([&] { return mincery::ToNumber(game.Local(aspect, mincery::v_width)) == Window_GetClientWidth() &&
                                       Window_GetClientWidth() == GetParam().width; },
                          600))
        << "full screen did not reach the game";
    AltEnter(window);
    ASSERT_TRUE(stepUntil([] { return !Window_GetFullscreen(); }, 300)) << "the second Alt+Enter did not reach the game";
    ASSERT_TRUE(stepUntil(settled, 900)) << "the window did not settle: " << frame().Text();
    const XFrame back = frame();
    EXPECT_TRUE(OnScreen(back)) << back.Text();
    EXPECT_EQ(Window_GetClientWidth(), back.clientWidth);

    // A second of frames on, it is where it was.
    game.Step(60);
    EXPECT_TRUE(settled());
    EXPECT_EQ(frame().Text(), back.Text());
    game.Stop();
}

// A game that asks for a window the size of the display and centres it gets the largest window
// whose frame fits, centred, and reads that size back.
TEST_P(DesktopFit, AWindowAsLargeAsTheDisplayIsFittedWithItsFrame) {
    FormWriter game;
    std::vector<std::string>& strings = game.stringTable;
    game.codes.push_back(GameCode("room_creation", R"(
        call.i display_get_height 0
        call.i display_get_width 0
        call.i window_set_size 2
        popz.v
        call.i window_center 0
        popz.v
    )", &strings));
    game.codes.push_back(GameCode("step", R"(
        push.s "size "
        conv.s.v
        call.i window_get_width 0
        call.i string 1
        add.v.v
        push.s " "
        conv.s.v
        add.v.v
        call.i window_get_height 0
        call.i string 1
        add.v.v
        call.i show_debug_message 1
        popz.v
    )", &strings));
    FormObject reporter;
    reporter.name = "reporter";
    reporter.events = {{3, 0, 1}};
    game.objects = {reporter};
    FormRoom room = room_test::Room("rm_large");
    room.creationCode = 0;
    room.instances = {FormRoomInstance{}};
    room.instances[0].id = 100001;
    game.rooms = {room};
    game.header.roomOrder = {0};
    game.header.lastInstanceId = 100001;
    const std::string path = folder_ + "large.win";
    const std::vector<uint8_t> bytes = game.Build();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    const std::string out = folder_ + "stdout.txt";
    // The steps the game has reported, and the size of the last.
    const auto reports = [&](std::string* last) {
        const std::string text = ProcessRun_ReadAll(out);
        size_t count = 0, at = 0, lastAt = std::string::npos;
        while ((at = text.find("size ", at)) != std::string::npos) {
            ++count;
            lastAt = at;
            at += 5;
        }
        if (lastAt != std::string::npos) *last = text.substr(lastAt + 5, text.find('\n', lastAt) - lastAt - 5);
        return count;
    };
    XFrame settledFrame;
    size_t settledAt = 0;
    bool held = false;
    const ProcessRun r = ProcessRun_Start(RUNNER_EXECUTABLE, {"-game", path}, folder_, std::chrono::seconds(120), SIGTERM,
                                          [&] {
        const Window window = XDisplay_FindViewable(display_, kGameCaption);
        if (!window) return false;
        std::string size;
        const size_t steps = reports(&size);
        const XFrame f = XDisplay_Frame(display_, window);
        const bool readBack = size == std::to_string(f.clientWidth) + " " + std::to_string(f.clientHeight);
        // The request is applied ten frames after it is made; from then on the window must stay.
        if (!settledAt) {
            if (steps < 15 || !readBack || !OnScreen(f)) return false;
            settledFrame = f;
            settledAt = steps;
            return false;
        }
        if (steps < settledAt + 30) return false;
        held = readBack && f.Text() == settledFrame.Text();
        return true;
    });
    EXPECT_FALSE(r.timedOut) << "the window never fitted the screen: " << r.out;
    EXPECT_TRUE(OnScreen(settledFrame)) << settledFrame.Text();
    EXPECT_TRUE(held) << "the window moved or changed size after it fitted: " << r.out;
    // The largest window that fits: the frame fills the screen in one direction at least.
    EXPECT_TRUE(settledFrame.width == GetParam().width || settledFrame.height == GetParam().height) << settledFrame.Text() << r.err;
}

INSTANTIATE_TEST_SUITE_P(Screens, DesktopFit, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<Screen>& info) { return std::string(info.param.name); });

}  // namespace
