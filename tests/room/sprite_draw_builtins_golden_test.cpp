// tests/room/sprite_draw_builtins_golden_test.cpp: sprites drawn through the draw_sprite built-ins and
// draw_self on the OpenGL device (SDL's offscreen driver), compared with a committed 64 x 64 image.
#include <gtest/gtest.h>

#include <vector>

#include "core/rvalue.h"
#include "graphics/draw_colour.h"
#include "graphics/render_state.h"
#include "graphics/texture_slots.h"
#include "graphics/vertex_batch.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"
#include "room/sprite_draw_builtins.h"
#include "tests/core/builtin_call.h"
#include "tests/graphics/golden_image.h"
#include "tests/graphics/graphics_fixture.h"
#include "world/instance.h"

namespace {

using SpriteDrawBuiltinsGolden = GlGraphicsTest;

void Call(BuiltinRoutine routine, std::vector<double> numbers, CInstance* self = nullptr) {
    RValue result = builtin_test::CallWithNumbers(routine, numbers, self);
    RValue_FreeIfNeeded(&result);
}

TEST_F(SpriteDrawBuiltinsGolden, SpriteBuiltinsAndDrawSelf) {
    GR_SetInterpolation(false);
    DrawColour = DrawColourData{};
    GraphicsView.region = {0, 0, kSize, kSize};
    GR_InvalidateCullRect();
    Sprite_ResetTable();
    // Two 4 x 4 frames: frame 0 red over green, frame 1 blue left of white; origin at the centre.
    std::vector<uint32_t> strip(8 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            strip[size_t(y * 8 + x)] = x < 4 ? (y < 2 ? 0xFFFF0000u : 0xFF00FF00u) : (x < 6 ? 0xFF0000FFu : 0xFFFFFFFFu);
    const int32_t s = Sprite_AddEmpty();
    Sprite_Get(s)->LoadFromPixels(strip.data(), 8, 4, 2, false, false, false, 2, 2, true);
    {
        CInstance self(48, 48, 100001, -1);
        self.sprite_index = s;
        self.image_index = 1.6f;
        self.image_xscale = 3;
        self.image_yscale = 3;
        self.image_blend = 0x00FFFF;  // yellow in the script's order

        ASSERT_TRUE(Start_Frame());
        GR_D3D_Clear(0xFF202020u, 1.0f, 0, 7);
        Call(F_DrawSprite, {double(s), 0, 6, 6});                                      // 4 x 4 at (4, 4)
        Call(F_DrawSpriteExt, {double(s), 0, 24, 12, 4, 4, 0, 0xFFFFFF, 1});            // 16 x 16
        Call(F_DrawSpriteStretchedExt, {double(s), 1, 40, 2, 16, 8, 0xFF00FF, 1});      // magenta tint
        Call(F_DrawSpritePart, {double(s), 1, 2, 0, 2, 4, 4, 40});                      // the white half
        Call(F_DrawSpriteGeneral, {double(s), 0, 0, 0, 4, 4, 12, 28, 3, 3, 0, 0xFFFFFF, 0x0000FF, 0x00FF00,
                                   0xFF0000, 1});
        GR_Draw_Self(&self);                                                             // frame 1, tinted
        GraphicsFlush();
        const std::vector<uint32_t> pixels = GoldenImage_ReadBackBuffer(kSize);
        ASSERT_TRUE(End_Frame(false));

        // The unscaled and the extended draw are exact under nearest filtering.
        std::vector<bool> exact(kSize * kSize, false);
        for (int y = 5; y < 19; ++y)
            for (int x = 17; x < 31; ++x) exact[size_t(y * kSize + x)] = true;
        GoldenImage_Compare("sprite_builtins_draw_self.png", kSize, pixels, exact);

        EXPECT_TRUE(PixelNear(pixels[size_t(4 * kSize + 4)], 0xFFFF0000u, 0));    // draw_sprite's red
        EXPECT_TRUE(PixelNear(pixels[size_t(18 * kSize + 18)], 0xFF00FF00u, 0));  // draw_sprite_ext's green
        EXPECT_TRUE(PixelNear(pixels[size_t(46 * kSize + 52)], 0xFFFFFF00u, 0));  // draw_self: white as yellow
        EXPECT_TRUE(PixelNear(pixels[size_t(46 * kSize + 44)], 0xFF000000u, 0));  // ... blue as black
    }
    Sprite_DeleteAll();
    GR_Texture_FreeAll();
}

}  // namespace
