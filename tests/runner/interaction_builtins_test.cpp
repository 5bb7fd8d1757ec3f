// tests/runner/interaction_builtins_test.cpp: the interaction family: its ids in both room modes,
// the key and button checks against the event passes of the same frame, their rules for the
// special numbers, the runner's own synthetic keys and Num Lock, and the waits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "host/system/system.h"
#include "host/window/window.h"
#include "host/window/window_messages.h"
#include "runner/input/input_builtins.h"
#include "runner/interaction_builtins.h"
#include "runner/main_window.h"
#include "tests/core/builtin_call.h"
#include "tests/runner/frame_fixture.h"
#include "tests/runner/input/input_reset.h"
#include "core/event_context.h"
#include "world/event.h"

namespace {

using builtin_test::CallReal;
using world_test::Behaviour;
using world_test::Def;
using builtin_test::Real;

int IdOf(const char* name) {
    int id = -1;
    return Builtin_ResolveName(name, &id) ? id : -1;
}

TEST(InteractionRegistration, IdsFollowTheFamilyOrderInBothRoomModes) {
    struct Case {
        bool layerMode;
        std::vector<std::pair<const char*, int>> ids;  // -1: not registered
    };
    const Case kCases[] = {
        {false,
         {{"splash_set_caption", 0}, {"show_image", 16}, {"show_message", 19}, {"highscore_show", 26},
          {"show_message_ext", 39}, {"get_integer", 53}, {"keyboard_get_numlock", 65}, {"keyboard_check", 72},
          {"mouse_wheel_down", 80}, {"keyboard_virtual_show", -1}, {"joystick_exists", 81}, {"joystick_pov", 94},
          {"keyboard_clear", 95}, {"keyboard_wait", 100}, {"F_GPIO_Set_Function", 107}}},
        {true,
         {{"mouse_wheel_down", 80}, {"keyboard_virtual_show", 81}, {"keyboard_virtual_height", 84},
          {"joystick_exists", -1}, {"keyboard_clear", 85}, {"F_GPIO_Set_Function", 97}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.layerMode);
        Builtin_FreeAll();
        LayerMode = c.layerMode;
        Window_State.caption = "old";
        RegisterInteractionFunctions();
        EXPECT_EQ(Window_State.caption, "Made with Lumora: Atelox");
        for (const auto& [name, id] : c.ids) EXPECT_EQ(IdOf(name), id) << name;
        const char* name = nullptr;
        BuiltinRoutine routine = nullptr;
        int argc = 0, flag = 0;
        Builtin_GetInfo(IdOf("splash_show_text"), &name, &routine, &argc, &flag);
        EXPECT_EQ(flag, 1);
        Builtin_GetInfo(IdOf("show_info"), &name, &routine, &argc, &flag);
        EXPECT_EQ(flag, 0);
    }
    Builtin_FreeAll();
    LayerMode = false;
    Window_State = WindowStateData{};
}

// ---- Checks against the event passes ----------------------------------------------------------

class InteractionInput : public FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        InputTest_Reset();
        Builtin_FreeAll();
        RegisterInteractionFunctions();
    }
    void TearDown() override {
        Builtin_FreeAll();
        InputTest_Reset();
        Window_State = WindowStateData{};
        FrameFixture::TearDown();
    }
};

// Each event that the passes run for key 65 and the left button, with the built-in that must agree.
struct Pairing {
    int32_t type, number;
    const char* builtin;
    int32_t argument;
};
constexpr Pairing kPairings[] = {
    {kEventKeyboard, 65, "keyboard_check", 65},
    {kEventKeyPress, 65, "keyboard_check_pressed", 65},
    {kEventKeyRelease, 65, "keyboard_check_released", 65},
    {kEventMouse, 50, "mouse_check_button", 1},           // global left button
    {kEventMouse, 53, "mouse_check_button_pressed", 1},   // global left pressed
    {kEventMouse, 56, "mouse_check_button_released", 1},  // global left released
};

TEST_F(InteractionInput, ChecksSeeTheFrameStateTheEventPassesSee) {
    std::vector<FormEvent> events;
    for (const Pairing& p : kPairings) events.push_back({uint32_t(p.type), uint32_t(p.number), 0});
    LoadObjects({Def("watcher", -1, events)});
    Make(0);
    // In each event the matching built-in is asked; the log holds what it said.
    std::string log;
    Behaviour[0] = [&log](CInstance*, CInstance*) {
        for (const Pairing& p : kPairings) {
            if (EventContext.type != p.type || EventContext.number != p.number) continue;
            log += std::string(p.builtin) + "=" + std::to_string(int(CallReal(p.builtin, {Real(p.argument)}))) + " ";
        }
    };
    const struct {
        std::function<void()> messages;
        const char* log;
    } kFrames[] = {
        {[] { IO_OnKeyDown(65, 0, false); IO_OnMouseDown(1, 5, 5); },
         "keyboard_check=1 keyboard_check_pressed=1 mouse_check_button=1 mouse_check_button_pressed=1 "},
        {[] {}, "keyboard_check=1 mouse_check_button=1 "},
        {[] { IO_OnKeyUp(65, 0); IO_OnMouseUp(1, 5, 5); },
         "keyboard_check_released=1 mouse_check_button_released=1 "},
        // Down and up between two frames: the key pass runs for the press though the key is not held.
        {[] { IO_OnKeyDown(65, 0, false); IO_OnKeyUp(65, 0); },
         "keyboard_check=0 keyboard_check_pressed=1 keyboard_check_released=1 "},
        {[] {}, ""},
    };
    for (size_t f = 0; f < std::size(kFrames); ++f) {
        SCOPED_TRACE(f);
        log.clear();
        kFrames[f].messages();
        IO_CopyPointers();
        Runner_DoFrame();
        EXPECT_EQ(log, kFrames[f].log);
        // Until the next frame a built-in that answers 1 answered so in its event.
        for (const Pairing& p : kPairings) {
            if (CallReal(p.builtin, {Real(p.argument)}) == 1) {
                EXPECT_NE(log.find(std::string(p.builtin) + "=1 "), std::string::npos) << p.builtin;
            }
        }
    }
}

TEST_F(InteractionInput, SpecialKeyAndButtonNumbers) {
    IO_StartFrame();
    EXPECT_EQ(CallReal("keyboard_check", {Real(0)}), 1);
    EXPECT_EQ(CallReal("keyboard_check", {Real(1)}), 0);
    EXPECT_EQ(CallReal("mouse_check_button_pressed", {Real(0)}), 1);

    IO_OnKeyDown(200, 0, false);
    IO_OnMouseDown(2, 0, 0);
    IO_StartFrame();
    struct Case {
        const char* builtin;
        double argument, expected;
    };
    const Case kCases[] = {
        {"keyboard_check", 0, 0},          {"keyboard_check", 1, 1},
        {"keyboard_check", 200, 1},        {"keyboard_check", 300, 0},
        {"keyboard_check_pressed", 1, 1},  {"keyboard_check_pressed", 300, 0},
        {"keyboard_check_released", 0, 1}, {"mouse_check_button", -1, 1},
        {"mouse_check_button", 0, 0},      {"mouse_check_button", 2, 1},
        {"mouse_check_button", 1, 0},      {"mouse_check_button", 4, 0},
        {"mouse_check_button_pressed", -1, 1},
    };
    for (const Case& c : kCases) EXPECT_EQ(CallReal(c.builtin, {Real(c.argument)}), c.expected) << c.builtin << "(" << c.argument << ")";

    // A clear of every button reaches frame and live state.
    builtin_test::Call("mouse_clear", {Real(-1)});
    EXPECT_EQ(CallReal("mouse_check_button", {Real(0)}), 1);
    IO_StartFrame();
    EXPECT_EQ(CallReal("mouse_check_button", {Real(2)}), 0);
}

TEST_F(InteractionInput, SyntheticKeysActOnTheRunnersOwnState) {
    RunnerHeadless = true;
    CreateMainWindow(320, 240);
    ASSERT_NE(Window_State.window, nullptr);
    Platform_ProcessMessages();

    builtin_test::Call("keyboard_key_press", {Real(65 + 256)});  // read as a byte
    EXPECT_EQ(CallReal("keyboard_check_direct", {Real(65)}), 1);
    EXPECT_EQ(CallReal("keyboard_check", {Real(65)}), 0);  // the frame has not seen it yet
    IO_StartFrame();
    EXPECT_EQ(CallReal("keyboard_check_pressed", {Real(65)}), 1);
    builtin_test::Call("keyboard_key_release", {Real(65)});
    EXPECT_EQ(CallReal("keyboard_check_direct", {Real(65)}), 0);

    // Num Lock: a press only when the state differs; a real key-down message flips it too.
    HostWindow_SetNumLock(Window_State.window, true);
    EXPECT_EQ(CallReal("keyboard_get_numlock"), 1);
    IO_StartFrame();
    builtin_test::Call("keyboard_set_numlock", {Real(1)});
    IO_StartFrame();
    EXPECT_EQ(CallReal("keyboard_check_pressed", {Real(kVkNumLock)}), 0);
    builtin_test::Call("keyboard_set_numlock", {Real(0)});
    EXPECT_EQ(CallReal("keyboard_get_numlock"), 0);
    IO_StartFrame();
    EXPECT_EQ(CallReal("keyboard_check_pressed", {Real(kVkNumLock)}), 1);
    HostWindow_PostMessage(Window_State.window, kMsgKeyDown, kVkNumLock, 1);
    Platform_ProcessMessages();
    EXPECT_TRUE(HostWindow_GetNumLock(Window_State.window));
    EXPECT_EQ(CallReal("keyboard_get_numlock"), 0);  // on, but held
    Window_Destroy();
}

// ---- The waits --------------------------------------------------------------------------------

// The fake sleep delivers what the player does while the script waits.
std::function<void()> DuringSleep;
int SleepCount = 0;
int64_t FakeRead() { return 0; }
void FakeSleep(int64_t) {
    ++SleepCount;
    if (DuringSleep) DuringSleep();
}

class InteractionWait : public InteractionInput {
protected:
    void SetUp() override {
        InteractionInput::SetUp();
        RunnerHeadless = true;
        CreateMainWindow(320, 240);
        ASSERT_NE(Window_State.window, nullptr);
        Platform_ProcessMessages();
        SleepCount = 0;
        SystemClock_SetSource(FakeRead, FakeSleep);
    }
    void TearDown() override {
        SystemClock_SetSource(nullptr, nullptr);
        DuringSleep = nullptr;
        Window_Destroy();
        InteractionInput::TearDown();
    }
};

TEST_F(InteractionWait, KeyboardWaitReturnsOnAKeyDownMessage) {
    IO_OnKeyDown(40, 0, false);
    IO_StartFrame();
    DuringSleep = [] {
        if (SleepCount == 3) HostWindow_PostMessage(Window_State.window, kMsgKeyDown, 66, 1);
    };
    builtin_test::Call("keyboard_wait");
    EXPECT_EQ(SleepCount, 3);
    EXPECT_EQ(IO_LiveState.lastKey, 66);
    EXPECT_EQ(IO_FrameState.lastKey, 0);  // the frame learns of it at the next poll
    EXPECT_TRUE(MainLoop.running);
}

TEST_F(InteractionWait, WaitsReturnWhenTheGameIsAskedToQuit) {
    for (const char* wait : {"keyboard_wait", "mouse_wait"}) {
        SCOPED_TRACE(wait);
        MainLoop.running = true;
        MainLoop.quitMessage = false;
        SleepCount = 0;
        // The player closes the window while the game waits.
        DuringSleep = [] {
            if (SleepCount == 2) HostWindow_PostMessage(Window_State.window, kMsgClose, 0, 0);
        };
        builtin_test::Call(wait);
        EXPECT_EQ(SleepCount, 2);
        EXPECT_TRUE(MainLoop.quitMessage);
        EXPECT_FALSE(MainLoop.running);
    }
}

TEST_F(InteractionWait, MouseWaitReturnsOnAButtonDownMessage) {
    IO_OnMouseDown(1, 0, 0);
    IO_StartFrame();
    DuringSleep = [] { HostWindow_PostMessage(Window_State.window, kMsgRButtonDown, 0, 0); };
    builtin_test::Call("mouse_wait");
    EXPECT_EQ(SleepCount, 1);
    EXPECT_EQ(IO_LiveState.mouseLastButton, 2);
}

}  // namespace
