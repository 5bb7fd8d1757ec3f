// host/window/window.cpp: the part of every window that does not depend on its back end: the
// back-end table, the message queue, the key state, the default procedure and the cursor and capture
// shadows.
#include "host/window/window.h"

#include <algorithm>
#include <cstring>

#include "host/window/window_backend.h"
#include "host/window/window_messages.h"

namespace {

// In the order a window without a named driver tries them; null is last and cannot fail.
const HostWindowOps* const kBackEnds[] = {&HostWindowSdlOps, &HostWindowNullOps};

// The name must match exactly, case included, and must not be null because strcmp reads it; both
// callers make sure of that first. Null comes back for an unknown name.
const HostWindowOps* FindBackEnd(const char* driver) {
    for (const HostWindowOps* ops : kBackEnds)
        if (std::strcmp(ops->name, driver) == 0) return ops;
    return nullptr;
}

// Shared by both ways to make a window. The caller owns the result and gives it back through
// HostWindow_Destroy. With collects the window starts with a size message in its queue.
HostWindow* OpenWith(const HostWindowOps* ops, const HostWindowParams& params, bool collects, std::string* whyNot) {
    auto* window = new HostWindow;
    // Set before open runs, so the back end already sees the window's table and whether its events
    // are to be collected.
    window->ops = ops;
    window->collectsMessages = collects;
    std::string reason;
    // After a failed open the window is only deleted and close is not called, so a back end must
    // release whatever it had acquired before it returns false.
    if (!ops->open(window, params, &reason)) {
        delete window;
        // Written only on failure. When HostWindow_Open falls through from one back end to the
        // next, the text left is that of the last failure, and it stays there even if the later
        // one succeeds; the returned pointer is what tells success.
        if (whyNot) *whyNot = reason;
        return nullptr;
    }
    if (collects) {
        int width = 0, height = 0;
        ops->getClientSize(window, &width, &height);
        // Width goes in the low 16 bits and height in the high 16, each masked first so that one
        // cannot spill into the other: 640 x 480 becomes 0x01E00280.
        HostWindow_PostMessage(window, kMsgSize, kSizeRestored, intptr_t(uint32_t(width & 0xFFFF) | uint32_t(height & 0xFFFF) << 16));
    }
    return window;
}

// Left/right twins of the generic modifier keys, told apart by the extended bit (Shift by its scan
// code: the right Shift is not an extended key).
constexpr uint8_t kRightShiftScan = 0x36;

// Runs when a message leaves the queue, not when it is posted, so the key state matches what the
// reader has been told so far and not what is still waiting.
void UpdateKeyState(HostWindow* window, const HostMessage& m) {
    const bool down = m.message == kMsgKeyDown || m.message == kMsgSysKeyDown;
    const bool up = m.message == kMsgKeyUp || m.message == kMsgSysKeyUp;
    if (!down && !up) return;
    // The mask keeps the index within 0 to 255, the range HostWindow_IsKeyDown accepts, whatever
    // wParam a poster supplied.
    const uint32_t vk = uint32_t(m.wParam) & 0xFF;
    const uint32_t data = uint32_t(m.lParam);
    // Only the first key-down toggles: a held key repeats with the was-down bit set, and without
    // this test Num Lock would flip at every repeat.
    if (down && vk == kVkNumLock && !(data & kKeyDataWasDown)) HostWindow_SetNumLock(window, !window->numLock);
    window->keyDown[vk] = down;
    const bool extended = (data & kKeyDataExtended) != 0;
    // The generic entry is already set above; here the left or right twin follows it.
    switch (vk) {
        // The scan code sits in bits 16 to 23 of lParam: 0x00360001 yields 0x36, right Shift. Any
        // other code, 0 included, counts as the left one.
        case kVkShift: window->keyDown[((data >> 16) & 0xFF) == kRightShiftScan ? kVkRShift : kVkLShift] = down; break;
        case kVkControl: window->keyDown[extended ? kVkRControl : kVkLControl] = down; break;
        case kVkMenu: window->keyDown[extended ? kVkRMenu : kVkLMenu] = down; break;
        default: break;
    }
}

}  // namespace

// A named driver is tried alone, with no fallback, so a caller that asks for "sdl" gets null
// rather than a window nobody can see.
HostWindow* HostWindow_Open(const HostWindowParams& params, const char* driver, std::string* whyNot) {
    if (driver) {
        const HostWindowOps* ops = FindBackEnd(driver);
        if (!ops) {
            if (whyNot) *whyNot = std::string("no window driver \"") + driver + "\"";
            return nullptr;
        }
        return OpenWith(ops, params, true, whyNot);
    }
    for (const HostWindowOps* ops : kBackEnds)
        if (HostWindow* window = OpenWith(ops, params, true, whyNot)) return window;
    return nullptr;
}

// Goes straight to the SDL back end: a null window could not carry the graphics context, so
// failure is reported instead of falling back. No size message is queued, as this window does not
// collect messages.
HostWindow* HostWindow_Create(const char* title, int width, int height, bool visible, std::string* whyNot) {
    HostWindowParams params;
    params.title = title ? title : "";
    // Zero or negative sizes take the default for that side only: 0 x 600 opens as 640 x 600.
    params.width = width > 0 ? width : 640;
    params.height = height > 0 ? height : 480;
    params.visible = visible;
    return OpenWith(&HostWindowSdlOps, params, false, whyNot);
}

void HostWindow_Destroy(HostWindow* window) {
    if (!window) return;
    // Capture is released while the system window still exists; after close there would be nothing
    // to release it from.
    if (window->captured) window->ops->applyCapture(window, false);
    window->ops->close(window);
    delete window;
}

const char* HostWindow_DriverName(const HostWindow* window) { return window->ops->name; }

void HostWindow_PostMessage(HostWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    window->queue.push_back(HostMessage{message, wParam, lParam});
}

// Hands out at most one message a call, so a caller loops until it returns false. On false, *out
// is left as it was.
bool HostWindow_PeekMessage(HostWindow* window, HostMessage* out) {
    // The system is asked only once the queue has run dry, so messages already waiting are
    // delivered before newer system events are fetched.
    if (window->queue.empty()) window->ops->pump(window);
    if (window->queue.empty()) return false;
    *out = window->queue.front();
    window->queue.pop_front();
    // Posted key messages pass through here too and change the key state just like those from the
    // system.
    UpdateKeyState(window, *out);
    // This flag follows the focus messages as they are removed; HostWindow_HasFocus asks the back
    // end instead, so the two can differ while a focus message is still queued.
    if (out->message == kMsgSetFocus) window->focused = true;
    else if (out->message == kMsgKillFocus) window->focused = false;
    return true;
}

// The quit goes to the tail of the queue, so messages posted earlier are still delivered first.
void HostWindow_PostQuit(HostWindow* window, int exitCode) {
    HostWindow_PostMessage(window, kMsgQuit, uintptr_t(exitCode), 0);
}

intptr_t HostWindow_DefaultProc(HostWindow* window, const HostMessage& m) {
    // Only the system variant of the key-down matches, so F4 without Alt does nothing. The close
    // is merely queued, which leaves the decision to whoever handles that message.
    if (m.message == kMsgSysKeyDown && (m.wParam & 0xFF) == kVkF4) {
        HostWindow_PostMessage(window, kMsgClose, 0, 0);
    } else if (m.message == kMsgSysChar && m.wParam == '\r') {
        HostWindow_PostMessage(window, kMsgSysCommand, kSysCommandKeyMenu, '\r');
    }
    return 0;
}

// The range check comes before the array access, so a negative or too large vk reads as "not
// down".
bool HostWindow_IsKeyDown(const HostWindow* window, int vk) {
    return window && vk >= 0 && vk < 256 && window->keyDown[vk];
}

void HostWindow_SetTitle(HostWindow* window, const char* utf8) { window->ops->setTitle(window, utf8 ? utf8 : ""); }

bool HostWindow_GetClientSize(HostWindow* window, int* width, int* height) {
    if (!window) {
        *width = *height = 0;
        return false;
    }
    window->ops->getClientSize(window, width, height);
    return true;
}

// Needs a window. Borders of 1 left, 30 top, 1 right and 1 bottom turn an 800 x 600 client area
// into 802 x 631; while the borders are unknown the result is the client size.
void HostWindow_GetFrameSize(HostWindow* window, int* width, int* height) {
    int left = 0, top = 0, right = 0, bottom = 0;
    window->ops->getClientSize(window, width, height);
    window->ops->getBorders(window, &left, &top, &right, &bottom);
    *width += left + right;
    *height += top + bottom;
}

void HostWindow_GetBorders(HostWindow* window, int* left, int* top, int* right, int* bottom) {
    *left = *top = *right = *bottom = 0;
    if (!window) return;
    window->ops->getBorders(window, left, top, right, bottom);
    // Only a frame with some width is remembered. Full screen reports zeros, and storing them
    // would lose the frame that HostWindow_FitClientRect needs on the way back to a window.
    if (*left || *top || *right || *bottom) {
        const int frame[4] = {*left, *top, *right, *bottom};
        std::copy(frame, frame + 4, window->knownFrame);
    }
}

// Width is fitted first, then height from the result. For 2000 x 1500 in a 1920 x 1080 area with a
// 10 x 40 frame and keepAspect, the width drops to 1910 and the height to 1432; that still exceeds
// 1040, so the end result is 1387 x 1040.
void HostScreen_FitClientSize(int areaWidth, int areaHeight, int frameWidth, int frameHeight, bool keepAspect,
                              int* width, int* height) {
    const int roomWidth = areaWidth - frameWidth;
    if (*width > roomWidth) {
        // Uses the old width, so it has to come before the width is overwritten.
        if (keepAspect) *height = int(float(roomWidth) / float(*width) * float(*height));
        *width = roomWidth;
    }
    const int roomHeight = areaHeight - frameHeight;
    // The second test keeps a height of 0 out of the division when the frame is taller than the
    // area and the room is negative.
    if (*height > roomHeight && *height > 0) {
        if (keepAspect) *width = int(float(roomHeight) / float(*height) * float(*width));
        *height = roomHeight;
    }
}

// On false *out is untouched. The width and height are local copies, so fitting them does not
// reach the caller.
bool HostWindow_FitClientRect(HostWindow* window, int width, int height, bool keepAspect, bool keepPlace,
                              HostClientRect* out) {
    HostScreenInfo screen;
    if (!window || !window->ops->getScreen(&screen)) return false;
    // The work area: the screen less the desktop's panels.
    int areaX = 0, areaY = 0, areaWidth = screen.width, areaHeight = screen.height;
    // Both sides must be known; otherwise the whole screen from 0, 0 is the area.
    if (screen.usableWidth > 0 && screen.usableHeight > 0) {
        areaX = screen.usableX;
        areaY = screen.usableY;
        areaWidth = screen.usableWidth;
        areaHeight = screen.usableHeight;
    }
    int left = 0, top = 0, right = 0, bottom = 0;
    HostWindow_GetBorders(window, &left, &top, &right, &bottom);
    // All four at zero is taken as "frame unknown", and the last one recorded by
    // HostWindow_GetBorders stands in, so the size still leaves room for the decoration about to
    // return.
    if (!left && !top && !right && !bottom) {
        left = window->knownFrame[0];
        top = window->knownFrame[1];
        right = window->knownFrame[2];
        bottom = window->knownFrame[3];
    }
    HostScreen_FitClientSize(areaWidth, areaHeight, left + right, top + bottom, keepAspect, &width, &height);
    // A frame as large as the area leaves no room or a negative one; the client area still gets at
    // least one pixel each way.
    out->width = std::max(width, 1);
    out->height = std::max(height, 1);
    const int outerWidth = out->width + left + right, outerHeight = out->height + top + bottom;
    // Centres the outer rectangle: an 810 x 640 frame in a 1920 x 1040 area at 0, 0 goes to 555,
    // 200.
    int outerX = areaX + (areaWidth - outerWidth) / 2, outerY = areaY + (areaHeight - outerHeight) / 2;
    if (keepPlace) {
        int x = 0, y = 0;
        window->ops->getPosition(window, &x, &y);
        // Pulls the frame back from the right edge only if it sticks out: with a client x of 1500,
        // a left border of 5 and an outer width of 810 on a 1920 area, 1495 becomes 1110.
        outerX = std::min(x - left, areaX + areaWidth - outerWidth);
        outerY = std::min(y - top, areaY + areaHeight - outerHeight);
    }
    // The left and top limits are applied last so that they win when the frame is larger than the
    // area. Adding the border turns the outer corner into the client corner.
    out->x = std::max(outerX, areaX) + left;
    out->y = std::max(outerY, areaY) + top;
    return true;
}

void HostWindow_GetDrawableSize(HostWindow* window, int* width, int* height) {
    window->ops->getDrawableSize(window, width, height);
}

void HostWindow_GetPosition(HostWindow* window, int* x, int* y) { window->ops->getPosition(window, x, y); }

// The back end places client areas, so the border is added: an outer x of 100 with a left border
// of 5 puts the client area at 105. The current size is read back and passed on unchanged.
void HostWindow_SetFramePosition(HostWindow* window, int x, int y) {
    int left = 0, top = 0, right = 0, bottom = 0, width = 0, height = 0;
    window->ops->getBorders(window, &left, &top, &right, &bottom);
    window->ops->getClientSize(window, &width, &height);
    window->ops->setClientRect(window, x + left, y + top, width, height);
}

void HostWindow_SetClientRect(HostWindow* window, int x, int y, int width, int height) {
    window->ops->setClientRect(window, x, y, width, height);
}

void HostWindow_SetClientSizeLimits(HostWindow* window, int minWidth, int minHeight, int maxWidth, int maxHeight) {
    window->ops->setSizeLimits(window, minWidth, minHeight, maxWidth, maxHeight);
}

void HostWindow_Show(HostWindow* window) { window->ops->show(window); }
void HostWindow_BringToFront(HostWindow* window) { window->ops->bringToFront(window); }
void HostWindow_SetFullscreen(HostWindow* window, bool on) { window->ops->setFullscreen(window, on); }
bool HostWindow_HasFocus(HostWindow* window) { return window && window->ops->hasFocus(window); }

void HostWindow_SetCursor(HostWindow* window, int cursor) {
    // Out-of-range values become -1 before the comparison below, so repeated bad values count as
    // no change.
    if (cursor < 0 || cursor >= kHostCursorCount) cursor = -1;
    // Called on every pointer move over the window: only a change reaches the system.
    if (cursor == window->cursor) return;
    window->cursor = cursor;
    window->ops->applyCursor(window, cursor);
}

int HostWindow_GetCursor(const HostWindow* window) { return window->cursor; }

// The flag is the only record of capture: HostWindow_HasCapture answers from it and
// HostWindow_Destroy uses it to decide on a release.
void HostWindow_SetCapture(HostWindow* window, bool on) {
    if (on == window->captured) return;
    window->captured = on;
    window->ops->applyCapture(window, on);
}

bool HostWindow_HasCapture(const HostWindow* window) { return window && window->captured; }

bool HostWindow_GetNumLock(const HostWindow* window) { return window && window->numLock; }

// Also called by UpdateKeyState for the key itself. Unlike the cursor and capture setters it
// passes on an unchanged value too.
void HostWindow_SetNumLock(HostWindow* window, bool on) {
    if (!window) return;
    window->numLock = on;
    window->ops->applyNumLock(window, on);
}

void HostWindow_GetCursorScreenPosition(HostWindow* window, int* x, int* y) {
    *x = *y = 0;
    if (window) window->ops->getCursorScreenPosition(window, x, y);
}

void HostWindow_WarpCursor(HostWindow* window, int screenX, int screenY) {
    if (window) window->ops->warpCursor(window, screenX, screenY);
}

bool HostClipboard_HasText(HostWindow* window) { return window && window->ops->hasClipboardText(window); }

bool HostClipboard_GetText(HostWindow* window, std::string* out) {
    // Cleared first, so a caller without a window finds an empty string and not its previous
    // contents.
    out->clear();
    return window && window->ops->getClipboardText(window, out);
}

bool HostClipboard_SetText(HostWindow* window, const char* utf8) {
    return window && window->ops->setClipboardText(window, utf8 ? utf8 : "");
}

bool HostScreen_SetMode(HostWindow* window, const HostDisplayMode& mode) {
    // The last argument separates the real switch from the trial in HostScreen_TestMode; sharing
    // one back-end call keeps both answers on the same matching rules.
    return window && window->ops->setDisplayMode(window, mode, false);
}

bool HostScreen_TestMode(HostWindow* window, const HostDisplayMode& mode) {
    return window && window->ops->setDisplayMode(window, mode, true);
}

bool HostScreen_GetInfo(const char* driver, HostScreenInfo* out) {
    // No driver means the null screen here, whereas HostWindow_Open without a driver starts with
    // SDL. An unknown name returns false and leaves *out alone.
    const HostWindowOps* ops = FindBackEnd(driver ? driver : "null");
    return ops && ops->getScreen(out);
}
