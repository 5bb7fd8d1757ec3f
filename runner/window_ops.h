// runner/window_ops.h: what the window and display built-ins do to the main window and the display,
// in the window's own terms: caption, cursor, colour, place and size, size limits, focus, the screen.
// Main thread only.
#pragma once

#include <cstdint>

#include "graphics/screen_info.h"

// Display settings of the built-ins that no other module keeps.
struct DisplaySettingsData {
    int32_t timingMethod = 0;  // recorded by "display_set_timing_method"; nothing else reads it
    bool windowVisible = true;  // nothing changes it
    // The vertex-buffer method: ring (0), pool (neither flag, 1) or none (2). Kept for the drawing
    // back end, which does not read them yet.
    bool ringVertexBuffer = true, noVertexBuffers = false;
};
extern DisplaySettingsData DisplaySettings;

// A null text is the empty text; force has no further effect.
void Window_SetCaption(const char* text, bool force);
const char* Window_GetCaption();
// Constants -22..0 choose a cursor-table slot, shown at once when the show-cursor option is on;
// others are only stored.
void Window_SetCursor(int32_t constant);
int32_t Window_GetCursor();
// colour 0xBBGGRR; the high byte is ignored.
void Window_SetColour(uint32_t colour);
uint32_t Window_GetColour();
// Moves the window so that its client area starts at screen (x, y).
void Window_SetPosition(int32_t x, int32_t y);
// Asks for a client size; applied by the display code after the reset countdown.
void Window_SetSize(int32_t width, int32_t height);
// Limits for the player's sizing of the client area; 0 or less is no limit.
void Window_SetSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth, int32_t maxHeight);
// Centres the window's outer rectangle on the desktop.
void Window_Center();
// The client area's top-left corner on the screen; 0, 0 without a window.
void Window_GetPosition(int32_t* x, int32_t* y);
bool Window_HasFocus();
