// host/dialogs/dialogs_sdl.cpp: the display check the SDL dialogs share.
#include <SDL.h>

#include <cstring>

#include "host/dialogs/dialogs_backend.h"
#include "host/dialogs/dialogs_sdl.h"

bool SdlDialogs_BeginVideo() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // These drivers have no screen to show a dialog on.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

void SdlDialogs_EndVideo() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
