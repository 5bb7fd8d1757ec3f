// host/dialogs/dialogs_sdl.cpp: the SDL back end's button box (SDL's message box) and the display
// check both SDL dialogs share.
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

int SdlDialog_Buttons(const char* caption, const char* text, const char* const* buttons, int count, int defaultButton,
                      int escapeButton) {
    if (!SdlDialogs_BeginVideo()) return kHostDialogFailed;
    SDL_MessageBoxButtonData data[8] = {};
    for (int i = 0; i < count; ++i) {
        data[i].buttonid = i;
        data[i].text = buttons[i];
        if (i == defaultButton) data[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (i == escapeButton) data[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    }
    SDL_MessageBoxData box = {};
    box.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.title = caption;
    box.message = text;
    box.numbuttons = count;
    box.buttons = data;
    int pressed = -1;
    const bool shown = SDL_ShowMessageBox(&box, &pressed) == 0;
    SdlDialogs_EndVideo();
    if (!shown) return kHostDialogFailed;
    // Closed without a button (the window manager's close box): the escape button.
    return pressed >= 0 && pressed < count ? pressed : escapeButton;
}
