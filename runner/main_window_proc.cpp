// runner/main_window_proc.cpp: the main window's procedure, which turns messages into input calls
// and into size, focus and full-screen changes, and the message pump that every waiting loop calls.
#include <thread>

#include "core/frame_hooks.h"
#include "core/pending_room.h"
#include "core/runner_settings.h"
#include "graphics/gr_d3d.h"
#include "host/window/window.h"
#include "host/window/window_messages.h"
#include "runner/command_line.h"
#include "runner/input/gamepad.h"
#include "runner/input/input_passes.h"
#include "runner/input/io_state.h"
#include "runner/main_loop.h"
#include "runner/main_window.h"
#include "runner/shell_services.h"
#include "runner/platform_services.h"

namespace {

// Static initialisation runs on the thread that starts the program.
std::thread::id MainThreadId = std::this_thread::get_id();

// A size change waits this many frames before the device is reset.
constexpr int kSizeResetFrames = 10;

// Modifier word of the key calls.
constexpr int32_t kModShift = 1, kModAlt = 2, kModCtrl = 4;
// Key-state word of the wheel calls.
constexpr int32_t kWheelShift = 1, kWheelAlt = 2, kWheelCtrl = 4, kWheelLeft = 8, kWheelRight = 16, kWheelMiddle = 32;

int32_t LowWord(intptr_t value) { return int32_t(uint16_t(value & 0xFFFF)); }
int32_t HighWord(intptr_t value) { return int32_t(uint16_t((value >> 16) & 0xFFFF)); }
int32_t SignedLow(intptr_t value) { return int16_t(value & 0xFFFF); }
int32_t SignedHigh(intptr_t value) { return int16_t((value >> 16) & 0xFFFF); }

int32_t Modifiers(const HostWindow* window) {
    int32_t m = 0;
    if (HostWindow_IsKeyDown(window, kVkShift)) m |= kModShift;
    if (HostWindow_IsKeyDown(window, kVkMenu)) m |= kModAlt;
    if (HostWindow_IsKeyDown(window, kVkControl)) m |= kModCtrl;
    return m;
}

// Alt and Ctrl arrive as the generic key and then as their left or right twin.
struct TwinRow {
    int32_t key, left, right;
};
constexpr TwinRow kTwinKeys[] = {{kVkMenu, kVkLMenu, kVkRMenu}, {kVkControl, kVkLControl, kVkRControl}};

void ReportKey(const HostWindow* window, bool down, uintptr_t wParam, intptr_t lParam) {
    const int32_t key = int32_t(wParam & 0xFF);
    const uint32_t data = uint32_t(lParam);
    const int32_t modifiers = Modifiers(window);
    const bool repeat = (data & kKeyDataWasDown) != 0;
    int32_t twin = 0;
    for (const TwinRow& row : kTwinKeys)
        if (row.key == key) twin = (data & kKeyDataExtended) ? row.right : row.left;
    if (down) {
        IO_OnKeyDown(key, modifiers, repeat);
        if (twin) IO_OnKeyDown(twin, modifiers, repeat);
    } else {
        IO_OnKeyUp(key, modifiers);
        if (twin) IO_OnKeyUp(twin, modifiers);
    }
}

// Button of a button message; 0 for other messages.
struct ButtonRow {
    uint32_t message;
    int32_t button;
    bool down;
};
constexpr ButtonRow kButtonMessages[] = {
    {kMsgLButtonDown, 1, true}, {kMsgRButtonDown, 2, true},  {kMsgMButtonDown, 3, true},
    {kMsgLButtonUp, 1, false},  {kMsgRButtonUp, 2, false},   {kMsgMButtonUp, 3, false},
    {kMsgNcLButtonUp, 1, false}, {kMsgNcRButtonUp, 2, false}, {kMsgNcMButtonUp, 3, false},
};

const ButtonRow* FindButton(uint32_t message) {
    for (const ButtonRow& row : kButtonMessages)
        if (row.message == message) return &row;
    return nullptr;
}

void OnButton(HostWindow* window, const ButtonRow& row, intptr_t lParam) {
    WindowStateData& s = Window_State;
    const int32_t x = LowWord(lParam), y = SignedHigh(lParam);
    if (row.down) {
        if (++s.captureCount == 1) HostWindow_SetCapture(window, true);
        IO_OnMouseDown(row.button, x, y);
    } else {
        if (--s.captureCount <= 0) {
            s.captureCount = 0;
            HostWindow_SetCapture(window, false);
        }
        IO_OnMouseUp(row.button, x, y);
    }
}

intptr_t OnWheel(const HostWindow* window, uintptr_t wParam, intptr_t lParam) {
    const uint32_t keys = uint32_t(wParam & 0xFFFF);
    int32_t word = 0;
    if (keys & kMkShift) word |= kWheelShift;
    if (HostWindow_IsKeyDown(window, kVkMenu)) word |= kWheelAlt;
    if (keys & kMkControl) word |= kWheelCtrl;
    if (keys & kMkLButton) word |= kWheelLeft;
    if (keys & kMkRButton) word |= kWheelRight;
    if (keys & kMkMButton) word |= kWheelMiddle;
    const int32_t delta = int16_t((wParam >> 16) & 0xFFFF);
    const int32_t x = SignedLow(lParam), y = SignedHigh(lParam);
    bool handled = false;
    if (delta > 0) IO_OnWheelUp(word, x, y, &handled);
    else if (delta < 0) IO_OnWheelDown(word, x, y, &handled);
    return handled ? 0 : 1;
}

void SetPendingSize(int width, int height) {
    Window_State.requestedByGame = false;
    Window_State.sizeChanged = true;
    Window_State.requestedWidth = width;
    Window_State.requestedHeight = height;
    GraphicsDevice.resetPending = kSizeResetFrames;
}

void OnSize(uintptr_t wParam, intptr_t lParam) {
    WindowStateData& s = Window_State;
    if (s.inSizeMove || s.fullScreen) return;
    if (wParam != kSizeRestored && wParam != kSizeMaximized) return;
    if (s.skipFirstSize) {
        s.skipFirstSize = false;
        return;
    }
    const int width = LowWord(lParam), height = HighWord(lParam);
    // The window manager answers a resize in its own time: the answer to one the program made
    // before the game asked for another size comes after that request, which stands.
    if (s.requestedByGame && (width != s.requestedWidth || height != s.requestedHeight)) return;
    if (width == 0 || height == 0) SetPendingSize(-1, -1);
    else SetPendingSize(width, height);
}

void OnMinMaxInfo(HostWindow* window, HostMinMaxInfo* info) {
    const WindowStateData& s = Window_State;
    int clientWidth = 0, clientHeight = 0;
    if (!info || !HostWindow_GetClientSize(window, &clientWidth, &clientHeight) || clientWidth <= 0) return;
    int outerWidth = 0, outerHeight = 0;
    HostWindow_GetFrameSize(window, &outerWidth, &outerHeight);
    const int frameWidth = outerWidth - clientWidth, frameHeight = outerHeight - clientHeight;
    if (s.minWidth > 0) info->minTrackWidth = s.minWidth + frameWidth;
    if (s.minHeight > 0) info->minTrackHeight = s.minHeight + frameHeight;
    if (s.maxWidth > 0) info->maxTrackWidth = s.maxWidth + frameWidth;
    if (s.maxHeight > 0) info->maxTrackHeight = s.maxHeight + frameHeight;
}

}  // namespace

void Window_RecordMainThread() { MainThreadId = std::this_thread::get_id(); }

intptr_t MainWindowProc(HostWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    WindowStateData& s = Window_State;
    const HostMessage m{message, wParam, lParam};
    switch (message) {
        case kMsgDestroy: HostWindow_PostQuit(window, 0); break;
        case kMsgClose:
            // The window stays until shutdown destroys it.
            HostWindow_PostQuit(window, 0);
            return 0;
        case kMsgSize: OnSize(wParam, lParam); break;
        case kMsgSizing: s.inSizeMove = true; return 0;
        case kMsgShowWindow:
            if (wParam) Window_FitToScreen();
            break;
        case kMsgExitSizeMove:
            if (s.inSizeMove) {
                s.inSizeMove = false;
                int width = 0, height = 0;
                HostWindow_GetClientSize(window, &width, &height);
                SetPendingSize(width > 1 ? width : 1, height > 1 ? height : 1);
            }
            return 0;
        case kMsgGetMinMaxInfo: OnMinMaxInfo(window, reinterpret_cast<HostMinMaxInfo*>(lParam)); break;
        case kMsgActivate:
            // Inactive with no window of ours taking over: another application has the activation.
            if (LowWord(intptr_t(wParam)) == kActivateInactive && lParam == 0) Platform_RegisterPauseEvent();
            break;
        case kMsgSetFocus: s.hasFocus = true; return 0;
        case kMsgKillFocus: s.hasFocus = false; return 0;
        case kMsgActivateApp:
            IO_Clear();
            s.hasFocus = wParam != 0;
            break;
        case kMsgNcActivate:
            // The window already has the keyboard focus when the system activates it here.
            if (!s.hasFocus && wParam != 0) s.hasFocus = true;
            break;
        case kMsgSetCursor:
            if (LowWord(lParam) != kHitClient) break;
            HostWindow_SetCursor(window, RunnerSettings.showCursor ? s.currentCursor : -1);
            return 1;
        case kMsgSysKeyDown:
            if ((wParam & 0xFF) == kVkF4) {
                // Alt+F4 closes the window, unless this game was started by another, which it then ends.
                if (!LaunchedGameMode) return HostWindow_DefaultProc(window, m);
                Game_RequestEnd();
            }
            ReportKey(window, true, wParam, lParam);
            return 0;
        case kMsgKeyDown: ReportKey(window, true, wParam, lParam); return 0;
        case kMsgKeyUp:
        case kMsgSysKeyUp: ReportKey(window, false, wParam, lParam); return 0;
        case kMsgChar: IO_OnChar(char16_t(wParam)); return 0;
        case kMsgSysCommand:
            if ((wParam & 0xFFF0) == kSysCommandKeyMenu && lParam == '\r' && RunnerSettings.altEnterFullscreen)
                Window_SetFullscreen(!s.fullScreen);
            break;
        case kMsgMouseMove: IO_SetLiveMousePosition(SignedLow(lParam), SignedHigh(lParam)); break;
        case kMsgPointerDown: IO_OnTouchDown(int32_t(wParam & 0xFFFF), SignedLow(lParam), SignedHigh(lParam)); return 0;
        case kMsgPointerUpdate: IO_OnTouchMove(int32_t(wParam & 0xFFFF), SignedLow(lParam), SignedHigh(lParam)); return 0;
        case kMsgPointerUp: IO_OnTouchUp(int32_t(wParam & 0xFFFF), SignedLow(lParam), SignedHigh(lParam)); return 0;
        case kMsgMouseWheel: return OnWheel(window, wParam, lParam);
        case kMsgDeviceChange:
            Joystick_Probe();
            Gamepad_ScanXInput();
            if (!RunOptions.noDirectInput) Gamepad_EnumerateDevices();
            break;
        default:
            if (const ButtonRow* row = FindButton(message)) OnButton(window, *row, lParam);
            break;
    }
    return HostWindow_DefaultProc(window, m);
}

void Platform_ProcessMessages() {
    if (std::this_thread::get_id() != MainThreadId) return;
    HostWindow* window = Window_State.window;
    if (!window) {
        if (!QuitPosted) return;
        QuitPosted = false;
        MainLoop.running = false;
        MainLoop.quitMessage = true;
        return;
    }
    // Every dialog, the asynchronous ones too, runs its own modal loop (host/dialogs), so no
    // modeless dialog is ever registered to take its messages from this queue.
    // Characters were made with the key messages they belong to, so a message needs no translation.
    HostMessage m;
    while (HostWindow_PeekMessage(window, &m)) {
        if (m.message == kMsgQuit) {
            MainLoop.running = false;
            MainLoop.quitMessage = true;
            return;
        }
        MainWindowProc(window, m.message, m.wParam, m.lParam);
    }
}
