// host/gamepad/joystick_backend.h: what a joystick back end provides. For host/gamepad only.
#pragma once

#include <string>

#include "host/gamepad/joystick.h"

struct HostJoystickOps {
    const char* name;
    bool (*open)(std::string* whyNot);
    void (*close)();
    bool (*getCaps)(int index, HostJoystickCaps* out);
    bool (*getState)(int index, HostJoystickState* out);
};

extern const HostJoystickOps HostJoystickSdlOps;
extern const HostJoystickOps HostJoystickNullOps;
