// graphics/colour.h: conversions between the engine colour 0x00BBGGRR, the device colour 0xAARRGGBB
// and 4-byte pixel blocks (bytes blue, green, red, alpha). Pure functions; Colour_Lerp lives with
// the bitmaps (resources/bitmap32.h), which used it first.
#pragma once

#include <cstdint>

// Alpha 0..1 becomes the top byte (x 255 truncated, clamped), red and blue swapped.
uint32_t Colour_ToARGB(uint32_t colour, float alpha);
// 255 above 1, 0 below 0, else value x 255 truncated.
int32_t Colour_FloatToByte(float value);
uint32_t Colour_PackARGB(uint32_t colour, uint32_t alphaByte);
uint32_t Colour_SetAlphaByte(uint32_t colour, uint32_t alphaByte);
uint32_t Colour_SwapRB(uint32_t colour);
void Image_SwapRB(void* pixels, int32_t width, int32_t height);
void Image_SetOpaque(void* pixels, int32_t width, int32_t height);
