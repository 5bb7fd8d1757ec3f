// host/gamepad/gamepad_null.cpp: the null game pads: none until a test plugs one in.
#include <algorithm>

#include "host/gamepad/gamepad_backend.h"

namespace {

// Keeps game pads in memory for tests, which plug them in, set their state and look at the rumble
// last asked for. The HostGamepad_Null functions change Pads directly, while the table's functions
// answer from the same list, so a new state shows at the next read without a poll. Pads stay in
// the order they were plugged in.
struct NullPad {
    HostGamepadInfo info;
    HostGamepadStandardState standard;
    HostGamepadRawState raw;
    uint16_t rumbleLeft = 0, rumbleRight = 0;
    bool rumbled = false;
};
std::vector<NullPad> Pads;
// HostGamepad_NullReset leaves this counter alone, so an id from before a reset never matches a
// later pad.
int32_t NextId = 0;

// The pointer goes into Pads, so it holds only until a pad is plugged or unplugged.
NullPad* Find(int32_t id) {
    for (NullPad& p : Pads)
        if (p.info.id == id) return &p;
    return nullptr;
}

bool Open(std::string*) { return true; }
// Pads outlive a close, so a test may plug them in before HostGamepad_Open.
void Close() {}

std::vector<HostGamepadInfo> List() {
    std::vector<HostGamepadInfo> out;
    for (const NullPad& p : Pads) out.push_back(p.info);
    return out;
}

void Poll() {}

bool ReadStandard(int32_t id, HostGamepadStandardState* out) {
    const NullPad* p = Find(id);
    if (!p || !p->info.standard) return false;
    *out = p->standard;
    return true;
}

bool ReadRaw(int32_t id, HostGamepadRawState* out) {
    const NullPad* p = Find(id);
    if (!p || p->info.standard) return false;
    *out = p->raw;
    return true;
}

bool SetRumble(int32_t id, uint16_t left, uint16_t right) {
    NullPad* p = Find(id);
    if (!p) return false;
    p->rumbleLeft = left;
    p->rumbleRight = right;
    p->rumbled = true;
    return true;
}

}  // namespace

const HostGamepadOps HostGamepadNullOps = {"null", Open, Close, List, Poll, ReadStandard, ReadRaw, SetRumble};

int32_t HostGamepad_NullPlug(const HostGamepadInfo& info) {
    NullPad pad;
    pad.info = info;
    pad.info.id = NextId++;
    // Keeps the counts within the raw state's arrays: 200 buttons become 128, and -1 becomes 0.
    pad.info.buttons = std::clamp(pad.info.buttons, 0, kHostGamepadMaxButtons);
    pad.info.axes = std::clamp(pad.info.axes, 0, kHostGamepadMaxAxes);
    pad.info.hats = std::clamp(pad.info.hats, 0, kHostGamepadMaxHats);
    Pads.push_back(pad);
    return pad.info.id;
}

void HostGamepad_NullUnplug(int32_t id) {
    std::erase_if(Pads, [id](const NullPad& p) { return p.info.id == id; });
}

void HostGamepad_NullSetStandard(int32_t id, const HostGamepadStandardState& state) {
    if (NullPad* p = Find(id)) p->standard = state;
}

void HostGamepad_NullSetRaw(int32_t id, const HostGamepadRawState& state) {
    if (NullPad* p = Find(id)) p->raw = state;
}

bool HostGamepad_NullRumble(int32_t id, uint16_t* left, uint16_t* right) {
    const NullPad* p = Find(id);
    // The flag tells a request for strengths 0, 0 from no request at all.
    if (!p || !p->rumbled) return false;
    *left = p->rumbleLeft;
    *right = p->rumbleRight;
    return true;
}

void HostGamepad_NullReset() { Pads.clear(); }
