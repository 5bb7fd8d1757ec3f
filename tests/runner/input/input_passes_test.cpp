// tests/runner/input/input_passes_test.cpp: keyboard and mouse events across frames: key passes with any-key and no-key, mouse buttons, enter and leave under the cursor through a view, the wheel, and a recorded game played back.
#include "runner/input/input_passes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/event_context.h"
#include "graphics/gr_d3d.h"
#include "host/gamepad/joystick.h"
#include "runner/command_line.h"
#include "runner/main_window.h"
#include "runner/window_ops.h"
#include "tests/runner/frame_fixture.h"
#include "tests/runner/input/input_reset.h"
#include "tests/world/sprite_install.h"
#include "world/event.h"

namespace {

using world_test::Behaviour;
using world_test::Def;

// Event letters: K keyboard, P key press, R key release, M mouse.
char Letter(int32_t type) {
    switch (type) {
        case kEventKeyboard: return 'K';
        case kEventKeyPress: return 'P';
        case kEventKeyRelease: return 'R';
        default: return 'M';
    }
}

// Messages that arrive between two frames.
using Messages = std::function<void()>;

class InputPasses : public FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        InputTest_Reset();
        Window_State = WindowStateData{};
        GraphicsDevice.backBufferWidth = 320;
        GraphicsDevice.backBufferHeight = 240;
        DisplaySettings = DisplaySettingsData{};
        // Handler 0 notes the instance's name and the event it ran for.
        Behaviour[0] = [this](CInstance* self, CInstance*) {
            frameLog += (frameLog.empty() ? "" : " ") + names[self] + ":" + Letter(EventContext.type) +
                        std::to_string(EventContext.number);
        };
    }
    void TearDown() override {
        InputTest_Reset();
        RunOptions = RunOptionsData{};
        Window_State = WindowStateData{};
        GraphicsDevice = GraphicsDeviceData{};
        DisplaySettings = DisplaySettingsData{};
        Sprite_ResetTable();
        FrameFixture::TearDown();
    }
    static std::vector<FormEvent> Events(int32_t type, std::initializer_list<int32_t> numbers) {
        std::vector<FormEvent> events;
        for (int32_t n : numbers) events.push_back({uint32_t(type), uint32_t(n), 0});
        return events;
    }
    CInstance* Named(const char* name, int32_t object, float x = 0, float y = 0) {
        CInstance* i = Make(object);
        i->SetPosition(x, y);
        names[i] = name;
        return i;
    }
    // One turn of the main loop; what the handlers noted in it.
    std::string Turn(const Messages& messages) {
        frameLog.clear();
        messages();
        IO_CopyPointers();
        Runner_DoFrame();
        return frameLog;
    }

    std::map<CInstance*, std::string> names;
    std::string frameLog;
};

TEST_F(InputPasses, KeyboardKeyPressAndKeyReleaseWithAnyKeyAndNoKey) {
    std::vector<FormEvent> events = Events(kEventKeyboard, {65, 1, 0});
    for (const FormEvent& e : Events(kEventKeyPress, {65, 1, 0})) events.push_back(e);
    for (const FormEvent& e : Events(kEventKeyRelease, {65, 1, 0})) events.push_back(e);
    LoadObjects({Def("keys", -1, events)});
    CInstance* a = Named("a", 0);
    // The first Keyboard 65 makes a second instance: it misses that pass but not the later ones.
    auto note = Behaviour[0];
    Behaviour[0] = [&, note](CInstance* self, CInstance* other) {
        note(self, other);
        if (self == a && EventContext.type == kEventKeyboard && EventContext.number == 65 && names.size() == 1)
            Named("b", 0);
    };
    const struct {
        Messages messages;
        std::string events;
    } frames[] = {
        {[] { IO_OnKeyDown(65, 0, false); }, "a:K65 a:P65 b:P65 a:K1 b:K1 a:P1 b:P1 a:R0 b:R0"},
        {[] {}, "a:K65 b:K65 a:K1 b:K1 a:P0 b:P0 a:R0 b:R0"},
        {[] { IO_OnKeyDown(65, 0, true); }, "a:K65 b:K65 a:K1 b:K1 a:P0 b:P0 a:R0 b:R0"},
        {[] { IO_OnKeyUp(65, 0); }, "a:R65 b:R65 a:K0 b:K0 a:P0 b:P0 a:R1 b:R1"},
        // Pressed and released between two frames: all three in one frame.
        {[] { IO_OnKeyDown(65, 0, false); IO_OnKeyUp(65, 0); },
         "a:K65 b:K65 a:P65 b:P65 a:R65 b:R65 a:K1 b:K1 a:P1 b:P1 a:R1 b:R1"},
        // Keys past the lists' last number (128) still count as "any key".
        {[] { IO_OnKeyDown(200, 0, false); }, "a:K1 b:K1 a:P1 b:P1 a:R0 b:R0"},
    };
    for (size_t i = 0; i < std::size(frames); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Turn(frames[i].messages), frames[i].events);
    }
}

TEST_F(InputPasses, JoysticksAreProbedOnlyWhenSomeObjectHasAJoystickEvent) {
    ASSERT_TRUE(HostJoystick_Open("null", nullptr));  // no joystick plugged in
    LoadObjects({Def("plain", -1, Events(kEventMouse, {0})), Def("pad", -1, Events(kEventMouse, {23}))});
    RunOptions.noDirectInput = true;
    HandleJoystick();
    EXPECT_FALSE(JoystickState.eventsUsedKnown);

    RunOptions.noDirectInput = false;
    HandleJoystick();
    EXPECT_TRUE(JoystickState.eventsUsed);
    EXPECT_EQ(JoystickState.presentMask, 0u);  // probed: neither joystick answers

    JoystickState = JoystickStateData{};
    LoadObjects({Def("plain", -1, Events(kEventMouse, {0, 20, 44}))});  // 20 and 44 are no joystick events
    HandleJoystick();
    EXPECT_TRUE(JoystickState.eventsUsedKnown);
    EXPECT_FALSE(JoystickState.eventsUsed);
    EXPECT_EQ(JoystickState.presentMask, kJoystickProbeDue);
    Joystick_Probe();  // the window's device change: nothing without joystick events
    EXPECT_EQ(JoystickState.presentMask, kJoystickProbeDue);
    HostJoystick_Close();
}

// Directions past the dead zone, then buttons 1..8, as Mouse events 16..28 (first joystick) and
// 31..43 (second); a joystick that does not answer the probe raises none.
TEST_F(InputPasses, JoystickPositionsAndButtonsBecomeMouseEvents) {
    ASSERT_TRUE(HostJoystick_Open("null", nullptr));
    HostJoystickCaps caps;
    caps.axes = 2;
    caps.buttons = 8;
    HostJoystickState state;
    state.axes[0] = 100;    // left
    state.axes[1] = 50000;  // down
    state.buttons = 0x85;   // buttons 1, 3 and 8
    HostJoystick_SetNull(0, &caps, &state);
    std::vector<FormEvent> events = Events(kEventMouse, {16, 17, 18, 19, 21, 22, 23, 28, 31, 36});
    LoadObjects({Def("pad", -1, events)});
    Named("p", 0);
    EXPECT_EQ(Turn([] {}), "p:M16 p:M19 p:M21 p:M23 p:M28");

    // The second joystick is plugged in later: only a probe (the window's device change) finds it.
    state.buttons = 0;
    state.axes[0] = 32767;
    HostJoystick_SetNull(0, &caps, &state);
    state.axes[0] = 60000;  // right
    state.axes[1] = 32767;
    state.buttons = 1;
    HostJoystick_SetNull(1, &caps, &state);
    EXPECT_EQ(Turn([] {}), "p:M19");
    Joystick_Probe();
    EXPECT_EQ(Turn([] {}), "p:M19 p:M36");
    HostJoystick_SetNull(0, nullptr, nullptr);
    HostJoystick_SetNull(1, nullptr, nullptr);
    HostJoystick_Close();
}

class MouseThroughAView : public InputPasses {
protected:
    void SetUp() override {
        InputPasses::SetUp();
        // The window's 320 x 240 shows the room's (100, 100)..(260, 220) at twice the size.
        // The draw pass enters the view into the window's view-port table each frame.
        room.viewsEnabled = true;
        RoomView& v = room.views[0];
        v.visible = true;
        v.x = v.y = 100;
        v.width = 160;
        v.height = 120;
        v.portWidth = 320;
        v.portHeight = 240;
        Window_SetViewPort(0, 0, 0, 320, 240, 100, 100, 160, 120, 0, -1, -1);
        std::vector<std::unique_ptr<CSprite>> sprites;
        sprites.push_back(WorldTest_Masked(kWorldTestRing));
        WorldTest_InstallSprites(std::move(sprites));
        LoadObjects({Def("button", -1, Events(kEventMouse, {0, 3, 4, 7, 10, 11, 12, 13, 50, 53, 56, 60, 61}))});
        // The ring covers room pixels 108..112; its hole is (110, 110), window (20, 20).
        ring = Named("ring", 0, 108, 108);
        ring->sprite_index = 0;
        ring->bboxDirty = true;
    }
    CInstance* ring = nullptr;
};

// Window positions: (16, 16) is on the ring, (20, 20) its hole, (0, 0) beside it.
void MoveTo(int32_t x, int32_t y) { IO_SetLiveMousePosition(x, y); }

const struct {
    const char* what;
    Messages messages;
    const char* events;
} kMouseFrames[] = {
    {"onto the ring", [] { MoveTo(16, 16); }, "ring:M3 ring:M10"},
    {"left down", [] { IO_OnMouseDown(1, 16, 16); }, "ring:M0 ring:M50 ring:M4 ring:M12 ring:M53"},
    {"into the hole, held: the mask decides", [] { MoveTo(20, 20); }, "ring:M50 ring:M11"},
    {"up over the hole", [] { IO_OnMouseUp(1, 20, 20); }, "ring:M13 ring:M56"},
    {"away", [] { MoveTo(0, 0); }, ""},
    // Pressed, so the held pass runs for it as well, and released in the same step.
    {"a click between frames back on the ring",
     [] { MoveTo(16, 16); IO_OnMouseDown(1, 16, 16); IO_OnMouseUp(1, 16, 16); },
     "ring:M0 ring:M50 ring:M4 ring:M12 ring:M53 ring:M7 ring:M13 ring:M56 ring:M10"},
    {"the wheel", [] { bool h; IO_OnWheelUp(0, 16, 16, &h); IO_OnWheelDown(0, 16, 16, &h); }, "ring:M3 ring:M60 ring:M61"},
};

TEST_F(MouseThroughAView, ButtonsEnterAndLeaveUnderTheCursor) {
    for (const auto& f : kMouseFrames) {
        SCOPED_TRACE(f.what);
        EXPECT_EQ(Turn(f.messages), f.events);
    }
}

// Two buttons: a frame that leaves one for the other runs both passes, the enter pass first; a
// frame that crosses no edge has neither.
TEST_F(MouseThroughAView, OneFrameLeavesOneButtonAndEntersAnother) {
    CInstance* other = Named("other", 0, 130, 130);  // window (60, 60) is on it
    other->sprite_index = 0;
    other->bboxDirty = true;
    EXPECT_EQ(Turn([] { MoveTo(16, 16); }), "ring:M3 ring:M10");
    EXPECT_EQ(Turn([] {}), "ring:M3");
    EXPECT_EQ(Turn([] { MoveTo(60, 60); }), "other:M3 other:M10 ring:M11");
    EXPECT_EQ(Turn([] { MoveTo(61, 61); }), "other:M3");
    EXPECT_EQ(Turn([] { MoveTo(16, 16); }), "ring:M3 ring:M10 other:M11");
}

TEST_F(MouseThroughAView, AHiddenWindowGetsNoMouseEvents) {
    DisplaySettings.windowVisible = false;
    EXPECT_EQ(Turn([] { MoveTo(16, 16); IO_OnMouseDown(1, 16, 16); }), "");
}

TEST_F(MouseThroughAView, InLayerModeThePressedEventsComeFirst) {
    LayerMode = true;
    // Without views the window is stretched over the 640 x 480 room: window (16, 16) is (32, 32).
    room.viewsEnabled = false;
    room.views[0].visible = false;
    Window_ClearViewPort(0);
    ring->SetPosition(32, 32);
    EXPECT_EQ(Turn([] { MoveTo(16, 16); IO_OnMouseDown(1, 16, 16); }), "ring:M4 ring:M12 ring:M53 ring:M0 ring:M50 ring:M10");
}

TEST_F(MouseThroughAView, ARecordedGamePlaysBackTheSameEventsInTheSameFrames) {
    char pattern[] = "/tmp/inputpassesXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    RunOptions.inputRecordFile = folder + "/game.rec";

    RunOptions.inputRecord = InputRecordMode::Record;
    IO_Init();
    std::vector<std::string> recorded;
    for (const auto& f : kMouseFrames) recorded.push_back(Turn(f.messages));
    IO_End();
    EXPECT_EQ(std::filesystem::file_size(RunOptions.inputRecordFile), std::size(kMouseFrames) * 3034);

    // The same room again, replayed from the file; the live mouse stays where it is.
    InputTest_Reset();
    ring->MouseOverState = kMouseOverOutside;
    RunOptions.inputRecord = InputRecordMode::Playback;
    IO_Init();
    std::vector<std::string> played;
    for (size_t i = 0; i < std::size(kMouseFrames); ++i) played.push_back(Turn([] {}));
    EXPECT_EQ(played, recorded);
    std::filesystem::remove_all(folder);
}

}  // namespace
