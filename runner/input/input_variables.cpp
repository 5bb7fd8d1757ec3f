// runner/input/input_variables.cpp: the accessors of the mouse and keyboard built-in variables.
#include "runner/input/input_variables.h"

#include "core/runner_globals.h"
#include "runner/input/io_state.h"
#include "runner/window_mapping.h"

namespace {

// Lets the built-in variables read and write the mouse, the keyboard and the cursor sprite.
// Getters turn a value from the window mapping, the input state or RunnerGlobals into a number or
// text; setters round or take text and pass it on. Range checks are left to the input state, so a
// setter reports true even when the value was dropped there.
constexpr int32_t kSystemDevice = 0;

// UTF-8 of one 16-bit unit; 0 gives the empty text.
void EncodeUnit(char16_t c, char out[4]) {
    // At most three bytes are written before the terminator, which fills out exactly: 0x20AC gives
    // E2 82 AC and then 0.
    int n = 0;
    if (c == 0) {
    } else if (c < 0x80) {
        out[n++] = char(c);
    } else if (c < 0x800) {
        out[n++] = char(0xC0 | (c >> 6));
        out[n++] = char(0x80 | (c & 0x3F));
    } else {
        out[n++] = char(0xE0 | (c >> 12));
        out[n++] = char(0x80 | ((c >> 6) & 0x3F));
        out[n++] = char(0x80 | (c & 0x3F));
    }
    out[n] = '\0';
}

}  // namespace

// Asks the window mapping on every read; Input_MouseRoomX, which HandleMouse takes once a step, is
// not used.
BUILTIN_VARIABLE_GETTER(MouseX) { return VarResult_Real(out, double(Device_GetRoomX(kSystemDevice))); }
BUILTIN_VARIABLE_GETTER(MouseY) { return VarResult_Real(out, double(Device_GetRoomY(kSystemDevice))); }

BUILTIN_VARIABLE_GETTER(MouseButton) { return VarResult_Real(out, double(IO_GetMouseButton(kSystemDevice))); }
BUILTIN_VARIABLE_SETTER(MouseButton) {
    // Writing 0 changes nothing, since only buttons 1 to 3 pass the check.
    IO_SetMouseButton(VarValue_Round(value), kSystemDevice);
    return true;
}
BUILTIN_VARIABLE_GETTER(MouseLastButton) {
    return VarResult_Real(out, double(IO_GetLastMouseButton(kSystemDevice)));
}
BUILTIN_VARIABLE_SETTER(MouseLastButton) {
    IO_SetLastMouseButton(VarValue_Round(value), kSystemDevice);
    return true;
}

BUILTIN_VARIABLE_GETTER(KeyboardKey) { return VarResult_Real(out, double(IO_GetCurrentKey())); }
BUILTIN_VARIABLE_SETTER(KeyboardKey) {
    IO_SetCurrentKey(VarValue_Round(value));
    return true;
}
BUILTIN_VARIABLE_GETTER(KeyboardLastKey) { return VarResult_Real(out, double(IO_GetLastKey())); }
BUILTIN_VARIABLE_SETTER(KeyboardLastKey) {
    IO_SetLastKey(VarValue_Round(value));
    return true;
}

BUILTIN_VARIABLE_GETTER(KeyboardLastChar) {
    char text[4];
    EncodeUnit(IO_GetLastChar(), text);
    return VarResult_Text(out, text);
}
// A first byte of 128 or more (a multi-byte sequence's lead) is kept as the input state widens
// bytes: as a signed 8-bit value.
BUILTIN_VARIABLE_SETTER(KeyboardLastChar) {
    const char* text = RValue_StringText(value);
    // Only the first byte counts; null or empty text leaves the last character as it was.
    if (text && text[0]) IO_SetLastChar(uint8_t(text[0]));
    return true;
}

BUILTIN_VARIABLE_GETTER(KeyboardString) { return VarResult_Text(out, IO_GetKeyboardString()); }
BUILTIN_VARIABLE_SETTER(KeyboardString) {
    // Null text empties the string.
    IO_SetKeyboardString(RValue_StringText(value));
    return true;
}

BUILTIN_VARIABLE_GETTER(CursorSprite) { return VarResult_Real(out, double(RunnerGlobals.cursorSprite)); }
BUILTIN_VARIABLE_SETTER(CursorSprite) {
    RunnerGlobals.cursorSprite = VarValue_Round(value);
    return true;
}
