// graphics/screen_info.h: what the display code and the display built-ins ask of the screen.
#pragma once

#include <cstdint>

// The primary screen; 0 when it cannot be read.
int32_t Platform_GetScreenWidth();
int32_t Platform_GetScreenHeight();
// Bits per pixel and refresh rate of the current display mode; -1 when it cannot be read.
int32_t Display_GetColourDepth();
int32_t Display_GetFrequency();
// Switches the display mode of the main window's screen; a value of 0 or less keeps the current
// one. False, with nothing changed, when the system lists no such mode or there is no window.
bool Display_SetAll(int32_t width, int32_t height, int32_t frequency, int32_t bitsPerPixel);
// Whether Display_SetAll would succeed; nothing changes.
bool Display_TestAll(int32_t width, int32_t height, int32_t frequency, int32_t bitsPerPixel);
