// graphics/pixel_readback.h: pixels between the device and memory: the back buffer or current target,
// texture pages, page-to-page copies and screen grabs. Main thread only; each flushes the open batch
// first so that what is read includes everything drawn so far.
#pragma once

#include <cstdint>

class IBitmap;
struct TexturePage;

// Pixel blocks are width x height 32-bit pixels, bytes blue, green, red, alpha, rows top first with
// no gaps, allocated through the memory manager; the caller frees them.

// Reads (x, y, *width, *height) of the current render target (a surface's page while one is bound,
// else the back buffer), clipped to screenWidth x screenHeight and to the source; the clipped sizes
// are written back. Null when the rectangle is empty or the read fails.
uint8_t* GR_ReadBackBuffer(int32_t screenWidth, int32_t screenHeight, int32_t x, int32_t y, int32_t* width,
                           int32_t* height);
// A zero-filled block of the asked size holding the part of the rectangle that lies on the page;
// null when the size or the visible part is empty, or the read fails.
uint8_t* GR_Texture_ReadPixels(TexturePage* page, int32_t x, int32_t y, int32_t width, int32_t height);
uint8_t* GR_Texture_ReadPixelsAt(TexturePage* page, int32_t x, int32_t y, int32_t width, int32_t height);
// Writes a block with rows width x 4 bytes apart into the page, clipped to it.
void GR_Texture_WritePixels(const uint8_t* block, TexturePage* page, int32_t x, int32_t y, int32_t width,
                            int32_t height);
// Copies a rectangle between pages, both corners and the size clipped; false when nothing was copied
// because the device refused, true also when the clipped rectangle is empty.
bool GR_Texture_CopyRect(TexturePage* dest, int32_t dx, int32_t dy, TexturePage* source, int32_t sx, int32_t sy,
                         int32_t width, int32_t height);
// A new format-7 bitmap (owned by the caller) of that rectangle of the view region, clipped to it;
// null when the clipped rectangle is empty. A failed read leaves the bitmap zero-filled.
IBitmap* GR_GrabScreen(int32_t x, int32_t y, int32_t width, int32_t height);
// The pixel at (x, y) of the drawing area as an engine colour with alpha (0xAABBGGRR); 0 when it
// cannot be read.
uint32_t GR_GetPixel(int32_t x, int32_t y);
