// host/window/key_map.cpp: SDL keys to the virtual-key numbers the shell's messages carry, and SDL
// key positions to keyboard scan codes.
#include "host/window/key_map.h"

namespace {

// vkNoNumLock: the key's meaning while NumLock is off (keypad keys only; 0 = same as vk).
struct KeyMapRow {
    // The layout's key, not its position: KeyMap_ToVirtualKey compares it for equality, so a key
    // that moves with the layout keeps its row.
    SDL_Keycode sdl;
    // Left and right twins share one number here (both Shift keys give 0x10, both Ctrl keys 0x11,
    // both Alt keys 0x12); the side has to be read from the scan code that KeyMap_ToScanCode
    // supplies.
    uint8_t vk;
    // Since 0 means "same as vk", a row cannot say that a key has no meaning without NumLock.
    uint8_t vkNoNumLock;
};

// Searched from the top with the first match winning, so a second row for the same SDL key would
// be unreachable. Several SDL keys may share a number, as Return and keypad Enter do with 0x0D, so
// the table cannot be read backwards to a single key. Plain letters and digits have no rows
// because KeyMap_ToVirtualKey answers them by range before it looks here.
constexpr KeyMapRow kKeyMap[] = {
    {SDLK_BACKSPACE, 0x08, 0}, {SDLK_TAB, 0x09, 0}, {SDLK_CLEAR, 0x0C, 0}, {SDLK_RETURN, 0x0D, 0},
    {SDLK_LSHIFT, 0x10, 0}, {SDLK_RSHIFT, 0x10, 0}, {SDLK_LCTRL, 0x11, 0}, {SDLK_RCTRL, 0x11, 0},
    {SDLK_LALT, 0x12, 0}, {SDLK_RALT, 0x12, 0}, {SDLK_PAUSE, 0x13, 0}, {SDLK_CAPSLOCK, 0x14, 0},
    {SDLK_ESCAPE, 0x1B, 0}, {SDLK_SPACE, 0x20, 0},
    {SDLK_PAGEUP, 0x21, 0}, {SDLK_PAGEDOWN, 0x22, 0}, {SDLK_END, 0x23, 0}, {SDLK_HOME, 0x24, 0},
    {SDLK_LEFT, 0x25, 0}, {SDLK_UP, 0x26, 0}, {SDLK_RIGHT, 0x27, 0}, {SDLK_DOWN, 0x28, 0},
    {SDLK_SELECT, 0x29, 0}, {SDLK_EXECUTE, 0x2B, 0}, {SDLK_PRINTSCREEN, 0x2C, 0},
    {SDLK_INSERT, 0x2D, 0}, {SDLK_DELETE, 0x2E, 0}, {SDLK_HELP, 0x2F, 0},
    {SDLK_LGUI, 0x5B, 0}, {SDLK_RGUI, 0x5C, 0}, {SDLK_APPLICATION, 0x5D, 0}, {SDLK_SLEEP, 0x5F, 0},
    // Keypad: digits with NumLock, the navigation keys printed on them without.
    {SDLK_KP_0, 0x60, 0x2D}, {SDLK_KP_1, 0x61, 0x23}, {SDLK_KP_2, 0x62, 0x28}, {SDLK_KP_3, 0x63, 0x22},
    {SDLK_KP_4, 0x64, 0x25}, {SDLK_KP_5, 0x65, 0x0C}, {SDLK_KP_6, 0x66, 0x27}, {SDLK_KP_7, 0x67, 0x24},
    {SDLK_KP_8, 0x68, 0x26}, {SDLK_KP_9, 0x69, 0x21}, {SDLK_KP_PERIOD, 0x6E, 0x2E},
    {SDLK_KP_MULTIPLY, 0x6A, 0}, {SDLK_KP_PLUS, 0x6B, 0}, {SDLK_KP_MINUS, 0x6D, 0}, {SDLK_KP_DIVIDE, 0x6F, 0},
    {SDLK_KP_ENTER, 0x0D, 0},
    {SDLK_F1, 0x70, 0}, {SDLK_F2, 0x71, 0}, {SDLK_F3, 0x72, 0}, {SDLK_F4, 0x73, 0}, {SDLK_F5, 0x74, 0},
    {SDLK_F6, 0x75, 0}, {SDLK_F7, 0x76, 0}, {SDLK_F8, 0x77, 0}, {SDLK_F9, 0x78, 0}, {SDLK_F10, 0x79, 0},
    {SDLK_F11, 0x7A, 0}, {SDLK_F12, 0x7B, 0}, {SDLK_F13, 0x7C, 0}, {SDLK_F14, 0x7D, 0}, {SDLK_F15, 0x7E, 0},
    {SDLK_F16, 0x7F, 0}, {SDLK_F17, 0x80, 0}, {SDLK_F18, 0x81, 0}, {SDLK_F19, 0x82, 0}, {SDLK_F20, 0x83, 0},
    {SDLK_F21, 0x84, 0}, {SDLK_F22, 0x85, 0}, {SDLK_F23, 0x86, 0}, {SDLK_F24, 0x87, 0},
    {SDLK_NUMLOCKCLEAR, 0x90, 0}, {SDLK_SCROLLLOCK, 0x91, 0},
    {SDLK_AC_BACK, 0xA6, 0}, {SDLK_AC_FORWARD, 0xA7, 0}, {SDLK_AC_REFRESH, 0xA8, 0}, {SDLK_AC_STOP, 0xA9, 0},
    {SDLK_AC_SEARCH, 0xAA, 0}, {SDLK_AC_BOOKMARKS, 0xAB, 0}, {SDLK_AC_HOME, 0xAC, 0},
    {SDLK_AUDIOMUTE, 0xAD, 0}, {SDLK_VOLUMEDOWN, 0xAE, 0}, {SDLK_VOLUMEUP, 0xAF, 0},
    {SDLK_AUDIONEXT, 0xB0, 0}, {SDLK_AUDIOPREV, 0xB1, 0}, {SDLK_AUDIOSTOP, 0xB2, 0}, {SDLK_AUDIOPLAY, 0xB3, 0},
    {SDLK_MAIL, 0xB4, 0}, {SDLK_MEDIASELECT, 0xB5, 0}, {SDLK_APP1, 0xB6, 0}, {SDLK_APP2, 0xB7, 0},
    // The punctuation keys of a US layout; other layouts name other characters on these positions.
    {SDLK_SEMICOLON, 0xBA, 0}, {SDLK_EQUALS, 0xBB, 0}, {SDLK_PLUS, 0xBB, 0}, {SDLK_COMMA, 0xBC, 0},
    {SDLK_MINUS, 0xBD, 0}, {SDLK_PERIOD, 0xBE, 0}, {SDLK_SLASH, 0xBF, 0}, {SDLK_BACKQUOTE, 0xC0, 0},
    {SDLK_LEFTBRACKET, 0xDB, 0}, {SDLK_BACKSLASH, 0xDC, 0}, {SDLK_RIGHTBRACKET, 0xDD, 0},
    {SDLK_QUOTE, 0xDE, 0}, {SDLK_LESS, 0xE2, 0},
};

// One key position and the scan code it reports. Code and extended bit identify the position
// together: 0x1C is Return without the bit and keypad Enter with it.
struct ScanRow {
    // A position on the keyboard, independent of the layout, unlike the keycode in KeyMapRow.
    SDL_Scancode sdl;
    // Not 0 in any row, which leaves 0 free as the "no scan code" answer of KeyMap_ToScanCode.
    uint8_t code;
    // Tells apart positions that share a make code: 0x48 is keypad 8 when false and the Up arrow
    // when true. UpdateKeyState in window.cpp relies on the same bit to separate right Ctrl and
    // Alt from the left ones.
    bool extended;
};

// A new row must keep the pair of code and extended bit distinct unless two positions are meant to
// look alike, as the backslash and the non-US hash key do with 0x2B. Right Shift has its own code
// 0x36 and no extended bit, so code that needs the side of a Shift key must compare the code
// instead.
constexpr ScanRow kScanMap[] = {
    {SDL_SCANCODE_ESCAPE, 0x01, false}, {SDL_SCANCODE_1, 0x02, false}, {SDL_SCANCODE_2, 0x03, false},
    {SDL_SCANCODE_3, 0x04, false}, {SDL_SCANCODE_4, 0x05, false}, {SDL_SCANCODE_5, 0x06, false},
    {SDL_SCANCODE_6, 0x07, false}, {SDL_SCANCODE_7, 0x08, false}, {SDL_SCANCODE_8, 0x09, false},
    {SDL_SCANCODE_9, 0x0A, false}, {SDL_SCANCODE_0, 0x0B, false}, {SDL_SCANCODE_MINUS, 0x0C, false},
    {SDL_SCANCODE_EQUALS, 0x0D, false}, {SDL_SCANCODE_BACKSPACE, 0x0E, false}, {SDL_SCANCODE_TAB, 0x0F, false},
    {SDL_SCANCODE_Q, 0x10, false}, {SDL_SCANCODE_W, 0x11, false}, {SDL_SCANCODE_E, 0x12, false},
    {SDL_SCANCODE_R, 0x13, false}, {SDL_SCANCODE_T, 0x14, false}, {SDL_SCANCODE_Y, 0x15, false},
    {SDL_SCANCODE_U, 0x16, false}, {SDL_SCANCODE_I, 0x17, false}, {SDL_SCANCODE_O, 0x18, false},
    {SDL_SCANCODE_P, 0x19, false}, {SDL_SCANCODE_LEFTBRACKET, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, false}, {SDL_SCANCODE_RETURN, 0x1C, false},
    {SDL_SCANCODE_LCTRL, 0x1D, false}, {SDL_SCANCODE_A, 0x1E, false}, {SDL_SCANCODE_S, 0x1F, false},
    {SDL_SCANCODE_D, 0x20, false}, {SDL_SCANCODE_F, 0x21, false}, {SDL_SCANCODE_G, 0x22, false},
    {SDL_SCANCODE_H, 0x23, false}, {SDL_SCANCODE_J, 0x24, false}, {SDL_SCANCODE_K, 0x25, false},
    {SDL_SCANCODE_L, 0x26, false}, {SDL_SCANCODE_SEMICOLON, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, 0x28, false}, {SDL_SCANCODE_GRAVE, 0x29, false},
    {SDL_SCANCODE_LSHIFT, 0x2A, false}, {SDL_SCANCODE_BACKSLASH, 0x2B, false},
    {SDL_SCANCODE_NONUSHASH, 0x2B, false}, {SDL_SCANCODE_Z, 0x2C, false}, {SDL_SCANCODE_X, 0x2D, false},
    {SDL_SCANCODE_C, 0x2E, false}, {SDL_SCANCODE_V, 0x2F, false}, {SDL_SCANCODE_B, 0x30, false},
    {SDL_SCANCODE_N, 0x31, false}, {SDL_SCANCODE_M, 0x32, false}, {SDL_SCANCODE_COMMA, 0x33, false},
    {SDL_SCANCODE_PERIOD, 0x34, false}, {SDL_SCANCODE_SLASH, 0x35, false}, {SDL_SCANCODE_RSHIFT, 0x36, false},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, false}, {SDL_SCANCODE_LALT, 0x38, false}, {SDL_SCANCODE_SPACE, 0x39, false},
    {SDL_SCANCODE_CAPSLOCK, 0x3A, false}, {SDL_SCANCODE_F1, 0x3B, false}, {SDL_SCANCODE_F2, 0x3C, false},
    {SDL_SCANCODE_F3, 0x3D, false}, {SDL_SCANCODE_F4, 0x3E, false}, {SDL_SCANCODE_F5, 0x3F, false},
    {SDL_SCANCODE_F6, 0x40, false}, {SDL_SCANCODE_F7, 0x41, false}, {SDL_SCANCODE_F8, 0x42, false},
    {SDL_SCANCODE_F9, 0x43, false}, {SDL_SCANCODE_F10, 0x44, false}, {SDL_SCANCODE_PAUSE, 0x45, false},
    {SDL_SCANCODE_SCROLLLOCK, 0x46, false}, {SDL_SCANCODE_KP_7, 0x47, false}, {SDL_SCANCODE_KP_8, 0x48, false},
    {SDL_SCANCODE_KP_9, 0x49, false}, {SDL_SCANCODE_KP_MINUS, 0x4A, false}, {SDL_SCANCODE_KP_4, 0x4B, false},
    {SDL_SCANCODE_KP_5, 0x4C, false}, {SDL_SCANCODE_KP_6, 0x4D, false}, {SDL_SCANCODE_KP_PLUS, 0x4E, false},
    {SDL_SCANCODE_KP_1, 0x4F, false}, {SDL_SCANCODE_KP_2, 0x50, false}, {SDL_SCANCODE_KP_3, 0x51, false},
    {SDL_SCANCODE_KP_0, 0x52, false}, {SDL_SCANCODE_KP_PERIOD, 0x53, false},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, false}, {SDL_SCANCODE_F11, 0x57, false}, {SDL_SCANCODE_F12, 0x58, false},
    {SDL_SCANCODE_F13, 0x64, false}, {SDL_SCANCODE_F14, 0x65, false}, {SDL_SCANCODE_F15, 0x66, false},
    {SDL_SCANCODE_F16, 0x67, false}, {SDL_SCANCODE_F17, 0x68, false}, {SDL_SCANCODE_F18, 0x69, false},
    {SDL_SCANCODE_F19, 0x6A, false}, {SDL_SCANCODE_F20, 0x6B, false}, {SDL_SCANCODE_F21, 0x6C, false},
    {SDL_SCANCODE_F22, 0x6D, false}, {SDL_SCANCODE_F23, 0x6E, false}, {SDL_SCANCODE_F24, 0x76, false},
    // The extended set: the same make codes, with the extended bit.
    {SDL_SCANCODE_KP_ENTER, 0x1C, true}, {SDL_SCANCODE_RCTRL, 0x1D, true}, {SDL_SCANCODE_KP_DIVIDE, 0x35, true},
    {SDL_SCANCODE_PRINTSCREEN, 0x37, true}, {SDL_SCANCODE_RALT, 0x38, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, true}, {SDL_SCANCODE_HOME, 0x47, true}, {SDL_SCANCODE_UP, 0x48, true},
    {SDL_SCANCODE_PAGEUP, 0x49, true}, {SDL_SCANCODE_LEFT, 0x4B, true}, {SDL_SCANCODE_RIGHT, 0x4D, true},
    {SDL_SCANCODE_END, 0x4F, true}, {SDL_SCANCODE_DOWN, 0x50, true}, {SDL_SCANCODE_PAGEDOWN, 0x51, true},
    {SDL_SCANCODE_INSERT, 0x52, true}, {SDL_SCANCODE_DELETE, 0x53, true}, {SDL_SCANCODE_LGUI, 0x5B, true},
    {SDL_SCANCODE_RGUI, 0x5C, true}, {SDL_SCANCODE_APPLICATION, 0x5D, true},
};

}  // namespace

// Tries the two ranges first, then the table. The case of a letter is not kept: SDLK_c is 2 past
// SDLK_a, which gives 'A' + 2 = 0x43, whether or not Shift is held.
uint8_t KeyMap_ToVirtualKey(SDL_Keycode key, bool numLock) {
    // Letters and digits are their own (capital) ASCII codes.
    if (key >= SDLK_a && key <= SDLK_z) return uint8_t(key - SDLK_a + 'A');
    // SDL's digit keycodes already are the ASCII codes, so SDLK_5 returns 0x35 unchanged. The
    // keypad digits have keycodes of their own outside this range and reach the table.
    if (key >= SDLK_0 && key <= SDLK_9) return uint8_t(key);
    // A linear search is enough for a short constant table, and it lets the rows stay grouped by
    // kind instead of sorted by keycode.
    for (const KeyMapRow& row : kKeyMap) {
        if (row.sdl != key) continue;
        // The condition is the whole "NumLock off and an alternative exists". Keypad 7 gives 0x67
        // with NumLock and 0x24 without; keypad plus has 0 as its alternative and gives 0x6B
        // either way.
        return !numLock && row.vkNoNumLock ? row.vkNoNumLock : row.vk;
    }
    // Reached by keys with no row, such as an accented letter on a national layout; the caller has
    // to treat 0 as "no virtual key".
    return 0;
}

// Depends on the position alone, so neither the layout nor NumLock changes the result: keypad 7 is
// 0x47 in both NumLock states.
KeyScanCode KeyMap_ToScanCode(SDL_Scancode scancode) {
    for (const ScanRow& row : kScanMap)
        if (row.sdl == scancode) return {row.code, row.extended};
    // No row has code 0, so a caller can test the code alone to recognise an unmapped position.
    return {0, false};
}
