// host/window/key_map.h: SDL keys to the virtual-key numbers and SDL scancodes to the keyboard scan
// codes that the shell's key messages carry. For host/window only.
#pragma once

#include <SDL2/SDL_keyboard.h>

#include <cstdint>

// The virtual key of an SDL key, 0 when it has none. Without NumLock the keypad keys are the
// navigation keys they are labelled with.
uint8_t KeyMap_ToVirtualKey(SDL_Keycode key, bool numLock);

struct KeyScanCode {
    uint8_t code;   // the make code of the key's position
    bool extended;  // the key is one of the extended set (right Alt and Ctrl, the arrow block...)
};
// {0, false} for a position the keyboard scan codes do not name.
KeyScanCode KeyMap_ToScanCode(SDL_Scancode scancode);
