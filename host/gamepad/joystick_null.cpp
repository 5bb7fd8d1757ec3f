// host/gamepad/joystick_null.cpp: the null joysticks: none until a test plugs one in.
#include "host/gamepad/joystick_backend.h"

namespace {

// Holds two joysticks that tests describe through HostJoystick_SetNull and that the table's
// functions copy out on request. Opening or closing the back end leaves them as they were.
struct NullJoystick {
    bool present = false;
    HostJoystickCaps caps;
    HostJoystickState state;
};
NullJoystick Joysticks[2];

bool Open(std::string*) { return true; }
void Close() {}

bool GetCaps(int index, HostJoystickCaps* out) {
    // The index is used unchecked here; joystick.cpp lets only 0 and 1 through.
    if (!Joysticks[index].present) return false;
    *out = Joysticks[index].caps;
    return true;
}

bool GetState(int index, HostJoystickState* out) {
    if (!Joysticks[index].present) return false;
    *out = Joysticks[index].state;
    return true;
}

}  // namespace

const HostJoystickOps HostJoystickNullOps = {"null", Open, Close, GetCaps, GetState};

void HostJoystick_SetNull(int index, const HostJoystickCaps* caps, const HostJoystickState* state) {
    if (index != 0 && index != 1) return;
    NullJoystick& j = Joysticks[index];
    j.present = caps != nullptr;
    j.caps = caps ? *caps : HostJoystickCaps{};
    // Without a state the joystick rests at the defaults, with axes at 32767 and pov at 65535.
    j.state = state ? *state : HostJoystickState{};
}
