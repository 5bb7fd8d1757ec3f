// host/gamepad/sdl_hat.h: SDL hat positions as points of view, for the SDL back ends of host/gamepad.
#pragma once

#include <SDL.h>

#include <cstdint>

// Hundredths of a degree clockwise from up; `centred` for a centred (or unknown) position.
inline uint32_t SdlHat_ToPov(Uint8 hat, uint32_t centred) {
    struct HatRow {
        Uint8 hat;
        uint32_t pov;
    };
    static constexpr HatRow kHatAngles[] = {
        {SDL_HAT_UP, 0},         {SDL_HAT_RIGHTUP, 4500},   {SDL_HAT_RIGHT, 9000}, {SDL_HAT_RIGHTDOWN, 13500},
        {SDL_HAT_DOWN, 18000},   {SDL_HAT_LEFTDOWN, 22500}, {SDL_HAT_LEFT, 27000}, {SDL_HAT_LEFTUP, 31500},
    };
    for (const HatRow& row : kHatAngles)
        if (row.hat == hat) return row.pov;
    return centred;
}
