// tests/runner/input/joystick_builtins_test.cpp: the joystick built-ins: what they answer with no device
// (SDL's list and the null back end's), and a null joystick's axes, buttons, hat and direction.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/builtin_registry.h"
#include "graphics/projection.h"
#include "host/gamepad/joystick.h"
#include "runner/interaction_builtins.h"
#include "tests/core/builtin_call.h"

namespace {

using builtin_test::CallReal;
using builtin_test::Real;

// The text is copied into a std::string before the value is freed, so nothing here points into the
// released value. A null text counts as an empty name.
std::string Name(double id) {
    RValue r = builtin_test::Call("joystick_name", {Real(id)});
    EXPECT_EQ(r.Kind(), kKindString);
    std::string text = RValue_StringText(&r) ? RValue_StringText(&r) : "";
    RValue_FreeIfNeeded(&r);
    return text;
}

// Both null slots belong to the back end rather than to the fixture, so teardown empties them
// before closing it; a pad set by one test would otherwise be open to the next.
class JoystickBuiltins : public ::testing::Test {
protected:
    void SetUp() override {
        LayerMode = false;
        Builtin_FreeAll();
        RegisterInteractionFunctions();
        // A failed ASSERT in SetUp keeps the test body from running without its back end.
        ASSERT_TRUE(HostJoystick_Open("null", nullptr));
    }
    void TearDown() override {
        HostJoystick_SetNull(0, nullptr, nullptr);
        HostJoystick_SetNull(1, nullptr, nullptr);
        HostJoystick_Close();
        Builtin_FreeAll();
    }
    // Every built-in's answer for a joystick that does not answer.
    static void ExpectFailureResults(double id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(CallReal("joystick_exists", {Real(id)}), 0);
        EXPECT_EQ(Name(id), "");
        EXPECT_EQ(CallReal("joystick_axes", {Real(id)}), 0);
        EXPECT_EQ(CallReal("joystick_buttons", {Real(id)}), 0);
        EXPECT_EQ(CallReal("joystick_has_pov", {Real(id)}), 0);
        EXPECT_EQ(CallReal("joystick_check_button", {Real(id), Real(1)}), 0);
        for (const char* axis : {"joystick_xpos", "joystick_ypos", "joystick_zpos", "joystick_rpos", "joystick_upos",
                                 "joystick_vpos"})
            EXPECT_EQ(CallReal(axis, {Real(id)}), 0) << axis;
        // Two answers are not 0 on failure: the hat gives -1, and the direction gives 101, the
        // same code as a stick at rest.
        EXPECT_EQ(CallReal("joystick_pov", {Real(id)}), -1);
        EXPECT_EQ(CallReal("joystick_direction", {Real(id)}), 101);
    }
};

TEST_F(JoystickBuiltins, NoDeviceGivesTheFailureResults) {
    ExpectFailureResults(1);
    ExpectFailureResults(2);
    // SDL with no joystick plugged in answers the same.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string why;
    // The null back end's checks have already run by here; a machine where SDL cannot start skips
    // the rest instead of failing.
    if (!HostJoystick_Open("sdl", &why)) GTEST_SKIP() << "SDL joysticks cannot start here: " << why;
    if (CallReal("joystick_exists", {Real(1)}) == 1) GTEST_SKIP() << "a joystick is plugged in";
    ExpectFailureResults(1);
}

TEST_F(JoystickBuiltins, ANullJoystickIsReadInTheLegacyNumbers) {
    HostJoystickCaps caps;
    caps.name = "Pad";
    caps.axes = 4;
    caps.buttons = 10;
    caps.hasPov = true;
    HostJoystickState state;
    // Raw axes run from 0 to 65535. Axis 0 is at its low end and axis 1 at its high end; the
    // others keep their defaults.
    state.axes[0] = 0;
    state.axes[1] = 65535;
    // Bit n is button n + 1, so buttons 3 and 32 are held.
    state.buttons = 1u << 2 | 1u << 31;
    state.pov = 9000;
    HostJoystick_SetNull(1, &caps, &state);  // joystick id 2
    ExpectFailureResults(1);                 // every id but 2 is the first

    EXPECT_EQ(CallReal("joystick_exists", {Real(2)}), 1);
    EXPECT_EQ(Name(2), "Pad");
    EXPECT_EQ(CallReal("joystick_axes", {Real(2)}), 4);
    EXPECT_EQ(CallReal("joystick_buttons", {Real(2)}), 10);
    EXPECT_EQ(CallReal("joystick_has_pov", {Real(2)}), 1);
    EXPECT_EQ(CallReal("joystick_xpos", {Real(2)}), -1.0);
    // 65535 lies one step past twice the centre, so the result is about 1.00003, not 1.
    EXPECT_DOUBLE_EQ(CallReal("joystick_ypos", {Real(2)}), 65535 / 32767.0 - 1.0);
    EXPECT_EQ(CallReal("joystick_zpos", {Real(2)}), 0.0);  // the centre, 32767
    EXPECT_EQ(CallReal("joystick_pov", {Real(2)}), 90);
    struct Button {
        double n, held;
    };
    // Button 32 is held although the caps name only 10 buttons: the count does not limit the
    // check. Numbers 0 and 33 fall outside the 32 bits and read as not held.
    for (const Button& b : {Button{3, 1}, Button{1, 0}, Button{32, 1}, Button{33, 0}, Button{0, 0}})
        EXPECT_EQ(CallReal("joystick_check_button", {Real(2), Real(b.n)}), b.held) << b.n;
    EXPECT_EQ(CallReal("joystick_direction", {Real(2)}), 97);  // left and down

    struct Direction {
        uint32_t x, y;
        double code;
    };
    // The codes are 101 at rest, plus or minus 1 for right or left and 3 for up or down: left and
    // down is 101 - 1 - 3 = 97. The last two rows pin the thresholds: x must be below 20000 for
    // left, y above 44000 for down.
    const Direction kDirections[] = {{32767, 32767, 101}, {0, 0, 103}, {32767, 0, 104}, {65535, 0, 105},
                                     {65535, 32767, 102}, {19999, 44001, 97}, {20000, 44000, 101}};
    for (const Direction& d : kDirections) {
        state.axes[0] = d.x;
        state.axes[1] = d.y;
        state.pov = kHostJoystickPovCentred;
        // Slot 0 is joystick id 1, which had no device in the checks above.
        HostJoystick_SetNull(0, &caps, &state);
        EXPECT_EQ(CallReal("joystick_direction", {Real(1)}), d.code) << d.x << ", " << d.y;
        EXPECT_EQ(CallReal("joystick_pov", {Real(1)}), -1);
    }
}

}  // namespace
