// host/gamepad/sdl_joysticks.cpp: when SDL's joystick devices are polled: now, or when due.
#include "host/gamepad/sdl_joysticks.h"

#include <SDL.h>

namespace {
// Arrivals are looked for at least this often while anything pumps or polls (milliseconds).
constexpr Uint64 kArrivalPollMilliseconds = 100;
Uint64 LastPoll = 0;  // SDL_GetTicks64 of the last poll; main thread only
}  // namespace

void SdlJoysticks_TakeOverPolling() { SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0"); }

void SdlJoysticks_Poll() {
    SDL_JoystickUpdate();
    LastPoll = SDL_GetTicks64();
}

void SdlJoysticks_PollWhenDue(bool deviceOpen) {
    if (deviceOpen || LastPoll == 0 || SDL_GetTicks64() - LastPoll >= kArrivalPollMilliseconds) SdlJoysticks_Poll();
}
