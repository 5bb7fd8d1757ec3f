// runner/input/gamepad.cpp: the standard pads and raw controllers behind the slots, read through the
// game-pad host layer.
#include "runner/input/gamepad.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/frame_hooks.h"
#include "core/game_header.h"
#include "host/gamepad/gamepad.h"
#include "runner/command_line.h"
#include "runner/input/gamepad_class.h"
#include "runner/input/gamepad_mapping.h"

namespace {

// A raw controller the host lists.
struct DInputDevice {
    // Key for reading the controller and for matching it between enumerations; -1 also marks an
    // old entry that a fresh one has taken over.
    int32_t hostId = -1;
    uint8_t guid[16] = {};
    std::string instanceName, description;
    CGamepad* slot = nullptr;                   // from the free stack; null when none was left
    const GamepadMapping* mapping = nullptr;    // owned by the mapping list, which never shrinks
    // Sizes of the raw state: the value vectors are made to these counts, and BindingValue checks
    // binding indices against them.
    int32_t buttons = 0, axes = 0, hats = 0;
};

// The pads are owned by standard and raw alone. The slot table, freeStack and each device's slot
// borrow them, so those pointers must be dropped whenever the pads are replaced or freed.
struct GamepadModule {
    // Set by Gamepad_LoadXInput; while it is false, scans, enumerations and per-frame reads return
    // at once.
    bool hostOpen = false;
    bool warned = false;
    std::unique_ptr<CGamepad> standard[kGamepadStandardSlots];
    int32_t standardDevice[kGamepadStandardSlots] = {-1, -1, -1, -1};  // host ids
    std::unique_ptr<CGamepad> raw[kGamepadRawSlots];
    std::vector<CGamepad*> freeStack;  // its back is the top
    std::vector<DInputDevice> devices;  // newest first
};
GamepadModule Module;

// The standard pads are read only when the game header asks for them (feature bit 2).
bool StandardPadsEnabled() { return Module.hostOpen && (GameHeader.featureBits & 4) != 0; }

// Each standard pad gets this text on connection, whatever name the host lists for it.
constexpr const char* kStandardDescription = "Xbox 360 Controller (XInput STANDARD GAMEPAD)";

// "gp_face1" .. "gp_padr" on a standard slot and on a raw slot.
struct ButtonMapRow {
    int32_t standard, raw;
};
// Indexed by constant - kGamepadConstantBase - 1, so the rows must stay in the order of the
// constants. Constant 32769 is row 0: button 12 on a standard slot, button 0 on a raw one.
constexpr ButtonMapRow kButtonMap[] = {
    {12, 0}, {13, 1}, {14, 2}, {15, 3}, {8, 4},  {9, 5},  {10, 6}, {11, 7},
    {5, 8},  {4, 9},  {6, 10}, {7, 11}, {0, 12}, {1, 13}, {2, 14}, {3, 15},
};
// The axis constants follow the 16 button ones directly: 32768 + 1 + 16 = 32785. Adding a button
// row moves them all.
constexpr int32_t kFirstAxisConstant = kGamepadConstantBase + 1 + int32_t(std::size(kButtonMap));
// "gp_axislh" .. "gp_axisrv": the standard pad's Y axes grow upwards, so they read negated.
constexpr ButtonMapRow kAxisMap[] = {{0, 0}, {1 | 0x8000, 1}, {2, 2}, {3 | 0x8000, 3}};

// Standard button positions of a mapped raw controller: the entries in the slot's button order.
constexpr int32_t kMappedButtons[] = {kMapA,         kMapB,         kMapX,      kMapY,         kMapLeftShoulder,
                                      kMapRightShoulder, kMapLeftTrigger, kMapRightTrigger, kMapGuide,
                                      kMapStart,     kMapLeftStick, kMapRightStick, kMapDpUp, kMapDpDown,
                                      kMapDpLeft,    kMapDpRight,   kMapBack};
// This order matches the raw column of kAxisMap, so axes 0..3 of a mapped controller are what the
// axis constants expect.
constexpr int32_t kMappedAxes[] = {kMapLeftX, kMapLeftY, kMapRightX, kMapRightY};

// Leaves slot null: the caller decides whether the controller gets a pad.
DInputDevice MakeDevice(const HostGamepadInfo& info) {
    DInputDevice d;
    d.hostId = info.id;
    std::copy(std::begin(info.guid), std::end(info.guid), d.guid);
    d.buttons = info.buttons;
    d.axes = info.axes;
    d.hats = info.hats;
    d.mapping = Gamepad_FindMapping(info.guid);
    // The name from a known mapping wins over the host's, so the mapping has to be looked up
    // first.
    d.description = d.instanceName = d.mapping ? d.mapping->name : info.name;
    return d;
}

// The raw controllers the host lists now, newest first.
std::vector<DInputDevice> EnumerateRaw() {
    std::vector<DInputDevice> out;
    // Inserting at the front reverses the host's order: 1, 2, 3 comes out as 3, 2, 1. Standard
    // pads are skipped here, as Gamepad_ScanXInput handles them.
    for (const HostGamepadInfo& info : HostGamepad_List())
        if (!info.standard) out.insert(out.begin(), MakeDevice(info));
    return out;
}

// Null once all raw pads are taken; the device then stays listed without a slot, and its values go
// nowhere.
CGamepad* PopFreePad() {
    if (Module.freeStack.empty()) return nullptr;
    CGamepad* pad = Module.freeStack.back();
    Module.freeStack.pop_back();
    return pad;
}

// Sizes the table before filling it, because Gamepad_SetSlot ignores an index beyond the current
// size.
void CreateSlots(int32_t rawSlots) {
    Gamepad_SetSlotCount(kGamepadStandardSlots + rawSlots);
    for (int32_t i = 0; i < kGamepadStandardSlots; ++i) {
        Module.standard[i] = std::make_unique<CGamepad>(kGamepadStandardButtons, kGamepadStandardAxes);
        Module.standardDevice[i] = -1;
        Gamepad_SetSlot(i, Module.standard[i].get());
    }
    if (!RunOptions.noDirectInput) {
        int32_t assigned = 0;
        for (DInputDevice& d : Module.devices) {
            // The count is compared before it is raised, so with 8 slots the ninth device ends the
            // loop and keeps a null slot.
            if (assigned++ == rawSlots) break;
            d.slot = PopFreePad();
            if (d.slot) d.slot->SetDescription(d.description);
        }
        // Raw pad i stays in slot 4 + i whether or not a device holds it. A controller's slot
        // number therefore follows from the pad it was handed.
        for (int32_t i = 0; i < rawSlots && i < kGamepadRawSlots; ++i)
            Gamepad_SetSlot(kGamepadStandardSlots + i, Module.raw[i].get());
    }
    // Comes last, because a connection event looks up the pad's index in the slot table; before
    // the table is filled it would report -1.
    Gamepad_ScanXInput();
}

// A binding's value on a raw state; marks the raw button or axis it consumed.
float BindingValue(const GamepadBinding& b, bool axisPosition, const DInputDevice& d, const std::vector<float>& buttons,
                   const std::vector<float>& axes, const std::vector<uint32_t>& hats, std::vector<bool>* usedButtons,
                   std::vector<bool>* usedAxes) {
    switch (b.kind) {
        case GamepadBindKind::Axis:
            // A mapping may name a control this controller does not have; it then reads as 0
            // instead of indexing past the vector.
            if (b.index < 0 || b.index >= d.axes) return 0.0f;
            // An axis that drives a button is moved from -1..1 to 0..1: a trigger at -1 gives 0,
            // at 1 gives 1, at 0 gives 0.5. It is not marked as used, so it also stays among the
            // leftover axes.
            if (!axisPosition) return (1.0f + axes[size_t(b.index)]) * 0.5f;
            (*usedAxes)[size_t(b.index)] = true;
            return axes[size_t(b.index)];
        case GamepadBindKind::Button:
            if (b.index < 0 || b.index >= d.buttons) return 0.0f;
            // Marked only when it drives a button position; a button bound to an axis also remains
            // among the leftover buttons.
            if (!axisPosition) (*usedButtons)[size_t(b.index)] = true;
            return buttons[size_t(b.index)];
        case GamepadBindKind::Hat:
            if (b.index < 0 || b.index >= d.hats) return 0.0f;
            // One matching bit is enough, so a hat held diagonally, such as 3 for up and right,
            // satisfies both the up and the right binding.
            return (hats[size_t(b.index)] & uint32_t(b.hatMask)) != 0 ? 1.0f : 0.0f;
        case GamepadBindKind::None: break;
    }
    return 0.0f;
}

// Rearranges a raw state into the standard layout: 17 mapped buttons and 4 mapped axes first, then
// the raw ones no binding used. A controller with 12 buttons, 10 of them bound to button
// positions, ends up with 17 + 2 = 19.
void ApplyMapping(const DInputDevice& d, const std::vector<float>& buttons, const std::vector<float>& axes,
                  const std::vector<uint32_t>& hats) {
    std::vector<bool> usedButtons(size_t(d.buttons)), usedAxes(size_t(d.axes));
    std::vector<float> outButtons, outAxes;
    for (int32_t entry : kMappedButtons)
        outButtons.push_back(BindingValue(d.mapping->entries[entry], false, d, buttons, axes, hats, &usedButtons, &usedAxes));
    for (int32_t entry : kMappedAxes)
        outAxes.push_back(BindingValue(d.mapping->entries[entry], true, d, buttons, axes, hats, &usedButtons, &usedAxes));
    // Runs after the mapping loops, when the marks are complete. Leftovers keep their raw order,
    // so extra controls stay reachable behind the standard ones.
    for (size_t i = 0; i < usedButtons.size(); ++i)
        if (!usedButtons[i]) outButtons.push_back(buttons[i]);
    for (size_t i = 0; i < usedAxes.size(); ++i)
        if (!usedAxes[i]) outAxes.push_back(axes[i]);
    // The counts must be set before Update, which fills only as many values as the pad currently
    // has and drops the rest.
    d.slot->SetCounts(int32_t(outButtons.size()), int32_t(outAxes.size()));
    d.slot->Update(outButtons.data(), int32_t(outButtons.size()), outAxes.data(), int32_t(outAxes.size()));
}

void UpdateDirectInput() {
    for (DInputDevice& d : Module.devices) {
        HostGamepadRawState state;
        if (!HostGamepad_ReadRaw(d.hostId, &state)) {
            // A failed read reports the pad as lost but leaves it with the device; a later good
            // read connects it again in the same slot.
            if (d.slot) d.slot->SetConnected(false);
            continue;
        }
        if (!d.slot) continue;
        std::vector<float> buttons(size_t(d.buttons)), axes(size_t(d.axes));
        std::vector<uint32_t> hats(size_t(d.hats));
        for (int32_t b = 0; b < d.buttons; ++b) buttons[size_t(b)] = state.buttons[b] ? 1.0f : 0.0f;
        // Host axes come in thousandths: 1000 becomes 1.0 and -500 becomes -0.5.
        for (int32_t a = 0; a < d.axes; ++a) axes[size_t(a)] = float(state.axes[a]) / 1000.0f;
        for (int32_t h = 0; h < d.hats; ++h) hats[size_t(h)] = Gamepad_HatToBits(state.povs[h]);
        if (d.mapping) {
            ApplyMapping(d, buttons, axes, hats);
        } else {
            // Each hat reads as four buttons after the raw ones: up, right, down, left.
            for (uint32_t bits : hats)
                for (uint32_t bit : {1u, 2u, 4u, 8u}) buttons.push_back((bits & bit) ? 1.0f : 0.0f);
            // With 10 buttons and one hat the pad reports 14 buttons, and hat up is button 10.
            d.slot->SetCounts(int32_t(buttons.size()), d.axes);
            d.slot->Update(buttons.data(), int32_t(buttons.size()), axes.data(), d.axes);
        }
        // Done after Update, so the pad already holds its values when the event for a new
        // connection is posted.
        d.slot->SetConnected(true);
    }
}

// Expects a connected pad whose standardDevice entry is a valid host id, as Gamepad_UpdateXInput
// ensures.
void ApplyXInputState(int32_t i, const HostGamepadStandardState& state) {
    CGamepad* pad = Module.standard[i].get();
    float buttons[kGamepadStandardButtons];
    for (int b = 0; b < kGamepadStandardButtons; ++b) buttons[b] = (state.buttons >> b) & 1 ? 1.0f : 0.0f;
    // The triggers overwrite buttons 10 and 11 from the bit loop, so these two carry analogue
    // values: a reading of 128 gives 0.5.
    buttons[10] = state.leftTrigger / 256.0f;
    buttons[11] = state.rightTrigger / 256.0f;
    // Dividing by 32768 maps -32768 to exactly -1, while 32767 stays just below 1.
    const float axes[kGamepadStandardAxes] = {state.thumbLX / 32768.0f, state.thumbLY / 32768.0f,
                                              state.thumbRX / 32768.0f, state.thumbRY / 32768.0f};
    pad->Update(buttons, kGamepadStandardButtons, axes, kGamepadStandardAxes);
    // Sent every frame, as the motors keep only what they were last told.
    HostGamepad_SetRumble(Module.standardDevice[i], uint16_t(pad->vibrationLeft * 65535.0f),
                          uint16_t(pad->vibrationRight * 65535.0f));
}

// Keeps the host id in standardDevice, so a later scan can connect the pad again at the same index
// if the host still lists it.
void LoseStandard(int32_t i) {
    CGamepad* pad = Module.standard[i].get();
    pad->SetDescription("");
    pad->SetConnected(false);
}

}  // namespace

void Gamepad_LoadXInput() {
    // An empty driver name means no host layer is open yet. Gamepad_InitDirectInput makes the same
    // test, so whichever runs second does not open it again.
    if (!*HostGamepad_Driver()) HostGamepad_Open(nullptr, nullptr);
    Module.hostOpen = true;
}

bool Gamepad_XInputLoaded() { return Module.hostOpen; }

void Gamepad_WarnNoXInput() {
    // Gamepad_Shutdown resets the flag, so the message can appear once more after a new start.
    if (Module.warned) return;
    Module.warned = true;
    DebugConsole->Output("!!!!! %s not found. Gamepad support disabled", "xinput1_3.dll");
}

void Gamepad_CreateDInputPool() {
    // Emptied before the pads are replaced, as it may still point at the old ones.
    Module.freeStack.clear();
    for (auto& pad : Module.raw) pad = std::make_unique<CGamepad>(kGamepadRawButtons, kGamepadRawAxes);
    // Pushed from last to first, which leaves pad 0 on top: the first controller gets slot 4, the
    // next one slot 5.
    for (int32_t i = kGamepadRawSlots - 1; i >= 0; --i) Module.freeStack.push_back(Module.raw[i].get());
}

void Gamepad_InitDirectInput() {
    // Even without raw controllers the table is needed, here with the four standard slots alone.
    if (RunOptions.noDirectInput) {
        CreateSlots(0);
        return;
    }
    if (!*HostGamepad_Driver()) HostGamepad_Open(nullptr, nullptr);
    // Must come before CreateSlots, which hands pads to the devices in this list.
    Module.devices = EnumerateRaw();
    CreateSlots(kGamepadRawSlots);
}

void Gamepad_Shutdown() {
    // The slot table is emptied first because it borrows the pads freed on the next lines.
    Gamepad_ClearSlots();
    for (auto& pad : Module.standard) pad.reset();
    for (auto& pad : Module.raw) pad.reset();
    Module.freeStack.clear();
    Module.devices.clear();
    std::fill(std::begin(Module.standardDevice), std::end(Module.standardDevice), -1);
    if (Module.hostOpen) HostGamepad_Close();
    Module.hostOpen = false;
    Module.warned = false;
}

void Gamepad_ScanXInput() {
    // CreateSlots makes the four standard pads together, so testing the first one tells whether
    // they exist.
    if (!StandardPadsEnabled() || !Module.standard[0]) return;
    const std::vector<HostGamepadInfo> list = HostGamepad_List();
    const auto listed = [&list](int32_t id) {
        return std::any_of(list.begin(), list.end(), [id](const HostGamepadInfo& i) { return i.id == id && i.standard; });
    };
    // A pad keeps its user index while it stays plugged in; new ones take the first free index.
    for (int32_t& id : Module.standardDevice)
        if (id >= 0 && !listed(id)) id = -1;
    for (const HostGamepadInfo& info : list) {
        if (!info.standard) continue;
        int32_t* ids = Module.standardDevice;
        if (std::find(ids, ids + kGamepadStandardSlots, info.id) != ids + kGamepadStandardSlots) continue;
        int32_t* free = std::find(ids, ids + kGamepadStandardSlots, -1);
        // A fifth standard pad finds no free index and is passed over until a later scan finds
        // one.
        if (free != ids + kGamepadStandardSlots) *free = info.id;
    }
    for (int32_t i = 0; i < kGamepadStandardSlots; ++i) {
        HostGamepadStandardState state;
        CGamepad* pad = Module.standard[i].get();
        // Holding an index is not enough: the pad counts as connected only if its state can be
        // read too.
        if (Module.standardDevice[i] >= 0 && HostGamepad_ReadStandard(Module.standardDevice[i], &state)) {
            if (!pad->IsConnected()) {
                pad->SetConnected(true);
                pad->SetDescription(kStandardDescription);
            }
        } else if (pad->IsConnected()) {
            LoseStandard(i);
        }
    }
}

// Takes over the entries of known controllers, gives pads to new ones, and only then releases the
// pads of those that vanished.
void Gamepad_EnumerateDevices() {
    if (!Module.hostOpen) return;
    std::vector<DInputDevice> fresh = EnumerateRaw();
    for (DInputDevice& d : fresh) {
        auto old = std::find_if(Module.devices.begin(), Module.devices.end(),
                                [&d](const DInputDevice& o) { return o.hostId == d.hostId; });
        if (old != Module.devices.end()) {
            // Copying the whole old entry keeps its pad, so a controller that stays plugged in
            // keeps its slot number.
            d = *old;
            old->hostId = -1;  // taken over: not lost below
            continue;
        }
        // New controllers draw from the stack before lost ones return their pads, so a controller
        // swapped in does not get the slot of the one it replaces.
        d.slot = PopFreePad();
        if (d.slot) {
            d.slot->SetDescription(d.description);
            d.slot->SetConnected(true);
        }
    }
    for (DInputDevice& old : Module.devices) {
        if (old.hostId < 0 || !old.slot) continue;
        old.slot->SetConnected(false);
        old.slot->SetDescription("");
        // Goes on top, so the pad returned last is the next one handed out.
        Module.freeStack.push_back(old.slot);
    }
    Module.devices = std::move(fresh);
}

void Gamepad_UpdateXInput() {
    if (!Module.hostOpen) return;
    // Polled once, before either kind of pad is read.
    HostGamepad_Poll();
    if (!RunOptions.noDirectInput) UpdateDirectInput();
    // While the window is inactive the standard pads keep their last values and get no rumble
    // command; the raw controllers above are still updated.
    if (!StandardPadsEnabled() || !Platform_IsMainWindowActive()) return;
    for (int32_t i = 0; i < kGamepadStandardSlots; ++i) {
        CGamepad* pad = Module.standard[i].get();
        if (!pad || !pad->IsConnected()) continue;
        HostGamepadStandardState state;
        if (HostGamepad_ReadStandard(Module.standardDevice[i], &state))
            ApplyXInputState(i, state);
        else
            LoseStandard(i);
    }
}

void Gamepad_AnnounceConnected() {
    for (int32_t i = 0; i < Gamepad_SlotCount(); ++i)
        if (CGamepad* pad = Gamepad_Slot(i); pad && pad->IsConnected()) pad->PostConnectionEvent();
}

int32_t Gamepad_MapButton(int32_t slot, int32_t value) {
    if (value < kGamepadConstantBase) return value;
    const bool standard = slot < kGamepadStandardSlots;
    // 32770 - 32768 - 1 is row 1: button 13 on a standard slot, 1 on a raw one. 32768 itself gives
    // row -1 and falls through.
    const int32_t row = value - kGamepadConstantBase - 1;
    if (row >= 0 && row < int32_t(std::size(kButtonMap))) return standard ? kButtonMap[row].standard : kButtonMap[row].raw;
    return standard ? 0 : value;
}

int32_t Gamepad_MapAxis(int32_t slot, int32_t value) {
    if (value < kGamepadConstantBase) return value;
    const bool standard = slot < kGamepadStandardSlots;
    // 32786 - 32785 is row 1: axis 1 with the 0x8000 flag on a standard slot, plain axis 1 on a
    // raw one.
    const int32_t row = value - kFirstAxisConstant;
    if (row >= 0 && row < int32_t(std::size(kAxisMap))) return standard ? kAxisMap[row].standard : kAxisMap[row].raw;
    return standard ? 0 : value;
}

uint32_t Gamepad_HatToBits(uint32_t pov) {
    if ((pov & 0xFFFF) == 0xFFFF) return 0;
    static constexpr uint32_t kBits[] = {1, 3, 2, 6, 4, 12, 8, 9};
    // Adding half a sector rounds to the nearest of eight directions, and the modulo wraps past
    // north: 35000 + 2250 - 36000 = 1250 gives index 0, up. 9000 gives 11250 / 4500 = 2, right.
    return kBits[((pov + 2250) % 36000) / 4500];
}
