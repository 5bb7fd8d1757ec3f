// tests/resources/fonts/text_builtins_test.cpp: the text built-ins called as scripts call them: measuring in the
// default font (advance 11 for "A", 7 for the space, height 15), the setters, and every draw_text variant
// drawn on the OpenGL device (SDL's offscreen driver) against a committed 64 x 64 image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/rvalue.h"
#include "graphics/builtin_images.h"
#include "graphics/draw_colour.h"
#include "graphics/draw_primitives.h"
#include "graphics/gr_d3d_pending.h"
#include "graphics/render_state.h"
#include "graphics/texture_page.h"
#include "graphics/texture_slots.h"
#include "graphics/vertex_batch.h"
#include "resources/fonts/text.h"
#include "resources/fonts/text_builtins.h"
#include "tests/core/builtin_call.h"
#include "tests/graphics/golden_image.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using builtin_test::Call;
using builtin_test::CallReal;
using builtin_test::Real;
using builtin_test::Text;

class TextBuiltins : public ::testing::Test {
protected:
    void SetUp() override {
        LayerMode = false;
        GR_Text_SetFont(-1);
    }
    void TearDown() override {
        GR_Text_Shutdown();
        GR_Texture_FreeAll();
    }
};

TEST_F(TextBuiltins, MeasureACopyOfTheTextInTheCurrentFont) {
    struct Case {
        BuiltinRoutine routine;
        const char* text;
        std::vector<double> rest;  // separation, width
        double expected;
    };
    const Case kCases[] = {
        {F_StringWidth, "AAA", {}, 33},
        {F_StringWidth, "A#AA", {}, 22},
        {F_StringHeight, "X#Y#Z", {}, 45},
        {F_StringHeight, "", {}, 0},
        // The separation plays no part in a width: -1 and 99 alike mean no wrapping.
        {F_StringWidthExt, "AA A", {99, -1}, 40},
        {F_StringWidthExt, "AA A", {0, 25}, 22},
        {F_StringHeightExt, "X#Y#Z", {20, -1}, 55},
        {F_StringHeightExt, "AA A", {30, 25}, 45},
        {F_StringHeightExt, "AAA", {-1, 0}, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.text));
        RValue text = Text(c.text);
        std::vector<RValue> args{text};
        for (double d : c.rest) args.push_back(Real(d));
        EXPECT_EQ(CallReal(c.routine, args), c.expected);
        // Splitting rewrites what it is given; the script's own string must come through untouched.
        EXPECT_STREQ(RValue_StringText(&text), c.text);
        RValue_Free(&text);
    }
}

TEST_F(TextBuiltins, SettersTakeFontAndAlignments) {
    Call(F_DrawSetFont, {Real(4321)});
    EXPECT_EQ(TextState.font, -1) << "a font that does not exist is the default font";
    EXPECT_NE(TextState.defaultFont, nullptr);
    Call(F_DrawSetHalign, {Real(2)});
    Call(F_DrawSetValign, {Real(1)});
    EXPECT_EQ(TextState.halign, 2);
    EXPECT_EQ(TextState.valign, 1);
    Call(F_DrawSetHalign, {Real(3)});
    EXPECT_EQ(TextState.halign, 0);
}

class TextBuiltinsGolden : public GlGraphicsTest {
protected:
    void SetUp() override {
        GlGraphicsTest::SetUp();
        LayerMode = false;
        Textures_SetBuiltinImages(BuiltinImages_Table());  // the default font's sheet
    }
    void TearDown() override {
        GR_Text_Shutdown();
        Textures_SetBuiltinImages(nullptr);
        GlGraphicsTest::TearDown();
    }
};

TEST_F(TextBuiltinsGolden, EveryDrawTextVariantReadsItsArguments) {
    if (IsSkipped()) return;
    GR_SetInterpolation(false);
    DrawColour = DrawColourData{};
    GR_Draw_SetColour(0xFFFFFF);
    constexpr double kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF;
    RValue ab = Text("AB"), wrap = Text("A A"), tilted = Text("1"), shortText = Text("12.5"), longText = Text("12.50");
    const int shortWidth = int(CallReal(F_StringWidth, {shortText})), longWidth = int(CallReal(F_StringWidth, {longText}));
    ASSERT_LE(longWidth, kSize);
    RValue_Free(&shortText);
    RValue_Free(&longText);

    ASSERT_TRUE(Start_Frame());
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
    // A number draws as its text.
    Call(F_DrawText, {Real(0), Real(0), Real(12.5)});
    // Wrapped at 12 into "A" and "A", 8 apart; the ext variants read separation and width.
    Call(F_DrawTextExt, {Real(0), Real(16), wrap, Real(8), Real(12)});
    Call(F_DrawTextExtColour,
         {Real(12), Real(16), wrap, Real(8), Real(12), Real(kRed), Real(kRed), Real(kRed), Real(kRed), Real(1)});
    Call(F_DrawTextColour,
         {Real(24), Real(16), ab, Real(kGreen), Real(kGreen), Real(kBlue), Real(kBlue), Real(1)});
    // Half size, then turned a quarter counter-clockwise, so it reads upwards.
    Call(F_DrawTextTransformed, {Real(0), Real(48), ab, Real(0.5), Real(0.5), Real(0)});
    Call(F_DrawTextTransformedColour, {Real(24), Real(63), ab, Real(1), Real(1), Real(90), Real(kRed), Real(kRed),
                                       Real(kGreen), Real(kGreen), Real(1)});
    Call(F_DrawTextExtTransformed, {Real(44), Real(40), wrap, Real(6), Real(12), Real(0.5), Real(0.5), Real(0)});
    Call(F_DrawTextExtTransformedColour, {Real(52), Real(40), tilted, Real(-1), Real(-1), Real(1), Real(1), Real(0),
                                          Real(kWhite), Real(kWhite), Real(kBlue), Real(kBlue), Real(0.5)});
    GraphicsFlush();
    const std::vector<uint32_t> pixels = GoldenImage_ReadBackBuffer(kSize);
    ASSERT_TRUE(End_Frame(false));
    RValue_Free(&ab);
    RValue_Free(&wrap);
    RValue_Free(&tilted);

    GoldenImage_Compare("text_builtin_variants.png", kSize, pixels, std::vector<bool>(kSize * kSize, false));

    auto ink = [&](int left, int top, int right, int bottom, uint32_t mask) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += (pixels[size_t(y * kSize + x)] & mask) != 0 ? 1 : 0;
        return n;
    };
    // Probes that do not depend on the committed image.
    EXPECT_GT(ink(0, 0, 44, 15, 0xFFFFFF), 0) << "the number's text";
    EXPECT_GT(ink(shortWidth, 0, longWidth, 15, 0xFFFFFF), 0) << "\"12.50\" reaches past the width of \"12.5\"";
    EXPECT_GT(ink(0, 32, 11, 39, 0xFFFFFF), 0) << "the second wrapped line, 8 below the first";
    EXPECT_GT(ink(12, 16, 23, 39, 0xFF0000), 0);
    EXPECT_EQ(ink(12, 16, 23, 39, 0x00FF00), 0) << "four red corners";
}

}  // namespace
