// tests/graphics/images/bitmap32_test.cpp: CBitmap32's constructors, edge treatments, pixel operations and gradients.
#include "graphics/images/bitmap32.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/memory_manager.h"
#include "graphics/images/bitmap.h"

namespace {

// A TBitmap of the given format whose bytes are `bytes`, rows packed.
std::unique_ptr<IBitmap> Source(int32_t format, int32_t w, int32_t h, const std::vector<uint8_t>& bytes) {
    // Format and size are set before Lock, because the first lock makes the block from them and a
    // later change does not enlarge it.
    std::unique_ptr<IBitmap> b(TBitmap::Create());
    b->SetFormat(format);
    b->SetWidth(w);
    b->SetHeight(h);
    uint8_t* p = b->Lock(0, nullptr, nullptr);
    // Copies without a bounds check, so the caller must give no more than pitch times height
    // bytes. Rows have no padding: a 24-bit row of one pixel is 3 bytes.
    std::copy(bytes.begin(), bytes.end(), p);
    b->Unlock(p);
    return b;
}

// A bitmap from 0xAARRGGBB pixels, through the alpha-keeping constructor.
CBitmap32 FromPixels(int32_t w, int32_t h, const std::vector<uint32_t>& px) {
    std::vector<uint8_t> bytes;
    for (uint32_t p : px) {
        // Lowest byte first, the order the constructor reads: 0x40030201 goes in as 01 02 03 40.
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(p >> (8 * i)));
    }
    auto src = Source(kBitmapFormat32Bit, w, h, bytes);
    // The source is destroyed on return, so the tests rely on CBitmap32 having taken its own copy
    // of the pixels.
    return CBitmap32(src.get(), false, false, Bitmap32Alpha::Keep);
}

// Returns a copy, so a result can be compared after the bitmap has changed. byteSize counts bytes,
// four to a pixel.
std::vector<uint32_t> Pixels(const CBitmap32& b) {
    const Bitmap32Pixels& p = b.GetPixels();
    return std::vector<uint32_t>(p.data, p.data + p.byteSize / 4);
}

// Rows are exactly GetWidth pixels apart and the position is not checked, so x and y must lie
// inside a valid bitmap.
uint32_t At(const CBitmap32& b, int x, int y) { return b.GetPixels().data[y * b.GetWidth() + x]; }

// Script colours keep red in the low byte while stored pixels have it in bits 16 to 23, so
// 0x0000FF becomes 0xFFFF0000. The width of 0 becomes 1, and 1 x 5 pixels take 20 bytes.
TEST(CBitmap32, SolidRaisesSizesToOneAndSwapsTheScriptColour) {
    CBitmap32 b(0, 5, 0x0000FF);
    ASSERT_TRUE(b.IsValid());
    EXPECT_EQ(b.GetWidth(), 1);
    EXPECT_EQ(b.GetHeight(), 5);
    EXPECT_EQ(b.GetPixels().byteSize, 20);
    EXPECT_EQ(Pixels(b), std::vector<uint32_t>(5, 0xFFFF0000u));
}

// Without a request to keep alpha, the fourth source byte 0x40 is replaced by 0xFF. Keeping it
// needs a 32-bit source: the 24-bit one then gives an invalid bitmap, as a 16-bit or null source
// does in either constructor tried.
TEST(CBitmap32, FromIBitmapByFormat) {
    auto rgb = Source(kBitmapFormat24Bit, 1, 1, {1, 2, 3});
    auto rgba = Source(kBitmapFormat32Bit, 1, 1, {1, 2, 3, 0x40});
    auto grey = Source(kBitmapFormat16Bit, 1, 1, {1, 2});
    EXPECT_EQ(Pixels(CBitmap32(rgb.get(), false, false)), std::vector<uint32_t>{0xFF030201u});
    EXPECT_EQ(Pixels(CBitmap32(rgba.get(), false, false)), std::vector<uint32_t>{0xFF030201u});
    EXPECT_EQ(Pixels(CBitmap32(rgba.get(), false, false, Bitmap32Alpha::Keep)), std::vector<uint32_t>{0x40030201u});
    // The static type picks the constructor: a TBitmap pointer selects the one that takes a bool
    // for alpha, an IBitmap pointer the one that takes Bitmap32Alpha.
    auto* rgbaT = static_cast<TBitmap*>(rgba.get());
    EXPECT_EQ(Pixels(CBitmap32(rgbaT, false, false, true)), std::vector<uint32_t>{0x40030201u});
    EXPECT_EQ(Pixels(CBitmap32(rgbaT, false, false, false)), std::vector<uint32_t>{0xFF030201u});

    EXPECT_FALSE(CBitmap32(rgb.get(), false, false, Bitmap32Alpha::Keep).IsValid());
    EXPECT_FALSE(CBitmap32(grey.get(), false, false).IsValid());
    EXPECT_FALSE(CBitmap32(static_cast<TBitmap*>(grey.get()), false, false).IsValid());
    EXPECT_FALSE(CBitmap32(static_cast<IBitmap*>(nullptr), false, false).IsValid());
    EXPECT_EQ(CBitmap32(static_cast<IBitmap*>(nullptr), false, false).ToTBitmap(), nullptr);
}

TEST(CBitmap32, CopiesAndSubRectangles) {
    CBitmap32 b = FromPixels(3, 2, {1, 2, 3, 4, 5, 6});
    CBitmap32 copy(b);
    EXPECT_EQ(Pixels(copy), Pixels(b));
    // Different buffers, so a later edit of one bitmap cannot reach the other.
    EXPECT_NE(copy.GetPixels().data, b.GetPixels().data);

    // The source rows are 1 2 3 and 4 5 6. Two columns from x = 1 give 2 3 and 5 6.
    EXPECT_EQ(Pixels(CBitmap32(b, 1, 0, 2, 2)), (std::vector<uint32_t>{2, 3, 5, 6}));
    struct Case { int32_t x, y, w, h; };
    // A rectangle that is partly outside is refused, not clipped: 2 + 2 = 4 exceeds the width of
    // 3. In the last case x + w would wrap to a negative number in 32 bits and look as if it
    // fitted.
    constexpr Case kOutside[] = {{2, 0, 2, 1}, {0, 1, 1, 2}, {-1, 0, 1, 1}, {0, -1, 1, 1}, {0, 0, -1, 1}, {0x7FFFFFFF, 0, 2, 1}};
    for (const Case& c : kOutside) EXPECT_FALSE(CBitmap32(b, c.x, c.y, c.w, c.h).IsValid()) << c.x << "," << c.y;

    CBitmap32 target(1, 1, 0);
    target.Assign(b);
    EXPECT_EQ(Pixels(target), Pixels(b));
    // Assigning an invalid bitmap is allowed and drops the pixels the target had.
    target.Assign(CBitmap32(static_cast<IBitmap*>(nullptr), false, false));
    EXPECT_FALSE(target.IsValid());
    EXPECT_EQ(target.GetPixels().data, nullptr);
}

TEST(CBitmap32, RemoveBackgroundKeysTheBottomLeftColourAndBleedsNeighbours) {
    constexpr uint32_t M = 0xFFFF00FF, R = 0xFF112233, G = 0xFF445566;
    // Row 0: R M G; row 1: M M M. The pixel at (1, 0) has R left and G right: left wins.
    CBitmap32 b = FromPixels(3, 2, {R, M, G, M, M, M});
    // The bottom-left pixel M is the key. Keyed pixels get alpha 0 and the colour of a neighbour
    // that is not keyed: (0, 1) takes R from above and (2, 1) takes G. The pixel (1, 1) has only
    // keyed pixels beside and above it, so it keeps its own colour. Neither the diagonals R and G
    // nor a colour just bled into a neighbour reaches it.
    b.RemoveBackground();
    EXPECT_EQ(Pixels(b), (std::vector<uint32_t>{R, 0x00112233, G, 0x00112233, 0x00FF00FF, 0x00445566}));
}

TEST(CBitmap32, RemoveBackgroundThenSmoothOnlyWhenAsked) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 9; ++i) bytes.insert(bytes.end(), {10, 20, 30});
    // Pixel 6 is (0, 2) in the 3 x 3 image, and its first byte is blue, so it becomes 0xFF1E14FF.
    bytes[3 * 6] = 0xFF;  // the bottom-left pixel differs: it is the key
    auto src = Source(kBitmapFormat24Bit, 3, 3, bytes);
    std::vector<uint32_t> untouched(9, 0xFF1E140Au);
    untouched[6] = 0xFF1E14FFu;
    // Smoothing is tied to the background removal: asked for alone, it changes nothing.
    EXPECT_EQ(Pixels(CBitmap32(src.get(), false, true)), untouched);
    CBitmap32 keyed(src.get(), true, false);
    EXPECT_EQ(At(keyed, 0, 2) >> 24, 0u);
    EXPECT_EQ(At(keyed, 1, 1), 0xFF1E140Au);
    CBitmap32 smoothed(src.get(), true, true);
    // The centre touches the keyed corner only diagonally and still loses 0x20 of alpha, 0xFF to
    // 0xDF. Smoothing counts diagonal neighbours, unlike the colour bleed.
    EXPECT_EQ(At(smoothed, 1, 1), 0xDF1E140Au);
}

TEST(CBitmap32, SmoothEdgesAroundAHole) {
    std::vector<uint32_t> px(9, 0xFF808080);
    px[4] = 0x00808080;
    CBitmap32 b = FromPixels(3, 3, px);
    b.SmoothEdges();
    // Each outer pixel touches the one hole and drops from 255 to 223. The corners lose no more
    // than that, so positions outside the image do not count as holes.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(Pixels(b)[size_t(i)] >> 24, i == 4 ? 0u : 223u) << i;

    // In place: a pixel worn down to 0 before the visit reaches it counts as a hole itself.
    CBitmap32 thin = FromPixels(3, 1, {0x00000000, 0x20000000, 0xFF000000});
    // From left to right, 0x20 loses 0x20 to the hole beside it and becomes 0, then 0xFF loses
    // 0x20 to that new hole. A version working from an untouched copy would leave the last pixel
    // at 0xFF.
    thin.SmoothEdges();
    EXPECT_EQ(Pixels(thin), (std::vector<uint32_t>{0, 0, 0xDF000000}));
}

TEST(CBitmap32, AlphaFromChangesOnlyTheCommonArea) {
    CBitmap32 b(3, 2, 0xFFFFFF);
    CBitmap32 mask = FromPixels(2, 1, {0xFF306090, 0xFFFFFFFF});
    b.AlphaFrom(mask);
    // The new alpha is 0x60, the green byte of 0x306090 and also the mean of its three channels.
    // The mask's own alpha of 0xFF is not used, and the colour of the target stays.
    EXPECT_EQ(Pixels(b), (std::vector<uint32_t>{0x60FFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}));
}

TEST(CBitmap32, ResizeTakesTheNearestPixel) {
    std::vector<uint32_t> px(16);
    for (uint32_t i = 0; i < 16; ++i) px[i] = i;
    CBitmap32 b = FromPixels(4, 4, px);
    b.Resize(2, 2);
    EXPECT_EQ(b.GetPixels().byteSize, 16);
    // The source position is rounded down: x * 4 / 2 picks columns 0 and 2, and the same rows.
    EXPECT_EQ(Pixels(b), (std::vector<uint32_t>{0, 2, 8, 10}));
    b.Resize(3, 1);
    // Works on the 2 x 2 result above, not the first image: x * 2 / 3 gives columns 0, 0 and 1,
    // hence 0, 0, 2.
    EXPECT_EQ(Pixels(b), (std::vector<uint32_t>{0, 0, 2}));
    // A size below 1 is ignored and the bitmap stays as it was, unlike in the constructors, which
    // raise it to 1.
    b.Resize(-1, 4);
    EXPECT_EQ(b.GetWidth(), 3);
}

TEST(CBitmap32, OpaqueBounds) {
    struct Case { int visibleX, visibleY; Bitmap32Bounds expected; };
    // With no visible pixel the result is left and top at size minus one and right and bottom at
    // 0. Left greater than right therefore marks an empty 10 x 10 image.
    constexpr Case kCases[] = {{3, 7, {3, 7, 3, 7}}, {-1, -1, {9, 9, 0, 0}}};
    for (const Case& c : kCases) {
        std::vector<uint32_t> px(100, 0x00FFFFFF);
        // An alpha of 1 is enough to count as visible.
        if (c.visibleX >= 0) px[size_t(c.visibleY * 10 + c.visibleX)] = 0x01000000;
        // The bounds outlive the temporary bitmap. They are a separate block that the caller must
        // give back with MemoryManager_Free, as must be done for an invalid bitmap too.
        Bitmap32Bounds* b = FromPixels(10, 10, px).GetOpaqueBounds();
        EXPECT_EQ(b->left, c.expected.left);
        EXPECT_EQ(b->top, c.expected.top);
        EXPECT_EQ(b->right, c.expected.right);
        EXPECT_EQ(b->bottom, c.expected.bottom);
        MemoryManager_Free(b);
    }
    Bitmap32Bounds* none = CBitmap32(static_cast<IBitmap*>(nullptr), false, false).GetOpaqueBounds();
    EXPECT_EQ(none->left + none->top + none->right + none->bottom, 0);
    MemoryManager_Free(none);
}

TEST(CBitmap32, ToTBitmapWritesRedGreenBlueAlpha) {
    std::unique_ptr<IBitmap> t(FromPixels(2, 1, {0x40302010, 0xFFA0B0C0}).ToTBitmap());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetFormat(), kBitmapFormat32Bit);
    EXPECT_EQ(t->GetWidth(), 2);
    const uint8_t* p = t->Lock(0, nullptr, nullptr);
    // Red comes first here, whereas the constructor reads blue first. Passing this result back
    // through the constructor would swap red and blue.
    EXPECT_EQ(std::vector<uint8_t>(p, p + 8), (std::vector<uint8_t>{0x30, 0x20, 0x10, 0x40, 0xA0, 0xB0, 0xC0, 0xFF}));
}

TEST(CBitmap32, Gradients) {
    // Kind 0 from black to white: 0, 0.25, 0.5 and 0.75 of the way, halves to even.
    CBitmap32 h(4, 1, 0x000000, 0xFFFFFF, 0);
    // The step is x / width, so the second colour is not reached: 0.25 * 255 = 63.75 gives 0x40,
    // 127.5 gives 0x80 and 191.25 gives 0xBF.
    EXPECT_EQ(Pixels(h), (std::vector<uint32_t>{0xFF000000, 0xFF404040, 0xFF808080, 0xFFBFBFBF}));
    // Kind 1 runs down the rows, in the script colour's channel order.
    CBitmap32 v(1, 2, 0x0000FF, 0xFF0000, 1);
    // Row 1 is half way: 127.5 rounds to 128 in both red and blue, hence 0x800080.
    EXPECT_EQ(Pixels(v), (std::vector<uint32_t>{0xFFFF0000, 0xFF800080}));
    // Kinds 2 and 4: edges take colour 1, the middle moves toward colour 2.
    CBitmap32 rect(3, 3, 0x000000, 0x0000FF, 2);
    EXPECT_EQ(At(rect, 0, 0), 0xFF000000u);
    // One ring inward counts as 2 / size of the way, here 2 / 3 of 255 = 170, or 0xAA. The 4-wide
    // case below gets 2 / 4, or 0x80, at its two middle pixels.
    EXPECT_EQ(At(rect, 1, 1), 0xFFAA0000u);
    CBitmap32 twin(4, 1, 0x000000, 0x0000FF, 4);
    EXPECT_EQ(Pixels(twin), (std::vector<uint32_t>{0xFF000000, 0xFF800000, 0xFF800000, 0xFF000000}));
    // Kind 3: corners keep colour 1; the centre lies outside the last, one-pixel ring and keeps ring 1.
    CBitmap32 ellipse(5, 5, 0x000000, 0x0000FF, 3);
    EXPECT_EQ(At(ellipse, 0, 0), 0xFF000000u);
    // 2 / 5 of 255 is 102, or 0x66, the value of ring 1.
    EXPECT_EQ(At(ellipse, 2, 2), 0xFF660000u);
    // Sizes below 1 and unknown kinds paint nothing: opaque black.
    EXPECT_EQ(Pixels(CBitmap32(0, -3, 0xFFFFFF, 0xFFFFFF, 0)), std::vector<uint32_t>{0xFF000000u});
    // Both colours are white, so a black result shows that no painting took place.
    EXPECT_EQ(Pixels(CBitmap32(2, 1, 0xFFFFFF, 0xFFFFFF, 9)), (std::vector<uint32_t>{0xFF000000, 0xFF000000}));
}

TEST(CBitmap32, ColourLerpRoundsHalvesToEven) {
    // Rounding halves upward would give 0x010180 here. The three channels are mixed separately,
    // with no carry from one into the next.
    EXPECT_EQ(Colour_Lerp(0x000000, 0x0101FF, 0.5), 0x000080u);  // 0.5 -> 0, 127.5 -> 128
    EXPECT_EQ(Colour_Lerp(0x030303, 0x000000, 0.5), 0x020202u);  // 1.5 -> 2
    EXPECT_EQ(Colour_Lerp(0x123456, 0xABCDEF, 0.0), 0x123456u);
    EXPECT_EQ(Colour_Lerp(0x123456, 0xABCDEF, 1.0), 0xABCDEFu);
}

}  // namespace
