// host/gamepad/gamepad.h: game pads as the runner's slots read them: a list of plugged devices,
// each either a standard pad (read in the standard pad's numbers: 16 button bits, two triggers 0..255,
// four thumb axes with Y positive up) or a raw controller (its own buttons, axes -1000..1000 and
// hats as points of view). Two back ends: "sdl" (SDL's game controller and joystick API) and "null"
// (devices a test describes). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kHostGamepadMaxButtons = 128;
constexpr int kHostGamepadMaxAxes = 8;  // X, Y, Z, Rx, Ry, Rz and two sliders
constexpr int kHostGamepadMaxHats = 4;
constexpr uint32_t kHostGamepadPovCentred = 0xFFFF;

struct HostGamepadInfo {
    int32_t id = -1;       // stays the same while the device stays plugged in; never reused
    uint8_t guid[16] = {};  // the product GUID that mappings name
    std::string name;
    bool standard = false;  // read with HostGamepad_ReadStandard, else with HostGamepad_ReadRaw
    int32_t buttons = 0, axes = 0, hats = 0;  // raw counts, within the maxima above
};

struct HostGamepadStandardState {
    uint16_t buttons = 0;  // bit 0 d-pad up, 1 down, 2 left, 3 right, 4 start, 5 back, 6/7 sticks,
                           // 8/9 shoulders, 12 A, 13 B, 14 X, 15 Y (10 and 11 unused)
    uint8_t leftTrigger = 0, rightTrigger = 0;
    int16_t thumbLX = 0, thumbLY = 0, thumbRX = 0, thumbRY = 0;
};

struct HostGamepadRawState {
    uint8_t buttons[kHostGamepadMaxButtons] = {};  // non-zero: held
    int32_t axes[kHostGamepadMaxAxes] = {};        // -1000..1000
    uint32_t povs[kHostGamepadMaxHats] = {kHostGamepadPovCentred, kHostGamepadPovCentred,
                                          kHostGamepadPovCentred, kHostGamepadPovCentred};  // hundredths of a degree
};

// driver "sdl" or "null"; a null driver tries them in that order (null cannot fail). Closes the
// back end in use first. False with the reason when the named one cannot start.
bool HostGamepad_Open(const char* driver, std::string* whyNot);
void HostGamepad_Close();
// The name of the back end in use, "" before the first open.
const char* HostGamepad_Driver();
// The plugged devices, oldest first, after taking in what changed since the last call.
std::vector<HostGamepadInfo> HostGamepad_List();
// Takes in the devices' new state; once per frame, before the reads.
void HostGamepad_Poll();
// False when the device is gone (or is not of that kind).
bool HostGamepad_ReadStandard(int32_t id, HostGamepadStandardState* out);
bool HostGamepad_ReadRaw(int32_t id, HostGamepadRawState* out);
// Motor strengths 0..65535 (low-frequency left, high-frequency right); false without rumble.
bool HostGamepad_SetRumble(int32_t id, uint16_t left, uint16_t right);

// ---- The null back end's devices (tests) -----------------------------------------------------------
// Plugs in a device; its id is returned and the info's id ignored.
int32_t HostGamepad_NullPlug(const HostGamepadInfo& info);
void HostGamepad_NullUnplug(int32_t id);
void HostGamepad_NullSetStandard(int32_t id, const HostGamepadStandardState& state);
void HostGamepad_NullSetRaw(int32_t id, const HostGamepadRawState& state);
// The last rumble the device was asked for.
bool HostGamepad_NullRumble(int32_t id, uint16_t* left, uint16_t* right);
// Unplugs every null device.
void HostGamepad_NullReset();
