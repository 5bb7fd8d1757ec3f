// graphics/colour.cpp: colour word conversions shared by quads, primitives and pixel blocks.
#include "graphics/colour.h"

#include <cstddef>

// Converts colour words between the engine's order and the device's, and edits 4-byte pixel blocks
// in place. Alpha is scaled by 255, cut off and clamped, then handed to Colour_PackARGB, which
// does the actual reordering: an alpha of 0.5 becomes 127.
uint32_t Colour_ToARGB(uint32_t colour, float alpha) {
    int32_t a = int32_t(alpha * 255.0f);
    if (!(alpha * 255.0f >= 0.0f)) a = 0;  // negative or NaN
    if (alpha * 255.0f >= 256.0f) a = 255;
    if (a > 255) a = 255;
    return Colour_PackARGB(colour, uint32_t(a));
}

int32_t Colour_FloatToByte(float value) {
    if (value > 1.0f) return 255;
    if (value < 0.0f) return 0;
    return int32_t(value * 255.0f);
}

// The alpha byte must be 0 to 255, as higher bits are shifted out. 0x8B6100 with alpha 255 becomes
// 0xFF00618B.
uint32_t Colour_PackARGB(uint32_t colour, uint32_t alphaByte) {
    return alphaByte << 24 | (colour & 0xFFu) << 16 | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

uint32_t Colour_SetAlphaByte(uint32_t colour, uint32_t alphaByte) {
    return alphaByte << 24 | (colour & 0xFFFFFFu);
}

// Alpha and green stay put, so a second call restores the word: 0x11223344 becomes 0x11443322 and
// back.
uint32_t Colour_SwapRB(uint32_t colour) {
    return (colour & 0xFF00FF00u) | (colour & 0xFFu) << 16 | ((colour >> 16) & 0xFFu);
}

void Image_SwapRB(void* pixels, int32_t width, int32_t height) {
    if (!pixels || width <= 0 || height <= 0) return;
    uint8_t* p = static_cast<uint8_t*>(pixels);
    // Widened before multiplying, so that a large image does not overflow 32 bits. Rows must
    // follow each other without gaps.
    const size_t count = size_t(width) * size_t(height);
    for (size_t i = 0; i < count; ++i, p += 4) {
        const uint8_t t = p[0];
        p[0] = p[2];
        p[2] = t;
    }
}

void Image_SetOpaque(void* pixels, int32_t width, int32_t height) {
    if (!pixels || width <= 0 || height <= 0) return;
    uint8_t* p = static_cast<uint8_t*>(pixels);
    const size_t count = size_t(width) * size_t(height);
    for (size_t i = 0; i < count; ++i) p[i * 4 + 3] = 255;
}
