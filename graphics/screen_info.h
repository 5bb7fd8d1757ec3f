// graphics/screen_info.h: what the display code and the display built-ins ask of the screen.
#pragma once

#include <cstdint>

// The primary screen; 0 when it cannot be read.
int32_t Platform_GetScreenWidth();
int32_t Platform_GetScreenHeight();
// Bits per pixel and refresh rate of the current display mode; -1 when it cannot be read.
int32_t Display_GetColourDepth();
int32_t Display_GetFrequency();
