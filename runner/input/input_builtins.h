// runner/input/input_builtins.h: the keyboard, mouse and joystick built-ins of the interaction family and
// the checks behind them, over the input state (runner/input/io_state.h). Main thread only.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

// ---- Checks ---------------------------------------------------------------------------------------

// Key 0: no key 0..255 held; 1: any key held; 2..255: that key; others false. The pressed and
// released forms apply the same rule to their tables.
bool Keyboard_Check(int32_t key);
bool Keyboard_CheckPressed(int32_t key);
bool Keyboard_CheckReleased(int32_t key);
// Button -1: any of 1..3; 0: none of them; 1..3: that one; others false. Devices 0..9.
bool Mouse_CheckButtonCore(int32_t button, int32_t device);
bool Mouse_CheckPressedCore(int32_t button, int32_t device);
bool Mouse_CheckReleasedCore(int32_t button, int32_t device);

// ---- The runner's own keyboard ----------------------------------------------------------------------

// A key going down or up as if the window had the message (the key map applies); the key is read as
// a byte. Num Lock going down flips the toggle.
void Keyboard_KeyPress(int32_t key);
void Keyboard_KeyRelease(int32_t key);
// The toggle is on and the key is not being held.
bool Keyboard_GetNumLock();
// A press and release of Num Lock when the state differs.
void Keyboard_SetNumLock(bool on);
// The live state: held right now, whatever the frame state says.
bool Keyboard_CheckDirect(int32_t key);

// Block until a key (a mouse button of device 0) goes down, pumping the window's messages every
// 50 ms; they return at once when the game is asked to quit meanwhile.
void Keyboard_Wait();
void Mouse_Wait();

// The numeric-keypad code of the stick's direction (97..105); 101 when the joystick does not answer.
int32_t Joystick_Direction(int32_t id);

// ---- Built-ins --------------------------------------------------------------------------------------

#define INPUT_BUILTIN(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
INPUT_BUILTIN(F_KeyboardGetNumlock);
INPUT_BUILTIN(F_KeyboardSetNumlock);
INPUT_BUILTIN(F_KeyboardKeyPress);
INPUT_BUILTIN(F_KeyboardKeyRelease);
INPUT_BUILTIN(F_KeyboardSetMap);
INPUT_BUILTIN(F_KeyboardGetMap);
INPUT_BUILTIN(F_KeyboardUnsetMap);
INPUT_BUILTIN(F_KeyboardCheck);
INPUT_BUILTIN(F_KeyboardCheckPressed);
INPUT_BUILTIN(F_KeyboardCheckReleased);
INPUT_BUILTIN(F_KeyboardCheckDirect);
INPUT_BUILTIN(F_MouseCheckButton);
INPUT_BUILTIN(F_MouseCheckButtonPressed);
INPUT_BUILTIN(F_MouseCheckButtonReleased);
INPUT_BUILTIN(F_MouseWheelUp);
INPUT_BUILTIN(F_MouseWheelDown);
INPUT_BUILTIN(F_KeyboardVirtualShow);
INPUT_BUILTIN(F_KeyboardVirtualHide);
INPUT_BUILTIN(F_KeyboardVirtualStatus);
INPUT_BUILTIN(F_KeyboardVirtualHeight);
INPUT_BUILTIN(F_JoystickExists);
INPUT_BUILTIN(F_JoystickDirection);
INPUT_BUILTIN(F_JoystickName);
INPUT_BUILTIN(F_JoystickAxes);
INPUT_BUILTIN(F_JoystickButtons);
INPUT_BUILTIN(F_JoystickHasPov);
INPUT_BUILTIN(F_JoystickCheckButton);
INPUT_BUILTIN(F_JoystickXpos);
INPUT_BUILTIN(F_JoystickYpos);
INPUT_BUILTIN(F_JoystickZpos);
INPUT_BUILTIN(F_JoystickRpos);
INPUT_BUILTIN(F_JoystickUpos);
INPUT_BUILTIN(F_JoystickVpos);
INPUT_BUILTIN(F_JoystickPov);
INPUT_BUILTIN(F_KeyboardClear);
INPUT_BUILTIN(F_MouseClear);
INPUT_BUILTIN(F_IoClear);
INPUT_BUILTIN(F_IoHandle);
INPUT_BUILTIN(F_KeyboardWait);
INPUT_BUILTIN(F_MouseWait);
#undef INPUT_BUILTIN
