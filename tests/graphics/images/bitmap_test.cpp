// tests/graphics/images/bitmap_test.cpp: TBitmap's block, the BMP stream reader and the one-frame loader.
#include "graphics/images/bitmap.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>

#include "core/memory_manager.h"
#include "graphics/images/bitmap_loader.h"
#include "tests/fixtures/image_fixtures.h"

namespace {

// Returns the bitmap whether or not the stream was accepted. A refused stream shows as a width and
// height of 0, so callers check the size before they read pixels.
std::unique_ptr<IBitmap> LoadBmp(const Bytes& file) {
    std::unique_ptr<IBitmap> b(TBitmap::Create());
    b->LoadFromStream(file.data(), int64_t(file.size()), 0);
    return b;
}

// The first Lock makes the block from the format and size set so far: 2 rows of 3 * 4 = 12 bytes,
// filled with zeros. Later locks return the same block.
TEST(TBitmap, LockMakesZeroFilledRowsAndKeepsTheBlock) {
    std::unique_ptr<IBitmap> b(TBitmap::Create());
    EXPECT_EQ(b->GetFormat(), kBitmapFormat32Bit);
    EXPECT_EQ(b->GetReserved(), 0u);
    b->SetFormat(kBitmapFormat32Bit);
    b->SetWidth(3);
    b->SetHeight(2);
    uint8_t* row = nullptr;
    int32_t pitch = 0;
    uint8_t* pixels = b->Lock(1, &row, &pitch);
    EXPECT_EQ(pitch, 12);
    // Lock returns the start of the block whatever row is asked for. The address of row 1 comes
    // back through the second argument, one pitch further on.
    EXPECT_EQ(row, pixels + 12);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(pixels[i], 0);
    b->Unlock(pixels);

    // A later size change moves the pitch only: the block is made once.
    b->SetWidth(5);
    // The pitch now says 5 * 4 = 20, but the block still has the 24 bytes made for a width of 3.
    // Size and format therefore have to be settled before the first lock.
    EXPECT_EQ(b->Lock(0, nullptr, &pitch), pixels);
    EXPECT_EQ(pitch, 20);
}

TEST(TBitmap, PitchFollowsFormat) {
    struct Case { int32_t format, width, pitch; };
    // Partial bytes are rounded up: 9 pixels of format 1 take 2 bytes, and 3 of format 2 also take
    // 2. Rows are not padded to four bytes, as 5 pixels of format 6 give 15.
    constexpr Case kCases[] = {{1, 9, 2}, {2, 3, 2}, {3, 5, 5}, {4, 5, 10}, {5, 5, 10}, {6, 5, 15}, {7, 5, 20}, {9, 5, 20}};
    for (const Case& c : kCases) EXPECT_EQ(Bitmap_PitchFor(c.format, c.width), c.pitch) << c.format;
}

TEST(TBitmap, CopyOfALockedBitmapKeepsSizeFormatAndPixels) {
    std::unique_ptr<IBitmap> a(TBitmap::Create());
    a->SetFormat(kBitmapFormat24Bit);
    a->SetWidth(2);
    a->SetHeight(2);
    uint8_t* p = a->Lock(0, nullptr, nullptr);
    for (int i = 0; i < 12; ++i) p[i] = uint8_t(i + 1);
    // p is still read further down: Unlock leaves the block in place, and its address stays good
    // while the bitmap lives.
    a->Unlock(p);

    std::unique_ptr<IBitmap> b(TBitmap::Create());
    b->CopyFrom(a.get());
    EXPECT_EQ(b->GetFormat(), kBitmapFormat24Bit);
    EXPECT_EQ(b->GetWidth(), 2);
    EXPECT_EQ(b->GetHeight(), 2);
    int32_t pitch = 0;
    const uint8_t* q = b->Lock(0, nullptr, &pitch);
    EXPECT_EQ(pitch, 6);
    EXPECT_EQ(std::memcmp(p, q, 12), 0);

    // Without a block there is nothing to copy but the size.
    std::unique_ptr<IBitmap> empty(TBitmap::Create());
    empty->SetWidth(4);
    // b had a size of 2 x 2 and pixels. It takes the width of 4 and the height of 0 that the
    // source never had set.
    b->CopyFrom(empty.get());
    EXPECT_EQ(b->GetWidth(), 4);
    EXPECT_EQ(b->GetHeight(), 0);
}

TEST(TBitmap, ThirtyTwoBitStreamIsTurnedTopDown) {
    const Bytes rows = {1, 2, 3, 4, 5, 6, 7, 8,  //
                        9, 10, 11, 12, 13, 14, 15, 16};
    auto b = LoadBmp(Fixture_Bmp(2, 2, 32, rows));
    EXPECT_EQ(b->GetFormat(), kBitmapFormat32Bit);
    ASSERT_EQ(b->GetWidth(), 2);
    ASSERT_EQ(b->GetHeight(), 2);
    int32_t pitch = 0;
    const uint8_t* p = b->Lock(0, nullptr, &pitch);
    EXPECT_EQ(pitch, 8);
    // The rows are listed top row first and must come out in that order. The fourth byte of each
    // pixel, 4, 8, 12 and 16, is kept as alpha.
    EXPECT_EQ(std::memcmp(p, rows.data(), rows.size()), 0);
}

TEST(TBitmap, EightBitStreamExpandsThroughThePalette) {
    Bytes palette(256 * 4, 0);
    // Palette entries are four bytes, blue, green, red and an unused one, so entry 200 starts at
    // byte 800. The unused byte is 0 here, yet the pixel comes out with alpha 0xFF.
    palette[200 * 4 + 0] = 0x10;
    palette[200 * 4 + 1] = 0x20;
    palette[200 * 4 + 2] = 0x30;
    auto b = LoadBmp(Fixture_Bmp(2, 1, 8, {200, 0}, palette));
    EXPECT_EQ(b->GetFormat(), kBitmapFormat32Bit);
    int32_t pitch = 0;
    const uint8_t* p = b->Lock(0, nullptr, &pitch);
    EXPECT_EQ(pitch, 8);
    const uint8_t expected[8] = {0x10, 0x20, 0x30, 0xFF, 0, 0, 0, 0xFF};
    EXPECT_EQ(std::memcmp(p, expected, 8), 0);
}

TEST(TBitmap, PaletteIndexPastAShortPaletteReadsAsBlack) {
    const Bytes palette = {1, 2, 3, 0, 4, 5, 6, 0};  // two entries, then the rows
    auto b = LoadBmp(Fixture_Bmp(3, 1, 8, {1, 2, 255}, palette));
    ASSERT_EQ(b->GetWidth(), 3);
    const uint8_t* p = b->Lock(0, nullptr, nullptr);
    // Index 1 finds the second entry. Indices 2 and 255 have none, and must give opaque black
    // instead of taking the row bytes that follow the palette for colours.
    const uint8_t expected[12] = {4, 5, 6, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF};
    EXPECT_EQ(std::memcmp(p, expected, 12), 0);
}

// Each case spoils one thing in a file that loads. A refused stream must leave width and height at
// 0, so that no caller walks over pixels that are not there.
TEST(TBitmap, BadStreamsLeaveAnEmptyBitmap) {
    const Bytes good = Fixture_Bmp(2, 2, 24, Bytes(12, 7));
    // Writes a 32-bit value, low byte first, into a copy of the good file. The BMP header has the
    // pixel offset at byte 10, the width at 18 and the height at 22.
    auto patched = [&](size_t at, uint32_t value) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(value >> (8 * i));
        return b;
    };
    struct Case { const char* what; Bytes file; int64_t position; };
    // The large values aim at sums that wrap in 32 bits. A width of 0x40000000 times 24 bits comes
    // to 0 there, so a wrapped row size would seem to fit, and 0x7FFFFFF0 plus the size of the
    // rows would turn negative. 0xFFFFFFFE is a height of -2, and 40 is an offset inside the 54
    // header bytes.
    const Case kCases[] = {
        {"empty", {}, 0},
        {"position at the end", good, int64_t(good.size())},
        {"no signature", Bytes{'B', 'X', 0, 0}, 0},
        {"header cut short", Bytes(good.begin(), good.begin() + 40), 0},
        {"rows cut short", Bytes(good.begin(), good.end() - 1), 0},
        {"pixel offset past the end", patched(10, 0x7FFFFFF0), 0},
        {"negative pixel offset", patched(10, 0xFFFFFF00), 0},
        {"rows over the header", patched(10, 40), 0},
        {"height past the rows", patched(22, 3), 0},
        {"huge width", patched(18, 0x40000000), 0},
        {"negative height", patched(22, 0xFFFFFFFE), 0},
        {"zero width", patched(18, 0), 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // A new bitmap for each case, so a size of 0 cannot be left over from the case before.
        std::unique_ptr<IBitmap> b(TBitmap::Create());
        b->LoadFromStream(c.file.data(), int64_t(c.file.size()), c.position);
        EXPECT_EQ(b->GetWidth(), 0);
        EXPECT_EQ(b->GetHeight(), 0);
    }
    // The unpatched file loads, which shows that the refusals come from the patches and not from
    // the fixture.
    EXPECT_EQ(LoadBmp(good)->GetWidth(), 2);
}

// Attach is given a ready block and its size in bytes, and must check the header against that size
// before it takes over the width and height.
TEST(TBitmap, AttachDropsABlockItsHeaderDoesNotFit) {
    constexpr int32_t kKeep = INT32_MIN;  // the pixel offset the header writer chose
    // The header is written first, because it sets the pixel offset that the memcpy then replaces.
    // The block comes from MemoryManager_Alloc and is handed to the bitmap by Attach, so the test
    // does not free it.
    auto block = [](int32_t w, int32_t h, int32_t size, int32_t pixelOffset) {
        auto* b = static_cast<uint8_t*>(MemoryManager_Alloc(size_t(size), "test", __LINE__, true));
        BitmapBlock_WriteHeader(b, w, h, kBitmapFormat32Bit);
        if (pixelOffset != kKeep) std::memcpy(b + kBitmapBlockPixelOffset, &pixelOffset, 4);
        return b;
    };
    // Room for 2 x 2 pixels of 4 bytes, 16 after the header. Three rows would need 24, and a width
    // of 0x40000000 times 4 wraps to 0 in 32 bits.
    const int32_t full = kBitmapHeaderBytes + 2 * 2 * 4;
    struct Case { const char* what; int32_t w, h, size, pixelOffset; };
    const Case kCases[] = {
        {"rows past the block", 2, 3, full, kKeep},
        {"huge width", 0x40000000, 1, full, kKeep},
        {"negative height", 2, -2, full, kKeep},
        {"pixel offset past the block", 2, 2, full, 0x7FFFFFF0},
        {"negative pixel offset", 2, 2, full, int32_t(0xFFFFFF00)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<IBitmap> b(TBitmap::Create());
        b->Attach(block(c.w, c.h, c.size, c.pixelOffset), c.size);  // dropped: no leak, no pixels
        EXPECT_EQ(b->GetWidth(), 0);
        EXPECT_EQ(b->GetHeight(), 0);
    }
    std::unique_ptr<IBitmap> b(TBitmap::Create());
    // The same size with a header that fits is taken, so the size check is not simply refusing
    // every block.
    b->Attach(block(2, 2, full, kKeep), full);
    EXPECT_EQ(b->GetWidth(), 2);
    EXPECT_EQ(b->GetHeight(), 2);
}

TEST(BitmapLoader, OneFrameCopyOfThePixels) {
    const uint32_t pixels[4] = {0xFF010203, 0x80040506, 0x00070809, 0xFF0A0B0C};
    std::unique_ptr<BitmapLoader> loader(BitmapLoader_Open(pixels, 2, 2));
    EXPECT_FALSE(loader->IsAnimation());
    EXPECT_EQ(loader->GetFrameCount(), 1);
    // The one frame has index 0. An index past it or below it gives null.
    EXPECT_EQ(loader->GetFrame(1), nullptr);
    EXPECT_EQ(loader->GetFrame(-1), nullptr);
    // The caller owns each frame and the first is deleted before the second is asked for. The
    // second round thus shows that the loader still has its pixels and makes a new bitmap for each
    // request.
    for (int round = 0; round < 2; ++round) {
        std::unique_ptr<IBitmap> frame(loader->GetFrame(0));
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->GetFormat(), kBitmapFormat32Bit);
        EXPECT_EQ(frame->GetWidth(), 2);
        EXPECT_EQ(frame->GetHeight(), 2);
        int32_t pitch = 0;
        const uint8_t* p = frame->Lock(0, nullptr, &pitch);
        EXPECT_EQ(pitch, 8);
        // The bytes match those of the 32-bit values in memory, including the pixels with alpha
        // 0x80 and 0, whose colours are kept as they are.
        EXPECT_EQ(std::memcmp(p, pixels, sizeof pixels), 0);
    }
}

}  // namespace
