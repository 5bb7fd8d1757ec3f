// tests/runner/desktop_process_test.cpp: the runner program as a player's desktop meets it, on a
// private X server: termination signals with the error box open, and a click shorter than a frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fixtures/game_code.h"
#include "tests/fixtures/process_run.h"
#include "tests/host/x_display.h"
#include "tests/room/room_fixture.h"
#include "tools/packer/formwriter.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

constexpr const char* kGameCaption = "Made with Lumora: Atelox";
constexpr const char* kErrorCaption = "Code Error";

class DesktopRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server_.Running()) GTEST_SKIP() << "Xvfb could not start (" << server_.Failure() << ")";
        display_ = XOpenDisplay(server_.Display().c_str());
        ASSERT_NE(display_, nullptr);
        // A window the game destroys while the tree is walked is no error here.
        previousHandler_ = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        char pattern[] = "/tmp/desktoprunXXXXXX";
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
    }

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = folder_ + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    // A viewable window with this title (any title when null) anywhere under the root (a window
    // manager reparents), or 0.
    Window FindViewable(Window parent, const char* title) {
        Window root = 0, up = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, parent, &root, &up, &children, &count)) return 0;
        Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            XTextProperty name{};
            XWindowAttributes attributes{};
            if (XGetWMName(display_, children[i], &name)) {
                const std::string text = name.value ? std::string(reinterpret_cast<char*>(name.value), name.nitems) : "";
                if (name.value) XFree(name.value);
                if ((!title || text == title) && XGetWindowAttributes(display_, children[i], &attributes) &&
                    attributes.map_state == IsViewable)
                    found = children[i];
            }
            if (!found) found = FindViewable(children[i], title);
        }
        if (children) XFree(children);
        return found;
    }
    Window FindViewable(const char* title) { return FindViewable(DefaultRootWindow(display_), title); }

    ProcessRun Run(const std::string& game, int signal, const std::function<bool()>& when) {
        return ProcessRun_Start(RUNNER_EXECUTABLE, {"-game", game}, folder_, std::chrono::seconds(120), signal, when);
    }

    XvfbServer server_;
    Display* display_ = nullptr;
    int (*previousHandler_)(Display*, XErrorEvent*) = nullptr;
    std::string folder_;
};

// The error box is the program's own window: a terminal's Ctrl-C or a desktop's SIGTERM closes it
// and ends the game in order, and nothing of the game is left on the screen.
TEST_F(DesktopRun, TerminationSignalsEndTheGameWithTheErrorBoxOpen) {
    FormWriter game;
    game.codes.push_back(GameCode("room_creation", "push.v global.never\npopz.v\n", &game.stringTable));
    FormRoom room = room_test::Room("rm_first");
    room.creationCode = 0;
    game.rooms = {room};
    game.header.roomOrder = {0};
    const std::string path = Write("error.win", game.Build());
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const ProcessRun r = Run(path, signal, [&] { return FindViewable(kErrorCaption) != 0; });
        EXPECT_FALSE(r.timedOut) << "the signal did not end the game";
        EXPECT_EQ(r.signal, 0) << "the game did not end in order";
        EXPECT_NE(r.status, -1);
        XSync(display_, False);
        EXPECT_EQ(FindViewable(kErrorCaption), 0u) << "a box was left on the screen";
        EXPECT_EQ(FindViewable(kGameCaption), 0u);
    }
}

// A refused game file says why in a box and on standard error, where a player who started the game
// from a terminal reads it; the box is up before the signal ends the start. The box comes before
// the game's window and built-ins, which set the caption, and takes the default caption.
TEST_F(DesktopRun, ARefusedGameFileSaysWhyOnStandardErrorBesideTheBox) {
    const std::string path = Write("text.win", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
    std::string title = "(no box)";
    const ProcessRun r = Run(path, SIGTERM, [&] {
        const Window box = FindViewable(nullptr);
        if (box) title = XDisplay_Title(display_, box);
        return box != 0;
    });
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(title, kGameCaption);
    EXPECT_NE(r.err.find("Game file refused (not a FORM container): " + path + "\n"), std::string::npos) << r.err;
}

// A touchpad tap's press and release both arrive before the next frame: the step sees the button
// pressed and released.
TEST_F(DesktopRun, AClickShorterThanAFrameIsPressedAndReleased) {
    FormWriter game;
    game.codes.push_back(GameCode("pressed", "push.s \"pressed\"\nconv.s.v\ncall.i show_debug_message 1\npopz.v\n", &game.stringTable));
    game.codes.push_back(GameCode("released", "push.s \"released\"\nconv.s.v\ncall.i show_debug_message 1\npopz.v\n", &game.stringTable));
    game.codes.push_back(GameCode("stepped", "push.s \"step\"\nconv.s.v\ncall.i show_debug_message 1\npopz.v\n", &game.stringTable));
    FormObject clicker;
    clicker.name = "clicker";
    clicker.events = {{6, 53, 0}, {6, 56, 1}, {3, 0, 2}};  // global left pressed, global left released, step
    game.objects = {clicker};
    FormRoom room = room_test::Room("rm_click");
    room.instances = {FormRoomInstance{}};
    room.instances[0].id = 100001;
    game.rooms = {room};
    game.header.roomOrder = {0};
    game.header.lastInstanceId = 100001;
    const std::string path = Write("click.win", game.Build());
    const std::string out = folder_ + "stdout.txt";
    bool clicked = false;
    const ProcessRun r = Run(path, SIGTERM, [&] {
        if (!clicked) {
            // The room runs its steps: a click from now on reaches them.
            if (ProcessRun_ReadAll(out).find("step\n") == std::string::npos) return false;
            const Window window = FindViewable(kGameCaption);
            if (!window) return false;
            XWindowAttributes attributes{};
            XGetWindowAttributes(display_, window, &attributes);
            int x = 0, y = 0;
            Window child = 0;
            XTranslateCoordinates(display_, window, DefaultRootWindow(display_), attributes.width / 2,
                                  attributes.height / 2, &x, &y, &child);
            XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
            XSync(display_, False);
            XTestFakeButtonEvent(display_, 1, True, CurrentTime);
            XSync(display_, False);
            usleep(1000);
            XTestFakeButtonEvent(display_, 1, False, CurrentTime);
            XSync(display_, False);
            clicked = true;
        }
        return ProcessRun_ReadAll(out).find("released\n") != std::string::npos;
    });
    EXPECT_FALSE(r.timedOut) << r.out;
    // Pressed before released; a poll may fall between the two, so a step may come between them.
    const size_t pressed = r.out.find("pressed\n"), released = r.out.find("released\n");
    EXPECT_NE(pressed, std::string::npos) << "the press was lost: " << r.out;
    EXPECT_LT(pressed, released) << r.out;
}

}  // namespace
