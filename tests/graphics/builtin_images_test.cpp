// tests/graphics/builtin_images_test.cpp: the built-in image table and the default font's glyph table:
// table shape, image sizes through the engine's decoder, glyph boxes against the sheet's pixels.
#include "graphics/builtin_images.h"

#include <algorithm>
#include <vector>

#include "graphics/images/image_decode.h"
#include "graphics/texture_page.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

// Reads a little-endian word byte by byte, so neither the host's byte order nor the alignment of
// the address matters: 00 01 00 00 gives 256.
uint32_t Read32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Points into the built-in table and owns nothing.
struct Entry {
    const uint8_t* data;
    uint32_t size;
};

// The table opens with a 4-byte count, then 8 bytes per entry: size, then offset from the table's
// start. Entry 1 thus has its size at byte 12 and its offset at byte 16.
Entry EntryOf(int index) {
    const uint8_t* table = BuiltinImages_Table();
    return {table + Read32(table + 8 + 8 * index), Read32(table + 4 + 8 * index)};
}

// Decoded pixels (0xAARRGGBB) of one entry, copied out of the shared decoder.
std::vector<uint32_t> Decode(int index, int32_t* width, int32_t* height) {
    const Entry e = EntryOf(index);
    // The decoder is shared, so it is emptied before and after use. The pixels have to be copied
    // before the second call, and a failed decode comes back as an empty vector.
    PNG_FreeDecoder();
    const uint32_t* pixels = PNG_LoadScaled(e.data, e.size, width, height, false);
    std::vector<uint32_t> out;
    if (pixels) out.assign(pixels, pixels + size_t(*width) * size_t(*height));
    PNG_FreeDecoder();
    return out;
}

TEST(BuiltinImages, TableHoldsEighteenEntriesInsideIt) {
    const uint8_t* table = BuiltinImages_Table();
    const size_t total = BuiltinImages_TableSize();
    // Fatal on a mismatch, because the header size and the loop below both rest on this count.
    ASSERT_EQ(Read32(table), uint32_t(kBuiltinImageCount));
    const size_t header = 4 + 8 * size_t(kBuiltinImageCount);
    EXPECT_EQ(Read32(table + 4), 0u) << "entry 0 is empty";
    size_t sum = 0;
    for (int i = 1; i < kBuiltinImageCount; ++i) {
        SCOPED_TRACE(i);
        const uint32_t size = Read32(table + 4 + 8 * i), offset = Read32(table + 8 + 8 * i);
        EXPECT_GT(size, 0u);
        EXPECT_GE(offset, header);
        // Widened to size_t before adding, so that a large offset cannot wrap round in 32 bits and
        // pass.
        EXPECT_LE(size_t(offset) + size, total);
        sum += size;
    }
    // The bounds alone would allow unused bytes between the files; the sum makes the sizes and the
    // header account for the full length.
    EXPECT_EQ(header + sum, total) << "files packed back to back after the header";
}

TEST(BuiltinImages, EveryImageDecodesToItsSize) {
    // Both ends of the range are inclusive, so a single image has first equal to last.
    struct Case { int first, last, width, height; };
    constexpr Case kCases[] = {
        {kBuiltinImageFirstShape, kBuiltinImageFirstShape + kBuiltinImageShapeCount - 1, 64, 64},
        {kBuiltinImageFontSheet, kBuiltinImageFontSheet, 256, 128},
        {kBuiltinImageSplashSquare, kBuiltinImageSplashSquare, 1024, 1024},
        {kBuiltinImageSplash, kBuiltinImageSplash, 1920, 1080},
    };
    for (const Case& c : kCases) {
        for (int i = c.first; i <= c.last; ++i) {
            SCOPED_TRACE(i);
            int32_t w = 0, h = 0;
            const std::vector<uint32_t> pixels = Decode(i, &w, &h);
            ASSERT_FALSE(pixels.empty());
            EXPECT_EQ(w, c.width);
            EXPECT_EQ(h, c.height);
        }
    }
    // The splash images are opaque; the shapes and the font have transparent parts.
    int32_t w = 0, h = 0;
    // ASSERT stops at the first transparent pixel instead of reporting up to 1920 * 1080 of them.
    for (uint32_t p : Decode(kBuiltinImageSplash, &w, &h)) ASSERT_EQ(p >> 24, 0xffu);
    const std::vector<uint32_t> disk = Decode(kBuiltinImageFirstShape + 1, &w, &h);
    EXPECT_EQ(disk[0], 0x00ffffffu) << "white where transparent";
    // Row 32, column 32 of the 64-wide image, its middle, is opaque white.
    EXPECT_EQ(disk[32 * 64 + 32], 0xffffffffu);
}

TEST(BuiltinFont, TellingRecords) {
    ASSERT_EQ(BuiltinFont_GlyphCount(), 105);
    struct Case { int code; BuiltinGlyph box; };
    constexpr Case kCases[] = {
        {32, {255, 2, 7, 13}}, {48, {0, 17, 11, 13}}, {65, {14, 32, 11, 13}}, {97, {11, 65, 9, 14}}, {136, {134, 103, 13, 13}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.code);
        // Records are indexed from the first code. Record 0 is the space, code 32, so the 105
        // records end at code 136, the last case above.
        const BuiltinGlyph& g = BuiltinFont_Glyphs()[c.code - kBuiltinFontFirstCode];
        EXPECT_EQ(g.x, c.box.x);
        EXPECT_EQ(g.y, c.box.y);
        EXPECT_EQ(g.width, c.box.width);
        EXPECT_EQ(g.height, c.box.height);
    }
    int tallest = 0;
    // The type is spelled out because std::max needs both arguments alike and the height field may
    // not be an int.
    for (int i = 0; i < BuiltinFont_GlyphCount(); ++i) tallest = std::max<int>(tallest, BuiltinFont_Glyphs()[i].height);
    EXPECT_EQ(tallest, kBuiltinFontHeight);
}

// Every glyph but the space lies on the sheet and has ink in its box; no ink lies outside every box.
TEST(BuiltinFont, GlyphBoxesMatchTheSheet) {
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> sheet = Decode(kBuiltinImageFontSheet, &w, &h);
    // The sheet is indexed by row times width below, so a wrong size has to end the test here.
    ASSERT_EQ(w, kBuiltinImageFontSheetWidth);
    ASSERT_EQ(h, kBuiltinImageFontSheetHeight);
    std::vector<bool> inBox(sheet.size(), false);
    // The space is left out: its box starts at x 255 and is 7 wide, so it would end at 262, past
    // the 256-pixel sheet.
    for (int i = 1; i < BuiltinFont_GlyphCount(); ++i) {
        const BuiltinGlyph& g = BuiltinFont_Glyphs()[i];
        SCOPED_TRACE(i + kBuiltinFontFirstCode);
        // Must hold before the pixel loops, which index the sheet without checks of their own.
        ASSERT_LE(g.x + g.width, w);
        ASSERT_LE(g.y + g.height, h);
        int ink = 0;
        for (int y = g.y; y < g.y + g.height; ++y)
            for (int x = g.x; x < g.x + g.width; ++x) {
                inBox[size_t(y) * size_t(w) + size_t(x)] = true;
                // Any nonzero alpha counts as ink, so faint edge pixels must lie inside a box as
                // well.
                ink += (sheet[size_t(y) * size_t(w) + size_t(x)] >> 24) != 0;
            }
        EXPECT_GT(ink, 0);
    }
    for (size_t p = 0; p < sheet.size(); ++p) {
        if (!inBox[p]) {
            // The position in the message is column, then row, worked out from the flat index.
            ASSERT_EQ(sheet[p] >> 24, 0u) << "ink outside every box at " << p % size_t(w) << ", " << p / size_t(w);
        }
    }
}

// The registered table is a global setting, so it is withdrawn after each test, before the base
// tears down.
class BuiltinImagesPageTest : public GraphicsTest {
protected:
    void TearDown() override {
        Textures_SetBuiltinImages(nullptr);
        GraphicsTest::TearDown();
    }
};

TEST_F(BuiltinImagesPageTest, RegisteredTableMakesShapePages) {
    Textures_SetBuiltinImages(BuiltinImages_Table());
    TexturePage* page = Textures_CreateBuiltin(kBuiltinImageFirstShape);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->width, 64);
    EXPECT_EQ(page->height, 64);
    EXPECT_TRUE(page->texture);
    EXPECT_EQ(Textures_CreateBuiltin(0), nullptr) << "the empty entry makes no page";
    // Indices run from 0, so the count itself is the first one past the end.
    EXPECT_EQ(Textures_CreateBuiltin(kBuiltinImageCount), nullptr);
    // The question is about the address: a pointer into the registered table is recognised without
    // a page having been made for that entry.
    EXPECT_TRUE(Textures_IsBuiltinData(EntryOf(kBuiltinImageSplash).data));
    // The test frees the page itself, before tear-down withdraws the table.
    Textures_FreePage(page);
}

}  // namespace
