// host/window/window_null.cpp: the null window: no system window at all, a pretend screen whose
// size and frame tests may set, and a queue that holds only the messages posted to it.
#include "host/window/window_backend.h"
#include "host/window/window_messages.h"

namespace {

HostScreenInfo NullScreen;
// One clipboard for every null window of the process.
std::string NullClipboard;

bool Open(HostWindow* window, const HostWindowParams& params, std::string*) {
    window->width = params.width > 0 ? params.width : 640;
    window->height = params.height > 0 ? params.height : 480;
    if (!params.borderless) {
        window->borderLeft = window->borderRight = window->borderBottom = NullScreen.frameThickness;
        window->borderTop = NullScreen.captionHeight + NullScreen.frameThickness;
    }
    const int outerWidth = window->width + window->borderLeft + window->borderRight;
    const int outerHeight = window->height + window->borderTop + window->borderBottom;
    window->x = (NullScreen.width - outerWidth) / 2 + window->borderLeft;
    window->y = (NullScreen.height - outerHeight) / 2 + window->borderTop;
    return true;
}

void Close(HostWindow*) {}
void Pump(HostWindow*) {}
void SetTitle(HostWindow*, const char*) {}

void GetClientSize(HostWindow* window, int* width, int* height) {
    *width = window->width;
    *height = window->height;
}

void GetBorders(HostWindow* window, int* left, int* top, int* right, int* bottom) {
    *left = window->borderLeft;
    *top = window->borderTop;
    *right = window->borderRight;
    *bottom = window->borderBottom;
}

void GetPosition(HostWindow* window, int* x, int* y) {
    *x = window->x;
    *y = window->y;
}

void SetClientRect(HostWindow* window, int x, int y, int width, int height) {
    window->x = x;
    window->y = y;
    // A minimised window has an empty client area.
    if (width >= 0) window->width = width;
    if (height >= 0) window->height = height;
}

void SetSizeLimits(HostWindow*, int, int, int, int) {}
void Show(HostWindow* window) { HostWindow_PostMessage(window, kMsgShowWindow, 1, 0); }
void BringToFront(HostWindow*) {}
void SetFullscreen(HostWindow* window, bool on) { window->fullscreen = on; }
bool HasFocus(HostWindow* window) { return window->focused; }
void ApplyCursor(HostWindow*, int) {}
void ApplyCapture(HostWindow*, bool) {}

bool GetScreen(HostScreenInfo* out) {
    *out = NullScreen;
    return true;
}

void ApplyNumLock(HostWindow*, bool) {}

void GetCursorScreenPosition(HostWindow* window, int* x, int* y) {
    *x = window->cursorX;
    *y = window->cursorY;
}

// As a system pointer does, the move reaches the window as a message in client pixels.
void WarpCursor(HostWindow* window, int x, int y) {
    window->cursorX = x;
    window->cursorY = y;
    // Only the low 16 bits reach the message: the difference is taken in unsigned arithmetic.
    const uint32_t clientX = uint16_t(uint32_t(x) - uint32_t(window->x));
    const uint32_t clientY = uint16_t(uint32_t(y) - uint32_t(window->y));
    HostWindow_PostMessage(window, kMsgMouseMove, 0, intptr_t(clientX | clientY << 16));
}

bool HasClipboardText(HostWindow*) { return !NullClipboard.empty(); }

bool GetClipboardText(HostWindow*, std::string* out) {
    *out = NullClipboard;
    return !out->empty();
}

bool SetClipboardText(HostWindow*, const char* utf8) {
    NullClipboard = utf8;
    return true;
}

// The pretend screen takes any mode.
bool SetDisplayMode(HostWindow*, const HostDisplayMode& mode, bool testOnly) {
    if (testOnly) return true;
    if (mode.width > 0) NullScreen.width = mode.width;
    if (mode.height > 0) NullScreen.height = mode.height;
    if (mode.refreshRate > 0) NullScreen.refreshRate = mode.refreshRate;
    if (mode.bitsPerPixel > 0) NullScreen.bitsPerPixel = mode.bitsPerPixel;
    return true;
}

}  // namespace

const HostWindowOps HostWindowNullOps = {
    "null", Open, Close, Pump, SetTitle, GetClientSize, GetBorders, GetClientSize, GetPosition, SetClientRect,
    SetSizeLimits, Show, BringToFront, SetFullscreen, HasFocus, ApplyCursor, ApplyCapture, GetScreen,
    ApplyNumLock, GetCursorScreenPosition, WarpCursor, HasClipboardText, GetClipboardText, SetClipboardText,
    SetDisplayMode,
};

void HostScreen_SetNull(const HostScreenInfo* info) { NullScreen = info ? *info : HostScreenInfo{}; }
