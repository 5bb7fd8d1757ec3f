// tests/resources/sprites/sprite_golden_test.cpp: a run-time sprite and backgrounds drawn in several forms on the
// OpenGL device (SDL's offscreen driver), compared with a committed 64 x 64 image.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/draw_colour.h"
#include "graphics/render_state.h"
#include "graphics/texture_slots.h"
#include "graphics/vertex_batch.h"
#include "resources/background.h"
#include "resources/sprites/sprite.h"
#include "tests/graphics/golden_image.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using SpriteGolden = GlGraphicsTest;

TEST_F(SpriteGolden, SpriteAndBackgroundForms) {
    GR_SetInterpolation(false);
    DrawColour = DrawColourData{};
    GraphicsView.region = {0, 0, kSize, kSize};
    GR_InvalidateCullRect();
    // A strip of two 4 x 4 frames: frame 0 red over green, frame 1 blue left of white.
    std::vector<uint32_t> strip(8 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            strip[size_t(y * 8 + x)] = x < 4 ? (y < 2 ? 0xFFFF0000u : 0xFF00FF00u) : (x < 6 ? 0xFF0000FFu : 0xFFFFFFFFu);
    {
        CSprite sprite;
        sprite.LoadFromPixels(strip.data(), 8, 4, 2, false, false, false, 2, 2, true);
        CBackground ramp;
        ramp.CreateGradient(8, 8, 0x000000, 0xFFFFFF, 1, false);  // vertical

        ASSERT_TRUE(Start_Frame());
        GR_D3D_Clear(0xFF202020u, 1.0f, 0, 7);
        sprite.Draw(0, 12, 12, 4, 4, 0, 0xFFFFFF, 1);                      // 16 x 16 centred on (12, 12)
        sprite.DrawPart(1, 2, 0, 2, 4, 40, 4, 4, 4, 0xFFFFFF, 1);         // the white half, 8 x 16
        sprite.Draw(-1, 56, 12, 2, 2, 90, 0xFFFFFF, 1);                   // frame 1, a quarter turn
        sprite.DrawGeneral(0, 0, 0, 4, 4, 4, 28, 3, 3, 0, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 1);
        sprite.DrawStretched(1, 24, 28, 8, 12, 0x00FFFF, 1);             // tinted yellow
        ramp.DrawStretched(4, 44, 24, 16, 0xFFFFFF, 1);
        ramp.DrawPart(0, 4, 8, 4, 36, 44, 2, 2, 0xFFFFFF, 1);
        GraphicsFlush();
        const std::vector<uint32_t> pixels = GoldenImage_ReadBackBuffer(kSize);
        ASSERT_TRUE(End_Frame(false));

        // Quad interiors are exact under nearest filtering: the first sprite and the part.
        std::vector<bool> exact(kSize * kSize, false);
        for (int y = 5; y < 19; ++y)
            for (int x = 5; x < 19; ++x) exact[size_t(y * kSize + x)] = true;
        GoldenImage_Compare("sprite_and_background_forms.png", kSize, pixels, exact);

        // Probes that do not depend on the committed image.
        EXPECT_TRUE(PixelNear(pixels[size_t(6 * kSize + 6)], 0xFFFF0000u, 0));    // frame 0's red half
        EXPECT_TRUE(PixelNear(pixels[size_t(17 * kSize + 17)], 0xFF00FF00u, 0));  // ... its green half
        EXPECT_TRUE(PixelNear(pixels[size_t(10 * kSize + 44)], 0xFFFFFFFFu, 0));  // the part is white
        EXPECT_TRUE(PixelNear(pixels[size_t(34 * kSize + 28)], 0xFFFFFF00u, 0));  // white tinted yellow
    }
    GR_Texture_FreeAll();
}

}  // namespace
