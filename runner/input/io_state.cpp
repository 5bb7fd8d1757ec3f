// runner/input/io_state.cpp: the live and frame input state: the message handlers, the per-frame poll, clearing and the accessors.
#include "runner/input/io_state.h"

#include <cstring>

#include "host/window/window.h"
#include "host/window/window_messages.h"
#include "runner/input/gamepad.h"
#include "runner/input/io_record.h"
#include "runner/input/io_virtual_buttons.h"
#include "runner/main_window.h"
#include "runner/window_ops.h"

// Holds the input in two copies: the window-message handlers write the live state as messages
// arrive, and the accessors answer from the frame state. IO_StartFrame joins them once a frame: it
// zeroes the frame's press, release and wheel tables, then lets IO_PollWindowInput merge the live
// state in, or in playback reads a record instead. A value changed only in the frame state lasts
// until the next poll, so the clearing functions and several setters write both copies. IO_Init
// has to run first, as it fills the key map the handlers translate through and opens the record
// file that decides between polling and playback.
IO_FrameStateData IO_FrameState;
IO_LiveStateData IO_LiveState;
// Length in units of the live keyboard string. IO_OnChar appends at this index, so code that
// replaces the string must set it too.
int32_t IO_KeyboardStringLength = 0;
// True until the first poll, which then seeds the live state from the frame state.
bool IO_FirstPoll = true;

namespace {

// The Shift sides have no messages of their own: the poll asks the key state.
constexpr int32_t kShiftSides[] = {kVkLShift, kVkRShift};
// A string this long restarts on the next character.
constexpr int32_t kKeyboardStringRestart = kIoKeyboardStringMax - 1;
// Characters below 32 become the last character but are not added to the string; 8 removes one
// instead.
constexpr char16_t kBackspace = 8, kFirstPrintable = 32;
// 1024 units of at most 3 bytes each, and the terminator.
constexpr int kKeyboardStringUtf8Bytes = 3076;

// Guards every index into the 256-entry key tables.
bool ValidKey(int32_t key) { return key >= 0 && key < kIoKeyCount; }
bool ValidButton(int32_t button) { return button >= 1 && button <= kIoMouseButtonCount; }
bool ValidMouse(int32_t button, int32_t device) {
    return ValidButton(button) && device >= 0 && device < kIoDeviceCount;
}
// Three buttons per device in a row: button 1 of device 2 is 2 * 3 + 1 - 1 = 6. Check with
// ValidMouse first.
int MouseIndex(int32_t button, int32_t device) { return device * kIoMouseButtonCount + button - 1; }

// One character of UTF-8; a sequence cut short ends where its continuation bytes end.
uint32_t DecodeUtf8(const uint8_t** cursor) {
    const uint8_t* p = *cursor;
    const uint8_t lead = *p++;
    // Continuation bytes by the lead byte's form, and the lead's own bits of the code.
    struct LeadForm {
        // A form matches when the lead under mask equals value; payload then keeps the lead's code
        // bits.
        uint8_t mask, value, payload;
        int extra;
    };
    // Lead 0xE2 fails the first form (0xE2 & 0xE0 is 0xE0, not 0xC0) and matches the second,
    // leaving 2 as its bits and two bytes to follow.
    constexpr LeadForm kForms[] = {{0xE0, 0xC0, 0x1F, 1}, {0xF0, 0xE0, 0x0F, 2}, {0xF8, 0xF0, 0x07, 3}};
    int extra = 0;
    // A lead that matches no form, such as plain ASCII or a stray continuation byte, stands for
    // itself.
    uint32_t code = lead;
    for (const LeadForm& form : kForms) {
        if ((lead & form.mask) != form.value) continue;
        extra = form.extra;
        code = lead & form.payload;
        break;
    }
    // The terminator is not a continuation byte, so a sequence cut off by the end of the text
    // stops there and is not read past. For E2 82 AC the code goes 2, 0x82, 0x20AC.
    for (; extra > 0 && (*p & 0xC0) == 0x80; --extra) code = code << 6 | (*p++ & 0x3F);
    *cursor = p;
    return code;
}

// Returns the position after the last byte so that calls can be chained; the caller writes the
// terminator. Each unit is encoded alone, so the two halves of a surrogate pair come out as three
// bytes each.
char* EncodeUtf8(char16_t unit, char* out) {
    if (unit < 0x80) {
        *out++ = char(unit);
    } else if (unit < 0x800) {
        *out++ = char(0xC0 | unit >> 6);
        *out++ = char(0x80 | (unit & 0x3F));
    } else {
        *out++ = char(0xE0 | unit >> 12);
        *out++ = char(0x80 | ((unit >> 6) & 0x3F));
        *out++ = char(0x80 | (unit & 0x3F));
    }
    return out;
}

// Without this, the first poll would copy an untouched live state over values already set in the
// frame state. Of the mouse tables only device 0 is copied, as the live ones have no other.
void CopyFrameToLiveOnce() {
    IO_FrameStateData& f = IO_FrameState;
    IO_LiveStateData& l = IO_LiveState;
    std::memcpy(l.keyboardString, f.keyboardString, sizeof l.keyboardString);
    l.lastKey = f.lastKey;
    l.currentKey = f.currentKey;
    l.lastChar = f.lastChar;
    std::memcpy(l.keyHeld, f.keyHeld, sizeof l.keyHeld);
    std::memcpy(l.keyPressed, f.keyPressed, sizeof l.keyPressed);
    std::memcpy(l.keyReleased, f.keyReleased, sizeof l.keyReleased);
    // The press and release tables were replaced unseen, so the poll must go through them.
    l.keysMarked = true;
    for (int b = 1; b <= kIoMouseButtonCount; ++b) {
        l.mouseHeld[b - 1] = f.mouseHeld[MouseIndex(b, 0)];
        l.mousePressed[b - 1] = f.mousePressed[MouseIndex(b, 0)];
        l.mouseReleased[b - 1] = f.mouseReleased[MouseIndex(b, 0)];
    }
    l.mouseButton = f.mouseButton[0];
    l.mouseLastButton = f.mouseLastButton[0];
    l.wheelUp = f.wheelUp[0] != 0;
    l.wheelDown = f.wheelDown[0] != 0;
}

}  // namespace

// ---- Life cycle -----------------------------------------------------------------------------------

void IO_Init() {
    // IO_Clear leaves the pointers alone, so they are zeroed here.
    std::memset(IO_FrameState.pointers, 0, sizeof IO_FrameState.pointers);
    IO_Clear();
    IO_ResetKeyMap();
    // Also sets the playback and record flags that IO_StartFrame branches on.
    IO_OpenRecordFile();
    IO_InitVirtualButtons();
}

// Presses, releases and wheel turns last one frame. They are zeroed first because the poll only
// ever sets press and release entries, and because a playback file that has run out writes
// nothing: the held tables then keep their last values while these read zero.
void IO_StartFrame() {
    IO_FrameStateData& f = IO_FrameState;
    std::memset(f.keyPressed, 0, sizeof f.keyPressed);
    std::memset(f.keyReleased, 0, sizeof f.keyReleased);
    std::memset(f.mousePressed, 0, sizeof f.mousePressed);
    std::memset(f.mouseReleased, 0, sizeof f.mouseReleased);
    std::memset(f.wheelUp, 0, sizeof f.wheelUp);
    std::memset(f.wheelDown, 0, sizeof f.wheelDown);
    if (f.playback) {
        // The devices are not polled in playback: the record is the whole input of the frame.
        IO_PlaybackFrame();
    } else {
        IO_PollWindowInput();
        Gamepad_UpdateXInput();
        IO_UpdateVirtualButtons();
    }
    // Comes after all the sources have run, so that the record holds their combined result for
    // this frame.
    if (f.record) IO_RecordFrame();
}

void IO_End() {
    Gamepad_Shutdown();
    IO_CloseRecordFile();
    IO_FreeVirtualButtons();
}

// Resets keys, text, buttons and wheel of device 0 in both copies, since anything left in the live
// state would return with the next poll. The touch devices, the pointers, the mouse position and
// the key map keep their values.
void IO_Clear() {
    IO_FrameStateData& f = IO_FrameState;
    IO_LiveStateData& l = IO_LiveState;
    // A zero first unit is enough, as readers stop there.
    f.keyboardString[0] = 0;
    l.keyboardString[0] = 0;
    IO_KeyboardStringLength = 0;
    IO_ClearKeys();
    f.mouseLastButton[0] = f.mouseButton[0] = 0;
    l.mouseLastButton = l.mouseButton = 0;
    f.wheelUp[0] = f.wheelDown[0] = 0;
    l.wheelUp = l.wheelDown = false;
    std::memset(l.mouseHeld, 0, sizeof l.mouseHeld);
    std::memset(l.mousePressed, 0, sizeof l.mousePressed);
    std::memset(l.mouseReleased, 0, sizeof l.mouseReleased);
    for (int b = 1; b <= kIoMouseButtonCount; ++b) {
        f.mouseHeld[MouseIndex(b, 0)] = f.mousePressed[MouseIndex(b, 0)] = f.mouseReleased[MouseIndex(b, 0)] = 0;
    }
}

// The poll moves live pointer 0 but does not touch the frame's pointers; they take over the live
// ones here.
void IO_CopyPointers() { std::memcpy(IO_FrameState.pointers, IO_LiveState.pointers, sizeof IO_FrameState.pointers); }

// Held states are copied, while presses and releases are merged and then zeroed in the live state,
// so each is delivered once. Merging also means that a second poll in the same frame adds to what
// the first one found.
void IO_PollWindowInput() {
    IO_FrameStateData& f = IO_FrameState;
    IO_LiveStateData& l = IO_LiveState;
    if (IO_FirstPoll) {
        CopyFrameToLiveOnce();
        IO_FirstPoll = false;
    }

    // The cursor's screen position: the client area's corner on the screen plus the mouse in it.
    int32_t windowX = 0, windowY = 0;
    // With the window at 100, 50 and the mouse at 20, 30 in it, the cursor is at 120, 80.
    Window_GetPosition(&windowX, &windowY);
    f.cursorScreenX = windowX + l.mouseX;
    f.cursorScreenY = windowY + l.mouseY;
    f.mouseWindowX = f.deviceX[0] = l.pointers[0].x = l.mouseX;
    f.mouseWindowY = f.deviceY[0] = l.pointers[0].y = l.mouseY;

    // Must run before the held table is copied below: f.keyHeld still has the previous poll's
    // answer, and a side's press or release is the difference between that and the key's state
    // now.
    for (int32_t k : kShiftSides) {
        const bool down = HostWindow_IsKeyDown(Window_State.window, k);
        l.keyHeld[k] = down ? 1 : 0;
        l.keyPressed[k] = down && f.keyHeld[k] != 1 ? 1 : 0;
        l.keyReleased[k] = !down && f.keyHeld[k] != 0 ? 1 : 0;
        if (l.keyPressed[k] || l.keyReleased[k]) l.keysMarked = true;
    }

    std::memcpy(f.keyboardString, l.keyboardString, sizeof f.keyboardString);
    f.lastKey = l.lastKey;
    f.currentKey = l.currentKey;
    f.lastChar = l.lastChar;
    std::memcpy(f.keyHeld, l.keyHeld, sizeof f.keyHeld);
    // Most frames no key went down or up since the last poll.
    if (l.keysMarked) {
        // Only ones are written, so an entry set by an earlier poll of this frame survives.
        for (int k = 0; k < kIoKeyCount; ++k) {
            if (l.keyPressed[k]) f.keyPressed[k] = 1;
            if (l.keyReleased[k]) f.keyReleased[k] = 1;
        }
        std::memset(l.keyPressed, 0, sizeof l.keyPressed);
        std::memset(l.keyReleased, 0, sizeof l.keyReleased);
        l.keysMarked = false;
    }

    f.mouseButton[0] = l.mouseButton;
    f.mouseLastButton[0] = l.mouseLastButton;
    f.wheelUp[0] = l.wheelUp ? 1 : 0;
    f.wheelDown[0] = l.wheelDown ? 1 : 0;
    for (int b = 1; b <= kIoMouseButtonCount; ++b) {
        f.mouseHeld[MouseIndex(b, 0)] = l.mouseHeld[b - 1];
        if (l.mousePressed[b - 1]) f.mousePressed[MouseIndex(b, 0)] = 1;
        if (l.mouseReleased[b - 1]) f.mouseReleased[MouseIndex(b, 0)] = 1;
    }

    // Devices 1 and up are touches and have button 1 alone; a finger on device 2 sets entry 6 of
    // the mouse tables.
    for (int32_t d = 1; d < kIoDeviceCount; ++d) {
        f.mouseHeld[MouseIndex(1, d)] = l.touchHeld[d];
        if (l.touchPressed[d]) f.mousePressed[MouseIndex(1, d)] = 1;
        if (l.touchReleased[d]) f.mouseReleased[MouseIndex(1, d)] = 1;
        f.mouseButton[d] = l.touchHeld[d] ? 1 : 0;
        f.deviceX[d] = l.touchX[d];
        f.deviceY[d] = l.touchY[d];
    }
    std::memset(l.touchPressed, 0, sizeof l.touchPressed);
    std::memset(l.touchReleased, 0, sizeof l.touchReleased);

    // The wheel is a flag and not a count: several notches between two polls reach the frame as
    // one.
    l.wheelUp = l.wheelDown = false;
    std::memset(l.mousePressed, 0, sizeof l.mousePressed);
    std::memset(l.mouseReleased, 0, sizeof l.mouseReleased);
}

// ---- Window-message handlers ----------------------------------------------------------------------

void IO_OnKeyDown(int32_t key, int32_t, bool repeat) {
    // Everything below works on the mapped key. The result is checked again because IO_SetKeyMap
    // stores its value unchecked, and codes of 256 or more come back from the map unchanged.
    const int32_t k = IO_GetKeyMap(key);
    if (!ValidKey(k)) return;
    IO_LiveStateData& l = IO_LiveState;
    // One step of history, taken before the current key is overwritten, for IO_OnKeyUp to fall
    // back on.
    l.previousCurrentKey = l.currentKey;
    l.lastKey = k;
    l.currentKey = k;
    // Auto-repeat makes no new press. A repeat that arrives after the tables were cleared only
    // marks the key held again.
    if (l.keyHeld[k] != 1 && !repeat) {
        l.keyPressed[k] = 1;
        l.keysMarked = true;
    }
    l.keyHeld[k] = 1;
}

void IO_OnKeyUp(int32_t key, int32_t) {
    const int32_t k = IO_GetKeyMap(key);
    if (!ValidKey(k)) return;
    IO_LiveStateData& l = IO_LiveState;
    // With 65 held and then 66 pressed, releasing 66 makes 65 current again; had 65 gone up first,
    // the current key becomes 0. Releasing a key that is not current leaves the current key alone.
    if (k == l.currentKey) {
        const int32_t p = l.previousCurrentKey;
        l.currentKey = ValidKey(p) && p != k && l.keyHeld[p] == 1 ? p : 0;
    }
    l.keyHeld[k] = 0;
    // Set whether or not the key was marked held, and a press since the last poll is kept, so a
    // quick tap yields both.
    l.keyReleased[k] = 1;
    l.keysMarked = true;
}

void IO_OnChar(char16_t character) {
    IO_LiveStateData& l = IO_LiveState;
    char16_t* s = l.keyboardString;
    int32_t& length = IO_KeyboardStringLength;
    l.lastChar = character;
    // IO_SetKeyboardString can leave a length above the limit, hence the comparison by range. The
    // last character moves to the front: after 1023 units ending in a, typing b leaves "ab".
    if (length >= kKeyboardStringRestart) {
        s[0] = s[length - 1];
        length = 1;
        s[1] = 0;
    }
    // Backspace on an empty string falls through both branches and changes nothing but the last
    // character.
    if (character == kBackspace && length > 0) {
        s[--length] = 0;
    } else if (character >= kFirstPrintable) {
        s[length++] = character;
        s[length] = 0;
    }
}

void IO_OnTouchDown(int32_t pointer, int32_t x, int32_t y) {
    // Pointer 0 acts as the mouse with its left button. The position is set separately because
    // IO_OnMouseDown stores it only in the pointer, which the poll overwrites from mouseX and
    // mouseY.
    if (pointer == 0) {
        IO_SetLiveMousePosition(x, y);
        IO_OnMouseDown(1, x, y);
        return;
    }
    if (pointer < 0 || pointer >= kIoDeviceCount) return;
    IO_LiveStateData& l = IO_LiveState;
    // A second down message for a finger already down moves it without a new press.
    if (!l.touchHeld[pointer]) l.touchPressed[pointer] = 1;
    l.touchHeld[pointer] = 1;
    l.touchX[pointer] = x;
    l.touchY[pointer] = y;
}

// The position follows the pointer whether or not it is held.
void IO_OnTouchMove(int32_t pointer, int32_t x, int32_t y) {
    if (pointer == 0) {
        IO_SetLiveMousePosition(x, y);
        return;
    }
    if (pointer < 0 || pointer >= kIoDeviceCount) return;
    IO_LiveState.touchX[pointer] = x;
    IO_LiveState.touchY[pointer] = y;
}

void IO_OnTouchUp(int32_t pointer, int32_t x, int32_t y) {
    if (pointer == 0) {
        IO_SetLiveMousePosition(x, y);
        IO_OnMouseUp(1, x, y);
        return;
    }
    if (pointer < 0 || pointer >= kIoDeviceCount) return;
    IO_LiveStateData& l = IO_LiveState;
    // Unlike a mouse button, a finger that was not down gives no release.
    if (l.touchHeld[pointer]) l.touchReleased[pointer] = 1;
    l.touchHeld[pointer] = 0;
    l.touchX[pointer] = x;
    l.touchY[pointer] = y;
}

void IO_OnMouseDown(int32_t button, int32_t x, int32_t y) {
    if (!ValidButton(button)) return;
    IO_LiveStateData& l = IO_LiveState;
    // The last button stays after the release, while the current one goes back to 0.
    l.mouseLastButton = l.mouseButton = button;
    if (l.mouseHeld[button - 1] == 0) l.mousePressed[button - 1] = 1;
    l.mouseHeld[button - 1] = 1;
    // Only the left button makes pointer 0 active.
    if (button == 1) l.pointers[0] = IO_Pointer{kIoPointerMouseHeld, x, y};
}

void IO_OnMouseUp(int32_t button, int32_t x, int32_t y) {
    if (!ValidButton(button)) return;
    IO_LiveStateData& l = IO_LiveState;
    // Any button going up zeroes the current button, even with another still down; mouseHeld has
    // the state of each.
    l.mouseButton = 0;
    l.mouseHeld[button - 1] = 0;
    // A press since the last poll stays: a click completed between two polls (a touchpad tap) reaches
    // the frame both pressed and released, as a key does.
    l.mouseReleased[button - 1] = 1;
    if (button == 1) l.pointers[0] = IO_Pointer{0, x, y};
}

// The turn waits in the live state until the next poll; the message is marked handled in every
// case.
void IO_OnWheelUp(int32_t, int32_t, int32_t, bool* handled) {
    IO_LiveState.wheelUp = true;
    *handled = true;
}

void IO_OnWheelDown(int32_t, int32_t, int32_t, bool* handled) {
    IO_LiveState.wheelDown = true;
    *handled = true;
}

// The frame sees the new position at the next poll.
void IO_SetLiveMousePosition(int32_t x, int32_t y) {
    IO_LiveState.mouseX = x;
    IO_LiveState.mouseY = y;
}

// ---- Accessors ------------------------------------------------------------------------------------

bool IO_KeyDown(int32_t key) { return ValidKey(key) && IO_FrameState.keyHeld[key] != 0; }
// A key outside the tables reads as not pressed.
bool IO_KeyPressed(int32_t key) { return ValidKey(key) && IO_FrameState.keyPressed[key] != 0; }
bool IO_KeyReleased(int32_t key) { return ValidKey(key) && IO_FrameState.keyReleased[key] != 0; }

// Tells whether any key from first upward is held, pressed or released in the frame state, which
// lets HandleKeyboard skip its walk. A negative first counts as 0.
bool IO_AnyKeyFrom(int32_t first) {
    if (first < 0) first = 0;
    if (first >= kIoKeyCount) return false;
    const IO_FrameStateData& f = IO_FrameState;
    // Read a word at a time: the tables are mostly zeros.
    uint64_t any = 0;
    int32_t k = first;
    // Goes byte by byte up to a multiple of 8; from 8 there is nothing to do here and 31 words
    // follow. The word loop ends exactly at the table's end because 256 divides by 8.
    for (; k < kIoKeyCount && k % 8 != 0; ++k) any |= f.keyHeld[k] | f.keyPressed[k] | f.keyReleased[k];
    for (; k < kIoKeyCount; k += 8) {
        uint64_t held, pressed, released;
        // Copying avoids any demand on the alignment of the tables.
        std::memcpy(&held, f.keyHeld + k, 8);
        std::memcpy(&pressed, f.keyPressed + k, 8);
        std::memcpy(&released, f.keyReleased + k, 8);
        any |= held | pressed | released;
    }
    return any != 0;
}

// Both copies are cleared, or the next poll would bring the key back. The current and last key
// stay as they are.
void IO_ClearKey(int32_t key) {
    if (!ValidKey(key)) return;
    IO_FrameState.keyHeld[key] = IO_FrameState.keyPressed[key] = IO_FrameState.keyReleased[key] = 0;
    IO_LiveState.keyHeld[key] = IO_LiveState.keyPressed[key] = IO_LiveState.keyReleased[key] = 0;
}

// A key that is physically down reads as up afterwards, until its next down message.
void IO_ClearKeys() {
    IO_FrameStateData& f = IO_FrameState;
    IO_LiveStateData& l = IO_LiveState;
    f.lastKey = f.currentKey = 0;
    l.lastKey = l.currentKey = 0;
    f.lastChar = l.lastChar = 0;
    for (uint8_t* table : {f.keyHeld, f.keyPressed, f.keyReleased, l.keyHeld, l.keyPressed, l.keyReleased})
        std::memset(table, 0, kIoKeyCount);
}

bool IO_MouseButtonDown(int32_t button, int32_t device) {
    return ValidMouse(button, device) && IO_FrameState.mouseHeld[MouseIndex(button, device)] != 0;
}
bool IO_MouseButtonPressed(int32_t button, int32_t device) {
    return ValidMouse(button, device) && IO_FrameState.mousePressed[MouseIndex(button, device)] != 0;
}
bool IO_MouseButtonReleased(int32_t button, int32_t device) {
    return ValidMouse(button, device) && IO_FrameState.mouseReleased[MouseIndex(button, device)] != 0;
}

void IO_ClearMouseButton(int32_t button, int32_t device) {
    if (!ValidMouse(button, device)) return;
    const int i = MouseIndex(button, device);
    IO_FrameState.mouseHeld[i] = IO_FrameState.mousePressed[i] = IO_FrameState.mouseReleased[i] = 0;
    // The live button tables belong to device 0. For a touch device only the frame is cleared, so
    // a finger still down is held again after the next poll.
    if (device != 0) return;
    IO_LiveState.mouseHeld[button - 1] = IO_LiveState.mousePressed[button - 1] = IO_LiveState.mouseReleased[button - 1] = 0;
}

bool IO_WheelUp(int32_t device) { return device >= 0 && device < kIoDeviceCount && IO_FrameState.wheelUp[device]; }
bool IO_WheelDown(int32_t device) {
    return device >= 0 && device < kIoDeviceCount && IO_FrameState.wheelDown[device];
}

// An unknown device gives 0, the same as no button.
int32_t IO_GetMouseButton(int32_t device) {
    return device >= 0 && device < kIoDeviceCount ? IO_FrameState.mouseButton[device] : 0;
}
int32_t IO_GetLastMouseButton(int32_t device) {
    return device >= 0 && device < kIoDeviceCount ? IO_FrameState.mouseLastButton[device] : 0;
}
// Changes the frame state alone; the next poll puts the live button back for device 0.
void IO_SetMouseButton(int32_t button, int32_t device) {
    if (ValidMouse(button, device)) IO_FrameState.mouseButton[device] = button;
}
void IO_SetLastMouseButton(int32_t button, int32_t device) {
    if (ValidMouse(button, device)) IO_FrameState.mouseLastButton[device] = button;
}

int32_t IO_GetCurrentKey() { return IO_FrameState.currentKey; }
// Lasts until the next poll, which copies the live current key over it.
void IO_SetCurrentKey(int32_t key) {
    if (ValidKey(key)) IO_FrameState.currentKey = key;
}

int32_t IO_GetLastKey() { return IO_FrameState.lastKey; }
// Takes any number, without a range check. The live current key is dropped as well, so the frame's
// current key becomes 0 at the next poll unless a key goes down before it.
void IO_SetLastKey(int32_t key) {
    IO_FrameState.lastKey = IO_LiveState.lastKey = key;
    IO_LiveState.currentKey = 0;
}

char16_t IO_GetLastChar() { return IO_FrameState.lastChar; }
// The byte is widened with its sign: 0x41 stays 0x41, but 0xC3 becomes 0xFFC3.
void IO_SetLastChar(uint8_t byte) { IO_FrameState.lastChar = IO_LiveState.lastChar = char16_t(int16_t(int8_t(byte))); }

const char* IO_GetKeyboardString() {
    // Shared by all calls: the returned text is valid until the next one overwrites it.
    static char text[kKeyboardStringUtf8Bytes];
    char* out = text;
    for (int i = 0; i < kIoKeyboardStringMax && IO_FrameState.keyboardString[i]; ++i)
        out = EncodeUtf8(IO_FrameState.keyboardString[i], out);
    *out = 0;
    return text;
}

// Replaces the string in both copies. Null gives an empty string, and text beyond the maximum
// length is cut off.
void IO_SetKeyboardString(const char* text) {
    char16_t* s = IO_FrameState.keyboardString;
    int32_t count = 0;
    if (text) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
        // Characters beyond the basic plane keep their low 16 bits.
        while (*p && count < kIoKeyboardStringMax) s[count++] = char16_t(DecodeUtf8(&p));
    }
    s[count] = 0;
    // Typing then continues after the new text.
    IO_KeyboardStringLength = count;
    std::memcpy(IO_LiveState.keyboardString, s, sizeof IO_LiveState.keyboardString);
}

int32_t IO_GetKeyMap(int32_t key) {
    // Codes past the table are passed through unmapped; negative ones give 0.
    if (key >= kIoKeyCount) return key;
    return ValidKey(key) ? IO_FrameState.keyMap[key] : 0;
}

// The value is stored as given; the key handlers check what the map returns.
void IO_SetKeyMap(int32_t key, int32_t value) {
    if (ValidKey(key)) IO_FrameState.keyMap[key] = value;
}

// Maps every key to itself.
void IO_ResetKeyMap() {
    for (int32_t k = 0; k < kIoKeyCount; ++k) IO_FrameState.keyMap[k] = k;
}
