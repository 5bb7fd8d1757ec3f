// runner/main_window.cpp: the main window's state and life: creation at the game's size, message
// boxes, the quit request, full screen, sizes, the application rectangle, the view-port table and
// the display services of the graphics start-up.
#include "runner/main_window.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "core/frame_hooks.h"
#include "core/game_header.h"
#include "core/runner_settings.h"
#include "graphics/gr_d3d.h"
#include "graphics/gr_services.h"
#include "graphics/vertex_batch.h"
#include "host/system/system.h"
#include "host/window/window.h"
#include "runner/command_line.h"
#include "runner/input/gamepad.h"
#include "runner/window_ops.h"

bool QuitPosted = false;

namespace {

// Header info flags the window reads.
constexpr uint32_t kFlagFullScreen = 0x1, kFlagKeepAspect = 0x10, kFlagShowCursor = 0x20, kFlagResizable = 0x40,
                   kFlagBorderless = 0x4000;


// The system's code for a call on a window that does not exist.
constexpr int kErrorInvalidWindowHandle = 1400;

// The work area the window is made for: the screen less the desktop's panels.
void ScreenWorkArea(const HostScreenInfo& screen, int* width, int* height) {
    const bool known = screen.usableWidth > 0 && screen.usableHeight > 0;
    *width = known ? screen.usableWidth : screen.width;
    *height = known ? screen.usableHeight : screen.height;
}

// Set at creation: the first time the window is mapped its real frame is known, and it is fitted
// again with it.
bool FitPending = false;

}  // namespace

void Window_InitState() {
    WindowStateData& s = Window_State;
    s.surfaceEnabled = s.surfaceInUse = true;
    for (WindowViewPort& port : s.viewPorts) port.used = false;
    s.viewPortCount = 0;
}

bool CreateMainWindow(int32_t width, int32_t height) {
    WindowStateData& s = Window_State;
    const uint32_t flags = GameHeader.infoFlags;
    Gamepad_CreateDInputPool();

    const char* driver = RunnerHeadless ? "null" : "sdl";
    HostScreenInfo screen;
    HostScreen_GetInfo(driver, &screen);
    int areaWidth = 0, areaHeight = 0;
    ScreenWorkArea(screen, &areaWidth, &areaHeight);
    int w = width, h = height;
    // The frame as the screen reports it; a window not yet mapped may have none known, and is
    // fitted again once it is (Window_FitToScreen).
    const int frameHeight = (flags & kFlagBorderless) ? 0 : screen.captionHeight + 2 * screen.frameThickness;
    HostScreen_FitClientSize(areaWidth, areaHeight, 0, frameHeight, (flags & kFlagKeepAspect) != 0, &w, &h);

    // A relaunch makes a new window: nothing of the last one's sizing carries over.
    s.skipFirstSize = true;
    s.inSizeMove = s.sizeChanged = false;
    s.requestedWidth = s.requestedHeight = -1;
    s.requestedByGame = false;
    s.captureCount = 0;
    s.windowWidth = s.savedWidth = w;
    s.windowHeight = s.savedHeight = h;
    s.headerWidth = width;
    s.headerHeight = height;
    s.windowedStyle = (flags & kFlagBorderless) ? kWindowStylePopup
                      : (flags & kFlagResizable) ? kWindowStyleResizable
                                                 : kWindowStyleFixed;
    s.fullScreen = (flags & kFlagFullScreen) != 0;
    if (s.fullScreen) {
        s.savedWidth = width;
        s.savedHeight = height;
    }

    // The window always gets its windowed style: full screen is the display code's switch of it.
    HostWindowParams params;
    params.width = w;
    params.height = h;
    params.visible = false;  // shown by the first present
    params.resizable = s.windowedStyle == kWindowStyleResizable;
    params.borderless = s.windowedStyle == kWindowStylePopup;
    StartupConsole->Output("AdjustWindowRectEx\n");
    StartupConsole->Output("RegisterClassEx\n");
    StartupConsole->Output("CreateWindowEx\n");
    std::string whyNot;
    s.window = HostWindow_Open(params, driver, &whyNot);
    if (!s.window) {
        OutputConsole->Output("Failed to create mainwindow\n");
        OutputConsole->Output("Window driver \"%s\": %s\n", driver, whyNot.c_str());
        return false;
    }

    // The header as this runner reads it names no display name: the default caption stands.
    Window_SetCaption(kGameDefaultDisplayName, false);
    if ((flags & kFlagShowCursor) && RunnerSettings.showCursor) {
        s.currentCursor = kHostCursorArrow;
        s.cursorConstant = 0;
    } else {
        s.currentCursor = -1;
        s.cursorConstant = -1;
    }
    HostWindow_SetCursor(s.window, s.currentCursor);
    Gamepad_InitDirectInput();
    FitPending = true;
    return true;
}

void Window_FitToScreen() {
    WindowStateData& s = Window_State;
    if (!FitPending || !s.window || s.fullScreen) return;
    int left = 0, top = 0, right = 0, bottom = 0;
    HostWindow_GetBorders(s.window, &left, &top, &right, &bottom);
    // Without a window manager there is no frame to fit, and the window stays where it was made.
    if (left == 0 && top == 0 && right == 0 && bottom == 0 && s.windowedStyle != kWindowStylePopup) return;
    FitPending = false;
    const bool keepAspect = (GameHeader.infoFlags & kFlagKeepAspect) != 0;
    // The size the game asked for and is still to get, else the size the window has: the one made
    // at creation, or one the game asked for and got before the window was mapped.
    const bool requested = s.requestedWidth > 0 && s.requestedHeight > 0;
    int clientWidth = 0, clientHeight = 0;
    HostWindow_GetClientSize(s.window, &clientWidth, &clientHeight);
    HostClientRect fitted;
    if (!HostWindow_FitClientRect(s.window, requested ? s.requestedWidth : clientWidth,
                                  requested ? s.requestedHeight : clientHeight, keepAspect, false, &fitted))
        return;
    if (requested) {
        s.requestedWidth = fitted.width;
        s.requestedHeight = fitted.height;
    }
    int x = 0, y = 0;
    HostWindow_GetPosition(s.window, &x, &y);
    if (fitted.width == clientWidth && fitted.height == clientHeight && x == fitted.x && y == fitted.y) return;
    // The size change comes back as a size message: a pending size and a device reset, as the
    // player's own sizing does; the reset keeps the place chosen here.
    s.keepPosition = true;
    HostWindow_SetClientRect(s.window, fitted.x, fitted.y, fitted.width, fitted.height);
}

// ---- Message boxes and quit ---------------------------------------------------------------------

const char* Window_BoxCaption() {
    return Window_State.caption.empty() ? kGameDefaultDisplayName : Window_State.caption.c_str();
}

int Platform_ShowMessageBox(const char* text) {
    GR_D3D_ShowWindowAndReset();
    System_ShowMessageBox(Window_BoxCaption(), text);
    return kMessageBoxOk;
}

void Platform_ShowInfoBox(const char* text) { System_ShowMessageBox(Window_BoxCaption(), text); }

void Platform_PostQuit() {
    if (Window_State.window) HostWindow_PostQuit(Window_State.window, 0);
    else QuitPosted = true;
}

// ---- Window -------------------------------------------------------------------------------------

void Window_BringToFront() {
    if (Window_State.window) HostWindow_BringToFront(Window_State.window);
}

void Window_Destroy() {
    WindowStateData& s = Window_State;
    if (!s.window) return;
    HostWindow_Destroy(s.window);
    s.window = nullptr;
    s.captureCount = 0;
}

void Window_SetFullscreen(bool on) {
    WindowStateData& s = Window_State;
    if (s.fullScreen == on) return;
    if (on) {
        s.savedWidth = GraphicsDevice.backBufferWidth;
        s.savedHeight = GraphicsDevice.backBufferHeight;
    }
    s.fullScreen = on;
    GraphicsDevice.resetPending = 1;
}

bool Window_GetFullscreen() { return Window_State.fullScreen; }

int32_t Window_GetClientWidth() {
    int width, height;
    if (HostWindow_GetClientSize(Window_State.window, &width, &height)) return width;
    DebugConsole->Output("GetClientRect failed (%d)\n", kErrorInvalidWindowHandle);
    return 0;
}

int32_t Window_GetClientHeight() {
    int width, height;
    return HostWindow_GetClientSize(Window_State.window, &width, &height) ? height : 0;
}

// The active window is the main one while it has the input focus; a run without a window has no
// other window to lose to.
bool Platform_IsMainWindowActive() { return !Window_State.window || HostWindow_HasFocus(Window_State.window); }

int32_t Window_GetWidth() { return Window_State.windowWidth; }
int32_t Window_GetHeight() { return Window_State.windowHeight; }

// ---- Display services ---------------------------------------------------------------------------

const DisplayModeInfo* Display_FindMode(int width, int height) {
    if (GraphicsDevice.adapterCount <= 0) return nullptr;
    const AdapterInfo& adapter = GraphicsDevice.adapters[0];
    const DisplayModeInfo* chosen = nullptr;
    // First the mode that holds the size with the least to spare on both sides.
    int spareWidth = 999999999, spareHeight = 999999999;
    for (int i = 0; i < adapter.modeCount; ++i) {
        const DisplayModeInfo& mode = adapter.modes[i];
        if (mode.width < width || mode.height < height) continue;
        if (mode.height - height < spareHeight && mode.width - width < spareWidth) {
            chosen = &mode;
            spareWidth = mode.width - width;
            spareHeight = mode.height - height;
        }
    }
    if (chosen) return chosen;
    // Else the nearest area, preferring 32 bits per pixel and then a refresh rate near 60.
    const double area = double(width) * double(height);
    double best = 99999999.0;
    for (int i = 0; i < adapter.modeCount; ++i) {
        const DisplayModeInfo& mode = adapter.modes[i];
        const double d = std::fabs(1.0 - double(mode.width) * double(mode.height) / area);
        bool take = d < best;
        if (!take && d == best && chosen) {
            if (mode.bitsPerPixel == 32 && chosen->bitsPerPixel != 32) take = true;
            else if (mode.bitsPerPixel == 32 && chosen->bitsPerPixel == 32)
                take = std::abs(mode.refreshRate - 60) < std::abs(chosen->refreshRate - 60);
        }
        if (take) {
            chosen = &mode;
            best = d;
        }
    }
    return chosen;
}

void Display_CheckAdapter() {
    if (RunOptions.vanillaGraphics || GraphicsDevice.adapterCount <= 0) return;
    char description[512];
    std::snprintf(description, sizeof description, "%s", GraphicsDevice.adapters[0].description);
    for (char* c = description; *c; ++c) *c = char(std::tolower(static_cast<unsigned char>(*c)));
    if (!std::strstr(description, "intel")) return;
    // The same two work-arounds as "-intel".
    GraphicsDevice.manualClears = true;
    VertexBatch.intelWorkaround = true;
    StartupConsole->Output("Switching to manual clears\n");
}
