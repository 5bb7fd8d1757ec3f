// graphics/texture_page_entry.h: the rectangle of one image on a texture page, used in place inside the game data.
#pragma once

#include <cstdint>

// 22 bytes in the container, eleven 16-bit fields; entries are read and rewritten in place.
#pragma pack(push, 1)
struct TexturePageEntry {
    uint16_t x, y, width, height;         // rectangle on the texture page
    uint16_t xOffset, yOffset;            // where the rectangle lies in the untrimmed image
    uint16_t cropWidth, cropHeight;
    uint16_t imageWidth, imageHeight;     // untrimmed image size
    int16_t texture;                      // TXTR index in the container; the texture slot once read
};
#pragma pack(pop)
static_assert(sizeof(TexturePageEntry) == 22, "texture page entries are 22 bytes in the game data");
