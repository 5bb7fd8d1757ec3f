// tests/resources/sprites/sprite_fixtures.h: small run-time sprites drawn as rows of characters, for the sprite tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "graphics/images/bitmap32.h"
#include "resources/sprites/sprite.h"

// One frame: rows top to bottom, one character a pixel, all of one length. White pixels whose alpha
// is '.' 0, '1' 0x01, '8' 0x80, 'X' 0xFF.
using SpriteRows = std::vector<std::string>;

inline uint32_t SpriteFixture_Pixel(char c) {
    const uint32_t alpha = c == 'X' ? 0xFF : c == '8' ? 0x80 : c == '1' ? 0x01 : 0x00;
    return alpha << 24 | 0xFFFFFF;
}

// A transparent, precise bitmap sprite whose frames are bitmaps, with no masks yet.
inline std::unique_ptr<CSprite> SpriteFixture_Make(const std::vector<SpriteRows>& frames, int32_t xOrigin = 0,
                                                   int32_t yOrigin = 0) {
    auto sprite = std::make_unique<CSprite>();
    const int32_t h = int32_t(frames[0].size());
    const int32_t w = int32_t(frames[0][0].size());
    sprite->width = w;
    sprite->height = h;
    sprite->xOrigin = xOrigin;
    sprite->yOrigin = yOrigin;
    sprite->frameCount = int32_t(frames.size());
    sprite->bitmapCount = int32_t(frames.size());
    sprite->bitmaps = static_cast<CBitmap32**>(MEM_ALLOC_CLEAR(sizeof(CBitmap32*) * frames.size()));
    for (size_t i = 0; i < frames.size(); ++i) {
        auto* bitmap = new CBitmap32(w, h, 0);
        uint32_t* px = bitmap->GetPixels().data;
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) px[y * w + x] = SpriteFixture_Pixel(frames[i][size_t(y)][size_t(x)]);
        }
        sprite->bitmaps[i] = bitmap;
    }
    return sprite;
}

// Mask m as rows of '.' and 'X', for comparing with SpriteRows.
inline SpriteRows SpriteFixture_MaskRows(const CSprite& sprite, int32_t m) {
    SpriteRows rows;
    for (int32_t y = 0; y < sprite.height; ++y) {
        std::string row;
        for (int32_t x = 0; x < sprite.width; ++x) row += sprite.masks[m].bytes[y * sprite.width + x] ? 'X' : '.';
        rows.push_back(row);
    }
    return rows;
}
