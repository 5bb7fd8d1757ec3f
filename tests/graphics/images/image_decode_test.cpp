// tests/graphics/images/image_decode_test.cpp: PNG, JPEG and GIF decoding, halving, and what bad files do.
#include "graphics/images/image_decode.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <png.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/runner_settings.h"
#include "graphics/texture_scale.h"
#include "tests/fixtures/image_fixtures.h"

namespace {

using Pixels = std::vector<uint32_t>;

// A null pointer becomes an empty vector, so a failed decode shows up as a mismatch in size and
// not as a crash. The pixel count is multiplied as size_t, so it does not overflow int32_t.
Pixels Take(const uint32_t* p, int32_t w, int32_t h) { return p ? Pixels(p, p + size_t(w) * size_t(h)) : Pixels(); }

// Decodes and frees, as the callers do.
Pixels LoadPng(const Bytes& file, int32_t* w, int32_t* h, bool useScale = false) {
    // The pixels belong to the decoder, so they are copied before PNG_FreeDecoder. Without that
    // call the next load would return this picture again.
    const uint32_t* p = PNG_LoadScaled(file.data(), file.size(), w, h, useScale);
    Pixels out = Take(p, *w, *h);
    PNG_FreeDecoder();
    return out;
}

// Pixel i has red i, green 2i and blue 4i, each cut to 8 bits, so its position can be worked out
// from its colour. From i = 64 blue wraps: pixel 101 has 404 - 256 = 148.
Bytes Rgba(int w, int h) {
    Bytes rows;
    for (int i = 0; i < w * h; ++i) rows.insert(rows.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(4 * i), 0xFF});
    return Fixture_Png({w, h, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, rows, {}, {}});
}

// Points the debug console at a file of its own, so that tests can check messages as well as
// results, and puts back the global state that the tests change.
class ImageDecode : public ::testing::Test {
protected:
    void SetUp() override {
        RunnerHeadless = true;
        // One log per process: CTest runs these tests side by side.
        logPath = ::testing::TempDir() + "image_decode_debug_" + std::to_string(getpid()) + ".log";
        // Removes a log left by an earlier run with the same process number, which would otherwise
        // add to the text compared.
        std::remove(logPath.c_str());
        Console_SetLogFile(TConsole::kDebugLog, logPath.c_str());
    }
    void TearDown() override {
        // The console lets go of the file before it is removed.
        Console_SetLogFile(TConsole::kDebugLog, nullptr);
        std::remove(logPath.c_str());
        // The divisor and the held PNG are global. A divisor left over would shrink later
        // pictures, and a held PNG would be returned in place of the next file.
        TextureScaleDivisor = 1;
        PNG_FreeDecoder();
    }
    std::string DebugLog() const {
        std::ifstream in(logPath);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string logPath;
};

TEST_F(ImageDecode, PngColourTypesArriveAsBlueGreenRedAlpha) {
    struct Case { const char* what; PngFixture png; Pixels expected; };
    const Bytes palette = {1, 2, 3, 4, 5, 6};
    // Samples go in as red, green, blue and come out as 0xAARRGGBB, so 10, 20, 30 gives
    // 0xFF0A141E. 16-bit samples keep their high byte, 0x1234 giving 0x12. The byte 0xD0 holds the
    // 2-bit greys 3 and 1, which scale to 0xFF and 0x55. The tRNS list has one entry, so palette
    // index 0 gets alpha 0x40 and index 1 stays opaque. Colour is not multiplied by alpha: 0x22
    // grey survives with alpha 0.
    const Case kCases[] = {
        {"rgb", {2, 1, PNG_COLOR_TYPE_RGB, 8, false, {10, 20, 30, 40, 50, 60}, {}, {}}, {0xFF0A141E, 0xFF28323C}},
        {"rgba", {2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {10, 20, 30, 40, 50, 60, 70, 80}, {}, {}},
         {0x280A141E, 0x50323C46}},
        {"interlaced rgba", {2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, true, {10, 20, 30, 40, 50, 60, 70, 80}, {}, {}},
         {0x280A141E, 0x50323C46}},
        {"rgb 16-bit", {1, 1, PNG_COLOR_TYPE_RGB, 16, false, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, {}, {}},
         {0xFF12569A}},
        {"grey", {2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {0x11, 0x22}, {}, {}}, {0xFF111111, 0xFF222222}},
        {"grey 2-bit", {2, 1, PNG_COLOR_TYPE_GRAY, 2, false, {0xD0}, {}, {}}, {0xFFFFFFFF, 0xFF555555}},
        {"grey alpha", {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {0x11, 0x80, 0x22, 0x00}, {}, {}},
         {0x80111111, 0x00222222}},
        {"palette", {2, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {1, 0}, palette, {}}, {0xFF040506, 0xFF010203}},
        {"palette with tRNS", {2, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {1, 0}, palette, {0x40}},
         {0xFF040506, 0x40010203}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        int32_t w = 0, h = 0;
        EXPECT_EQ(LoadPng(Fixture_Png(c.png), &w, &h), c.expected);
        EXPECT_EQ(w, c.png.width);
        EXPECT_EQ(h, c.png.height);
    }
    // A good file leaves no message in the debug log.
    EXPECT_EQ(DebugLog(), "");
}

// Tells two kinds of failure apart: a wrong signature logs two lines, a fault after the signature
// one. Loading needs the whole file, while PNG_GetSize needs a readable header, so the file cut
// short in its pixels still reports its size.
TEST_F(ImageDecode, PngFailuresSayWhyAndHoldNothing) {
    const Bytes good = Rgba(3, 2);
    struct Case { const char* what; Bytes file; const char* log; bool headerReadable; };
    const Case kCases[] = {
        {"not a PNG", Bytes{'N', 'O', 'T', ' ', 'A', ' ', 'P', 'N', 'G'}, "Not a PNG\nReadPNG :: a PNG error occured\n",
         false},
        {"shorter than a signature", Bytes{0x89, 'P', 'N'}, "Not a PNG\nReadPNG :: a PNG error occured\n", false},
        {"truncated in the pixels", Bytes(good.begin(), good.end() - 30), "ReadPNG :: a PNG error occured\n", true},
        {"signature only", Bytes(good.begin(), good.begin() + 8), "ReadPNG :: a PNG error occured\n", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Empties the log, so each case compares its own messages alone.
        std::ofstream(logPath, std::ios::trunc);  // the console keeps the file open
        int32_t w = 0, h = 0;
        EXPECT_EQ(PNG_LoadScaled(c.file.data(), c.file.size(), &w, &h, false), nullptr);
        // A failed load sets both sizes to -1, so a caller cannot use old values by mistake.
        EXPECT_EQ(w, -1);
        EXPECT_EQ(h, -1);
        EXPECT_EQ(DebugLog(), c.log);
        EXPECT_EQ(PNG_GetSize(c.file.data(), c.file.size(), &w, &h, false), c.headerReadable);
        // The good file is 3 pixels wide. w was -1 after the failed load, so a 3 here was read
        // from the header by PNG_GetSize.
        EXPECT_EQ(w, c.headerReadable ? 3 : -1);
        // Nothing stays held: the next file is decoded.
        EXPECT_EQ(LoadPng(good, &w, &h).size(), 6u);
    }
}

TEST_F(ImageDecode, HeldPngIsReturnedUntilFreed) {
    const Bytes a = Rgba(2, 2), b = Rgba(3, 1);
    int32_t w = 0, h = 0;
    const uint32_t* first = PNG_LoadScaled(a.data(), a.size(), &w, &h, false);
    ASSERT_NE(first, nullptr);
    // While a picture is held, the new file is not looked at: the pointer and the size are those
    // of a. Callers must free the decoder between files.
    EXPECT_EQ(PNG_LoadScaled(b.data(), b.size(), &w, &h, false), first);
    EXPECT_EQ(w, 2);
    PNG_FreeDecoder();
    // A second call with nothing held does nothing, so cleaning up twice is allowed.
    PNG_FreeDecoder();
    EXPECT_EQ(LoadPng(b, &w, &h).size(), 3u);
    EXPECT_EQ(w, 3);
}

TEST_F(ImageDecode, PngHalvesByTheTextureScaleDivisor) {
    const Bytes file = Rgba(100, 3);
    int32_t w = 0, h = 0;
    // 8 asks for three halvings, but 100 x 3 becomes 50 x 1 after the first and cannot be halved
    // again. The odd third row is left out of the mean.
    TextureScaleDivisor = 8;
    Pixels halved = LoadPng(file, &w, &h, true);
    EXPECT_EQ(w, 50);  // one halving, then the height of 1 stops it
    EXPECT_EQ(h, 1);
    ASSERT_EQ(halved.size(), 50u);
    // Pixel 0 is the mean of source pixels 0, 1, 100 and 101 (red i, green 2i, blue 4i, each kept to 8 bits).
    const uint32_t red = (0 + 1 + 100 + 101) / 4, green = (0 + 2 + 200 + 202 % 256) / 4;
    // Blue wraps in the source before the mean is taken: (0 + 4 + 144 + 148) / 4 = 74. Red comes
    // to 50 and green to 101.
    const uint32_t blue = (0 + 4 + 400 % 256 + 404 % 256) / 4;
    EXPECT_EQ(halved[0], 0xFF000000 | red << 16 | green << 8 | blue);
    // The divisor is still 8, but without the flag the 300 pixels come out whole.
    EXPECT_EQ(LoadPng(file, &w, &h, false).size(), 300u);

    TextureScaleDivisor = 4;
    const Bytes odd = Rgba(101, 64);
    // PNG_GetSize has to foretell the size the loader will give, so both are checked against the
    // same numbers: two halvings take 101 x 64 to 25 x 16.
    EXPECT_TRUE(PNG_GetSize(odd.data(), odd.size(), &w, &h, true));
    EXPECT_EQ(w, 25);
    EXPECT_EQ(h, 16);
    LoadPng(odd, &w, &h, true);
    EXPECT_EQ(w, 25);  // 101 -> 50 -> 25
    EXPECT_EQ(h, 16);
    EXPECT_TRUE(PNG_GetSize(odd.data(), odd.size(), &w, &h, false));
    EXPECT_EQ(w, 101);

    TextureScaleDivisor = 0;  // nothing to divide by: whole sizes
    EXPECT_TRUE(PNG_GetSize(odd.data(), odd.size(), &w, &h, true));
    EXPECT_EQ(w, 101);
}

TEST(ImageHalve, FloorsTheMeanPerChannelAndWorksInPlace) {
    const uint32_t block[4] = {0x04080C10, 0x00000000, 0x03030303, 0x01010101};
    uint32_t out = 0;
    Image_HalveBox2x2(1, 1, &out, 2, 2, block);
    // Each byte is averaged separately, with no carry between channels: (4 + 0 + 3 + 1) / 4 = 2
    // for alpha, and (0x10 + 0 + 3 + 1) / 4 = 5 for the low byte.
    EXPECT_EQ(out, 0x02030405u);

    uint32_t image[8] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
    uint32_t separate[2] = {};
    // The separate result is made first, because the second call overwrites its own source.
    Image_HalveBox2x2(2, 1, separate, 4, 2, image);
    // This works because output runs forward behind the input: pixel 0 is written after 0, 1, 4
    // and 5 are read, and pixel 1 is no longer needed when it is written. Walking backward would
    // spoil the first block.
    Image_HalveBox2x2(2, 1, image, 4, 2, image);
    EXPECT_EQ(image[0], separate[0]);
    EXPECT_EQ(image[1], separate[1]);
    EXPECT_EQ(separate[0], (0x10u + 0x20 + 0x50 + 0x60) / 4);

    Image_HalveBox2x2(0, 1, separate, 4, 2, image);  // no columns: nothing, and no division by zero
    Image_HalveBox2x2(1, 0, separate, 4, 2, image);
}

TEST(JpegDecode, GreyAndColour) {
    int32_t w = 0, h = 0;
    const Bytes grey = Fixture_Jpeg(8, 8, 1, Bytes(64, 0x80));
    uint32_t* p = JPEG_Decode(grey.data(), grey.size(), &w, &h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 8);
    // The single grey sample is repeated in red, green and blue, with alpha 0xFF.
    EXPECT_EQ(Take(p, w, h), Pixels(64, 0xFF808080));
    // The caller owns a decoded JPEG and frees it, unlike a PNG, which the decoder holds.
    MemoryManager_Free(p);

    Bytes samples;
    for (int i = 0; i < 16 * 8; ++i) samples.insert(samples.end(), {200, 100, 50});
    const Bytes colour = Fixture_Jpeg(16, 8, 3, samples);
    p = JPEG_Decode(colour.data(), colour.size(), &w, &h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(w, 16);
    for (uint32_t px : Take(p, w, h)) {
        EXPECT_EQ(px >> 24, 0xFFu);
        // JPEG is lossy, so even a picture of one colour may come back a few steps away. Alpha is
        // not part of the file and must be exact.
        EXPECT_NEAR(int(px >> 16 & 0xFF), 200, 3);
        EXPECT_NEAR(int(px >> 8 & 0xFF), 100, 3);
        EXPECT_NEAR(int(px & 0xFF), 50, 3);
    }
    MemoryManager_Free(p);
}

// A decoder that ended the process on an error would take the whole test run with it. Each bad
// file must come back as null, so there is nothing to free.
TEST(JpegDecode, BadFilesFailWithoutEndingTheProcess) {
    const Bytes good = Fixture_Jpeg(16, 16, 3, Bytes(16 * 16 * 3, 77));
    Bytes huge = good;
    // i + 8 is the furthest byte written, so the loop stops while it is still inside the file.
    for (size_t i = 0; i + 8 < huge.size(); ++i) {
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {  // start of frame: height and width at +5 and +7
            huge[i + 5] = 0xEA, huge[i + 6] = 0x60, huge[i + 7] = 0xEA, huge[i + 8] = 0x60;  // 60000 x 60000
            break;
        }
    }
    struct Case { const char* what; Bytes file; };
    // The too large picture is a good file with a changed header: 60000 x 60000 pixels of 4 bytes
    // are 14,400,000,000 bytes, more than a 32-bit size can hold.
    const Case kCases[] = {
        {"empty", {}},
        {"not a JPEG", Bytes{'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'}},
        {"start marker only", Bytes{0xFF, 0xD8}},
        {"truncated in the header", Bytes(good.begin(), good.begin() + 40)},
        {"truncated in the scan", Bytes(good.begin(), good.end() - 20)},
        {"too large", huge},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        int32_t w = 7, h = 7;
        EXPECT_EQ(JPEG_Decode(c.file.data(), c.file.size(), &w, &h), nullptr);
    }
}

TEST(GifDecode, FirstImageWithTransparentIndex) {
    const Bytes gif = Fixture_Gif();
    int32_t w = 0, h = 0;
    uint32_t* p = GIF_Decode(gif.data(), gif.size(), &w, &h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    // G has alpha 0 because its index is the transparent one. The pixel keeps its green and does
    // not become 0.
    constexpr uint32_t K = 0xFF000000, R = 0xFFFF0000, G = 0x0000FF00, B = 0xFF0000FF;
    EXPECT_EQ(Take(p, w, h), (Pixels{K, R, G, B, B, G, R, K}));
    MemoryManager_Free(p);
}

// Byte positions in the fixture: screen size at 6 and 8, screen flags at 10, the global table at 13..24,
// graphic control flags at 28, image left, top, width, height at 34, 36, 38, 40 and its flags at 42.
TEST(GifDecode, ImagesThatDoNotFillTheScreen) {
    // G is opaque green and g is the transparent one, so the expected lists show where the
    // transparent index is in force.
    constexpr uint32_t K = 0xFF000000, R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, g = 0x0000FF00;
    Bytes offset = Fixture_Gif();
    // Sizes and positions in a GIF are 16 bits, low byte first. The high bytes are 0 in the
    // fixture, so writing the low byte is enough.
    offset[6] = 6, offset[8] = 3, offset[34] = 1, offset[36] = 1;
    Bytes clipped = Fixture_Gif();
    clipped[6] = 3, clipped[8] = 1;
    Bytes local = Fixture_Gif();
    // The table is copied out before anything moves. The local table is then inserted at 43 before
    // the global one is cut at 13, since cutting first would shift every later position down by 12
    // bytes.
    const Bytes table(local.begin() + 13, local.begin() + 25);
    local[42] = 0x81;  // a 4-entry local table follows the image descriptor
    local.insert(local.begin() + 43, table.begin(), table.end());
    local[10] = 0;
    local.erase(local.begin() + 13, local.begin() + 25);
    Bytes opaque = Fixture_Gif();
    opaque[28] = 0;
    Bytes shortTable = Fixture_Gif();
    shortTable[10] = 0x90;  // two entries: indices 2 and 3 have none
    // Entries are three bytes from position 13, so entries 2 and 3 are bytes 19 to 24.
    shortTable.erase(shortTable.begin() + 19, shortTable.begin() + 25);
    const Bytes interlaced = {'G', 'I', 'F', '8', '9', 'a', 4, 0, 3, 0, 0x91, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0,
                              0, 0, 255, 0x21, 0xF9, 4, 1, 0, 0, 2, 0, 0x2C, 0, 0, 0, 0, 4, 0, 3, 0, 0x40, 2, 6,
                              68, 52, 161, 49, 61, 5, 0, 0x3B};  // rows stored 0, 2, 1

    struct Case { const char* what; Bytes file; int32_t w, h; Pixels expected; };
    // The result has the size of the screen, not of the image. Pixels that the image does not
    // cover are 0, as are those whose index has no table entry, and parts beyond the screen are
    // cut off. In the interlaced case the second stored row, R, ends up as the last one.
    const Case kCases[] = {
        {"offset on a larger screen", offset, 6, 3,
         {0, 0, 0, 0, 0, 0, 0, K, R, g, B, 0, 0, B, g, R, K, 0}},
        {"larger than the screen", clipped, 3, 1, {K, R, g}},
        {"local table only", local, 4, 2, {K, R, g, B, B, g, R, K}},
        {"no transparent index", opaque, 4, 2, {K, R, G, B, B, G, R, K}},
        {"index past the table", shortTable, 4, 2, {K, R, 0, 0, 0, 0, R, K}},
        {"interlaced", interlaced, 4, 3, {K, R, g, B, B, B, B, B, R, R, R, R}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        int32_t w = 0, h = 0;
        uint32_t* p = GIF_Decode(c.file.data(), c.file.size(), &w, &h);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(Take(p, w, h), c.expected);
        // Freed in each round, since every decode returns a new block.
        MemoryManager_Free(p);
    }
}

TEST(GifDecode, BadFilesGiveNull) {
    const Bytes good = Fixture_Gif();
    Bytes noTable = good;
    // Clears the table flag and removes its 12 bytes together. Otherwise the table would be read
    // as the blocks that follow the header.
    noTable[10] = 0;
    noTable.erase(noTable.begin() + 13, noTable.begin() + 25);
    Bytes emptyScreen = good;
    emptyScreen[6] = 0;
    Bytes hugeScreen = good;
    // Both 16-bit sizes at 65535 ask for about 17 GB at 4 bytes a pixel, so the decoder must
    // refuse by size.
    hugeScreen[6] = 0xFF, hugeScreen[7] = 0xFF, hugeScreen[8] = 0xFF, hugeScreen[9] = 0xFF;
    struct Case { const char* what; Bytes file; };
    // The picture cut at byte 47 still has its whole image descriptor, which ends at 42, so it
    // fails in the pixel data. The file with no image is well formed but goes straight from its
    // header to the end mark.
    const Case kCases[] = {
        {"empty", {}},
        {"not a GIF", Bytes{'G', 'I', 'X', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}},
        {"header only", Bytes(good.begin(), good.begin() + 13)},
        {"truncated in the pixels", Bytes(good.begin(), good.begin() + 47)},
        {"no image", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B}},
        {"no colour table", noTable},
        {"empty screen", emptyScreen},
        {"screen too large", hugeScreen},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        int32_t w = 0, h = 0;
        EXPECT_EQ(GIF_Decode(c.file.data(), c.file.size(), &w, &h), nullptr);
    }
}

}  // namespace
