// tests/world/sprite_install.h: puts test-made sprites into the sprite table, and shapes that several tests place instances with.
#pragma once

#include <memory>
#include <vector>

#include "core/memory_manager.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"
#include "tests/resources/sprites/sprite_fixtures.h"

// The sprites take indices 0, 1, ... in order; the table owns them (Sprite_ResetTable frees them).
inline void WorldTest_InstallSprites(std::vector<std::unique_ptr<CSprite>> sprites) {
    Sprite_ResetTable();
    const size_t n = sprites.size();
    SpriteTable.objects = static_cast<CSprite**>(MEM_ALLOC_CLEAR(sizeof(CSprite*) * n));
    SpriteTable.names = static_cast<char**>(MEM_ALLOC_CLEAR(sizeof(char*) * n));
    SpriteTable.count = int32_t(n);
    for (size_t i = 0; i < n; ++i) SpriteTable.objects[i] = sprites[i].release();
}

// A sprite whose whole w x h frame is solid: no masks, box the full frame.
inline std::unique_ptr<CSprite> WorldTest_Block(int32_t w, int32_t h, int32_t xo = 0, int32_t yo = 0) {
    auto s = std::make_unique<CSprite>();
    s->width = w;
    s->height = h;
    s->xOrigin = xo;
    s->yOrigin = yo;
    s->frameCount = 1;
    s->bbox = {0, 0, w - 1, h - 1};
    s->precise = false;
    return s;
}

// A precise sprite drawn from rows ('X' solid), with its masks and a box around its solid pixels.
inline std::unique_ptr<CSprite> WorldTest_Masked(const SpriteRows& rows, int32_t xo = 0, int32_t yo = 0) {
    auto s = SpriteFixture_Make({rows}, xo, yo);
    s->precise = true;
    s->transparent = true;
    s->ComputeBoundingBox();
    s->BuildPreciseMasks();
    return s;
}

// 5 x 5 with an empty centre pixel (2, 2).
inline const SpriteRows kWorldTestRing = {"XXXXX", "XXXXX", "XX.XX", "XXXXX", "XXXXX"};
