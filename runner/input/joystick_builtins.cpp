// runner/input/joystick_builtins.cpp: the legacy joystick built-ins: the two joysticks' capabilities,
// buttons, axes, point of view and direction, read through the joystick host layer.
#include "core/argument_fetch.h"
#include "core/rvalue.h"
#include "host/gamepad/joystick.h"
#include "runner/input/input_builtins.h"

namespace {

// The thresholds of the direction: below is left or up, above is right or down.
constexpr uint32_t kDirectionLow = 20000, kDirectionHigh = 44000;
// The same value a centred stick gives in Joystick_Direction (96 + 3 + 2 = 101), so a caller
// cannot tell a joystick that does not answer from one at rest.
constexpr int32_t kDirectionNone = 101;

// Joystick id 2 is the second; every other id is the first.
int Index(RValue* args) { return Argument_GetInt32(args, 0) == 2 ? 1 : 0; }

// The count is tested first, so args is not read when the script passed nothing.
bool Caps(int argc, RValue* args, HostJoystickCaps* caps) { return argc >= 1 && HostJoystick_GetCaps(Index(args), caps); }

// The position of one axis (0 X .. 5 V) as about -1..1; 0 when the joystick does not answer.
void Axis(RValue* result, int argc, RValue* args, int axis) {
    // With no argument the result is left exactly as the caller handed it in.
    if (argc < 1) return;
    HostJoystickState state;
    const bool read = HostJoystick_GetState(Index(args), &state);
    // Raw 0 gives -1, 32767 gives 0 and 65534 gives 1; 65535 lands just above 1. The axes are used
    // only after a successful read.
    RValue_SetReal(result, read ? state.axes[axis] / 32767.0 - 1.0 : 0.0);
}

}  // namespace

int32_t Joystick_Direction(int32_t id) {
    HostJoystickState state;
    if (!HostJoystick_GetState(id == 2 ? 1 : 0, &state)) return kDirectionNone;
    const uint32_t x = state.axes[0], y = state.axes[1];
    // Both comparisons are strict, so a reading of exactly 20000 or 44000 still counts as the
    // middle.
    const int32_t row = y < kDirectionLow ? 6 : y > kDirectionHigh ? 0 : 3;
    const int32_t column = x < kDirectionLow ? 1 : x > kDirectionHigh ? 3 : 2;
    // The row moves the code by three and the column by one, giving 97 to 105: up and left is 96 +
    // 6 + 1 = 103, down and right is 96 + 0 + 3 = 99.
    return 96 + row + column;
}

void F_JoystickExists(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    HostJoystickState state;
    // Existence means that the state can be read right now; the capabilities are not consulted.
    RValue_SetReal(result, HostJoystick_GetState(Index(args), &state) ? 1 : 0);
}

void F_JoystickDirection(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    // The raw id is passed on because Joystick_Direction maps it itself. Passing Index's 0 or 1
    // instead would select the first joystick for both.
    RValue_SetReal(result, Joystick_Direction(Argument_GetInt32(args, 0)));
}

void F_JoystickName(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    HostJoystickCaps caps;
    if (argc < 1) return;
    Caps(argc, args, &caps);
    RValue_SetString(result, caps.name.c_str());
}

void F_JoystickAxes(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    HostJoystickCaps caps;
    if (argc < 1) return;
    Caps(argc, args, &caps);
    RValue_SetReal(result, caps.axes);
}

void F_JoystickButtons(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    HostJoystickCaps caps;
    if (argc < 1) return;
    Caps(argc, args, &caps);
    RValue_SetReal(result, caps.buttons);
}

// Only the point-of-view capability itself counts.
void F_JoystickHasPov(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    HostJoystickCaps caps;
    if (argc < 1) return;
    Caps(argc, args, &caps);
    RValue_SetReal(result, caps.hasPov ? 1 : 0);
}

void F_JoystickCheckButton(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) return;
    const int32_t n = Argument_GetInt32(args, 1);
    HostJoystickState state;
    // The range test comes first and keeps the shift within 0 to 31. Button 1 is bit 0, so a mask
    // of 4 reports button 3 as held.
    const bool held = n >= 1 && n <= 32 && HostJoystick_GetState(Index(args), &state) && (state.buttons >> (n - 1) & 1);
    RValue_SetReal(result, held ? 1 : 0);
}

// The six position routines differ only in this constant. Axis does not check it, so it must stay
// within 0 to 5.
void F_JoystickXpos(RValue* result, CInstance*, CInstance*, int argc, RValue* args) { Axis(result, argc, args, 0); }
void F_JoystickYpos(RValue* result, CInstance*, CInstance*, int argc, RValue* args) { Axis(result, argc, args, 1); }
void F_JoystickZpos(RValue* result, CInstance*, CInstance*, int argc, RValue* args) { Axis(result, argc, args, 2); }
void F_JoystickRpos(RValue* result, CInstance*, CInstance*, int argc, RValue* args) { Axis(result, argc, args, 3); }
void F_JoystickUpos(RValue* result, CInstance*, CInstance*, int argc, RValue* args) { Axis(result, argc, args, 4); }
void F_JoystickVpos(RValue* result, CInstance*, CInstance*, int argc, RValue* args) { Axis(result, argc, args, 5); }

void F_JoystickPov(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    HostJoystickState state;
    const bool read = HostJoystick_GetState(Index(args), &state);
    const double degrees = state.pov / 100.0;
    // 9000 becomes 90, and exactly 36000 still passes as 360. A larger reading such as 65535
    // (655.35) answers -1, the same as a joystick that was not read.
    RValue_SetReal(result, read && degrees <= 360.0 ? degrees : -1.0);
}
