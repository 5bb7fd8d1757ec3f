// graphics/screen_info.cpp: the screen's size, colour depth and refresh rate, asked of the main window's screen, and its display mode.
#include "graphics/screen_info.h"

#include "graphics/window_state.h"
#include "host/window/window.h"

namespace {

// The driver that answers screen questions: the main window's, or the null screen without one.
const char* ScreenDriver() { return Window_State.window ? HostWindow_DriverName(Window_State.window) : "null"; }

bool ReadScreen(HostScreenInfo* screen) { return HostScreen_GetInfo(ScreenDriver(), screen); }

}  // namespace

int32_t Platform_GetScreenWidth() {
    HostScreenInfo screen;
    return ReadScreen(&screen) ? screen.width : 0;
}

int32_t Platform_GetScreenHeight() {
    HostScreenInfo screen;
    return ReadScreen(&screen) ? screen.height : 0;
}

int32_t Display_GetColourDepth() {
    HostScreenInfo screen;
    return ReadScreen(&screen) ? screen.bitsPerPixel : -1;
}

int32_t Display_GetFrequency() {
    HostScreenInfo screen;
    return ReadScreen(&screen) ? screen.refreshRate : -1;
}

bool Display_SetAll(int32_t width, int32_t height, int32_t frequency, int32_t bitsPerPixel) {
    return HostScreen_SetMode(Window_State.window, HostDisplayMode{width, height, frequency, bitsPerPixel});
}

bool Display_TestAll(int32_t width, int32_t height, int32_t frequency, int32_t bitsPerPixel) {
    return HostScreen_TestMode(Window_State.window, HostDisplayMode{width, height, frequency, bitsPerPixel});
}
