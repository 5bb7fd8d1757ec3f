// host/window/window.h: the application window: a window whose events arrive as the messages the
// shell's window procedure expects (numbers in window_messages.h), its size, place, caption, cursor
// and capture, and the screen it is on. Two back ends: "sdl" and "null" (no system window at all).
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

struct HostWindow;

// ---- Windows ------------------------------------------------------------------------------------

struct HostWindowParams {
    const char* title = "";
    int width = 640, height = 480;  // client area; the window is centred on the screen by its outer size
    bool visible = false;
    bool resizable = true;
    bool borderless = false;
};

// driver "sdl" or "null"; a null driver tries them in that order (null cannot fail). Null on
// failure, with the reason in whyNot. A message-queue window: a restore WM_SIZE is queued at once,
// as a system window gets one while it is created.
HostWindow* HostWindow_Open(const HostWindowParams& params, const char* driver, std::string* whyNot);
// An SDL window able to hold an OpenGL 3.3 core context, for the graphics device; its events are
// dropped. A hidden window serves headless and offscreen runs. Null on failure, with the reason.
HostWindow* HostWindow_Create(const char* title, int width, int height, bool visible, std::string* whyNot);
void HostWindow_Destroy(HostWindow* window);
// "sdl" or "null".
const char* HostWindow_DriverName(const HostWindow* window);

// ---- Messages -----------------------------------------------------------------------------------

struct HostMessage {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

// Removes the oldest message; false when none is waiting. Pending system events are turned into
// messages first. Key messages update the key state (HostWindow_IsKeyDown) as they are removed.
bool HostWindow_PeekMessage(HostWindow* window, HostMessage* out);
void HostWindow_PostMessage(HostWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Queues WM_QUIT with the exit code in wParam.
void HostWindow_PostQuit(HostWindow* window, int exitCode);
// What the system does with a message the shell leaves to it: Alt+F4 queues WM_CLOSE, Alt+Enter's
// system character queues the keyboard-menu command with Enter; nothing else. Returns 0.
intptr_t HostWindow_DefaultProc(HostWindow* window, const HostMessage& message);
// The key as of the last key message removed; vk 0..255 (left/right Shift, Ctrl and Alt included).
bool HostWindow_IsKeyDown(const HostWindow* window, int vk);
// The Num Lock toggle: taken from the system when the window opens, flipped by every Num Lock
// key-down message removed (repeats excepted) and by the setter; false without a window. Only this
// process's key translation follows a change, never the desktop's.
bool HostWindow_GetNumLock(const HostWindow* window);
void HostWindow_SetNumLock(HostWindow* window, bool on);

// ---- Size, place, caption -------------------------------------------------------------------------

void HostWindow_SetTitle(HostWindow* window, const char* utf8);
// False without a window.
bool HostWindow_GetClientSize(HostWindow* window, int* width, int* height);
// The outer size: client area plus the frame the window manager draws.
void HostWindow_GetFrameSize(HostWindow* window, int* width, int* height);
// The frame's widths around the client area; all 0 while unknown (before the window is mapped,
// without a window manager, under the offscreen driver).
void HostWindow_GetBorders(HostWindow* window, int* left, int* top, int* right, int* bottom);
// The drawable size in pixels.
void HostWindow_GetDrawableSize(HostWindow* window, int* width, int* height);
// The client area's top-left corner on the screen.
void HostWindow_GetPosition(HostWindow* window, int* x, int* y);
// Moves the window so that its outer top-left corner is at (x, y); the size stays.
void HostWindow_SetFramePosition(HostWindow* window, int x, int y);
// Places the client area at (x, y) on the screen with the given size; the frame goes around it.
void HostWindow_SetClientRect(HostWindow* window, int x, int y, int width, int height);
// Client-size limits for the player's sizing; 0 or less is no limit.
void HostWindow_SetClientSizeLimits(HostWindow* window, int minWidth, int minHeight, int maxWidth, int maxHeight);
void HostWindow_Show(HostWindow* window);
// Shows, raises and focuses the window.
void HostWindow_BringToFront(HostWindow* window);
// Full screen at the desktop's size, or back to a window.
void HostWindow_SetFullscreen(HostWindow* window, bool on);
bool HostWindow_HasFocus(HostWindow* window);

// ---- Fitting on the screen ------------------------------------------------------------------------

// A client size made to fit an area whose windows get frameWidth of decoration across and
// frameHeight down; with keepAspect the other side shrinks in proportion (single precision,
// truncated).
void HostScreen_FitClientSize(int areaWidth, int areaHeight, int frameWidth, int frameHeight, bool keepAspect,
                              int* width, int* height);

struct HostClientRect {
    int x = 0, y = 0, width = 0, height = 0;
};
// Where a client area of width x height goes so that the whole window, its frame included, lies in
// the screen's work area: the size fitted as above, and the frame centred on the area or, with
// keepPlace, moved from where it is only as far as it must to stay on the area (a frame larger than
// the area keeps its top-left corner on it). The frame is the window's own, or while it has none
// known (in full screen, just back from it) the last one it had. False without a window or screen.
bool HostWindow_FitClientRect(HostWindow* window, int width, int height, bool keepAspect, bool keepPlace,
                              HostClientRect* out);

// ---- Mouse ----------------------------------------------------------------------------------------

// The system cursors, in the order of the shell's cursor table.
enum HostCursor : int {
    kHostCursorArrow = 0, kHostCursorNone, kHostCursorCross, kHostCursorIBeam, kHostCursorSizeNeSw,
    kHostCursorSizeNs, kHostCursorSizeNwSe, kHostCursorSizeWe, kHostCursorUpArrow, kHostCursorWait,
    kHostCursorHand, kHostCursorNo, kHostCursorAppStarting, kHostCursorHelp, kHostCursorSizeAll,
    kHostCursorCount
};
// A HostCursor, or -1 (like kHostCursorNone) to hide the pointer over the window.
void HostWindow_SetCursor(HostWindow* window, int cursor);
// The cursor last set, -1 before any.
int HostWindow_GetCursor(const HostWindow* window);
// Mouse capture: the window keeps getting the mouse while a button is held outside it.
void HostWindow_SetCapture(HostWindow* window, bool on);
bool HostWindow_HasCapture(const HostWindow* window);
// The pointer in screen pixels; 0, 0 without a window.
void HostWindow_GetCursorScreenPosition(HostWindow* window, int* x, int* y);
// Moves the pointer to the screen point; the window gets the move as a message.
void HostWindow_WarpCursor(HostWindow* window, int screenX, int screenY);

// ---- Clipboard ------------------------------------------------------------------------------------

// The clipboard of the window's system, UTF-8. Without a window there is none: false and empty.
// The null driver keeps one clipboard for the process.
bool HostClipboard_HasText(HostWindow* window);
// False, with *out empty, when there is no text or it cannot be read.
bool HostClipboard_GetText(HostWindow* window, std::string* out);
// An empty or null text empties the clipboard.
bool HostClipboard_SetText(HostWindow* window, const char* utf8);

// ---- Screen ---------------------------------------------------------------------------------------

struct HostScreenInfo {
    int width = 1920, height = 1080;  // the primary screen in pixels
    int bitsPerPixel = 32, refreshRate = 60;
    // The frame a decorated window gets; unknown (0) before the window manager draws one.
    int captionHeight = 0, frameThickness = 0;
    // The work area: the screen less the desktop's panels; a width of 0 is the whole screen.
    int usableX = 0, usableY = 0, usableWidth = 0, usableHeight = 0;
    float dpiX = 96, dpiY = 96;  // dots per inch
};
// The primary screen as the given driver sees it; false when it cannot be read.
bool HostScreen_GetInfo(const char* driver, HostScreenInfo* out);
// The null driver's screen (tests); null restores the defaults above. Null windows opened
// afterwards get its frame.
void HostScreen_SetNull(const HostScreenInfo* info);

// A display mode; a field of 0 or less keeps the current mode's value.
struct HostDisplayMode {
    int width = 0, height = 0, refreshRate = 0, bitsPerPixel = 0;
};
// Switches the display the window is on to a mode the system lists (SDL: the window's full-screen
// mode; null driver: the pretend screen takes any mode). False, with nothing changed, when no
// listed mode matches or without a window.
bool HostScreen_SetMode(HostWindow* window, const HostDisplayMode& mode);
// Whether HostScreen_SetMode would succeed; nothing changes.
bool HostScreen_TestMode(HostWindow* window, const HostDisplayMode& mode);
