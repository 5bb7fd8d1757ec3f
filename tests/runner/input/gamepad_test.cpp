// tests/runner/input/gamepad_test.cpp: game-pad slots over SDL's virtual joysticks: a virtual game
// controller in the standard slots (buttons, triggers, axes, vibration, loss), a virtual raw
// joystick in the raw slots (buttons, hats, axes, dead zones, a mapping), their connection events,
// and the game-pad built-ins.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/async_events.h"
#include "core/builtin_registry.h"
#include "core/game_header.h"
#include "host/gamepad/gamepad.h"
#include "runner/command_line.h"
#include "runner/input/gamepad.h"
#include "runner/input/gamepad_builtins.h"
#include "runner/input/gamepad_class.h"
#include "runner/input/gamepad_mapping.h"
#include "tests/core/builtin_call.h"

namespace {

using builtin_test::CallReal;
using builtin_test::Real;

// Drives the game-pad slots with SDL virtual joysticks and checks state, events and script
// functions. A test attaches a device, lets Gamepad_ScanXInput (standard slots, from 0) or
// Gamepad_EnumerateDevices (raw slots, from 4) connect it, sets virtual inputs, and calls
// Gamepad_UpdateXInput before reading the slot. Connection events and vibration calls arrive
// through callbacks that store them in file-level variables, which the tests then inspect. The raw
// and built-in fixtures extend the base one and rely on its start-up and clean-up.
struct PadEvent {
    int32_t number;
    std::string type;
    double pad;
};
std::vector<PadEvent> Events;

// Installed as the postMapEvent hook. It copies the type text into its own string, so the record
// does not depend on the pairs after the call.
void RecordEvent(int32_t number, const AsyncMapPair* pairs, int32_t count) {
    // -99 is no slot number, so an event that came without "pad_index" shows up in a comparison.
    PadEvent e{number, "", -99};
    for (int32_t i = 0; i < count; ++i) {
        if (std::string(pairs[i].key) == "event_type") e.type = pairs[i].text;
        if (std::string(pairs[i].key) == "pad_index") e.pad = pairs[i].value;
    }
    Events.push_back(e);
}

uint16_t RumbleLow = 0, RumbleHigh = 0;
int RumbleCalls = 0;
// SDL calls this through a plain function pointer, hence the file-level variables. Returning 0
// reports success to SDL.
int Rumble(void*, Uint16 low, Uint16 high) {
    RumbleLow = low;
    RumbleHigh = high;
    ++RumbleCalls;
    return 0;
}

// gp_ constants.
constexpr int32_t kFace1 = 32769, kFace2 = 32770, kShoulderL = 32773, kShoulderLB = 32775, kSelect = 32777,
                  kStart = 32778, kPadU = 32781, kPadR = 32784, kAxisLH = 32785, kAxisLV = 32786;

class GamepadSlots : public ::testing::Test {
protected:
    // The recording hook goes in and the old events are cleared before the start-up calls, so an
    // event raised during start-up would be seen. TableAfterStartUp relies on this. Resetting the
    // game header also undoes feature bits changed by an earlier test.
    void SetUp() override {
        Events.clear();
        RumbleCalls = 0;
        GameHeader_Reset();
        RunOptions.noDirectInput = false;
        Async_Hooks.postMapEvent = RecordEvent;
        Gamepad_ClearMappings();
        ASSERT_TRUE(HostGamepad_Open("sdl", nullptr));
        Gamepad_LoadXInput();
        Gamepad_CreateDInputPool();
        Gamepad_InitDirectInput();
    }
    // Index 0 is detached again and again because the remaining joysticks move down after each
    // removal. Hooks are reset last, so events raised by the shutdown still reach RecordEvent.
    void TearDown() override {
        while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
        Gamepad_Shutdown();
        Gamepad_ClearMappings();
        Async_Hooks = AsyncEventHooks{};
    }

    // A virtual game controller with SDL's default mapping (a b0 .. dpright b14, axes 0..5).
    static int AttachController() {
        // Zeroing the description leaves the callbacks other than Rumble unset.
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = 6;
        desc.nbuttons = 15;
        desc.Rumble = Rumble;
        return SDL_JoystickAttachVirtualEx(&desc);
    }
    // SDL finds a joystick by instance id only if it is already open. This opens nothing itself,
    // so it gives null until a scan or enumeration has opened the device.
    static SDL_Joystick* Opened(int index) { return SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index)); }
};

TEST_F(GamepadSlots, TableAfterStartUp) {
    EXPECT_EQ(Gamepad_SlotCount(), 12);
    for (int32_t slot = 0; slot < 12; ++slot) {
        SCOPED_TRACE(slot);
        ASSERT_NE(Gamepad_Slot(slot), nullptr);
        EXPECT_FALSE(Gamepad_Slot(slot)->IsConnected());
    }
    // Valid slots are 0 to 11; the numbers just outside both ends give null.
    EXPECT_EQ(Gamepad_Slot(12), nullptr);
    EXPECT_EQ(Gamepad_Slot(-1), nullptr);
    EXPECT_TRUE(Events.empty());
}

TEST_F(GamepadSlots, VirtualControllerReadsInTheStandardLayout) {
    const int device = AttachController();
    ASSERT_GE(device, 0) << SDL_GetError();
    // Attaching alone does not fill a slot; the scan does, and it posts the discovery event.
    Gamepad_ScanXInput();
    CGamepad* pad = Gamepad_Slot(0);
    ASSERT_TRUE(pad->IsConnected());
    EXPECT_EQ(pad->description, "Xbox 360 Controller (XInput STANDARD GAMEPAD)");
    ASSERT_EQ(Events.size(), 1u);
    EXPECT_EQ(Events[0].number, 75);
    EXPECT_EQ(Events[0].type, "gamepad discovered");
    EXPECT_EQ(Events[0].pad, 0);

    SDL_Joystick* j = Opened(device);
    ASSERT_NE(j, nullptr);
    // SDL controller button (virtual button number) -> gp_ constant.
    struct Case {
        int virtualButton;
        int32_t constant;
        int32_t slotButton;
    };
    // The three numbering schemes differ. For example, kFace1 is virtual button 0 but slot button
    // 12, and kPadU is virtual button 11 but slot button 0.
    constexpr Case kButtons[] = {
        {0, kFace1, 12}, {1, kFace2, 13}, {4, kSelect, 5}, {6, kStart, 4},
        {9, kShoulderL, 8}, {11, kPadU, 0}, {14, kPadR, 3},
    };
    for (const Case& c : kButtons) {
        SCOPED_TRACE(c.virtualButton);
        EXPECT_EQ(Gamepad_MapButton(0, c.constant), c.slotButton);
        // One update after each change gives one edge: pressed after the first, released after the
        // second. Letting go within the pass means the next button starts from a clean state.
        SDL_JoystickSetVirtualButton(j, c.virtualButton, 1);
        Gamepad_UpdateXInput();
        EXPECT_TRUE(pad->ButtonDown(Gamepad_MapButton(0, c.constant)));
        EXPECT_TRUE(pad->ButtonPressed(c.slotButton));
        SDL_JoystickSetVirtualButton(j, c.virtualButton, 0);
        Gamepad_UpdateXInput();
        EXPECT_FALSE(pad->ButtonDown(c.slotButton));
        EXPECT_TRUE(pad->ButtonReleased(c.slotButton));
    }

    // The left trigger half pulled (128 of 255) reads 0.5 and counts as down; up on the left stick
    // reads -1. SDL spreads the trigger's whole axis over 0..32767.
    SDL_JoystickSetVirtualAxis(j, 4, 1);
    SDL_JoystickSetVirtualAxis(j, 1, -32768);
    SDL_JoystickSetVirtualAxis(j, 0, 32767);
    Gamepad_UpdateXInput();
    EXPECT_EQ(pad->ButtonValue(Gamepad_MapButton(0, kShoulderLB)), 0.5f);
    EXPECT_TRUE(pad->ButtonDown(10));
    EXPECT_NEAR(pad->AxisValue(Gamepad_MapAxis(0, kAxisLV)), -1.0, 0.001);
    EXPECT_NEAR(pad->AxisValue(Gamepad_MapAxis(0, kAxisLH)), 1.0, 0.001);

    // Strengths are limited to 1 and scaled to 16 bits: 0.5 * 65535 = 32767.5 is cut to 32767, and
    // 2.0 counts as 1 and gives 65535. The first argument drives the low-frequency motor.
    pad->SetVibration(0.5f, 2.0f);
    Gamepad_UpdateXInput();
    EXPECT_GT(RumbleCalls, 0);
    EXPECT_EQ(RumbleLow, 32767);
    EXPECT_EQ(RumbleHigh, 65535);

    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
    // An update is enough to notice the loss of a standard pad; no new scan is needed.
    Gamepad_UpdateXInput();
    EXPECT_FALSE(pad->IsConnected());
    EXPECT_EQ(pad->description, "");
    // Slot button 10 is the trigger that was still half pulled, so a zero here shows that the loss
    // clears the values.
    EXPECT_EQ(pad->ButtonValue(10), 0.0f);
    ASSERT_EQ(Events.size(), 2u);
    EXPECT_EQ(Events[1].type, "gamepad lost");
    EXPECT_EQ(Events[1].pad, 0);
}

TEST_F(GamepadSlots, StandardPadsWaitForTheirFeatureBit) {
    // Every bit is set except the one with value 4, so that bit alone decides the outcome.
    GameHeader.featureBits = ~uint64_t(4);
    ASSERT_GE(AttachController(), 0);
    Gamepad_ScanXInput();
    Gamepad_UpdateXInput();
    EXPECT_FALSE(Gamepad_Slot(0)->IsConnected());
    EXPECT_TRUE(Events.empty());
    GameHeader.featureBits = ~uint64_t(0);
    // The controller has been attached all along; with the bit set, a further scan connects it.
    Gamepad_ScanXInput();
    EXPECT_TRUE(Gamepad_Slot(0)->IsConnected());
    // A restart announces every connected slot again.
    Gamepad_AnnounceConnected();
    // One event comes from the scan and the second from the announcement, though the slot's
    // connection did not change in between.
    ASSERT_EQ(Events.size(), 2u);
    EXPECT_EQ(Events[1].type, "gamepad discovered");
    EXPECT_EQ(Events[1].pad, 0);
}

// A virtual joystick SDL knows no mapping for: 12 buttons, 3 axes, one hat.
class RawSlots : public GamepadSlots {
protected:
    // Returns SDL's device index, not a slot number. The check is an EXPECT because gtest's ASSERT
    // macros can only be used in functions that return void.
    int Attach() {
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 3, 12, 1);
        EXPECT_GE(index, 0) << SDL_GetError();
        Gamepad_EnumerateDevices();
        return index;
    }
    std::string Guid(int index) {
        // 32 hex digits and the closing zero.
        char text[33];
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), text, sizeof text);
        return text;
    }
};

TEST_F(RawSlots, ButtonsHatsAndAxesWithoutAMapping) {
    const int index = Attach();
    CGamepad* pad = Gamepad_Slot(4);
    ASSERT_TRUE(pad->IsConnected());
    EXPECT_EQ(pad->description, "Virtual Joystick");
    ASSERT_EQ(Events.size(), 1u);
    EXPECT_EQ(Events[0].type, "gamepad discovered");
    EXPECT_EQ(Events[0].pad, 4);

    SDL_Joystick* j = Opened(index);
    SDL_JoystickSetVirtualButton(j, 0, 1);
    SDL_JoystickSetVirtualButton(j, 11, 1);
    SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_RIGHTUP);
    SDL_JoystickSetVirtualAxis(j, 0, 19661);   // 0.6
    SDL_JoystickSetVirtualAxis(j, 1, 3277);    // 0.1
    SDL_JoystickSetVirtualAxis(j, 2, -32768);
    Gamepad_UpdateXInput();
    // 12 buttons plus four directions for the one hat. Right-up therefore sets two of them, 12 and
    // 13.
    EXPECT_EQ(pad->ButtonCount(), 16);
    EXPECT_EQ(pad->AxisCount(), 3);
    // Raw buttons, then the hat as up, right, down, left.
    const float expected[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0};
    for (int32_t b = 0; b < 16; ++b) EXPECT_EQ(pad->ButtonValue(b), expected[b]) << b;
    // gp_ constants pass through unchanged on raw slots.
    EXPECT_EQ(Gamepad_MapButton(4, kFace1), 0);
    // The first button and axis constants become 0, so kAxisLV, one above kAxisLH, gives 1. A
    // number outside the constants, such as 40000, comes back as it is on a raw slot but becomes 0
    // on a standard one.
    EXPECT_EQ(Gamepad_MapAxis(4, kAxisLV), 1);
    EXPECT_EQ(Gamepad_MapButton(4, 40000), 40000);
    EXPECT_EQ(Gamepad_MapButton(0, 40000), 0);

    struct Case {
        float deadZone;
        int32_t axis;
        float value;
    };
    // Beyond the dead zone the rest is stretched back to the full range: (0.6 - 0.2) / (1 - 0.2) =
    // 0.5, while 0.1 lies inside and gives 0. A dead zone of 1 lets only full deflection through.
    // Adding 0x8000 to the axis number turns the sign round.
    constexpr Case kDeadZones[] = {
        {0.0f, 0, 0.6f}, {0.2f, 0, 0.5f}, {0.2f, 1, 0.0f}, {1.0f, 0, 0.0f}, {1.0f, 2, -1.0f}, {0.2f, 0x8000, -0.5f},
    };
    for (const Case& c : kDeadZones) {
        SCOPED_TRACE(testing::Message() << c.deadZone << " axis " << c.axis);
        // No update follows, so the dead zone must act when the value is read, not when the input
        // is taken in.
        pad->axisDeadZone = c.deadZone;
        EXPECT_NEAR(pad->AxisValue(c.axis), c.value, 0.001);
    }
    // Axis halves as buttons, button as axis.
    pad->axisDeadZone = 0.2f;
    // In a button number 0x1000 means an axis half. Axis 0 reads 0.5 after the dead zone and
    // counts as down; axis 1 falls inside the zone and does not.
    EXPECT_TRUE(pad->ButtonDown(0x1000 | 0));
    EXPECT_FALSE(pad->ButtonDown(0x1000 | 1));
    // 0x2000 picks the negative half, so axis 2 at -1 reads as a button value of 1.
    EXPECT_NEAR(pad->ButtonValue(0x1000 | 0x2000 | 2), 1.0, 0.001);
    // In an axis number 0x1000 means a button instead, and raw button 11 is still held.
    EXPECT_EQ(pad->AxisValue(0x1000 | 11), 1.0f);

    SDL_JoystickDetachVirtual(index);
    // Raw slots learn of the loss here by enumerating again.
    Gamepad_EnumerateDevices();
    EXPECT_FALSE(pad->IsConnected());
    ASSERT_EQ(Events.size(), 2u);
    EXPECT_EQ(Events[1].type, "gamepad lost");
    EXPECT_EQ(Events[1].pad, 4);
}

TEST_F(RawSlots, AMappingRearrangesTheSlot) {
    // The mapping has to be in the list before the slot connects, but its line needs the device's
    // GUID. So a joystick of the same shape is attached without enumerating, asked for its GUID,
    // and removed.
    const std::string line = Guid(SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 3, 12, 1)) +
                             ",Test Pad,a:b2,b:b3,leftx:a1,lefty:a0,dpup:h0.1,lefttrigger:a2,platform:Windows,";
    SDL_JoystickDetachVirtual(0);
    ASSERT_NE(Gamepad_ParseMapping(line.c_str(), line.size()), nullptr);
    const int index = Attach();
    CGamepad* pad = Gamepad_Slot(4);
    ASSERT_TRUE(pad->IsConnected());
    // The mapping's name takes the place of the device's own.
    EXPECT_EQ(pad->description, "Test Pad");
    SDL_Joystick* j = Opened(index);
    SDL_JoystickSetVirtualButton(j, 2, 1);
    SDL_JoystickSetVirtualButton(j, 0, 1);
    // Only up is bound (h0.1); left is held as well to show that the mask picks out a single
    // direction.
    SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_LEFTUP);
    SDL_JoystickSetVirtualAxis(j, 0, -32768);
    SDL_JoystickSetVirtualAxis(j, 1, 16384);
    SDL_JoystickSetVirtualAxis(j, 2, 0);
    Gamepad_UpdateXInput();
    // 17 standard buttons, then the 10 raw ones the mapping left out; 4 axes, then raw axis 2.
    EXPECT_EQ(pad->ButtonCount(), 27);
    // Raw axis 2 feeds lefttrigger, which is a button, so it still counts as left out among the
    // axes.
    EXPECT_EQ(pad->AxisCount(), 5);
    EXPECT_EQ(pad->ButtonValue(0), 1.0f);                 // a <- b2
    EXPECT_EQ(pad->ButtonValue(1), 0.0f);                 // b <- b3
    EXPECT_NEAR(pad->ButtonValue(6), 0.5, 0.01);          // lefttrigger <- (1 + a2) / 2
    EXPECT_EQ(pad->ButtonValue(12), 1.0f);                // dpup <- hat up
    EXPECT_EQ(pad->ButtonValue(17), 1.0f);                // raw b0, the first left out
    EXPECT_NEAR(pad->AxisValue(0), 0.5, 0.01);            // leftx <- a1
    EXPECT_NEAR(pad->AxisValue(1), -1.0, 0.01);           // lefty <- a0
    EXPECT_NEAR(pad->AxisValue(4), 0.0, 0.01);            // raw a2, left out as an axis
}

class GamepadBuiltins : public GamepadSlots {
protected:
    // The registry is emptied first, so the functions are registered afresh on top of slots that
    // are already set up.
    void SetUp() override {
        Builtin_FreeAll();
        GamepadSlots::SetUp();
        RegisterGamepadFunctions();
    }
    void TearDown() override {
        GamepadSlots::TearDown();
        Builtin_FreeAll();
    }
};

TEST_F(GamepadBuiltins, SlotsTuningAndRanges) {
    EXPECT_EQ(CallReal("gamepad_is_supported"), 1);
    EXPECT_EQ(CallReal("gamepad_get_device_count"), 12);
    EXPECT_EQ(CallReal("gamepad_is_connected", {Real(0)}), 0);
    EXPECT_EQ(CallReal("gamepad_get_button_threshold", {Real(3)}), 0.5);
    // 1.5 is out of range and is ignored, not limited to 1, so the dead zone stays 0. Exactly 1.0
    // is accepted. The threshold of -0.1 below is ignored in the same way and leaves 0.5.
    CallReal("gamepad_set_axis_deadzone", {Real(3), Real(1.5)});
    EXPECT_EQ(CallReal("gamepad_get_axis_deadzone", {Real(3)}), 0);
    CallReal("gamepad_set_axis_deadzone", {Real(3), Real(1.0)});
    EXPECT_EQ(CallReal("gamepad_get_axis_deadzone", {Real(3)}), 1.0);
    CallReal("gamepad_set_button_threshold", {Real(5), Real(-0.1)});
    EXPECT_EQ(CallReal("gamepad_get_button_threshold", {Real(5)}), 0.5);
    // Slot numbers outside the table leave the default result and change nothing.
    for (double slot : {-1.0, 12.0, 1e9}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(CallReal("gamepad_button_check", {Real(slot), Real(kFace1)}), 0);
        // The result is 0 here, not the 0.5 a real slot would report.
        EXPECT_EQ(CallReal("gamepad_get_button_threshold", {Real(slot)}), 0);
        CallReal("gamepad_set_vibration", {Real(slot), Real(1), Real(1)});
    }
}

TEST_F(GamepadBuiltins, ConnectedControllerThroughTheBuiltins) {
    const int device = AttachController();
    Gamepad_ScanXInput();
    // Must follow the scan, since Opened finds the joystick only once it is open.
    SDL_JoystickSetVirtualButton(Opened(device), 0, 1);
    Gamepad_UpdateXInput();
    EXPECT_EQ(CallReal("gamepad_is_connected", {Real(0)}), 1);
    EXPECT_EQ(CallReal("gamepad_button_count", {Real(0)}), 16);
    EXPECT_EQ(CallReal("gamepad_axis_count", {Real(0)}), 4);
    EXPECT_EQ(CallReal("gamepad_button_check", {Real(0), Real(kFace1)}), 1);
    // Still true because only one update has run since the button went down.
    EXPECT_EQ(CallReal("gamepad_button_check_pressed", {Real(0), Real(kFace1)}), 1);
    EXPECT_EQ(CallReal("gamepad_button_check", {Real(0), Real(kFace2)}), 0);
    RValue description = builtin_test::Call("gamepad_get_description", {Real(0)});
    // Compare the text before freeing the value that holds it.
    EXPECT_STREQ(RValue_StringText(&description), "Xbox 360 Controller (XInput STANDARD GAMEPAD)");
    RValue_FreeIfNeeded(&description);
}

TEST_F(GamepadBuiltins, MappingsAddedByScriptComeFirst) {
    RValue line = builtin_test::Text("00112233445566778899aabbccddeeff,Scripted,a:b1,dpup:h0.1,leftx:a3,platform:Linux,");
    builtin_test::Call("gamepad_add_hardware_mapping_from_string", {line});
    RValue_FreeIfNeeded(&line);
    RValue text = builtin_test::Call("gamepad_get_hardware_mappings");
    // Copied into a std::string so that it outlives the value freed on the next line.
    const std::string all = RValue_StringText(&text);
    RValue_FreeIfNeeded(&text);
    // The script's line heads the text, ahead of mappings already there, and its platform is
    // written back in lower case.
    EXPECT_EQ(all.substr(0, all.find('\n') + 1),
              "00112233445566778899aabbccddeeff,Scripted,platform:linux,a:b1,dpup:h0.1,leftx:a3,\n");
    // The test never added this line, so adding one by script keeps the mappings the program
    // brings itself.
    EXPECT_NE(all.find("6d0419c2000000000000504944564944,Logitech F710 Gamepad,platform:Windows,"), std::string::npos);
}

}  // namespace
