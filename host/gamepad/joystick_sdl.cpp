// host/gamepad/joystick_sdl.cpp: the SDL joysticks: the first two devices SDL lists, read in the
// legacy calls' numbers.
#include <SDL.h>

#include <algorithm>

#include "host/gamepad/joystick_backend.h"
#include "host/gamepad/sdl_hat.h"
#include "host/gamepad/sdl_joysticks.h"

namespace {

// Serves two joystick slots through a table of operations. GetCaps and GetState both fetch their
// handle through Device, which polls SDL first, so each query sees fresh data. The handles in
// Opened stay open between calls until the device goes away or Close runs.
SDL_Joystick* Opened[2] = {};

bool Open(std::string* whyNot) {
    // Must come before the subsystem starts, or SDL's event pumps would poll the devices too.
    SdlJoysticks_TakeOverPolling();
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        *whyNot = SDL_GetError();
        return false;
    }
    return true;
}

void Close() {
    for (SDL_Joystick*& j : Opened) {
        if (j) SDL_JoystickClose(j);
        j = nullptr;
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

// The device at that place in SDL's list, opened on first use; null when it is not there (any more).
SDL_Joystick* Device(int index) {
    SdlJoysticks_Poll();
    SDL_Joystick*& j = Opened[index];
    // A handle outlives its unplugged device; closing it empties the slot so that it can be filled
    // again below.
    if (j && !SDL_JoystickGetAttached(j)) {
        SDL_JoystickClose(j);
        j = nullptr;
    }
    if (!j && index < SDL_NumJoysticks()) j = SDL_JoystickOpen(index);
    return j;
}

bool GetCaps(int index, HostJoystickCaps* out) {
    SDL_Joystick* j = Device(index);
    if (!j) return false;
    const char* name = SDL_JoystickName(j);
    out->name = std::string(name ? name : "").substr(0, 31);
    out->axes = std::min(SDL_JoystickNumAxes(j), kHostJoystickAxes);
    out->buttons = std::min(SDL_JoystickNumButtons(j), 32);
    out->hasPov = SDL_JoystickNumHats(j) > 0;
    return true;
}

bool GetState(int index, HostJoystickState* out) {
    SDL_Joystick* j = Device(index);
    if (!j) return false;
    const int axes = std::min(SDL_JoystickNumAxes(j), kHostJoystickAxes);
    // Shifts the signed range to unsigned: -32768 becomes 0, 0 becomes 32768, 32767 becomes 65535.
    for (int a = 0; a < axes; ++a) out->axes[a] = uint32_t(int(SDL_JoystickGetAxis(j, a)) + 32768);
    const int buttons = std::min(SDL_JoystickNumButtons(j), 32);
    // Bits are only added, so the caller must pass buttons in as 0.
    for (int b = 0; b < buttons; ++b)
        if (SDL_JoystickGetButton(j, b)) out->buttons |= 1u << b;
    // A centred hat keeps the pov passed in, so that must already hold the centred value.
    if (SDL_JoystickNumHats(j) > 0) out->pov = SdlHat_ToPov(SDL_JoystickGetHat(j, 0), out->pov);
    return true;
}

}  // namespace

const HostJoystickOps HostJoystickSdlOps = {"sdl", Open, Close, GetCaps, GetState};
