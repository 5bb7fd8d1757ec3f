// host/window/window_sdl_events.cpp: SDL events into the messages a system window would get, in the
// order and with the data the shell's window procedure reads.
#include <algorithm>

#include "host/window/key_map.h"
#include "host/window/window_backend.h"
#include "host/window/window_messages.h"
#include "host/window/window_sdl.h"

namespace {

// Each SDL event becomes zero or more window messages for one window, picked by event type in
// HostWindow_TranslateSdlEvent and built by one translator per kind of input. What one event
// leaves for later ones is kept on the window: modifier bits, held buttons, last mouse position
// and finger slots. Key events store the modifiers that text, mouse and wheel messages read, so
// events must be handed over in the order SDL delivered them. Messages go out through
// HostWindow_PostMessage, except on focus gain, which inserts into the queue directly. Client size
// and position come through the window's ops, so either back end can serve.
intptr_t PackPoint(int x, int y) { return intptr_t(uint32_t(x & 0xFFFF) | uint32_t(y & 0xFFFF) << 16); }

// mouseButtons already holds kMk bits, so Shift and Ctrl are simply or-ed in: left button with
// Ctrl gives 0x01 | 0x08 = 0x09. The modifiers are those of the last key event, not a fresh
// reading of the keyboard.
uintptr_t MouseKeyBits(const HostWindow* window) {
    uintptr_t bits = window->mouseButtons;
    if (window->modifiers & KMOD_SHIFT) bits |= kMkShift;
    if (window->modifiers & KMOD_CTRL) bits |= kMkControl;
    return bits;
}

// The characters SDL's text input does not deliver, which a system window gets with the key.
struct KeyCharRow {
    SDL_Keycode key;
    uint16_t character;
};
constexpr KeyCharRow kKeyChars[] = {
    {SDLK_BACKSPACE, 8}, {SDLK_TAB, 9}, {SDLK_RETURN, 13}, {SDLK_KP_ENTER, 13}, {SDLK_ESCAPE, 27},
};

// Posts the key message and, on a press, the character for keys listed in kKeyChars. The modifiers
// are stored before the early return, so a key without a virtual key still updates them for later
// text and mouse messages.
void TranslateKey(HostWindow* window, const SDL_KeyboardEvent& e) {
    window->modifiers = e.keysym.mod;
    const SDL_Keycode key = e.keysym.sym;
    const uint8_t vk = KeyMap_ToVirtualKey(key, (e.keysym.mod & KMOD_NUM) != 0);
    if (vk == 0) return;
    const bool down = e.type == SDL_KEYDOWN;
    // The Alt keys count as held for their own messages, the way the system reports them.
    const bool alt = (e.keysym.mod & KMOD_ALT) || key == SDLK_LALT || key == SDLK_RALT;
    // F10 gives system key messages even without Alt, but kKeyDataAltDown below follows Alt alone.
    const bool system = alt || vk == kVkF10;
    const KeyScanCode scan = KeyMap_ToScanCode(e.keysym.scancode);
    // The repeat count is 1 even for auto-repeat, which shows in kKeyDataWasDown instead. Scan
    // code 0x1E gives 0x001E0001 on the first press and 0xC01E0001 on release.
    uint32_t data = 1u | uint32_t(scan.code) << 16;
    if (scan.extended) data |= kKeyDataExtended;
    if (alt) data |= kKeyDataAltDown;
    if (down && e.repeat) data |= kKeyDataWasDown;
    if (!down) data |= kKeyDataWasDown | kKeyDataReleased;
    const uint32_t message = down ? (system ? kMsgSysKeyDown : kMsgKeyDown) : (system ? kMsgSysKeyUp : kMsgKeyUp);
    HostWindow_PostMessage(window, message, vk, intptr_t(data));
    // Characters come with presses only, auto-repeats included.
    if (!down) return;
    for (const KeyCharRow& row : kKeyChars) {
        if (row.key == key) {
            HostWindow_PostMessage(window, alt ? kMsgSysChar : kMsgChar, row.character, intptr_t(data));
            break;
        }
    }
}

// One message per UTF-16 unit of the UTF-8 text; a malformed byte is skipped.
void TranslateText(HostWindow* window, const char* text) {
    // Text typed with the left Alt held is a system character; the right Alt types characters.
    const uint32_t message = (window->modifiers & KMOD_LALT) ? kMsgSysChar : kMsgChar;
    // Unsigned bytes keep values from 0x80 up positive for the comparisons and shifts below.
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t code = *p;
        // The lead byte tells how many continuation bytes follow; -1 marks a byte that cannot
        // start a sequence.
        int extra = code < 0x80 ? 0 : (code & 0xE0) == 0xC0 ? 1 : (code & 0xF0) == 0xE0 ? 2 : (code & 0xF8) == 0xF0 ? 3 : -1;
        ++p;
        if (extra < 0) continue;
        // Keeps the payload bits of the lead byte: 5, 4 or 3 of them for 1, 2 or 3 extra bytes.
        // For E2 82 AC, 0xE2 leaves 2, and the loop makes it 0x82, then 0x20AC.
        if (extra) code &= 0x3F >> extra;
        bool complete = true;
        for (int i = 0; i < extra; ++i, ++p) {
            // The offending byte is not consumed, so it is tried again as a lead byte. The
            // terminating zero fails this test too, which keeps a cut-off sequence from reading
            // past the end of the text.
            if ((*p & 0xC0) != 0x80) {
                complete = false;
                break;
            }
            code = code << 6 | (*p & 0x3F);
        }
        if (!complete || code > 0x10FFFF) continue;
        if (code >= 0x10000) {
            // Splits into a surrogate pair, high half first: 0x1F600 becomes 0xF600, which gives
            // 0xD83D and 0xDE00.
            code -= 0x10000;
            HostWindow_PostMessage(window, message, 0xD800 + (code >> 10), 1);
            HostWindow_PostMessage(window, message, 0xDC00 + (code & 0x3FF), 1);
        } else {
            HostWindow_PostMessage(window, message, code, 1);
        }
    }
}

struct ButtonRow {
    uint8_t sdl;
    uint32_t bit, down, up;
};
// A button without a row here changes no state and posts nothing.
constexpr ButtonRow kButtons[] = {
    {SDL_BUTTON_LEFT, kMkLButton, kMsgLButtonDown, kMsgLButtonUp},
    {SDL_BUTTON_RIGHT, kMkRButton, kMsgRButtonDown, kMsgRButtonUp},
    {SDL_BUTTON_MIDDLE, kMkMButton, kMsgMButtonDown, kMsgMButtonUp},
};

bool IsButtonMessage(uint32_t message) {
    for (const ButtonRow& row : kButtons)
        if (message == row.down || message == row.up) return true;
    return false;
}

void TranslateButton(HostWindow* window, const SDL_MouseButtonEvent& e) {
    for (const ButtonRow& row : kButtons) {
        if (row.sdl != e.button) continue;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        // The held bits change before the message is built, so a press carries its own bit and a
        // release does not: a lone left click sends 0x01, then 0.
        if (down) window->mouseButtons |= row.bit;
        else window->mouseButtons &= ~row.bit;
        window->mouseX = e.x;
        window->mouseY = e.y;
        HostWindow_PostMessage(window, down ? row.down : row.up, MouseKeyBits(window), PackPoint(e.x, e.y));
        return;
    }
}

void TranslateMotion(HostWindow* window, const SDL_MouseMotionEvent& e) {
    window->mouseX = e.x;
    window->mouseY = e.y;
    int width = 0, height = 0;
    window->ops->getClientSize(window, &width, &height);
    // Moves can arrive from outside the client area, for instance while the mouse is captured;
    // those skip the cursor message but still post the move.
    if (e.x >= 0 && e.y >= 0 && e.x < width && e.y < height)
        HostWindow_PostMessage(window, kMsgSetCursor, 0, intptr_t(kHitClient | kMsgMouseMove << 16));
    HostWindow_PostMessage(window, kMsgMouseMove, MouseKeyBits(window), PackPoint(e.x, e.y));
}

// Finger positions come as fractions of the window; a finger beyond the pointer numbers is dropped.
void TranslateFinger(HostWindow* window, const SDL_TouchFingerEvent& e) {
    // A finger already held keeps its pointer number; only a new touch looks for a free one.
    int pointer = -1;
    for (int i = 0; i < kHostTouchPointers && pointer < 0; ++i)
        if (window->fingerHeld[i] && window->fingerIds[i] == e.fingerId) pointer = i;
    if (e.type == SDL_FINGERDOWN && pointer < 0) {
        for (int i = 0; i < kHostTouchPointers && pointer < 0; ++i)
            if (!window->fingerHeld[i]) pointer = i;
        if (pointer < 0) return;
        window->fingerHeld[pointer] = true;
        window->fingerIds[pointer] = e.fingerId;
    }
    // A move or release of a finger that never got a number ends here.
    if (pointer < 0) return;
    int width = 0, height = 0;
    window->ops->getClientSize(window, &width, &height);
    const int x = int(e.x * float(width)), y = int(e.y * float(height));
    uint32_t message = kMsgPointerUpdate;
    if (e.type == SDL_FINGERDOWN) message = kMsgPointerDown;
    if (e.type == SDL_FINGERUP) {
        message = kMsgPointerUp;
        // Frees the number for the next touch; the release message below still carries it.
        window->fingerHeld[pointer] = false;
    }
    HostWindow_PostMessage(window, message, uintptr_t(pointer), PackPoint(x, y));
}

void TranslateWheel(HostWindow* window, const SDL_MouseWheelEvent& e) {
    // A flipped wheel is negated back so that positive stays away from the user.
    int notches = e.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.y : e.y;
    if (notches == 0) return;
    const int16_t delta = int16_t(notches * kWheelDelta);
    // The wheel message carries the pointer in screen coordinates.
    int left = 0, top = 0;
    window->ops->getPosition(window, &left, &top);
    // The cast to uint16_t stops the sign from spreading: one notch towards the user is -120, so
    // the high word is 0xFF88.
    const uintptr_t wParam = (MouseKeyBits(window) & 0xFFFF) | uintptr_t(uint16_t(delta)) << 16;
    HostWindow_PostMessage(window, kMsgMouseWheel, wParam, PackPoint(left + window->mouseX, top + window->mouseY));
}

void TranslateWindowEvent(HostWindow* window, const SDL_WindowEvent& e) {
    // A window without an SDL window has no flags, so its size changes count as restored.
    const Uint32 flags = window->sdl ? SDL_GetWindowFlags(window->sdl) : 0;
    switch (e.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // Minimising is reported by its own event below, with an empty size.
            if (flags & SDL_WINDOW_MINIMIZED) break;
            HostWindow_PostMessage(window, kMsgSize, (flags & SDL_WINDOW_MAXIMIZED) ? kSizeMaximized : kSizeRestored,
                             PackPoint(e.data1, e.data2));
            break;
        case SDL_WINDOWEVENT_MINIMIZED: HostWindow_PostMessage(window, kMsgSize, kSizeMinimized, 0); break;
        case SDL_WINDOWEVENT_RESTORED: {
            // This event carries no size, so the back end is asked for the current one.
            int width = 0, height = 0;
            window->ops->getClientSize(window, &width, &height);
            HostWindow_PostMessage(window, kMsgSize, kSizeRestored, PackPoint(width, height));
            break;
        }
        case SDL_WINDOWEVENT_FOCUS_GAINED: {
            // A system window is activated before it gets the click that activated it; X reports the
            // focus after that click, and the activation clears the input, so it goes in ahead of a
            // button message still queued.
            const auto click = std::find_if(window->queue.begin(), window->queue.end(),
                                            [](const HostMessage& m) { return IsButtonMessage(m.message); });
            // With no button message queued, click is the end of the queue and the four are
            // appended. With a move and a left press waiting, they land between the two.
            window->queue.insert(click, {HostMessage{kMsgActivateApp, 1, 0}, HostMessage{kMsgNcActivate, 1, 0},
                                         HostMessage{kMsgActivate, kActivateActive, 0}, HostMessage{kMsgSetFocus, 0, 0}});
            break;
        }
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Another application took the activation: no window of ours in lParam.
            HostWindow_PostMessage(window, kMsgNcActivate, 0, 0);
            HostWindow_PostMessage(window, kMsgActivate, kActivateInactive, 0);
            HostWindow_PostMessage(window, kMsgActivateApp, 0, 0);
            HostWindow_PostMessage(window, kMsgKillFocus, 0, 0);
            break;
        // Only asks for the close; the window is not destroyed here.
        case SDL_WINDOWEVENT_CLOSE: HostWindow_PostMessage(window, kMsgClose, 0, 0); break;
        case SDL_WINDOWEVENT_SHOWN: HostWindow_PostMessage(window, kMsgShowWindow, 1, 0); break;
        default: break;
    }
}

}  // namespace

void HostWindow_TranslateSdlEvent(HostWindow* window, const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: TranslateKey(window, event.key); break;
        case SDL_TEXTINPUT: TranslateText(window, event.text.text); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: TranslateButton(window, event.button); break;
        case SDL_MOUSEMOTION: TranslateMotion(window, event.motion); break;
        case SDL_MOUSEWHEEL: TranslateWheel(window, event.wheel); break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: TranslateFinger(window, event.tfinger); break;
        case SDL_WINDOWEVENT: TranslateWindowEvent(window, event.window); break;
        // A quit request (a signal; closing the window arrives as its own event) closes the window.
        case SDL_QUIT: HostWindow_PostMessage(window, kMsgClose, 0, 0); break;
        // Arrival and removal give the same message, which does not say which device changed.
        case SDL_JOYDEVICEADDED:
        case SDL_JOYDEVICEREMOVED: HostWindow_PostMessage(window, kMsgDeviceChange, kDeviceNodesChanged, 0); break;
        default: break;
    }
}
