// host/gamepad/joystick.cpp: the joystick back-end table and the back end in use.
#include <cstring>

#include "host/gamepad/joystick_backend.h"

namespace {

// In the order an unnamed driver tries them; null is last and cannot fail.
const HostJoystickOps* const kBackEnds[] = {&HostJoystickSdlOps, &HostJoystickNullOps};

const HostJoystickOps* Current = nullptr;

const HostJoystickOps* Active() {
    if (!Current) HostJoystick_Open(nullptr, nullptr);
    return Current;
}

bool ValidIndex(int index) { return index == 0 || index == 1; }

}  // namespace

bool HostJoystick_Open(const char* driver, std::string* whyNot) {
    HostJoystick_Close();
    std::string reason;
    for (const HostJoystickOps* ops : kBackEnds) {
        if (driver && std::strcmp(ops->name, driver) != 0) continue;
        if (ops->open(&reason)) {
            Current = ops;
            return true;
        }
        if (driver) break;
    }
    if (whyNot) *whyNot = driver && reason.empty() ? std::string("no joystick driver \"") + driver + "\"" : reason;
    return false;
}

void HostJoystick_Close() {
    if (Current) Current->close();
    Current = nullptr;
}

bool HostJoystick_GetCaps(int index, HostJoystickCaps* out) {
    *out = HostJoystickCaps{};
    return ValidIndex(index) && Active()->getCaps(index, out);
}

bool HostJoystick_GetState(int index, HostJoystickState* out) {
    *out = HostJoystickState{};
    return ValidIndex(index) && Active()->getState(index, out);
}
