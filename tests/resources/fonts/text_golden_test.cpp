// tests/resources/fonts/text_golden_test.cpp: wrapped, centred text in a TrueType font drawn on the OpenGL device
// (SDL's offscreen driver), compared with a committed 64 x 64 image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/platform_paths.h"
#include "graphics/draw_colour.h"
#include "graphics/draw_primitives.h"
#include "graphics/render_state.h"
#include "graphics/vertex_batch.h"
#include "resources/fonts/font.h"
#include "resources/fonts/font_table.h"
#include "resources/fonts/text.h"
#include "tests/graphics/golden_image.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/core/env_scope.h"

namespace {

// Lays out and draws a sentence with a system TrueType font, then checks the frame read back from
// the device. The fixture copies the font into a temporary data folder, so that it can be added by
// its bare file name. The test measures the wrapped text first, draws it centred, and judges the
// pixels by a stored image and by counts of bright pixels.
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class TextGolden : public GlGraphicsTest {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kDejaVu)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        GlGraphicsTest::SetUp();
        if (IsSkipped()) return;
        char pattern[] = "/tmp/m16fontXXXXXX";
        // mkdtemp writes the chosen name into its argument, which is why the pattern is a local
        // array and not a literal.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        xdg.emplace("XDG_DATA_HOME", root.c_str());
        PlatformPaths_SetGameName("game");
        std::filesystem::create_directories(root + "/game");
        std::filesystem::copy_file(kDejaVu, root + "/game/dejavu.ttf");
        Font_ResetTable();
    }
    void TearDown() override {
        // An empty root means set-up stopped before the temporary folder was made, so there is no
        // font, environment or folder to undo.
        if (root.empty()) return GlGraphicsTest::TearDown();
        GR_Text_Shutdown();
        Font_Free();
        GlGraphicsTest::TearDown();
        xdg.reset();
        std::filesystem::remove_all(root);
    }
    std::string root;
    std::optional<EnvScope> xdg;
};

TEST_F(TextGolden, WrappedCentredTrueTypeText) {
    GR_SetInterpolation(false);
    DrawColour = DrawColourData{};
    const int32_t font = Font_Add("dejavu.ttf", 8, false, false, 32, 127);
    ASSERT_GT(Font_Get(font)->glyphCount, 0);
    GR_Text_SetFont(font);
    GR_Text_SetHAlign(1);
    GR_Text_SetVAlign(1);
    GR_Draw_SetColour(0xFFFFFF);
    std::string text = "Wrap me at the edge";
    // Measuring may rewrite the text it is given, so it gets a temporary copy and the draw below
    // still receives the whole sentence.
    const int32_t height = GR_Text_StringHeight(std::string(text).data(), 13, 44);
    EXPECT_EQ(height, Font_Get(font)->GetHeight() + 13 * 3) << "Wrap / me at / the / edge";

    ASSERT_TRUE(Start_Frame());
    GR_D3D_Clear(0xFF302010u, 1.0f, 0, 7);
    GR_Text_Draw(32, 32, text.data(), 13, 44);
    GraphicsFlush();
    const std::vector<uint32_t> pixels = GoldenImage_ReadBackBuffer(kSize);
    ASSERT_TRUE(End_Frame(false));

    // Glyph edges are antialiased: nothing is exact but the untouched corners.
    std::vector<bool> exact(kSize * kSize, false);
    // Marks the 16 pixels of the top left corner, which the text never reaches.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) exact[size_t(y * kSize + x)] = true;
    GoldenImage_Compare("text_wrapped_centred.png", kSize, pixels, exact);

    // Probes that do not depend on the committed image: ink in each line's band, centred.
    auto inkIn = [&](int top, int bottom, int left, int right) {
        // The clear colour's red and blue are 0x30 and 0x10, both under 0x80, so background never
        // counts, while white ink does.
        int ink = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) ink += (pixels[size_t(y * kSize + x)] & 0xFFu) > 0x80 ? 1 : 0;
        return ink;
    };
    // Four lines of 13 centred on y 32 start at 6.
    EXPECT_EQ(inkIn(0, 6, 0, kSize), 0) << "middle alignment leaves the top clear";
    // Four lines of 13 take 52 rows, 6 to 58; ink on both sides of x 32 shows the centring.
    EXPECT_GT(inkIn(6, 58, 0, 32), 0);
    EXPECT_GT(inkIn(6, 58, 32, kSize), 0);
    EXPECT_EQ(inkIn(0, kSize, 0, 6), 0) << "no line is wider than the wrap width";
}

}  // namespace
