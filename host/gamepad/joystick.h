// host/gamepad/joystick.h: the two legacy joysticks as the runner asks about them, their
// capabilities and their position, in the numbers the legacy joystick calls use. Two back ends:
// "sdl" (SDL joysticks) and "null" (devices a test describes). Main thread only.
#pragma once

#include <cstdint>
#include <string>

constexpr int kHostJoystickAxes = 6;  // X, Y, Z, R, U, V
constexpr uint32_t kHostJoystickPovCentred = 65535;

struct HostJoystickCaps {
    std::string name;  // the product name, at most 31 bytes
    int axes = 0, buttons = 0;
    bool hasPov = false;
};

struct HostJoystickState {
    uint32_t axes[kHostJoystickAxes] = {32767, 32767, 32767, 32767, 32767, 32767};  // 0..65535
    uint32_t buttons = 0;                  // bit n - 1: button n held
    uint32_t pov = kHostJoystickPovCentred;  // hundredths of a degree clockwise from up
};

// driver "sdl" or "null"; a null driver tries them in that order (null cannot fail). Closes the
// back end in use first. False with the reason when the named one cannot start. Until the first
// call the first question opens the default.
bool HostJoystick_Open(const char* driver, std::string* whyNot);
void HostJoystick_Close();
// index 0 or 1. False when that joystick does not answer.
bool HostJoystick_GetCaps(int index, HostJoystickCaps* out);
bool HostJoystick_GetState(int index, HostJoystickState* out);

// The null back end's joystick `index`; null caps unplug it.
void HostJoystick_SetNull(int index, const HostJoystickCaps* caps, const HostJoystickState* state);
