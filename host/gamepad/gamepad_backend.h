// host/gamepad/gamepad_backend.h: what a game-pad back end provides. For host/gamepad only.
#pragma once

#include <string>
#include <vector>

#include "host/gamepad/gamepad.h"

// The function table through which gamepad.cpp reaches a back end. It becomes current only once
// open returns true, and both read functions receive an out already reset to its defaults.
struct HostGamepadOps {
    const char* name;
    bool (*open)(std::string* whyNot);
    void (*close)();
    std::vector<HostGamepadInfo> (*list)();
    void (*poll)();
    bool (*readStandard)(int32_t id, HostGamepadStandardState* out);
    bool (*readRaw)(int32_t id, HostGamepadRawState* out);
    bool (*setRumble)(int32_t id, uint16_t left, uint16_t right);
};

extern const HostGamepadOps HostGamepadSdlOps;
extern const HostGamepadOps HostGamepadNullOps;
