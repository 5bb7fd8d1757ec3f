// tests/graphics/colour_test.cpp: colour word conversions.
#include <gtest/gtest.h>

#include "graphics/colour.h"

// Checks the colour helpers on single words and on whole images. Input colours keep red in the low
// byte and ARGB words keep it in bits 16 to 23, so 0x0000FF at alpha 1 becomes 0xFFFF0000; alpha
// is clamped to 0 to 1 and replaces any top byte already there.
TEST(Colour, ToARGBClampsAlphaAndSwapsRedBlue) {
    struct Case { uint32_t colour; float alpha; uint32_t argb; };
    constexpr Case kCases[] = {
        {0x0000FF, 1.0f, 0xFFFF0000u}, {0x0000FF, 1.5f, 0xFFFF0000u}, {0x0000FF, -0.5f, 0x00FF0000u},
        {0x123456, 0.5f, 0x7F563412u}, {0xFF000000u | 0x00FF00, 0.0f, 0x0000FF00u},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.alpha);
        EXPECT_EQ(Colour_ToARGB(c.colour, c.alpha), c.argb);
    }
}

TEST(Colour, ByteAndWordHelpers) {
    EXPECT_EQ(Colour_FloatToByte(0.5f), 127);  // truncated, not rounded
    EXPECT_EQ(Colour_FloatToByte(2.0f), 255);
    EXPECT_EQ(Colour_FloatToByte(-1.0f), 0);
    EXPECT_EQ(Colour_SwapRB(0x11223344u), 0x11443322u);
    EXPECT_EQ(Colour_PackARGB(0x0000FF, 0x80), 0x80FF0000u);
    EXPECT_EQ(Colour_SetAlphaByte(0xAA123456u, 0x01), 0x01123456u);
}

TEST(Colour, ImageSwapAndOpaqueTouchEveryPixel) {
    uint32_t pixels[4] = {0x00112233u, 0x10445566u, 0x20778899u, 0x30AABBCCu};
    // Green and the top byte stay put: 0x30AABBCC becomes 0x30CCBBAA.
    Image_SwapRB(pixels, 2, 2);
    EXPECT_EQ(pixels[0], 0x00332211u);
    EXPECT_EQ(pixels[3], 0x30CCBBAAu);
    Image_SetOpaque(pixels, 2, 2);
    for (uint32_t p : pixels) EXPECT_EQ(p >> 24, 0xFFu);
}
