// runner/input/input_builtins.cpp: keyboard and mouse built-ins over the frame and live input state, the
// runner's own synthetic keys and Num Lock, and the waits for a key or a button.
#include "runner/input/input_builtins.h"

#include "core/argument_fetch.h"
#include "core/rvalue.h"
#include "host/system/system.h"
#include "host/window/window.h"
#include "host/window/window_messages.h"
#include "runner/input/io_state.h"
#include "runner/main_loop.h"
#include "runner/main_window.h"

namespace {

// 50 ms between pumps, so a wait may notice a key or button up to about that much late.
constexpr int64_t kWaitSliceMicroseconds = 50000;

void SetBool(RValue* result, bool value) { RValue_SetReal(result, value ? 1.0 : 0.0); }

// `table` is one of the per-key state queries, so the same scan serves down, pressed and released.
bool AnyKey(bool (*table)(int32_t)) {
    for (int32_t k = 0; k < kIoKeyCount; ++k)
        if (table(k)) return true;
    return false;
}

// Codes 0 and 1 are not keys here: 0 asks whether no key is set in the table and 1 whether one is.
// They are handled before the range check; other codes outside the table give false.
bool CheckKey(bool (*table)(int32_t), int32_t key) {
    if (key == 0) return !AnyKey(table);
    if (key == 1) return AnyKey(table);
    return key >= 2 && key < kIoKeyCount && table(key);
}

bool CheckButton(bool (*table)(int32_t, int32_t), int32_t button, int32_t device) {
    // The device is checked before the tables are asked, so a bad device gives false even for
    // button 0, "no button".
    if (device < 0 || device >= kIoDeviceCount) return false;
    // Both "any" (-1) and "none" (0) are answered from buttons 1 to 3.
    const bool any = table(1, device) || table(2, device) || table(3, device);
    if (button == -1) return any;
    if (button == 0) return !any;
    return button >= 1 && button <= kIoMouseButtonCount && table(button, device);
}

// Waits until *live is no longer 0, or the pump meets the quit message.
void WaitForLive(const int32_t* live) {
    // Pumping before the first test lets input already waiting in the queue end the wait without a
    // sleep. After that only the pump can change *live, so each slice must pump again. The caller
    // clears *live first, and must expect to come back with it still 0 on quit.
    Platform_ProcessMessages();
    while (*live == 0 && !MainLoop.quitMessage) {
        SystemClock_Sleep(kWaitSliceMicroseconds);
        Platform_ProcessMessages();
    }
}

}  // namespace

// ---- Checks ---------------------------------------------------------------------------------------

bool Keyboard_Check(int32_t key) { return CheckKey(IO_KeyDown, key); }
// Codes 0 and 1 work here as well: 0 is true when no key was pressed, 1 when at least one was.
bool Keyboard_CheckPressed(int32_t key) { return CheckKey(IO_KeyPressed, key); }
bool Keyboard_CheckReleased(int32_t key) { return CheckKey(IO_KeyReleased, key); }

// The three button checks differ only in the table they ask; button -1 means any and 0 none.
bool Mouse_CheckButtonCore(int32_t button, int32_t device) { return CheckButton(IO_MouseButtonDown, button, device); }
bool Mouse_CheckPressedCore(int32_t button, int32_t device) {
    return CheckButton(IO_MouseButtonPressed, button, device);
}
bool Mouse_CheckReleasedCore(int32_t button, int32_t device) {
    return CheckButton(IO_MouseButtonReleased, button, device);
}

// ---- The runner's own keyboard ----------------------------------------------------------------------

void Keyboard_KeyPress(int32_t key) {
    // Keeps the low byte, so any int gives a code from 0 to 255: 321 becomes 65 and -1 becomes
    // 255.
    const int32_t k = key & 0xFF;
    IO_OnKeyDown(k, 0, false);
    // Num Lock is a toggle as well as a key, so its press also flips the window's lock state.
    if (k == kVkNumLock) HostWindow_SetNumLock(Window_State.window, !HostWindow_GetNumLock(Window_State.window));
}

// Uses the same mask as the press, so both reach the same key. The lock state is left alone, so a
// press and release flip it once.
void Keyboard_KeyRelease(int32_t key) { IO_OnKeyUp(key & 0xFF, 0); }

bool Keyboard_GetNumLock() {
    // Reads as off while the live state has the Num Lock key held, whatever the lock state is.
    return HostWindow_GetNumLock(Window_State.window) && !IO_LiveState.keyHeld[kVkNumLock];
}

void Keyboard_SetNumLock(bool on) {
    // The press below only toggles, so calling it when the lock already has the wanted state would
    // turn it the other way.
    if (Keyboard_GetNumLock() == on) return;
    Keyboard_KeyPress(kVkNumLock);
    // The release has to follow, because Keyboard_GetNumLock reports off for as long as the key is
    // held.
    Keyboard_KeyRelease(kVkNumLock);
}

// Reads the live state instead of the tables used by Keyboard_Check. Codes 0 and 1 have no special
// meaning here; they are plain indexes. The range check must come before the array access.
bool Keyboard_CheckDirect(int32_t key) { return key >= 0 && key < kIoKeyCount && IO_LiveState.keyHeld[key] != 0; }

void Keyboard_Wait() {
    // Forgets the last key first; otherwise one recorded before the call would end the wait at
    // once.
    IO_SetLastKey(0);
    WaitForLive(&IO_LiveState.lastKey);
}

void Mouse_Wait() {
    // The live value is the one waited on and must start at 0. The frame copy for device 0 is
    // cleared with it, so neither keeps an earlier button.
    IO_FrameState.mouseLastButton[0] = IO_LiveState.mouseLastButton = 0;
    WaitForLive(&IO_LiveState.mouseLastButton);
}

// ---- Built-ins --------------------------------------------------------------------------------------

void F_KeyboardGetNumlock(RValue* result, CInstance*, CInstance*, int, RValue*) { SetBool(result, Keyboard_GetNumLock()); }

void F_KeyboardSetNumlock(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    // With too few arguments the built-ins here do nothing, and those with a result leave it as
    // the caller set it.
    if (argc < 1) return;
    Keyboard_SetNumLock(Argument_GetBool(args, 0));
}

void F_KeyboardKeyPress(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    Keyboard_KeyPress(Argument_GetInt32(args, 0));
}

void F_KeyboardKeyRelease(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    Keyboard_KeyRelease(Argument_GetInt32(args, 0));
}

void F_KeyboardSetMap(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) return;
    IO_SetKeyMap(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1));
}

void F_KeyboardGetMap(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    RValue_SetReal(result, IO_GetKeyMap(Argument_GetInt32(args, 0)));
}

// Drops the whole key map, not a single entry.
void F_KeyboardUnsetMap(RValue*, CInstance*, CInstance*, int, RValue*) { IO_ResetKeyMap(); }

// Codes 0 and 1 from the script mean "no key" and "any key", as Keyboard_Check handles them.
void F_KeyboardCheck(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    SetBool(result, Keyboard_Check(Argument_GetInt32(args, 0)));
}

void F_KeyboardCheckPressed(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    SetBool(result, Keyboard_CheckPressed(Argument_GetInt32(args, 0)));
}

void F_KeyboardCheckReleased(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    SetBool(result, Keyboard_CheckReleased(Argument_GetInt32(args, 0)));
}

// Unlike keyboard_check, passes 0 and 1 on as ordinary key codes.
void F_KeyboardCheckDirect(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    SetBool(result, Keyboard_CheckDirect(Argument_GetInt32(args, 0)));
}

// The mouse built-ins always ask about device 0, the one the script call cannot choose.
void F_MouseCheckButton(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    SetBool(result, Mouse_CheckButtonCore(Argument_GetInt32(args, 0), 0));
}

void F_MouseCheckButtonPressed(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    SetBool(result, Mouse_CheckPressedCore(Argument_GetInt32(args, 0), 0));
}

void F_MouseCheckButtonReleased(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    SetBool(result, Mouse_CheckReleasedCore(Argument_GetInt32(args, 0), 0));
}

void F_MouseWheelUp(RValue* result, CInstance*, CInstance*, int, RValue*) { SetBool(result, IO_WheelUp(0)); }
void F_MouseWheelDown(RValue* result, CInstance*, CInstance*, int, RValue*) { SetBool(result, IO_WheelDown(0)); }

// No on-screen keyboard here.
void F_KeyboardVirtualShow(RValue*, CInstance*, CInstance*, int, RValue*) {}
void F_KeyboardVirtualHide(RValue*, CInstance*, CInstance*, int, RValue*) {}
// Leaves the result untouched, as does the height below.
void F_KeyboardVirtualStatus(RValue*, CInstance*, CInstance*, int, RValue*) {}
void F_KeyboardVirtualHeight(RValue*, CInstance*, CInstance*, int, RValue*) {}

void F_KeyboardClear(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    // Messages already waiting are taken in before the clear; pumped afterwards, an older key
    // press could set the key again.
    Platform_ProcessMessages();
    IO_ClearKey(Argument_GetInt32(args, 0));
}

void F_MouseClear(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    Platform_ProcessMessages();
    const int32_t button = Argument_GetInt32(args, 0);
    if (button != -1) {
        IO_ClearMouseButton(button, 0);
        return;
    }
    // -1 stands for all buttons, and IO_ClearMouseButton takes one at a time, so each is cleared
    // in turn from 1.
    for (int32_t b = 1; b <= kIoMouseButtonCount; ++b) IO_ClearMouseButton(b, 0);
}

void F_IoClear(RValue*, CInstance*, CInstance*, int, RValue*) {
    // Pumps first for the same reason as the single clears: input still in the queue is cleared
    // too.
    Platform_ProcessMessages();
    IO_Clear();
}

// Takes in waiting messages without clearing anything, so a script loop can see input arrive in
// the live state.
void F_IoHandle(RValue*, CInstance*, CInstance*, int, RValue*) { Platform_ProcessMessages(); }

// Holds up the script until a key arrives or the program is told to quit; the message pump runs
// meanwhile.
void F_KeyboardWait(RValue*, CInstance*, CInstance*, int, RValue*) { Keyboard_Wait(); }
void F_MouseWait(RValue*, CInstance*, CInstance*, int, RValue*) { Mouse_Wait(); }
