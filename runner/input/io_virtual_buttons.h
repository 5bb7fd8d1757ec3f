// runner/input/io_virtual_buttons.h: on-screen virtual buttons: slots in GUI units that feed a key or a
// mouse button while a pointer is over them, read from the options file, drawn over the frame and
// kept in saved games. Main thread only.
#pragma once

#include <cstdint>

class CIniFile;
class IBuffer;

constexpr int32_t kIoVirtualButtonCount = 128;
constexpr int16_t kVirtualButtonInUse = 1, kVirtualButtonShown = 2;
// First item of the saved-game input section.
constexpr int32_t kIoStateSectionId = 851;

// One slot, in the field order of the saved-game section.
struct IO_VirtualButton {
    int16_t flags;  // kVirtualButtonInUse, kVirtualButtonShown; 0 = free
    int16_t index;  // the slot's own number; scripts know the button by index + 1
    int32_t x, y, right, bottom, w, h;  // GUI units; right and bottom exclusive
    int32_t u, v;                       // from the options file; not used when drawing
    int32_t key;                        // key fed while touched, 0 = none
    int32_t mouseButton;                // device 0's button fed when key is 0, 0 = none
};

struct IO_VirtualButtonState {
    IO_VirtualButton* slots = nullptr;  // owned (memory manager), kIoVirtualButtonCount; null outside IO_Init..IO_End
    int32_t count = 0;                  // slots every operation walks; a loaded game may lower it
    uint64_t previousMask[2] = {};      // bit i: a pointer was over slot i at the last update
    // Slots below the count flagged in use and shown, as IO_VirtualButtonsChanged last counted: the
    // frame's passes skip the slots when none is.
    int32_t inUse = 0, shown = 0;
};
extern IO_VirtualButtonState IO_VirtualButtons;

// Counts the slots in use and shown again; every change of a slot's flags or of the count calls it.
void IO_VirtualButtonsChanged();
// All slots free, numbered, count 128; the options file's buttons, when the file is open, follow.
void IO_InitVirtualButtons();
void IO_FreeVirtualButtons();
// Sections "IO_VIRTUAL_BUTTONS" and "IO_BUTTON_%d": each button takes the first free slot.
void IO_ReadVirtualButtonsIni(const CIniFile* ini);
// The frame's pointer copies over the slots become key or mouse-button presses, holds and
// releases; the copies are consumed (their flags cleared).
void IO_UpdateVirtualButtons();
// Whether any slot below the count is in use: without one the frame's pointer copies are read by nothing.
bool IO_AnyVirtualButtonInUse();
// Shown slots as white rectangles in window space.
void IO_DrawVirtualButtons();
// Room end: every slot below the count freed, the options file's too.
void IO_ResetVirtualButtons();
// The first free slot below the count, -1 when none.
int32_t IO_FindFreeVirtualButton();
void IO_DeleteVirtualButton(int32_t index);

// The saved-game section: 851, the count, then each slot below it (44 bytes a slot).
void IO_SaveState(IBuffer* buffer);
// False, with nothing changed, unless the section starts with 851 and its slot count fits both the
// table and the bytes that follow.
bool IO_LoadState(IBuffer* buffer);
