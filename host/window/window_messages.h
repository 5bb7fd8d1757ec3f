// host/window/window_messages.h: the numbers that window messages carry: message ids, virtual keys,
// mouse-key bits, size kinds and the few command and hit-test codes the shell reads. The values are
// those the shell's window procedure was written against, so its tables stay as designed.
#pragma once

#include <cstdint>

// ---- Message ids ----------------------------------------------------------------------------------
constexpr uint32_t kMsgDestroy = 0x0002;
constexpr uint32_t kMsgSize = 0x0005;
constexpr uint32_t kMsgActivate = 0x0006;
constexpr uint32_t kMsgSetFocus = 0x0007;
constexpr uint32_t kMsgKillFocus = 0x0008;
constexpr uint32_t kMsgClose = 0x0010;
constexpr uint32_t kMsgQuit = 0x0012;
constexpr uint32_t kMsgActivateApp = 0x001C;
constexpr uint32_t kMsgSetCursor = 0x0020;
constexpr uint32_t kMsgGetMinMaxInfo = 0x0024;
constexpr uint32_t kMsgNcActivate = 0x0086;
constexpr uint32_t kMsgNcLButtonUp = 0x00A2;
constexpr uint32_t kMsgNcRButtonUp = 0x00A5;
constexpr uint32_t kMsgNcMButtonUp = 0x00A8;
constexpr uint32_t kMsgKeyDown = 0x0100;
constexpr uint32_t kMsgKeyUp = 0x0101;
constexpr uint32_t kMsgChar = 0x0102;
constexpr uint32_t kMsgSysKeyDown = 0x0104;
constexpr uint32_t kMsgSysKeyUp = 0x0105;
constexpr uint32_t kMsgSysChar = 0x0106;
constexpr uint32_t kMsgSysCommand = 0x0112;
constexpr uint32_t kMsgMouseMove = 0x0200;
constexpr uint32_t kMsgLButtonDown = 0x0201;
constexpr uint32_t kMsgLButtonUp = 0x0202;
constexpr uint32_t kMsgLButtonDblClk = 0x0203;
constexpr uint32_t kMsgRButtonDown = 0x0204;
constexpr uint32_t kMsgRButtonUp = 0x0205;
constexpr uint32_t kMsgRButtonDblClk = 0x0206;
constexpr uint32_t kMsgMButtonDown = 0x0207;
constexpr uint32_t kMsgMButtonUp = 0x0208;
constexpr uint32_t kMsgMButtonDblClk = 0x0209;
constexpr uint32_t kMsgMouseWheel = 0x020A;
constexpr uint32_t kMsgSizing = 0x0214;
// The window was mapped (wParam 1); its frame is known from then on.
constexpr uint32_t kMsgShowWindow = 0x0018;
// Touch points: wParam's low word is the pointer number, lParam the client point as for the mouse.
constexpr uint32_t kMsgPointerUpdate = 0x0245;
constexpr uint32_t kMsgPointerDown = 0x0246;
constexpr uint32_t kMsgPointerUp = 0x0247;
constexpr uint32_t kMsgDeviceChange = 0x0219;
constexpr uint32_t kMsgExitSizeMove = 0x0232;

// ---- Message data ---------------------------------------------------------------------------------
// Touch points held at once that get a pointer number; the lowest free number goes to a new one.
constexpr int kHostTouchPointers = 10;
// Key messages' lParam: repeat count in bits 0-15, scan code 16-23, then these bits.
constexpr uint32_t kKeyDataExtended = 1u << 24;     // right Alt, right Ctrl, the arrow block, keypad Enter...
constexpr uint32_t kKeyDataAltDown = 1u << 29;      // context code
constexpr uint32_t kKeyDataWasDown = 1u << 30;      // previous state: a repeat, or any key up
constexpr uint32_t kKeyDataReleased = 1u << 31;     // transition state

// Mouse messages' wParam: the buttons and keys held.
constexpr uint32_t kMkLButton = 0x01, kMkRButton = 0x02, kMkShift = 0x04, kMkControl = 0x08, kMkMButton = 0x10;
// One wheel notch; the delta sits in the high word of wParam, positive away from the user.
constexpr int kWheelDelta = 120;

// WM_SIZE wParam.
constexpr uint32_t kSizeRestored = 0, kSizeMinimized = 1, kSizeMaximized = 2;
// WM_ACTIVATE: low word of wParam.
constexpr uint32_t kActivateInactive = 0, kActivateActive = 1;
// WM_SETCURSOR: hit-test code in the low word of lParam.
constexpr uint32_t kHitClient = 1;
// WM_SYSCOMMAND: the keyboard-menu command; lParam holds the character that opened it.
constexpr uint32_t kSysCommandKeyMenu = 0xF100;
// WM_DEVICECHANGE wParam: the device list changed.
constexpr uint32_t kDeviceNodesChanged = 0x0007;

// WM_GETMINMAXINFO: lParam points to this record, in outer (frame) pixels.
struct HostMinMaxInfo {
    int32_t minTrackWidth, minTrackHeight;
    int32_t maxTrackWidth, maxTrackHeight;
};

// ---- Virtual keys -----------------------------------------------------------------------------------
// Letters are their capital ASCII codes and digits '0'..'9'; these are the rest the code names.
constexpr uint8_t kVkBack = 0x08, kVkTab = 0x09, kVkClear = 0x0C, kVkReturn = 0x0D;
constexpr uint8_t kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12, kVkPause = 0x13, kVkCapital = 0x14;
constexpr uint8_t kVkEscape = 0x1B, kVkSpace = 0x20, kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24;
constexpr uint8_t kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28;
constexpr uint8_t kVkInsert = 0x2D, kVkDelete = 0x2E;
constexpr uint8_t kVkNumpad0 = 0x60, kVkDecimal = 0x6E;
constexpr uint8_t kVkF1 = 0x70, kVkF4 = 0x73, kVkF10 = 0x79;
constexpr uint8_t kVkNumLock = 0x90;
constexpr uint8_t kVkLShift = 0xA0, kVkRShift = 0xA1, kVkLControl = 0xA2, kVkRControl = 0xA3, kVkLMenu = 0xA4,
                  kVkRMenu = 0xA5;
