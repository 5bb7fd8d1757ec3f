// tests/graphics/pixel_readback_test.cpp: pixels read back from the back buffer and from texture pages,
// written to pages and copied between them, on the OpenGL device (SDL's offscreen driver); and PNG
// files written into the save area and decoded again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/memory_manager.h"
#include "graphics/images/bitmap.h"
#include "graphics/gr_d3d.h"
#include "graphics/images/image_decode.h"
#include "graphics/pixel_readback.h"
#include "graphics/images/png_writer.h"
#include "graphics/texture_page.h"
#include "tests/fixtures/image_fixtures.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/host/gl_fixture.h"
#include "tests/library/temp_root.h"

namespace {

// The block has no padding between rows, so width must be the block's own width, not the page's or
// the screen's. The memcpy reads four bytes without needing an aligned pointer.
uint32_t PixelAt(const uint8_t* block, int32_t width, int32_t x, int32_t y) {
    uint32_t p;
    std::memcpy(&p, block + (size_t(y) * size_t(width) + size_t(x)) * 4, 4);
    return p;
}

class ReadBack : public GlGraphicsTest {
protected:
    // The back buffer: blue (0xAARRGGBB 0xFF0000FF) with its top-left 16 x 16 red.
    void PaintFrame() {
        // An ASSERT that fails here leaves this helper alone; the calling test still carries on.
        // The frame stays open for the reads that follow.
        ASSERT_TRUE(Start_Frame());
        GR_D3D_Clear(0xFFFF0000u, 1.0f, 0, 1);  // engine order 0xAABBGGRR
        // The second clear is confined to the viewport, which is what leaves the rest blue. The
        // full viewport is put back afterwards so that later work is not confined to the corner.
        GR_D3D_SetViewport(0, 0, 16, 16);
        GR_D3D_Clear(0xFF0000FFu, 1.0f, 0, 1);
        GR_D3D_SetViewport(0, 0, kSize, kSize);
    }
    void TearDown() override {
        // Closes the frame PaintFrame opened, before the base fixture's own tear-down and only
        // while a device is active.
        if (ActiveGpuDevice) End_Frame(false);
        GlGraphicsTest::TearDown();
    }

    // An 8 x 8 page whose pixel (x, y) is 0xFF0000yx.
    TexturePage* NumberedPage(bool renderTarget) {
        // The test that asks for the page frees it with Textures_FreePage.
        TexturePage* page =
            Textures_CreatePage(8, 8, renderTarget ? kTextureUsageRenderTarget : 0, kTexturePageKindARGB);
        std::vector<uint32_t> pixels(64);
        // Pixel 14 lies in row 1, column 6, and so becomes 0xFF000016: a wrong row or column shows
        // in the value read back.
        for (int i = 0; i < 64; ++i) pixels[size_t(i)] = 0xFF000000u | uint32_t(i / 8) << 4 | uint32_t(i % 8);
        // The two kinds are filled by different routes: a render target through the pixel write,
        // the other from an array of pixels.
        if (renderTarget) GR_Texture_WritePixels(reinterpret_cast<const uint8_t*>(pixels.data()), page, 0, 0, 8, 8);
        else Textures_FillFromPixels(page, 0, 8, 8, pixels.data());
        return page;
    }
};

TEST_F(ReadBack, BackBufferRectanglesAreClampedAtTheCornerAndClippedAtTheEdges) {
    PaintFrame();
    int32_t w = 100, h = 1;
    // The width and height go in as the size asked for and come out as the size returned. The
    // returned width is the row length PixelAt needs.
    uint8_t* block = GR_ReadBackBuffer(kSize, kSize, -10, 0, &w, &h);
    ASSERT_NE(block, nullptr);
    // The corner moves to 0 without shortening the width; the screen's edge cuts it.
    EXPECT_EQ(w, kSize);
    EXPECT_EQ(h, 1);
    EXPECT_TRUE(PixelNear(PixelAt(block, w, 0, 0), 0xFFFF0000u));
    EXPECT_TRUE(PixelNear(PixelAt(block, w, 20, 0), 0xFF0000FFu));
    // The caller owns the block and gives it back to the memory manager.
    MemoryManager_Free(block);

    w = h = 4;
    // A corner at kSize is one past the last column, so nothing is left after clipping and no
    // block is made.
    EXPECT_EQ(GR_ReadBackBuffer(kSize, kSize, kSize, 0, &w, &h), nullptr);
    // Both sizes are set again because the call may write to them.
    w = 0;
    h = 4;
    EXPECT_EQ(GR_ReadBackBuffer(kSize, kSize, 0, 0, &w, &h), nullptr);
}

TEST_F(ReadBack, GetPixelGivesTheEngineColourWithAlpha) {
    PaintFrame();
    // The engine order 0xAABBGGRR puts red in the low byte. The same red pixel is 0xFFFF0000 in a
    // block from GR_ReadBackBuffer, so the two results can't be compared directly.
    EXPECT_EQ(GR_GetPixel(3, 3), 0xFF0000FFu);  // red
    EXPECT_EQ(GR_GetPixel(40, 40), 0xFFFF0000u);
}

TEST_F(ReadBack, ScreenGrabsKeepTheViewRegionsPixelsAsBlueGreenRedAlpha) {
    PaintFrame();
    GraphicsView.region = {0, 0, kSize, kSize};
    // The grab covers columns 12 to 19. Its asked height of 100 runs past the region and is cut to
    // kSize - 12, and its first pixel, (12, 12), lies inside the red square.
    IBitmap* grab = GR_GrabScreen(12, 12, 8, 100);
    ASSERT_NE(grab, nullptr);
    EXPECT_EQ(grab->GetWidth(), 8);
    EXPECT_EQ(grab->GetHeight(), kSize - 12);
    int32_t pitch = 0;
    const uint8_t* rows = grab->Lock(0, nullptr, &pitch);
    EXPECT_EQ(rows[0], 0x00);  // blue, green, red, alpha of a red pixel
    EXPECT_EQ(rows[2], 0xFF);
    EXPECT_EQ(rows[3], 0xFF);
    // Row 10 of the grab is screen row 22, past the square's last row, 15. Rows are found through
    // the pitch, which need not equal width x 4.
    EXPECT_EQ(rows[int64_t(pitch) * 10], 0xFF) << "below the red square the screen is blue";
    // The lock is released before the bitmap is deleted; the caller owns the grab.
    grab->Unlock(const_cast<uint8_t*>(rows));
    delete grab;
    EXPECT_EQ(GR_GrabScreen(kSize, 0, 4, 4), nullptr);
}

TEST_F(ReadBack, PageReadsOverTheEdgeReturnTheAskedSizeWithZerosBeyond) {
    for (bool renderTarget : {false, true}) {
        SCOPED_TRACE(renderTarget ? "render target" : "system-memory page");
        TexturePage* page = NumberedPage(renderTarget);
        ASSERT_NE(page, nullptr);
        // Columns 6 to 9 are asked for and the page ends at 7. Block pixel (1, 1) is page pixel
        // (7, 2), hence 0x27. Unlike a back buffer read, the block keeps its asked width of 4, so
        // rows stay 4 pixels apart.
        uint8_t* block = GR_Texture_ReadPixels(page, 6, 1, 4, 2);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(PixelAt(block, 4, 0, 0), 0xFF000016u);
        EXPECT_EQ(PixelAt(block, 4, 1, 1), 0xFF000027u);
        EXPECT_EQ(PixelAt(block, 4, 2, 0), 0u);
        EXPECT_EQ(PixelAt(block, 4, 3, 1), 0u);
        MemoryManager_Free(block);
        EXPECT_EQ(GR_Texture_ReadPixels(page, 8, 0, 2, 2), nullptr) << "wholly off the page";
        Textures_FreePage(page);
    }
}

TEST_F(ReadBack, CopyWithTheSourceCornerOffThePageMovesTheDestination) {
    TexturePage* source = NumberedPage(true);
    TexturePage* dest = Textures_CreatePage(8, 8, kTextureUsageRenderTarget, kTexturePageKindARGB);
    std::vector<uint32_t> zeros(64, 0);
    // Known zeros first, so a pixel the copy does not touch can be told from one it does.
    GR_Texture_WritePixels(reinterpret_cast<const uint8_t*>(zeros.data()), dest, 0, 0, 8, 8);
    // The source span runs from -5 to 2, of which columns 0 to 2 exist. They keep their places
    // relative to the asked corner, so column 0 lands at 5 and column 2 at 7.
    ASSERT_TRUE(GR_Texture_CopyRect(dest, 0, 0, source, -5, 0, 8, 1));
    uint8_t* block = GR_Texture_ReadPixels(dest, 0, 0, 8, 1);
    ASSERT_NE(block, nullptr);
    // Width 8 - 5 = 3 columns land at 5.
    EXPECT_EQ(PixelAt(block, 8, 4, 0), 0u);
    EXPECT_EQ(PixelAt(block, 8, 5, 0), 0xFF000000u);
    EXPECT_EQ(PixelAt(block, 8, 7, 0), 0xFF000002u);
    MemoryManager_Free(block);
    Textures_FreePage(source);
    Textures_FreePage(dest);
}

TEST_F(ReadBack, AnImagePageKeepsNoCopyAndReadsAndWritesItsTexture) {
    PngFixture png;
    png.width = 3, png.height = 2, png.colourType = 6;  // bytes red, green, blue, alpha
    // Pixel 4 holds red 0x04, green 0x14 and blue 0x24, so each channel can be told apart if two
    // are swapped.
    for (uint8_t i = 0; i < 6; ++i) png.rows.insert(png.rows.end(), {i, uint8_t(0x10 + i), uint8_t(0x20 + i), 0xFF});
    const Bytes file = Fixture_Png(png);
    TextureImageInfo info;
    TexturePage* page = Textures_CreateFromImage(file.data(), file.size(), &info, kTexturePageKindARGB);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->texels, nullptr) << "the texture is the only copy";
    uint8_t* block = GR_Texture_ReadPixels(page, 0, 0, 3, 2);
    ASSERT_NE(block, nullptr);
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(PixelAt(block, 3, int32_t(i % 3), int32_t(i / 3)), 0xFF000000u | i << 16 | (0x10 + i) << 8 | (0x20 + i))
            << i;
    MemoryManager_Free(block);

    const uint32_t written = 0x80123456u;
    GR_Texture_WritePixels(reinterpret_cast<const uint8_t*>(&written), page, 2, 1, 1, 1);
    // The read starts one pixel left of the write. The neighbour must still be pixel 4 of the
    // image, 0xFF041424, and the written value must return whole, its colour not scaled by the
    // 0x80 alpha.
    block = GR_Texture_ReadPixels(page, 1, 1, 2, 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(PixelAt(block, 2, 0, 0), 0xFF041424u);
    EXPECT_EQ(PixelAt(block, 2, 1, 0), written);
    MemoryManager_Free(block);
    Textures_FreePage(page);
}

using PngFiles = TempRoot;

TEST_F(PngFiles, AWrittenFileDecodesToTheSamePixels) {
    // Bytes red, green, blue, alpha.
    const uint8_t pixels[] = {0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0x80, 0, 0, 0xFF, 0,
                              1,    2, 3, 4,    5, 6,    7, 8,    9, 10, 11, 12};
    ASSERT_TRUE(write_png_file("shots/two.png", pixels, 3, 2));
    std::ifstream in(Save() + "shots/two.png", std::ios::binary);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int32_t w = 0, h = 0;
    // Drops any state of an earlier decode. The pixels are read before the second call below, as
    // the test never frees them itself.
    PNG_FreeDecoder();
    const uint32_t* decoded = PNG_LoadScaled(file.data(), file.size(), &w, &h, false);
    ASSERT_NE(decoded, nullptr);
    ASSERT_EQ(w, 3);
    ASSERT_EQ(h, 2);
    // The bytes 9, 10, 11, 12 become 0x0C090A0B: alpha moves to the top. The third pixel has alpha
    // 0 and must still keep its blue.
    const uint32_t expected[] = {0xFFFF0000u, 0x8000FF00u, 0x000000FFu, 0x04010203u, 0x08050607u, 0x0C090A0Bu};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(decoded[i], expected[i]) << i;
    PNG_FreeDecoder();
}

TEST_F(PngFiles, NamesOutsideTheSaveAreaOrEmptyAreRefused) {
    const uint8_t pixel[] = {1, 2, 3, 4};
    EXPECT_FALSE(write_png_file("/etc/m15-refused.png", pixel, 1, 1));
    // The return value alone would not show a file that was written before the refusal.
    EXPECT_FALSE(std::filesystem::exists("/etc/m15-refused.png"));
    EXPECT_FALSE(write_png_file("", pixel, 1, 1));
}

}  // namespace
