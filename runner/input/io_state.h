// runner/input/io_state.h: keyboard, mouse and pointer input: the live state the window messages write,
// the frame state that scripts and the event passes read for a whole frame, and their accessors.
// Main thread only: the message handlers and the frame step are interleaved by the message pump.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

constexpr int kIoKeyCount = 256;
constexpr int kIoDeviceCount = 10;
constexpr int kIoMouseButtonCount = 3;
constexpr int kIoMouseEntries = kIoDeviceCount * kIoMouseButtonCount;  // device * 3 + (button - 1)
constexpr int kIoPointerCount = 128;
constexpr int kIoKeyboardStringMax = 1024;  // units, without the terminator
constexpr int kIoKeyboardStringUnits = kIoKeyboardStringMax + 1;

// IO_Pointer flags: bit 31 is "active"; the mouse writes the whole word while its left button is held.
constexpr uint32_t kIoPointerActive = 0x80000000u;
constexpr uint32_t kIoPointerMouseHeld = 0x80000003u;

// Window client pixels. Only record 0 is ever written here: it follows the mouse.
struct IO_Pointer {
    uint32_t flags;
    int32_t x, y;
};

// What scripts know. Tables are 0/1 bytes. Pressed, released and the wheel flags are cleared at
// every frame start; held is replaced at every poll.
struct IO_FrameStateData {
    uint8_t keyHeld[kIoKeyCount];
    uint8_t keyPressed[kIoKeyCount];
    uint8_t keyReleased[kIoKeyCount];
    int32_t currentKey;   // keyboard_key: the key held most recently, 0 none
    int32_t lastKey;      // keyboard_lastkey
    char16_t lastChar;    // keyboard_lastchar
    char16_t keyboardString[kIoKeyboardStringUnits];  // terminated; its length is IO_KeyboardStringLength
    int32_t keyMap[kIoKeyCount];  // applied to every incoming key code
    uint8_t mouseHeld[kIoMouseEntries];
    uint8_t mousePressed[kIoMouseEntries];
    uint8_t mouseReleased[kIoMouseEntries];
    int32_t mouseButton[kIoDeviceCount];      // mouse_button: held button 1..3, 0 none
    int32_t mouseLastButton[kIoDeviceCount];  // mouse_lastbutton
    uint8_t wheelUp[kIoDeviceCount];
    uint8_t wheelDown[kIoDeviceCount];
    int32_t deviceX[kIoDeviceCount], deviceY[kIoDeviceCount];  // window client pixels
    int32_t mouseWindowX, mouseWindowY;    // device 0 again, as the record file carries it
    int32_t cursorScreenX, cursorScreenY;  // screen pixels
    IO_Pointer pointers[kIoPointerCount];  // copies of the live records, taken before every frame
    bool playback, record;                 // "-playback", "-record"
    std::string recordFileName;
    FILE* recordFile;  // owned; open from IO_Init to IO_End, unbuffered; null when none
};
extern IO_FrameStateData IO_FrameState;

// Written only by the message handlers, the poll, IO_Clear and the setters.
struct IO_LiveStateData {
    uint8_t keyHeld[kIoKeyCount];
    uint8_t keyPressed[kIoKeyCount];
    uint8_t keyReleased[kIoKeyCount];
    // Set by whatever sets a pressed or released entry; while clear both tables are all 0 and the
    // poll does not walk them.
    bool keysMarked;
    int32_t currentKey;
    int32_t previousCurrentKey;  // becomes current again when the current key goes up before it
    int32_t lastKey;
    char16_t lastChar;
    char16_t keyboardString[kIoKeyboardStringUnits];
    uint8_t mouseHeld[kIoMouseButtonCount];  // device 0 only, by button - 1
    uint8_t mousePressed[kIoMouseButtonCount];
    uint8_t mouseReleased[kIoMouseButtonCount];
    int32_t mouseButton, mouseLastButton;
    bool wheelUp, wheelDown;
    int32_t mouseX, mouseY;  // signed client pixels of the last move
    IO_Pointer pointers[kIoPointerCount];
    // Touch points 1..9 as devices 1..9 (entry 0 unused: touch point 0 is the mouse).
    uint8_t touchHeld[kIoDeviceCount];
    uint8_t touchPressed[kIoDeviceCount];
    uint8_t touchReleased[kIoDeviceCount];
    int32_t touchX[kIoDeviceCount], touchY[kIoDeviceCount];
};
extern IO_LiveStateData IO_LiveState;

// Units in the keyboard string; one counter for the frame and the live string.
extern int32_t IO_KeyboardStringLength;
// Set at program start; the first poll copies the frame state into the live state and clears it.
extern bool IO_FirstPoll;

// ---- Life cycle -----------------------------------------------------------------------------------
// The "IO Init" step: state cleared, identity key map, the record or playback file named by the
// command line opened, the virtual-button slots made.
void IO_Init();
// The frame's input phase: pressed, released and wheels cleared, then the playback record, or
// the window poll and the virtual buttons; then the record written when recording.
void IO_StartFrame();
// Closes the record file and frees the virtual-button slots.
void IO_End();
// Empties the keyboard and device 0's mouse state, frame and live; pointers, the other devices and
// the key map stay.
void IO_Clear();
// The main loop, before every frame: the live pointer records into the frame's copies.
void IO_CopyPointers();
// The live state into the frame state (keys, device 0's mouse, positions, Shift sides).
void IO_PollWindowInput();

// ---- Window-message handlers (live state only) ---------------------------------------------------
// repeat: the key was already down (an auto-repeat). Modifiers are not used.
void IO_OnKeyDown(int32_t key, int32_t modifiers, bool repeat);
void IO_OnKeyUp(int32_t key, int32_t modifiers);
// One UTF-16 unit of a character message.
void IO_OnChar(char16_t character);
// button 1 left, 2 right, 3 middle; client pixels.
void IO_OnMouseDown(int32_t button, int32_t x, int32_t y);
void IO_OnMouseUp(int32_t button, int32_t x, int32_t y);
// keys: the wheel message's key word, not used. Each sets *handled.
void IO_OnWheelUp(int32_t keys, int32_t x, int32_t y, bool* handled);
void IO_OnWheelDown(int32_t keys, int32_t x, int32_t y, bool* handled);
// Touch point `pointer` (0..9) is device `pointer`, its left button held while the point is down;
// point 0 is the mouse itself (button 1 and the mouse position). Other pointers are ignored.
void IO_OnTouchDown(int32_t pointer, int32_t x, int32_t y);
void IO_OnTouchMove(int32_t pointer, int32_t x, int32_t y);
void IO_OnTouchUp(int32_t pointer, int32_t x, int32_t y);
// The mouse-move message: signed client pixels.
void IO_SetLiveMousePosition(int32_t x, int32_t y);

// ---- Accessors: indices outside the tables are ignored by setters and read as 0 / false ----------
bool IO_KeyDown(int32_t key);
bool IO_KeyPressed(int32_t key);
bool IO_KeyReleased(int32_t key);
// True when some key from `first` up is held, pressed or released in the frame state.
bool IO_AnyKeyFrom(int32_t first);
// Held, pressed and released of the key off, frame and live.
void IO_ClearKey(int32_t key);
// Last key, current key, last character and every key table, frame and live.
void IO_ClearKeys();
// button 1..3, device 0..9.
bool IO_MouseButtonDown(int32_t button, int32_t device);
bool IO_MouseButtonPressed(int32_t button, int32_t device);
bool IO_MouseButtonReleased(int32_t button, int32_t device);
// The frame entries; for device 0 the live ones too.
void IO_ClearMouseButton(int32_t button, int32_t device);
bool IO_WheelUp(int32_t device);
bool IO_WheelDown(int32_t device);
int32_t IO_GetMouseButton(int32_t device);
int32_t IO_GetLastMouseButton(int32_t device);
// Frame state only.
void IO_SetMouseButton(int32_t button, int32_t device);
void IO_SetLastMouseButton(int32_t button, int32_t device);
int32_t IO_GetCurrentKey();
// Keys below 256 only; frame state only, so the next poll overwrites it.
void IO_SetCurrentKey(int32_t key);
int32_t IO_GetLastKey();
// Frame and live last key; the live current key becomes 0.
void IO_SetLastKey(int32_t key);
char16_t IO_GetLastChar();
// The byte is widened as a signed 8-bit value.
void IO_SetLastChar(uint8_t byte);
// UTF-8, each unit encoded by itself; the text lives in one buffer that the next call overwrites.
const char* IO_GetKeyboardString();
// At most 1024 characters, each kept as one 16-bit unit; null empties it. Frame and live.
void IO_SetKeyboardString(const char* text);
// k itself for keys above 255, and 0 for negative ones.
int32_t IO_GetKeyMap(int32_t key);
void IO_SetKeyMap(int32_t key, int32_t value);
void IO_ResetKeyMap();
