// host/window/window_backend.h: what a window back end provides, and the window record the shared
// code (queue, key state, cursor and capture shadows) keeps around it. For host/window only.
#pragma once

#include <deque>
#include <string>

#include "host/window/window.h"
#include "host/window/window_messages.h"

struct SDL_Window;

struct HostWindowOps {
    const char* name;
    bool (*open)(HostWindow* window, const HostWindowParams& params, std::string* whyNot);
    void (*close)(HostWindow* window);
    // Turns pending system events into queued messages.
    void (*pump)(HostWindow* window);
    void (*setTitle)(HostWindow* window, const char* utf8);
    void (*getClientSize)(HostWindow* window, int* width, int* height);
    // Frame widths around the client area: left, top, right, bottom.
    void (*getBorders)(HostWindow* window, int* left, int* top, int* right, int* bottom);
    void (*getDrawableSize)(HostWindow* window, int* width, int* height);
    void (*getPosition)(HostWindow* window, int* x, int* y);
    void (*setClientRect)(HostWindow* window, int x, int y, int width, int height);
    void (*setSizeLimits)(HostWindow* window, int minWidth, int minHeight, int maxWidth, int maxHeight);
    void (*show)(HostWindow* window);
    void (*bringToFront)(HostWindow* window);
    void (*setFullscreen)(HostWindow* window, bool on);
    bool (*hasFocus)(HostWindow* window);
    void (*applyCursor)(HostWindow* window, int cursor);
    void (*applyCapture)(HostWindow* window, bool on);
    bool (*getScreen)(HostScreenInfo* out);
    // The Num Lock toggle the window's key translation goes by.
    void (*applyNumLock)(HostWindow* window, bool on);
    // The pointer in screen pixels, and moving it there.
    void (*getCursorScreenPosition)(HostWindow* window, int* x, int* y);
    void (*warpCursor)(HostWindow* window, int screenX, int screenY);
    // UTF-8 text of the clipboard the window's system shares.
    bool (*hasClipboardText)(HostWindow* window);
    bool (*getClipboardText)(HostWindow* window, std::string* out);
    bool (*setClipboardText)(HostWindow* window, const char* utf8);
    // Switches (or, with testOnly, only checks) the display mode; fields of 0 or less stay.
    bool (*setDisplayMode)(HostWindow* window, const HostDisplayMode& mode, bool testOnly);
};

extern const HostWindowOps HostWindowSdlOps;
extern const HostWindowOps HostWindowNullOps;

struct HostWindow {
    const HostWindowOps* ops = nullptr;
    std::deque<HostMessage> queue;
    bool collectsMessages = true;  // false: system events for it are dropped
    bool keyDown[256] = {};
    int cursor = -1;
    bool captured = false;
    bool numLock = false;

    // What the event translation keeps between events.
    uint16_t modifiers = 0;  // the SDL modifier bits of the last key event
    uint32_t mouseButtons = 0;  // kMk*Button bits held
    int mouseX = 0, mouseY = 0;
    // Touch points by pointer number: the system's finger id of each held one.
    int64_t fingerIds[kHostTouchPointers] = {};
    bool fingerHeld[kHostTouchPointers] = {};

    // SDL back end.
    SDL_Window* sdl = nullptr;
    // Null back end: the client rectangle on the pretend screen, and its frame.
    int x = 0, y = 0, width = 0, height = 0;
    int borderLeft = 0, borderTop = 0, borderRight = 0, borderBottom = 0;
    bool fullscreen = false, focused = true;
    // The last frame seen around the client area (left, top, right, bottom); all 0 while none was.
    int knownFrame[4] = {};
    int cursorX = 0, cursorY = 0;  // the pointer on the pretend screen
};

