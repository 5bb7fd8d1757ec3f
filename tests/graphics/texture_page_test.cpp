// tests/graphics/texture_page_test.cpp: texture pages: sizes, "RAW " data, stage binding and the
// render-target stack, targets drawn in their own texture with depth made on demand, read from the
// recording device.
#include "graphics/texture_page.h"

#include <cstring>

#include "core/error_report.h"
#include "core/runner_settings.h"
#include "core/rvalue.h"
#include "graphics/d3d_builtins.h"
#include "graphics/draw_primitives.h"
#include "graphics/render_state.h"
#include "graphics/texture_slots.h"
#include "graphics/vertex_batch.h"
#include "tests/core/builtin_call.h"
#include "tests/fixtures/image_fixtures.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

// The tests make pages from sizes, raw data and PNG files, use them as textures or targets, and
// free them again. What happened is read from two sides: the page's own fields, and the log of
// calls kept by the recording device, which a test clears just before the step it looks at.
// TexturePages holds the switches, the counter and the page list that they all share, so a changed
// switch affects later pages until it is put back.
class TexturePageTest : public GraphicsTest {
protected:
    void TearDown() override {
        // Reset here rather than at the end of a test, because a failed ASSERT leaves the test
        // body early and would carry the switch into the next test.
        TexturePages.onDemand = false;
        TexturePages.compress = false;
        GraphicsTest::TearDown();
    }
    // Builds a 16-byte header (tag, width, height, kind) followed by the pixels. The pixel count
    // is not compared with w and h, which lets a test claim more than it supplies.
    static std::vector<uint8_t> Raw(uint32_t w, uint32_t h, uint32_t kind, const std::vector<uint8_t>& pixels) {
        std::vector<uint8_t> out = {'R', 'A', 'W', ' '};
        // Each number goes out lowest byte first: 100 becomes 64 00 00 00 in hex.
        for (uint32_t v : {w, h, kind})
            for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
        out.insert(out.end(), pixels.begin(), pixels.end());
        return out;
    }
};

TEST_F(TexturePageTest, SizesRoundToPowersOfTwoExceptOnDemand) {
    // Each side is rounded up by itself: 300 to 512 and 200 to 256.
    TexturePage* page = Textures_CreatePage(300, 200, 0, kTexturePageKindARGB);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->width, 512);
    EXPECT_EQ(page->height, 256);
    EXPECT_TRUE(page->texture);
    Textures_FreePage(page);

    // The next power of two above 10000 is 16384, so the device maximum is what limits the answer.
    GraphicsDevice.caps.maxTextureWidth = 4096;
    EXPECT_EQ(Textures_RoundSize(10000), 4096);
    // A maximum of 0 is not taken as a limit; 8192 is answered instead.
    GraphicsDevice.caps.maxTextureWidth = 0;
    EXPECT_EQ(Textures_GetMaxTextureSize(), 8192);

    // On demand the page keeps its exact size and starts without a texture.
    TexturePages.onDemand = true;
    page = Textures_CreatePage(300, 200, 0, kTexturePageKindARGB);
    EXPECT_EQ(page->width, 300);
    EXPECT_FALSE(page->texture);
    Textures_BindToStage(0, page);  // first use makes it
    EXPECT_TRUE(page->texture);
    Textures_FreePage(page);
}

// draw_texture_flush gives back every made texture, game-data pages with a page value included, and
// keeps only pages flagged to stay; a flushed page is made again by its next use.
TEST_F(TexturePageTest, TheTextureFlushReleasesEveryPageButThoseFlaggedToStay) {
    // With this on, a bind makes the texture, both the first time and again after the flush.
    TexturePages.onDemand = true;
    struct Case {
        const char* what;
        uint32_t flags;
        bool kept;
    };
    const Case cases[] = {
        {"a plain page", 0, false},
        {"a page with a page value", kTexturePageFlagPageValue, false},
        {"a page flagged to stay", kTexturePageFlagKeepOnFlush, true},
    };
    std::vector<TexturePage*> pages;
    for (const Case& c : cases) {
        TexturePage* page = Textures_CreatePage(4, 4, 0, kTexturePageKindARGB);
        ASSERT_NE(page, nullptr);
        // The flags go on before the flush, which decides by them what to release.
        page->flags |= c.flags;
        Textures_BindToStage(0, page);
        ASSERT_TRUE(page->texture) << c.what;
        pages.push_back(page);
    }
    // No test page stays bound while the flush runs.
    Textures_BindToStage(0, nullptr);
    // The table is emptied before and after, so the call finds the functions registered here and
    // leaves none behind.
    Builtin_FreeAll();
    Register3DFunctions();
    EXPECT_EQ(builtin_test::CallReal("draw_texture_flush"), 0);
    Builtin_FreeAll();
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(bool(pages[i]->texture), cases[i].kept) << cases[i].what;
        // This bind must end with a texture in every case, whether the flush kept it or it has to
        // be made anew.
        Textures_BindToStage(0, pages[i]);
        EXPECT_TRUE(pages[i]->texture) << cases[i].what;
        Textures_BindToStage(0, nullptr);
        Textures_FreePage(pages[i]);
    }
}

TEST_F(TexturePageTest, RawDataIsConvertedToTheDeviceOrderWithoutTouchingTheSource) {
    // Read as a little-endian number these bytes are 0x44332211; swapping the first and third
    // gives 0x44112233.
    const std::vector<uint8_t> raw32 = Raw(1, 1, 0, {0x11, 0x22, 0x33, 0x44});
    TextureImageInfo info;
    TexturePage* page = Textures_CreateFromImage(raw32.data(), raw32.size(), &info, 6);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(info.kind, kTexturePageKindARGB);
    EXPECT_EQ(info.bitsPerPixel, 32);
    EXPECT_EQ(page->texels[0], 0x44112233u);  // bytes 0 and 2 swapped
    // Offset 16 is the first pixel byte after the header, and it still has its old value.
    EXPECT_EQ(raw32[16], 0x11);
    Textures_FreePage(page);

    // The two bytes form 0x1234, and its four 4-bit channels come out in reverse order as 0x4321.
    const std::vector<uint8_t> raw16 = Raw(1, 1, 1, {0x34, 0x12});
    page = Textures_CreateFromImage(raw16.data(), raw16.size(), &info, 6);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(info.kind, kTexturePageKindARGB4444);
    uint16_t pixel;
    // The texels are addressed as 32-bit values, so the single 16-bit pixel is copied out of the
    // first two bytes.
    std::memcpy(&pixel, page->texels, 2);
    EXPECT_EQ(pixel, 0x4321);
    Textures_FreePage(page);

    // Four bytes would be enough for one 32-bit pixel, so it is the kind that gets this refused.
    const std::vector<uint8_t> kind2 = Raw(1, 1, 2, {0, 0, 0, 0});
    EXPECT_EQ(Textures_CreateFromImage(kind2.data(), kind2.size(), &info, 6), nullptr);
    // A header that claims more pixels than the data holds is refused, not read past.
    const std::vector<uint8_t> short32 = Raw(100, 100, 0, {0, 0, 0, 0});
    // The header asks for 100 x 100 x 4 = 40000 bytes and only 4 follow it.
    EXPECT_EQ(Textures_CreateFromImage(short32.data(), short32.size(), &info, 6), nullptr);
}

// The same files are turned into pages twice, first directly and then after decoding ahead, and
// both passes must agree.
TEST_F(TexturePageTest, PagesDecodedAheadHoldTheSamePixelsAndABrokenImageStillFails) {
    auto image = [](int w, int h, uint8_t seed) {
        PngFixture png;
        png.width = w, png.height = h, png.colourType = 6;  // RGBA
        // The bytes step by 7 and wrap at 256, and each image has its own seed, so swapped or
        // shifted pixels would show.
        for (int i = 0; i < w * h * 4; ++i) png.rows.push_back(uint8_t(seed + i * 7));
        return Fixture_Png(png);
    };
    const Bytes whole = image(2, 2, 9);
    // A PNG's signature and header chunk take 8 + 25 = 33 bytes, so the cut leaves the size
    // readable but not the image data.
    const Bytes broken(whole.begin(), whole.begin() + 45);  // the pixels and the end cut off
    // The broken file stands in the middle, so its failure must not shift the result of the file
    // after it.
    const std::vector<Bytes> files = {image(5, 3, 1), broken, image(2, 6, 50)};

    // Gives one entry per file, copied out before the page is freed; an empty entry stands for a
    // failed image.
    auto pages = [&] {
        std::vector<std::vector<uint32_t>> texels;
        for (const Bytes& f : files) {
            TextureImageInfo info;
            TexturePage* page = Textures_CreateFromImage(f.data(), f.size(), &info, 6);
            texels.push_back(page ? std::vector<uint32_t>(page->texels, page->texels + page->width * page->height)
                                  : std::vector<uint32_t>{});
            if (page) Textures_FreePage(page);
        }
        return texels;
    };
    const std::vector<std::vector<uint32_t>> serial = pages();
    // Image pages keep their exact size: 5 x 3 is 15 texels, not the 32 of a page rounded up to 8
    // x 4.
    ASSERT_EQ(serial[0].size(), 15u);
    EXPECT_TRUE(serial[1].empty());
    ASSERT_EQ(serial[2].size(), 12u);

    std::vector<const uint8_t*> data;
    std::vector<size_t> sizes;
    // The pointers lead into files, which stays unchanged until the decoded results are dropped.
    for (const Bytes& f : files) data.push_back(f.data()), sizes.push_back(f.size());
    Textures_DecodeAhead(data.data(), sizes.data(), files.size());
    EXPECT_EQ(pages(), serial);
    Textures_DropDecodedAhead();
}

// "-compresstextures" compresses the pages of image files, also those made on first use, and only
// those; such a page keeps its pixels for reads.
TEST_F(TexturePageTest, CompressionTakesImageFilesOnly) {
    PngFixture png;
    png.width = 8, png.height = 4, png.colourType = 6;  // RGBA
    // With all 128 bytes equal, the expected texel is the same for any channel order.
    png.rows.assign(8 * 4 * 4, 0x60);
    const Bytes file = Fixture_Png(png);
    // The arrow pins the format number as the last argument of the logged call.
    const std::string dxt5 = std::to_string(uint32_t(GpuFormat::DXT5)) + " ->";
    // Searches only texture creations, so the text may be a whole call or just the format at its
    // end.
    const auto made = [&](const std::string& what) {
        for (const std::string& call : Calls())
            if (call.rfind("CreateTexture", 0) == 0 && call.find(what) != std::string::npos) return true;
        return false;
    };
    for (bool onDemand : {false, true}) {
        SCOPED_TRACE(onDemand ? "on demand" : "at once");
        TexturePages.onDemand = onDemand;
        TexturePages.compress = true;
        TextureImageInfo info;
        Calls().clear();
        TexturePage* page = Textures_CreateFromImage(file.data(), file.size(), &info, 6);
        ASSERT_NE(page, nullptr);
        // On demand this is the use that makes the texture. The log was cleared before the page
        // was created, so a creation at either moment is found.
        Textures_EnsureCreated(page);
        EXPECT_TRUE(made("CreateTexture 8 4 1 0 " + dxt5));
        if (!onDemand) {
            ASSERT_NE(page->texels, nullptr);
            // The kept pixels are the decoded ones, not compressed blocks.
            EXPECT_EQ(page->texels[0], 0x60606060u);
        }
        Textures_FreePage(page);

        // Pages of pixels and targets are never compressed, nor image files with the switch off.
        Calls().clear();
        page = Textures_CreatePage(4, 4, 0, kTexturePageKindARGB);
        Textures_EnsureCreated(page);
        Textures_FreePage(page);
        // The pixel page above was made with compression still on and the image page below with it
        // off; one check covers both. The loop turns the switch on again for its next round.
        TexturePages.compress = false;
        page = Textures_CreateFromImage(file.data(), file.size(), &info, 6);
        Textures_EnsureCreated(page);
        Textures_FreePage(page);
        EXPECT_FALSE(made(dxt5));
    }
}

TEST_F(TexturePageTest, BindingCountsChangesAndIgnoresBadStages) {
    TexturePage* a = Textures_CreatePage(4, 4, 0, 6);
    TexturePage* b = Textures_CreatePage(4, 4, 0, 6);
    Calls().clear();
    TexturePages.textureChanges = 0;
    // Stages 9 and -1 are out of range: nothing reaches the device, and the counter below does not
    // include them.
    Textures_BindToStage(9, a);
    Textures_BindToStage(-1, a);
    EXPECT_TRUE(CallsStartingWith("SetTexture ").empty());
    Textures_BindToStage(0, a);
    Textures_BindToStage(0, a);
    Textures_BindToStage(0, b);
    // All three valid binds reach the device, but the second bind of the same page is not a
    // change, so the counter stops at 2.
    EXPECT_EQ(CallsStartingWith("SetTexture ").size(), 3u);
    EXPECT_EQ(TexturePages.textureChanges, 2);
    Textures_FreePage(a);
    Textures_FreePage(b);
}

TEST_F(TexturePageTest, ATargetIsDrawnInItsTextureAndGetsDepthAtTheFirstDrawThatTestsIt) {
    // Depth is asked for in the usage, yet neither a separate target surface nor a depth buffer is
    // made at this point.
    TexturePage* target = Textures_CreatePage(16, 16, kTextureUsageRenderTarget | kTextureUsageDepth, 6);
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(CallsStartingWith("CreateRenderTarget").empty());
    ASSERT_TRUE(Textures_PushTargets());
    ASSERT_TRUE(Textures_SetRenderTarget(0, target));
    GR_Draw_Rectangle(1, 1, 8, 8, false);
    GraphicsFlush();
    EXPECT_TRUE(CallsStartingWith("CreateDepthStencil").empty()) << "a flat draw made a depth buffer";

    // Two draws with the depth test on must share one depth buffer, made in the target's size.
    RenderStateManager::SetRenderState(kRsZTestEnable, 1);
    for (int i = 0; i < 2; ++i) {
        GR_Draw_Rectangle(1, 1, 8, 8, false);
        GraphicsFlush();
    }
    EXPECT_EQ(CallsStartingWith("CreateDepthStencil 16 16").size(), 1u);
    EXPECT_TRUE(target->depthSurface);
    EXPECT_EQ(Inner()->GetDepthStencilSurface(), target->depthSurface);
    // Turned off again so that later draws do not test depth.
    RenderStateManager::SetRenderState(kRsZTestEnable, 0);

    // The target has to leave the stack before it is sampled and freed.
    ASSERT_TRUE(Textures_PopTarget());
    Textures_BindToStage(0, target);
    EXPECT_TRUE(CallsStartingWith("StretchRect").empty()) << "sampling the target copied it";
    Textures_BindToStage(0, nullptr);
    Textures_FreePage(target);
}

TEST_F(TexturePageTest, TargetStackIsBoundedAndHoldsItsPages) {
    TexturePage* target = Textures_CreatePage(16, 16, kTextureUsageRenderTarget, 6);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->width, 16);
    ASSERT_TRUE(Textures_PushTargets());
    ASSERT_TRUE(Textures_SetRenderTarget(0, target));
    // Setting the page as target is enough to raise this flag; nothing has been drawn yet.
    EXPECT_NE(target->flags & kTexturePageFlagResolvePending, 0u);
    ASSERT_TRUE(Textures_PushTargets());  // this frame holds the target

    // The refused free is read from the error state with this flag on; both are put back before
    // the stack is filled.
    LaunchedGameMode = true;
    Textures_FreePage(target);
    ASSERT_NE(ErrorState.lastError, nullptr);
    EXPECT_NE(std::string(ErrorState.lastError->text).find("Cannot free this surface"), std::string::npos);
    Error_ResetState();
    LaunchedGameMode = false;
    EXPECT_EQ(TexturePages.head, target);  // still alive

    // Two frames were pushed above, so counting from 2 fills the stack exactly. The next push is
    // refused and leaves the depth as it was.
    for (int i = 2; i < kTextureTargetStackDepth; ++i) ASSERT_TRUE(Textures_PushTargets());
    EXPECT_FALSE(Textures_PushTargets());
    EXPECT_EQ(Textures_GetTargetDepth(), kTextureTargetStackDepth);
    EXPECT_TRUE(Textures_PopAllTargets());
    EXPECT_FALSE(Textures_PopTarget());
    // The same call that was refused above now succeeds, because no frame holds the page any more.
    Textures_FreePage(target);
    EXPECT_NE(TexturePages.head, target);
}

}  // namespace
