// runner/input/input_passes.h: the keyboard, joystick and mouse event passes of a step: the frame input state turned into object events.
#pragma once

#include <cstdint>

// Mouse event numbers (event type Mouse).
constexpr int32_t kMouseNoButton = 3;
constexpr int32_t kMouseEnter = 10, kMouseLeave = 11;
constexpr int32_t kMouseGlobalPress = 12, kMouseGlobalRelease = 13;
constexpr int32_t kMouseWheelUp = 60, kMouseWheelDown = 61;

// Keyboard, Key press and Key release for each key held, pressed or released (8..255 in order),
// then each kind once more for "any key" (1) or "no key" (0).
void HandleKeyboard();
// Joystick events, only when some object has one and a joystick answered the probe.
void HandleJoystick();
// Only while the window is visible: button held, pressed and released events (held after pressed
// in layer mode), mouse enter and leave, then the wheel.
void HandleMouse();
// Which of the two joysticks answer; nothing while no object uses joystick events. Also run on
// the window's device-change message.
void Joystick_Probe();

// One dispatch pass of (type, number) over every instance of the objects that handle it.
void Input_PerformKeyboardEvent(int32_t key);
void Input_PerformKeyPressEvent(int32_t key);
void Input_PerformKeyReleaseEvent(int32_t key);
void Input_PerformMouseEvent(int32_t number);
// Only on the instances whose mask holds the mouse's room position.
void Input_PerformMouseEventAt(int32_t number);
// Each instance of the enter and leave lists learns whether the mouse is over it, then Mouse enter
// and Mouse leave run where that changed.
void Input_UpdateMouseEnterLeave();

// The mouse's room position for this step, taken by HandleMouse.
extern int32_t Input_MouseRoomX, Input_MouseRoomY;

// Bit 0: joystick 1 answers, bit 1: joystick 2 answers, bit 16: a probe is due.
constexpr uint32_t kJoystickProbeDue = 0x10000;
struct JoystickStateData {
    bool eventsUsedKnown = false;  // decided at the first HandleJoystick, for the whole run
    bool eventsUsed = false;       // some object has a joystick event
    uint32_t presentMask = kJoystickProbeDue;
};
extern JoystickStateData JoystickState;
