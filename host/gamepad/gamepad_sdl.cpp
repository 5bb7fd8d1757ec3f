// host/gamepad/gamepad_sdl.cpp: the SDL game pads: devices SDL knows as game controllers read as
// standard pads, every other joystick as a raw controller.
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "host/gamepad/gamepad_backend.h"
#include "host/gamepad/sdl_hat.h"
#include "host/gamepad/sdl_joysticks.h"

namespace {

struct SdlPad {
    SDL_JoystickID id;
    SDL_GameController* controller;  // owned; null for a raw controller
    SDL_Joystick* joystick;          // the controller's own, or owned for a raw controller
    HostGamepadInfo info;
};
std::vector<SdlPad> Pads;  // oldest first

// The standard pad's button bits from SDL's controller buttons.
struct ButtonRow {
    SDL_GameControllerButton button;
    uint16_t bit;
};
constexpr ButtonRow kButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, 1u << 0},       {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1u << 1},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1u << 2},     {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1u << 3},
    {SDL_CONTROLLER_BUTTON_START, 1u << 4},         {SDL_CONTROLLER_BUTTON_BACK, 1u << 5},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, 1u << 6},     {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 1u << 7},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1u << 8},  {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1u << 9},
    {SDL_CONTROLLER_BUTTON_A, 1u << 12},
    {SDL_CONTROLLER_BUTTON_B, 1u << 13},            {SDL_CONTROLLER_BUTTON_X, 1u << 14},
    {SDL_CONTROLLER_BUTTON_Y, 1u << 15},
};

SdlPad* Find(int32_t id) {
    for (SdlPad& p : Pads)
        if (p.id == id) return &p;
    return nullptr;
}

void Release(SdlPad& p) {
    if (p.controller)
        SDL_GameControllerClose(p.controller);
    else if (p.joystick)
        SDL_JoystickClose(p.joystick);
}

bool Open(std::string* whyNot) {
    // The runner decides whether an unfocused window reads its pads.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SdlJoysticks_TakeOverPolling();
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        *whyNot = SDL_GetError();
        return false;
    }
    return true;
}

void Close() {
    for (SdlPad& p : Pads) Release(p);
    Pads.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Opens the device at that place in SDL's list; false when it went away meanwhile.
bool OpenDevice(int index, SdlPad* pad) {
    pad->id = SDL_JoystickGetDeviceInstanceID(index);
    pad->controller = nullptr;
    if (SDL_IsGameController(index)) {
        pad->controller = SDL_GameControllerOpen(index);
        pad->joystick = pad->controller ? SDL_GameControllerGetJoystick(pad->controller) : nullptr;
    } else {
        pad->joystick = SDL_JoystickOpen(index);
    }
    if (!pad->joystick) return false;
    HostGamepadInfo& info = pad->info;
    info.id = pad->id;
    const SDL_JoystickGUID guid = SDL_JoystickGetGUID(pad->joystick);
    static_assert(sizeof guid.data == sizeof info.guid);
    std::memcpy(info.guid, guid.data, sizeof info.guid);
    const char* name = SDL_JoystickName(pad->joystick);
    info.name = name ? name : "";
    info.standard = pad->controller != nullptr;
    info.buttons = std::clamp(SDL_JoystickNumButtons(pad->joystick), 0, kHostGamepadMaxButtons);
    info.axes = std::clamp(SDL_JoystickNumAxes(pad->joystick), 0, kHostGamepadMaxAxes);
    info.hats = std::clamp(SDL_JoystickNumHats(pad->joystick), 0, kHostGamepadMaxHats);
    return true;
}

std::vector<HostGamepadInfo> List() {
    SdlJoysticks_Poll();
    for (auto it = Pads.begin(); it != Pads.end();) {
        if (SDL_JoystickGetAttached(it->joystick)) {
            ++it;
            continue;
        }
        Release(*it);
        it = Pads.erase(it);
    }
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (Find(SDL_JoystickGetDeviceInstanceID(i))) continue;
        SdlPad pad;
        if (OpenDevice(i, &pad)) Pads.push_back(pad);
    }
    std::vector<HostGamepadInfo> out;
    for (const SdlPad& p : Pads) out.push_back(p.info);
    return out;
}

// With no pad open only arrivals are looked for, and not every frame.
void Poll() { SdlJoysticks_PollWhenDue(!Pads.empty()); }

// SDL's Y axes grow downwards; the standard pad's grow upwards.
int16_t Upwards(Sint16 v) { return int16_t(v == -32768 ? 32767 : -v); }

bool ReadStandard(int32_t id, HostGamepadStandardState* out) {
    SdlPad* p = Find(id);
    if (!p || !p->controller || !SDL_GameControllerGetAttached(p->controller)) return false;
    SDL_GameController* c = p->controller;
    for (const ButtonRow& row : kButtons)
        if (SDL_GameControllerGetButton(c, row.button)) out->buttons |= row.bit;
    // Triggers run 0..32767 in SDL.
    out->leftTrigger = uint8_t(std::max<int>(0, SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT)) >> 7);
    out->rightTrigger = uint8_t(std::max<int>(0, SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)) >> 7);
    out->thumbLX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    out->thumbLY = Upwards(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    out->thumbRX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
    out->thumbRY = Upwards(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
    return true;
}

bool ReadRaw(int32_t id, HostGamepadRawState* out) {
    SdlPad* p = Find(id);
    if (!p || p->controller || !SDL_JoystickGetAttached(p->joystick)) return false;
    SDL_Joystick* j = p->joystick;
    const HostGamepadInfo& info = p->info;
    for (int b = 0; b < info.buttons; ++b) out->buttons[b] = SDL_JoystickGetButton(j, b);
    for (int a = 0; a < info.axes; ++a) out->axes[a] = std::clamp(int(SDL_JoystickGetAxis(j, a)) * 1000 / 32767, -1000, 1000);
    for (int h = 0; h < info.hats; ++h) out->povs[h] = SdlHat_ToPov(SDL_JoystickGetHat(j, h), kHostGamepadPovCentred);
    return true;
}

// Sent every frame as the pad's state is read, so a second outlives any frame.
constexpr Uint32 kRumbleMilliseconds = 1000;

bool SetRumble(int32_t id, uint16_t left, uint16_t right) {
    SdlPad* p = Find(id);
    return p && SDL_JoystickRumble(p->joystick, left, right, kRumbleMilliseconds) == 0;
}

}  // namespace

const HostGamepadOps HostGamepadSdlOps = {"sdl", Open, Close, List, Poll, ReadStandard, ReadRaw, SetRumble};
