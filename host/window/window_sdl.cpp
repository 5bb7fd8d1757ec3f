// host/window/window_sdl.cpp: the SDL back end: the window that carries the OpenGL context, the
// routing of SDL's one event queue to the windows' message queues, system cursors and the screen.
#include <algorithm>
#include <cstring>
#include <vector>

#include "host/gamepad/sdl_joysticks.h"
#include "host/window/window_backend.h"
#include "host/window/window_sdl.h"

namespace {

// Every open SDL window, oldest first: events go to the window they name; events that name none
// (a quit request, a device change) go to the oldest window that takes messages.
std::vector<HostWindow*> OpenWindows;

// SDL has no up-arrow and no help cursor: those slots show the arrow.
constexpr SDL_SystemCursor kSystemCursors[kHostCursorCount] = {
    SDL_SYSTEM_CURSOR_ARROW,     SDL_SYSTEM_CURSOR_ARROW /* none: hidden */, SDL_SYSTEM_CURSOR_CROSSHAIR,
    SDL_SYSTEM_CURSOR_IBEAM,     SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZENS,
    SDL_SYSTEM_CURSOR_SIZENWSE,  SDL_SYSTEM_CURSOR_SIZEWE,   SDL_SYSTEM_CURSOR_ARROW,
    SDL_SYSTEM_CURSOR_WAIT,      SDL_SYSTEM_CURSOR_HAND,     SDL_SYSTEM_CURSOR_NO,
    SDL_SYSTEM_CURSOR_WAITARROW, SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_SIZEALL,
};
// Made on first use; freed with the last window, before the video subsystem goes.
SDL_Cursor* Cursors[kHostCursorCount] = {};

// Larger than any screen: SDL takes no "no limit" for a maximum size.
constexpr int kNoSizeLimit = 16384;

bool AskedForADriver() {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return asked && *asked;
}

bool DriverDrawsNowhere() {
    const char* chosen = SDL_GetCurrentVideoDriver();
    return !chosen || std::strcmp(chosen, "offscreen") == 0 || std::strcmp(chosen, "dummy") == 0;
}

// Why the X11 driver did not start, when SDL passed over it.
std::string X11Failure;

// Starts SDL's video once for the process and keeps it: a second start of the X11 driver after a
// quit fails now and then, and SDL then takes its offscreen driver without a word. A first start
// fails too, rarely, on a loaded machine: with a display named and no driver asked for, the X11
// driver is asked for by name a few times before the fall-back stands. Mesa's threaded dispatch is
// left at the driver's default: measured on the software rasteriser it moves the driver's per-draw
// work to a worker but costs more process time than it saves.
bool HoldVideo(std::string* whyNot) {
    static bool held = false;
    if (held) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (whyNot) *whyNot = SDL_GetError();
        return false;
    }
    const char* display = SDL_getenv("DISPLAY");
    constexpr int kX11Attempts = 3;
    for (int attempt = 0; attempt < kX11Attempts && !AskedForADriver() && display && *display && DriverDrawsNowhere();
         ++attempt) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) break;
        X11Failure = SDL_GetError();
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            if (whyNot) *whyNot = SDL_GetError();
            return false;
        }
    }
    held = true;
    return true;
}

// A driver SDL fell back to by itself that draws nowhere: a window there is never seen. Asked for
// by name (SDL_VIDEODRIVER) it is what the caller wants.
bool DrawsNowhere(std::string* whyNot) {
    if (AskedForADriver() || !DriverDrawsNowhere()) return false;
    const char* chosen = SDL_GetCurrentVideoDriver();
    const char* display = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    *whyNot = std::string("no display to show the window on (SDL video driver \"") + (chosen ? chosen : "none") + "\"";
    if ((!display || !*display) && (!wayland || !*wayland)) *whyNot += ", DISPLAY is not set";
    else if (!X11Failure.empty()) *whyNot += ", the X11 driver: " + X11Failure;
    *whyNot += ")";
    return true;
}

bool Open(HostWindow* window, const HostWindowParams& params, std::string* whyNot) {
    // Closing the last window is a WM_CLOSE like any other, not a quit request.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Touch points arrive as pointer messages; the first one drives the mouse there, not SDL.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (!HoldVideo(whyNot)) return false;
    // The main window is the one the player looks at; the device's hidden window may live offscreen.
    if (window->collectsMessages && DrawsNowhere(whyNot)) return false;
    // The window's own buffer is the device's back buffer, so it carries the same channels and depth-stencil.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | (params.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    if (params.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (params.borderless) flags |= SDL_WINDOW_BORDERLESS;
    window->sdl = SDL_CreateWindow(params.title ? params.title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   params.width > 0 ? params.width : 640, params.height > 0 ? params.height : 480, flags);
    if (!window->sdl) {
        *whyNot = SDL_GetError();
        return false;
    }
    OpenWindows.push_back(window);
    window->numLock = (SDL_GetModState() & KMOD_NUM) != 0;
    return true;
}

void Close(HostWindow* window) {
    OpenWindows.erase(std::remove(OpenWindows.begin(), OpenWindows.end(), window), OpenWindows.end());
    SDL_DestroyWindow(window->sdl);
    window->sdl = nullptr;
    if (OpenWindows.empty()) {
        for (SDL_Cursor*& cursor : Cursors) {
            if (cursor) SDL_FreeCursor(cursor);
            cursor = nullptr;
        }
    }
}

Uint32 EventWindowId(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: return e.key.windowID;
        case SDL_TEXTINPUT: return e.text.windowID;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: return e.button.windowID;
        case SDL_MOUSEMOTION: return e.motion.windowID;
        case SDL_MOUSEWHEEL: return e.wheel.windowID;
        case SDL_WINDOWEVENT: return e.window.windowID;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: return e.tfinger.windowID;
        default: return 0;
    }
}

HostWindow* EventTarget(const SDL_Event& e) {
    const Uint32 id = EventWindowId(e);
    for (HostWindow* window : OpenWindows) {
        if (id != 0 && SDL_GetWindowID(window->sdl) == id) return window->collectsMessages ? window : nullptr;
        if (id == 0 && window->collectsMessages) return window;
    }
    return nullptr;
}

// SDL has one event queue for all windows: every pump drains it into the windows' own queues. The
// joysticks' arrivals and removals come in it too, looked for here when no pad poll has lately.
void Pump(HostWindow*) {
    if (SDL_WasInit(SDL_INIT_JOYSTICK)) SdlJoysticks_PollWhenDue(false);
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (HostWindow* target = EventTarget(event)) HostWindow_TranslateSdlEvent(target, event);
    }
}

void SetTitle(HostWindow* window, const char* utf8) { SDL_SetWindowTitle(window->sdl, utf8); }

void GetClientSize(HostWindow* window, int* width, int* height) { SDL_GetWindowSize(window->sdl, width, height); }

void GetBorders(HostWindow* window, int* left, int* top, int* right, int* bottom) {
    // Unknown until the window manager has decorated the window (and under the offscreen driver).
    if (SDL_GetWindowBordersSize(window->sdl, top, left, bottom, right) != 0) *left = *top = *right = *bottom = 0;
}

void GetDrawableSize(HostWindow* window, int* width, int* height) { SDL_GL_GetDrawableSize(window->sdl, width, height); }

void GetPosition(HostWindow* window, int* x, int* y) { SDL_GetWindowPosition(window->sdl, x, y); }

void SetClientRect(HostWindow* window, int x, int y, int width, int height) {
    if (width > 0 && height > 0) SDL_SetWindowSize(window->sdl, width, height);
    SDL_SetWindowPosition(window->sdl, x, y);
}

void SetSizeLimits(HostWindow* window, int minWidth, int minHeight, int maxWidth, int maxHeight) {
    SDL_SetWindowMinimumSize(window->sdl, std::max(minWidth, 1), std::max(minHeight, 1));
    SDL_SetWindowMaximumSize(window->sdl, maxWidth > 0 ? maxWidth : kNoSizeLimit, maxHeight > 0 ? maxHeight : kNoSizeLimit);
}

void Show(HostWindow* window) { SDL_ShowWindow(window->sdl); }

void BringToFront(HostWindow* window) {
    SDL_ShowWindow(window->sdl);
    SDL_RaiseWindow(window->sdl);
    // On top for a moment brings it above windows that a plain raise does not pass.
    SDL_SetWindowAlwaysOnTop(window->sdl, SDL_TRUE);
    SDL_SetWindowAlwaysOnTop(window->sdl, SDL_FALSE);
}

void SetFullscreen(HostWindow* window, bool on) {
    SDL_SetWindowFullscreen(window->sdl, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool HasFocus(HostWindow* window) { return (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_INPUT_FOCUS) != 0; }

void ApplyCursor(HostWindow*, int cursor) {
    if (cursor < 0 || cursor == kHostCursorNone) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    if (!Cursors[cursor]) Cursors[cursor] = SDL_CreateSystemCursor(kSystemCursors[cursor]);
    if (Cursors[cursor]) SDL_SetCursor(Cursors[cursor]);
    SDL_ShowCursor(SDL_ENABLE);
}

void ApplyCapture(HostWindow*, bool on) { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); }

bool GetScreen(HostScreenInfo* out) {
    if (!HoldVideo(nullptr)) return false;
    SDL_DisplayMode mode;
    const bool read = SDL_GetDesktopDisplayMode(0, &mode) == 0;
    if (read) {
        *out = HostScreenInfo{};
        out->width = mode.w;
        out->height = mode.h;
        // Whole bytes: a 24-bit colour in a 32-bit pixel is a 32-bit mode to the game.
        out->bitsPerPixel = int(SDL_BYTESPERPIXEL(mode.format)) * 8;
        out->refreshRate = mode.refresh_rate;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
            out->usableX = usable.x;
            out->usableY = usable.y;
            out->usableWidth = usable.w;
            out->usableHeight = usable.h;
        }
        float hdpi = 0, vdpi = 0;
        if (SDL_GetDisplayDPI(0, nullptr, &hdpi, &vdpi) == 0 && hdpi > 0 && vdpi > 0) {
            out->dpiX = hdpi;
            out->dpiY = vdpi;
        }
    }
    return read;
}

// SDL's own modifier state, which the keypad translation reads; the keyboard's light stays as it is.
void ApplyNumLock(HostWindow*, bool on) {
    const SDL_Keymod mod = SDL_GetModState();
    SDL_SetModState(SDL_Keymod(on ? (mod | KMOD_NUM) : (mod & ~KMOD_NUM)));
}

void GetCursorScreenPosition(HostWindow*, int* x, int* y) { SDL_GetGlobalMouseState(x, y); }

void WarpCursor(HostWindow*, int x, int y) { SDL_WarpMouseGlobal(x, y); }

bool HasClipboardText(HostWindow*) { return SDL_HasClipboardText() == SDL_TRUE; }

bool GetClipboardText(HostWindow*, std::string* out) {
    char* text = SDL_GetClipboardText();
    if (!text) return false;
    *out = text;
    SDL_free(text);
    return !out->empty();
}

bool SetClipboardText(HostWindow*, const char* utf8) { return SDL_SetClipboardText(utf8) == 0; }

// A mode the display lists, or the desktop's own (some drivers list none), with the values not
// asked for taken from the desktop's mode.
bool SetDisplayMode(HostWindow* window, const HostDisplayMode& wanted, bool testOnly) {
    const int display = std::max(SDL_GetWindowDisplayIndex(window->sdl), 0);
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(display, &desktop) != 0) return false;
    const auto bitsOf = [](const SDL_DisplayMode& mode) { return int(SDL_BYTESPERPIXEL(mode.format)) * 8; };
    const int width = wanted.width > 0 ? wanted.width : desktop.w;
    const int height = wanted.height > 0 ? wanted.height : desktop.h;
    const int rate = wanted.refreshRate > 0 ? wanted.refreshRate : desktop.refresh_rate;
    const int bits = wanted.bitsPerPixel > 0 ? wanted.bitsPerPixel : bitsOf(desktop);
    const auto matches = [&](const SDL_DisplayMode& mode) {
        return mode.w == width && mode.h == height && bitsOf(mode) == bits &&
               (mode.refresh_rate == 0 || mode.refresh_rate == rate);
    };
    std::vector<SDL_DisplayMode> modes{desktop};
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) == 0) modes.push_back(mode);
    }
    for (SDL_DisplayMode& mode : modes)
        if (matches(mode)) return testOnly || SDL_SetWindowDisplayMode(window->sdl, &mode) == 0;
    return false;
}

}  // namespace

const HostWindowOps HostWindowSdlOps = {
    "sdl", Open, Close, Pump, SetTitle, GetClientSize, GetBorders, GetDrawableSize, GetPosition, SetClientRect,
    SetSizeLimits, Show, BringToFront, SetFullscreen, HasFocus, ApplyCursor, ApplyCapture, GetScreen,
    ApplyNumLock, GetCursorScreenPosition, WarpCursor, HasClipboardText, GetClipboardText, SetClipboardText,
    SetDisplayMode,
};

SDL_Window* HostWindow_GetSdlWindow(HostWindow* window) { return window ? window->sdl : nullptr; }
