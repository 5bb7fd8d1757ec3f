// host/gamepad/gamepad.cpp: the game-pad back-end table and the back end in use.
#include <cstring>

#include "host/gamepad/gamepad_backend.h"

namespace {

// In the order an unnamed driver tries them; null is last and cannot fail.
const HostGamepadOps* const kBackEnds[] = {&HostGamepadSdlOps, &HostGamepadNullOps};

const HostGamepadOps* Current = nullptr;

// Opens the first back end that starts when none is in use, so a list, poll or read after
// HostGamepad_Close starts one again.
const HostGamepadOps* Active() {
    if (!Current) HostGamepad_Open(nullptr, nullptr);
    return Current;
}

}  // namespace

// The old back end closes before the name is looked up, so a failed named open leaves none in use
// and HostGamepad_Driver returns "".
bool HostGamepad_Open(const char* driver, std::string* whyNot) {
    HostGamepad_Close();
    std::string reason;
    for (const HostGamepadOps* ops : kBackEnds) {
        if (driver && std::strcmp(ops->name, driver) != 0) continue;
        if (ops->open(&reason)) {
            Current = ops;
            return true;
        }
        if (driver) break;
    }
    // An empty reason with a named driver means that no table entry matched the name.
    if (whyNot) *whyNot = driver && reason.empty() ? std::string("no game-pad driver \"") + driver + "\"" : reason;
    return false;
}

void HostGamepad_Close() {
    if (Current) Current->close();
    Current = nullptr;
}

// Reads Current directly, since going through Active() would open a back end just to name it.
const char* HostGamepad_Driver() { return Current ? Current->name : ""; }

std::vector<HostGamepadInfo> HostGamepad_List() { return Active()->list(); }

void HostGamepad_Poll() { Active()->poll(); }

// The reset must come first: the SDL back end ORs button bits into out.
bool HostGamepad_ReadStandard(int32_t id, HostGamepadStandardState* out) {
    *out = HostGamepadStandardState{};
    return Active()->readStandard(id, out);
}

bool HostGamepad_ReadRaw(int32_t id, HostGamepadRawState* out) {
    *out = HostGamepadRawState{};
    return Active()->readRaw(id, out);
}

bool HostGamepad_SetRumble(int32_t id, uint16_t left, uint16_t right) { return Active()->setRumble(id, left, right); }
