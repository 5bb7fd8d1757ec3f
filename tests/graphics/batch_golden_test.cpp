// tests/graphics/batch_golden_test.cpp: quads and primitives drawn through the batcher on the OpenGL
// device (SDL's offscreen driver) into a 64 x 64 back buffer, compared with committed images.
// Textured pixels use nearest filtering and must match exactly; everything else may differ by 2 per
// channel where rasterisation rules differ. ENGINE_UPDATE_GOLDEN=1 rewrites the images.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/runner_settings.h"
#include "graphics/draw_primitives.h"
#include "graphics/gr_d3d.h"
#include "graphics/gr_d3d_pending.h"
#include "graphics/images/image_decode.h"
#include "graphics/render_state.h"
#include "graphics/texture_page_entry.h"
#include "graphics/texture_slots.h"
#include "graphics/textured_quads.h"
#include "runner/main_window.h"
#include "tests/fixtures/image_fixtures.h"
#include "tests/graphics/golden_image.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/host/gl_fixture.h"

namespace {

class BatchGolden : public GlGraphicsTest {
protected:
    void SetUp() override {
        GlGraphicsTest::SetUp();
        DrawColour = DrawColourData{};
    }
    void TearDown() override {
        GlGraphicsTest::TearDown();
        DrawColour = DrawColourData{};
    }

    std::vector<uint32_t> ReadBack() { return GoldenImage_ReadBackBuffer(kSize); }
    void Compare(const char* name, const std::vector<uint32_t>& pixels, const std::vector<bool>& exact) {
        GoldenImage_Compare(name, kSize, pixels, exact);
    }
};

TEST_F(BatchGolden, TexturedQuadsAndPrimitives) {
    GR_SetInterpolation(false);
    // A 4 x 4 page: a 2 x 2 checker of red, green, blue and white cells, each 2 x 2 texels.
    std::vector<uint32_t> texels(16);
    constexpr uint32_t kCells[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) texels[size_t(y * 4 + x)] = kCells[(y / 2) * 2 + x / 2];
    const int32_t slot = GR_Texture_CreateFromPixels(4, 4, texels.data(), texels.size() * 4);
    TexturePageEntry whole = {0, 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(slot)};
    TexturePageEntry corner = {2, 2, 2, 2, 0, 0, 2, 2, 2, 2, int16_t(slot)};

    ASSERT_TRUE(Start_Frame());
    GR_D3D_Clear(0xFF202020u, 1.0f, 0, 7);
    ASSERT_TRUE(GR_TPE_DrawExt(&whole, 0, 0, 4, 4, 6, 6, 0, 0xFFFFFF, 1.0f));        // 24 x 24 at (4, 4)
    ASSERT_TRUE(GR_TPE_DrawExt(&corner, 0, 0, 36, 4, 8, 8, 0, 0x00FFFF, 1.0f));      // white cell tinted yellow
    GR_Draw_SetColour(0xFF8000);  // engine order: blue 0xFF, green 0x80
    GR_Draw_Rectangle(4, 36, 20, 52, false);
    GR_Draw_SetColour(0x00FF00);
    GR_Draw_Circle(46, 46, 10, true);
    GR_Draw_SetColour(0xFFFFFF);
    GR_Draw_Line(0, 62, 63, 62);
    GraphicsFlush();
    const std::vector<uint32_t> pixels = ReadBack();
    ASSERT_TRUE(End_Frame(false));

    // The inner pixels of the two textured quads are exact under nearest filtering.
    std::vector<bool> exact(kSize * kSize, false);
    for (int y = 5; y < 27; ++y)
        for (int x = 5; x < 27; ++x) exact[size_t(y * kSize + x)] = true;
    for (int y = 5; y < 19; ++y)
        for (int x = 37; x < 51; ++x) exact[size_t(y * kSize + x)] = true;
    Compare("quads_and_primitives.png", pixels, exact);

    // Probes that do not depend on the committed image: the checker's cells and the tint.
    EXPECT_TRUE(PixelNear(pixels[size_t(8 * kSize + 8)], 0xFFFF0000u, 0));
    EXPECT_TRUE(PixelNear(pixels[size_t(20 * kSize + 20)], 0xFFFFFFFFu, 0));
    EXPECT_TRUE(PixelNear(pixels[size_t(10 * kSize + 44)], 0xFFFFFF00u, 0));
    EXPECT_TRUE(PixelNear(pixels[size_t(44 * kSize + 12)], 0xFF0080FFu));
}

}  // namespace
