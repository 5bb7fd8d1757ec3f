// runner/window_ops.cpp: caption, cursor, colour, place, size and size limits of the main window,
// its focus, and the screen it is on.
#include "runner/window_ops.h"

#include "core/game_header.h"
#include "core/runner_settings.h"
#include "graphics/gr_d3d.h"
#include "host/window/window.h"
#include "runner/main_window.h"

// Changes the main window by recording the wanted state in Window_State and, where a host window
// exists, handing it on at once. Caption, cursor and size limits are kept even before there is a
// window, while placing and centring need a live one and otherwise do nothing. A new size is only
// noted here, together with a countdown in GraphicsDevice.resetPending.
DisplaySettingsData DisplaySettings;

namespace {

constexpr uint32_t kFlagBorderless = 0x4000;

// Cursor-table slot of each cursor constant 0, -1, ... -22.
constexpr int kCursorSlots[] = {
    kHostCursorArrow,       // 0 cr_default
    kHostCursorNone,        // -1 cr_none
    kHostCursorArrow,       // -2 cr_arrow
    kHostCursorCross,       // -3 cr_cross
    kHostCursorIBeam,       // -4 cr_beam
    kHostCursorNone,        // -5
    kHostCursorSizeNeSw,    // -6 cr_size_nesw
    kHostCursorSizeNs,      // -7 cr_size_ns
    kHostCursorSizeNwSe,    // -8 cr_size_nwse
    kHostCursorSizeWe,      // -9 cr_size_we
    kHostCursorUpArrow,     // -10 cr_uparrow
    kHostCursorWait,        // -11 cr_hourglass
    kHostCursorHand,        // -12 cr_drag
    kHostCursorNo,          // -13 cr_nodrop
    kHostCursorNo,          // -14 cr_hsplit
    kHostCursorNo,          // -15 cr_vsplit
    kHostCursorNo,          // -16 cr_multidrag
    kHostCursorNo,          // -17 cr_sqlwait
    kHostCursorNo,          // -18 cr_no
    kHostCursorAppStarting, // -19 cr_appstart
    kHostCursorHelp,        // -20 cr_help
    kHostCursorHand,        // -21 cr_handpoint
    kHostCursorSizeAll,     // -22 cr_size_all
};
// Window_SetCursor indexes the table with -constant after checking for -22..0, so a shorter table
// would be read past its end.
static_assert(sizeof kCursorSlots / sizeof kCursorSlots[0] == 23, "one slot per constant 0..-22");

}  // namespace

void Window_SetCaption(const char* text, bool /*force*/) {
    Window_State.caption = text ? text : "";
    if (Window_State.window) HostWindow_SetTitle(Window_State.window, Window_State.caption.c_str());
}

const char* Window_GetCaption() { return Window_State.caption.c_str(); }

// The constant is stored before any check, so Window_GetCursor returns whatever was set last, even
// when nothing changed on screen. For example, -21 picks slot 21, the hand, while 5 is stored and
// the shown cursor stays.
void Window_SetCursor(int32_t constant) {
    WindowStateData& s = Window_State;
    s.cursorConstant = constant;
    if (constant > 0 || constant < -22) return;
    const int slot = kCursorSlots[-constant];
    if (!RunnerSettings.showCursor) return;
    s.currentCursor = slot;
    if (s.window) HostWindow_SetCursor(s.window, slot);
}

int32_t Window_GetCursor() { return Window_State.cursorConstant; }

// Alpha is forced to full and the caller's high byte dropped: 0x12345678 is stored as 0xFF345678
// and read back as 0x345678.
void Window_SetColour(uint32_t colour) { Window_State.colour = 0xFF000000u + (colour & 0xFFFFFFu); }
uint32_t Window_GetColour() { return Window_State.colour & 0xFFFFFFu; }

void Window_SetPosition(int32_t x, int32_t y) {
    HostWindow* window = Window_State.window;
    if (!window) return;
    int clientWidth = 0, clientHeight = 0, outerWidth = 0, outerHeight = 0;
    HostWindow_GetClientSize(window, &clientWidth, &clientHeight);
    HostWindow_GetFrameSize(window, &outerWidth, &outerHeight);
    // The side border is taken to be as wide as the bottom one, and what height remains is the
    // caption. An 816x639 frame around an 800x600 client gives side 8 and caption 39 - 16 = 23, so
    // the frame goes to (x - 8, y - 31).
    const int side = (outerWidth - clientWidth) / 2;
    const int caption = (GameHeader.infoFlags & kFlagBorderless) ? 0 : outerHeight - clientHeight - 2 * side;
    HostWindow_SetFramePosition(window, x - side, y - side - caption);
}

void Window_SetSize(int32_t width, int32_t height) {
    WindowStateData& s = Window_State;
    if (width <= 0 || height <= 0) return;
    s.requestedWidth = width;
    s.requestedHeight = height;
    s.requestedByGame = true;
    int clientWidth = 0, clientHeight = 0;
    HostWindow_GetClientSize(s.window, &clientWidth, &clientHeight);
    // The request above stays recorded even when no reset is started. Otherwise the countdown goes
    // to 10 from 0 or 5, while a 1 or a value above 10 is left alone.
    if ((clientWidth == width && clientHeight == height) || s.fullScreen) return;
    // A reset already due at the next frame (1) is not put off.
    if (GraphicsDevice.resetPending <= 10 && GraphicsDevice.resetPending != 1) GraphicsDevice.resetPending = 10;
}

void Window_SetSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth, int32_t maxHeight) {
    WindowStateData& s = Window_State;
    s.minWidth = minWidth;
    s.minHeight = minHeight;
    s.maxWidth = maxWidth;
    s.maxHeight = maxHeight;
    // Window managers are told the limits up front; the size-limit message applies them on systems
    // that ask.
    if (s.window) HostWindow_SetClientSizeLimits(s.window, minWidth, minHeight, maxWidth, maxHeight);
}

void Window_Center() {
    HostWindow* window = Window_State.window;
    if (!window) return;
    int desktopWidth = 0, desktopHeight = 0;
    // The first adapter's desktop is used whichever screen the window is on. A 1920x1080 desktop
    // and an 816x639 frame give (552, 220), the odd half pixel being cut off.
    if (GraphicsDevice.adapterCount > 0) {
        desktopWidth = GraphicsDevice.adapters[0].desktop.width;
        desktopHeight = GraphicsDevice.adapters[0].desktop.height;
    } else {
        desktopWidth = Platform_GetScreenWidth();
        desktopHeight = Platform_GetScreenHeight();
    }
    int outerWidth = 0, outerHeight = 0;
    HostWindow_GetFrameSize(window, &outerWidth, &outerHeight);
    HostWindow_SetFramePosition(window, (desktopWidth - outerWidth) / 2, (desktopHeight - outerHeight) / 2);
}

void Window_GetPosition(int32_t* x, int32_t* y) {
    *x = *y = 0;
    if (Window_State.window) HostWindow_GetPosition(Window_State.window, x, y);
}

bool Window_HasFocus() { return HostWindow_HasFocus(Window_State.window); }

