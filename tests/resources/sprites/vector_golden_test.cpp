// tests/resources/sprites/vector_golden_test.cpp: vector sprites drawn on the OpenGL device (SDL's offscreen driver): a
// turned square at each anti-aliasing setting against a committed image, and clip layers by pixel probes.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/draw_colour.h"
#include "graphics/render_state.h"
#include "graphics/texture_slots.h"
#include "graphics/vector_antialias.h"
#include "graphics/vertex_batch.h"
#include "resources/sprites/sprite.h"
#include "tests/graphics/golden_image.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/resources/sprites/vector_fixtures.h"

namespace {

class VectorGolden : public GlGraphicsTest {
protected:
    void SetUp() override {
        GlGraphicsTest::SetUp();
        if (IsSkipped()) return;
        DrawColour = DrawColourData{};
        GraphicsView.region = {0, 0, kSize, kSize};
        GR_InvalidateCullRect();
    }
    void TearDown() override {
        GR_SwfAA = SwfAAData{};
        GlGraphicsTest::TearDown();
    }
    static bool Load(CSprite& sprite, const FormVectorBlock& block, int32_t xo, int32_t yo) {
        const std::vector<uint8_t> bytes = VectorBlock_Write(block);
        sprite.kind = kSpriteKindVector;
        return sprite.LoadVectorData(bytes.data(), bytes.size(), xo, yo);
    }
    static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) { return pixels[size_t(y * kSize + x)]; }
};

TEST_F(VectorGolden, ATurnedSquareAtEachAntiAliasingSetting) {
    CSprite sprite;
    ASSERT_TRUE(Load(sprite, VectorFixture_Block({VectorFixture_Square(1, 0, 0, 400, 400, kVectorRed)}, 400), 10, 10));
    struct Setting {
        bool on;
        double level;
        float x, y;
    };
    const Setting settings[] = {{false, 1.0, 16, 16}, {true, 1.0, 48, 16}, {true, 0.5, 16, 48}, {true, 0.0, 48, 48}};
    ASSERT_TRUE(Start_Frame());
    GR_D3D_Clear(0xFF202020u, 1.0f, 0, 7);
    for (const Setting& s : settings) {
        GR_SwfAA.enabled = s.on;
        GR_SwfAA.level = s.level;
        sprite.Draw(0, s.x, s.y, 1, 1, 30, 0xFFFFFF, 1);
    }
    GraphicsFlush();
    const std::vector<uint32_t> pixels = GoldenImage_ReadBackBuffer(kSize);
    ASSERT_TRUE(End_Frame(false));
    GoldenImage_Compare("vector_square_aa_levels.png", kSize, pixels, std::vector<bool>(kSize * kSize, false));

    // Probes that do not depend on the committed image: every centre is red (the colour rule's
    // divisions by 256 leave 253 of 255), and only a fringe
    // leaves part-covered pixels outside the square's own edge.
    for (const Setting& s : settings) EXPECT_TRUE(PixelNear(At(pixels, int(s.x), int(s.y)), 0xFFFF0000u, 4));
    const auto partial = [&](int x0, int y0) {
        int count = 0;
        for (int y = y0; y < y0 + 32; ++y)
            for (int x = x0; x < x0 + 32; ++x) {
                const uint32_t red = (At(pixels, x, y) >> 16) & 0xFF;
                if (red > 0x30 && red < 0xF0) ++count;
            }
        return count;
    };
    EXPECT_EQ(partial(0, 0), 0);   // off: hard edges
    EXPECT_GT(partial(32, 0), 0);  // level 1
    EXPECT_GT(partial(32, 0), partial(0, 32) / 2);
}

TEST_F(VectorGolden, ClipLayersHideWhatLiesOutsideTheirMaskUntilTheirDepthIsPassed) {
    FormVectorBlock block = VectorFixture_Block({VectorFixture_Square(1, 0, 0, 200, 200, kVectorRed),
                                                 VectorFixture_Square(2, 0, 0, 400, 400, kVectorGreen),
                                                 VectorFixture_Square(3, 0, 0, 400, 400, kVectorBlue)},
                                                1000);
    block.frames[0].objects[0].clipDepth = 2;   // the small square masks depth 2
    block.frames[0].objects[2].matrix[2] = 600;  // the blue square 30 pixels to the right
    CSprite sprite;
    ASSERT_TRUE(Load(sprite, block, 0, 0));
    ASSERT_TRUE(Start_Frame());
    GR_D3D_Clear(0xFF202020u, 1.0f, 0, 7);
    sprite.Draw(0, 4, 4, 1, 1, 0, 0xFFFFFF, 1);
    GraphicsFlush();
    const std::vector<uint32_t> pixels = GoldenImage_ReadBackBuffer(kSize);
    ASSERT_TRUE(End_Frame(false));
    EXPECT_TRUE(PixelNear(At(pixels, 8, 8), 0xFF00FF00u, 4));    // green inside the mask
    EXPECT_TRUE(PixelNear(At(pixels, 20, 20), 0xFF202020u, 0));  // green clipped away outside it
    EXPECT_TRUE(PixelNear(At(pixels, 44, 10), 0xFF0000FFu, 4));  // depth 3 is drawn unclipped
    // The mask itself never reaches the colour buffer, and the states are as they were.
    EXPECT_EQ(RenderStateManager::GetRenderState(kRsStencilEnable), 0u);
    EXPECT_EQ(RenderStateManager::GetRenderState(kRsColourWriteEnable), 0xFu);
}

TEST_F(VectorGolden, DrawShapeSequencesClipLaterItemsUntilTheirDepthPasses) {
    FormVectorBlock block = VectorFixture_Block({VectorFixture_Square(1, 0, 0, 200, 200, kVectorRed),
                                                 VectorFixture_Square(2, 0, 0, 400, 400, kVectorGreen)},
                                                400);
    CSprite sprite;
    ASSERT_TRUE(Load(sprite, block, 0, 0));
    ASSERT_TRUE(Start_Frame());
    GR_D3D_Clear(0xFF202020u, 1.0f, 0, 7);
    sprite.DrawShape(-1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1);
    sprite.DrawShape(1, 1, 3, 4, 4, 1, 1, 0, 0xFFFFFF, 0, 1);   // mask up to depth 3
    sprite.DrawShape(2, 2, 0, 4, 4, 1, 1, 0, 0xFFFFFF, 0, 1);   // clipped
    sprite.DrawShape(2, 4, 0, 36, 4, 1, 1, 0, 0xFFFFFF, 0, 1);  // the mask is gone first
    sprite.DrawShape(-2, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1);
    GraphicsFlush();
    const std::vector<uint32_t> pixels = GoldenImage_ReadBackBuffer(kSize);
    ASSERT_TRUE(End_Frame(false));
    EXPECT_TRUE(PixelNear(At(pixels, 8, 8), 0xFF00FF00u, 4));
    EXPECT_TRUE(PixelNear(At(pixels, 20, 20), 0xFF202020u, 0));
    EXPECT_TRUE(PixelNear(At(pixels, 52, 20), 0xFF00FF00u, 4));
}

}  // namespace
