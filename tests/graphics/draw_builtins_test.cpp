// tests/graphics/draw_builtins_test.cpp: the drawing-core built-ins: how they read their arguments
// (colour values, outline thresholds, blend modes), what reaches the device, and a few primitives,
// pixel reads and a screen save on the OpenGL device under SDL's offscreen driver.
#include "graphics/draw_builtins.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/rvalue.h"
#include "graphics/colour.h"
#include "graphics/draw_primitives.h"
#include "graphics/gr_d3d.h"
#include "graphics/images/image_decode.h"
#include "graphics/render_state.h"
#include "graphics/screen_hooks.h"
#include "graphics/surface.h"
#include "graphics/vertex_batch.h"
#include "tests/graphics/golden_image.h"
#include "tests/graphics/graphics_fixture.h"
#include "room/room_commands.h"
#include "tests/core/builtin_call.h"
#include "tests/library/temp_root.h"

namespace {

using Routine = void (*)(RValue*, CInstance*, CInstance*, int, RValue*);

// Calls a routine with number arguments; the result must be a real.
double CallReal(Routine routine, std::vector<double> numbers) {
    // A result of another kind fails the test without ending it, so the real field is still
    // returned and the caller goes on.
    const RValue result = builtin_test::CallWithNumbers(routine, numbers);
    EXPECT_EQ(result.Kind(), kKindNumber);
    return result.real;
}

// The value is dropped, but CallReal still checks its kind, so setters and drawing routines must
// also give a real result here.
void Call(Routine routine, std::vector<double> numbers = {}) { CallReal(routine, std::move(numbers)); }

// Red is the lowest byte of a colour, then green, then blue. Building adds the weighted parts with
// no mask, so a red of 300 stays 300. Taking apart follows signed division and remainder that
// round towards zero: -1 gives red -1 but green 0, where a shift would give -1 and a mask 255.
TEST(ColourBuiltins, ColourValuesAreBuiltAndTakenApartWithoutMasking) {
    struct Case {
        const char* what;
        Routine routine;
        std::vector<double> args;
        // Held as a double because that is what a routine returns. For the blue of 40000 the
        // product 2621440000 is formed unsigned, then taken as an int32_t, which gives
        // -1673527296.
        double expected;
    };
    // In the hue, saturation and value rows, 341 and 511 keep only their low bytes, 85 and 255.
    // Hue 85 of 255 is 120 degrees, so the result is pure green. The half merge takes 127.5 up to
    // 128, hence 0x80 in both red and blue.
    const Case cases[] = {
        {"make_colour_rgb(300, 0, 0)", F_MakeColour, {300, 0, 0}, 300},
        {"make_colour(255, 128, 1)", F_MakeColour, {255, 128, 1}, 0x0180FF},
        {"make_colour(-1, 0, 0)", F_MakeColour, {-1, 0, 0}, -1},
        {"make_colour(0, 0, 40000)", F_MakeColour, {0, 0, 40000}, int32_t(40000u * 65536u)},  // wraps, no overflow
        {"colour_get_red(-1)", F_ColourGetRed, {-1}, -1},
        {"colour_get_green(-1)", F_ColourGetGreen, {-1}, 0},
        {"colour_get_blue(-1)", F_ColourGetBlue, {-1}, 0},
        {"colour_get_red(0x123456)", F_ColourGetRed, {0x123456}, 0x56},
        {"colour_get_green(0x123456)", F_ColourGetGreen, {0x123456}, 0x34},
        {"colour_get_blue(0x123456)", F_ColourGetBlue, {0x123456}, 0x12},
        {"colour_get_green(-65536)", F_ColourGetGreen, {-65536}, 0},
        {"colour_get_blue(-65536)", F_ColourGetBlue, {-65536}, -1},
        {"make_colour_hsv(0, 255, 255)", F_MakeColourHsv, {0, 255, 255}, 0x0000FF},
        {"make_colour_hsv(341, 511, 255): low bytes", F_MakeColourHsv, {341, 511, 255}, 0x00FF00},
        {"colour_get_hue(green)", F_ColourGetHue, {0x00FF00}, 85},
        {"colour_get_saturation(grey)", F_ColourGetSaturation, {0x808080}, 0},
        {"colour_get_value(grey)", F_ColourGetValue, {0x808080}, 128},
        {"merge_colour(red, blue, 0.5)", F_MergeColour, {0x0000FF, 0xFF0000, 0.5}, 0x800080},
        {"merge_colour(red, blue, 0)", F_MergeColour, {0x0000FF, 0xFF0000, 0}, 0x0000FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CallReal(c.routine, c.args), c.expected);
    }
}

// Memory batch mode keeps the vertices in VertexBatch.store until a flush, so a test can read them
// there or flush and look at the recorded device calls.
class DrawBuiltins : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        GR_Batch_SetMode(kBatchModeMemory);
        DrawColour = DrawColourData{};
    }
    // The flush comes first, so that vertices gathered in memory mode are drawn before the batch
    // goes back to ring mode. Mode and draw colour are globals and would otherwise carry over into
    // the next test.
    void TearDown() override {
        GraphicsFlush();
        GR_Batch_SetMode(kBatchModeRing);
        DrawColour = DrawColourData{};
        GraphicsTest::TearDown();
    }
    // The primitive type of the first draw the call produced (an outline may add corner points).
    int DrawnPrimitive(Routine routine, std::vector<double> args) {
        // Vertices left from an earlier call are pushed out before the record is cleared, so they
        // cannot be taken for this routine's draw. The second flush is needed because the routine
        // may only have filled the batch.
        GraphicsFlush();
        Calls().clear();
        Call(routine, std::move(args));
        GraphicsFlush();
        const std::vector<std::string> draws = CallsStartingWith("DrawPrimitiveUP ");
        if (draws.empty()) return -1;
        // The prefix with its space is 16 characters long, so the text from there starts with the
        // primitive type. For "DrawPrimitiveUP 2 2 24" stoi reads the first 2 and stops at the
        // space.
        return std::stoi(draws[0].substr(16));
    }
};

TEST_F(DrawBuiltins, DrawColourKeepsOnlyTheColourBytesAndTheAlpha) {
    // All 32 bits of -1 are set, yet only the low 24 come back: the top byte of the number does
    // not reach the stored alpha or the returned colour.
    Call(F_DrawSetColour, {-1});
    EXPECT_EQ(CallReal(F_DrawGetColour, {}), 0xFFFFFF);
    Call(F_DrawSetColour, {0x123456});
    Call(F_DrawSetAlpha, {0.5});
    EXPECT_EQ(CallReal(F_DrawGetColour, {}), 0x123456);
    // The built-in must return exactly what the drawing core holds. Alpha is kept as a byte, so
    // 0.5 becomes 127 / 255, about 0.498, which is why the next check allows 0.01.
    EXPECT_DOUBLE_EQ(CallReal(F_DrawGetAlpha, {}), GR_Draw_GetAlpha());
    EXPECT_NEAR(CallReal(F_DrawGetAlpha, {}), 0.5, 0.01);
}

TEST_F(DrawBuiltins, BlendModesColourWriteAndAlphaTestSetTheirStates) {
    struct Mode {
        int mode;
        uint32_t src, dest;
    };
    // Modes outside 0 to 3 give the same factors as mode 0. Mode 7 follows mode 3, which left 1
    // and 4 behind, so finding 5 and 6 shows that an unknown mode sets the states and does not
    // just leave them alone.
    const Mode modes[] = {{0, 5, 6}, {1, 5, 2}, {2, 5, 4}, {3, 1, 4}, {7, 5, 6}, {-1, 5, 6}};
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.mode);
        Call(F_DrawSetBlendMode, {double(m.mode)});
        EXPECT_EQ(RenderStateManager::GetRenderState(kRsSrcBlend), m.src);
        EXPECT_EQ(RenderStateManager::GetRenderState(kRsDestBlend), m.dest);
        // The plain blend mode uses one pair of factors for colour and alpha alike, so the alpha
        // written to the target is blended too.
        EXPECT_EQ(RenderStateManager::GetRenderState(kRsSrcBlendAlpha), m.src);
        EXPECT_EQ(RenderStateManager::GetRenderState(kRsDestBlendAlpha), m.dest);
    }
    // The extended form passes its two numbers on as factors. Checking the source on the colour
    // side and the destination on the alpha side touches both pairs.
    Call(F_DrawSetBlendModeExt, {9, 11});
    EXPECT_EQ(RenderStateManager::GetRenderState(kRsSrcBlend), 9u);
    EXPECT_EQ(RenderStateManager::GetRenderState(kRsDestBlendAlpha), 11u);

    Call(F_DrawSetColourWriteEnable, {1, 0.3, 0.6, 0});  // 0.3 is not above 0.5
    // The first flag gives bit 1 and the third, 0.6, gives bit 4; the other two add nothing.
    EXPECT_EQ(RenderStateManager::GetRenderState(kRsColourWriteEnable), 1u | 4u);

    // Switched on and then off, so a getter that returned a constant would fail one of the two
    // checks.
    Call(F_DrawSetAlphaTest, {1});
    EXPECT_EQ(CallReal(F_DrawGetAlphaTest, {}), 1);
    Call(F_DrawSetAlphaTest, {0});
    EXPECT_EQ(CallReal(F_DrawGetAlphaTest, {}), 0);
    Call(F_DrawSetAlphaTestRefValue, {77});
    EXPECT_EQ(CallReal(F_DrawGetAlphaTestRefValue, {}), 77);
}

// Outline flags are truth values (above 0.5) except where the number is compared with 0.
TEST_F(DrawBuiltins, OutlineThresholdsDifferBetweenBuiltins) {
    struct Case {
        const char* what;
        Routine routine;
        std::vector<double> args;
        bool outline;
    };
    // The value 0.3 tells the two rules apart: it means filled where the flag must be above 0.5,
    // and outline where it is compared with 0. The triangle at -0.3 is filled, so its test is
    // "greater than 0" and not "different from 0".
    const Case cases[] = {
        {"draw_rectangle 0.3", F_DrawRectangle, {2, 2, 20, 20, 0.3}, false},
        {"draw_rectangle 0.6", F_DrawRectangle, {2, 2, 20, 20, 0.6}, true},
        {"draw_roundrect 0.3", F_DrawRoundrect, {2, 2, 40, 40, 0.3}, false},
        {"draw_roundrect_ext 0.3", F_DrawRoundrectExt, {2, 2, 40, 40, 8, 8, 0.3}, true},
        {"draw_roundrect_ext 0", F_DrawRoundrectExt, {2, 2, 40, 40, 8, 8, 0}, false},
        {"draw_roundrect_colour_ext 0.3", F_DrawRoundrectColourExt, {2, 2, 40, 40, 8, 8, 255, 0, 0.3}, false},
        {"draw_triangle 0.3", F_DrawTriangle, {0, 0, 10, 0, 0, 10, 0.3}, true},
        {"draw_triangle -0.3", F_DrawTriangle, {0, 0, 10, 0, 0, 10, -0.3}, false},
        {"draw_triangle_colour 0.3", F_DrawTriangleColour, {0, 0, 10, 0, 0, 10, 1, 2, 3, 0.3}, false},
        {"draw_circle 0.6", F_DrawCircle, {20, 20, 8, 0.6}, true},
        {"draw_ellipse_colour 0.3", F_DrawEllipseColour, {2, 2, 30, 20, 1, 2, 0.3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int primitive = DrawnPrimitive(c.routine, c.args);
        // DrawnPrimitive gives -1 when nothing was drawn, and -1 would pass for an outline in the
        // next check, so that case has to stop the test first.
        ASSERT_GE(primitive, 1);
        EXPECT_EQ(primitive <= 3, c.outline) << "primitive " << primitive;  // 2, 3: line list, line strip
    }
}

TEST_F(DrawBuiltins, HealthbarMidColourIsHalfwayBetweenMinAndMax) {
    // At amount 50 the bar takes the mid colour: red and blue merged half and half.
    Call(F_DrawHealthbar, {0, 0, 10, 4, 50, 0, 0x0000FF, 0xFF0000, 0, 0, 0});
    // The last two zeros switch off the back and the border, so vertex 0 belongs to the bar
    // itself. It is read before any flush, while the store still holds it.
    EXPECT_EQ(reinterpret_cast<const Vertex24*>(VertexBatch.store)[0].colour, Colour_ToARGB(0x800080, 1.0f));
}

// On the OpenGL device: what the built-ins draw, read back through draw_getpixel, and saved through
// screen_save_part into the save area.
class GlDrawBuiltins : public TempRoot {
protected:
    static constexpr int kSize = 64;
    void SetUp() override {
        TempRoot::SetUp();
        // SDL reads this variable when its video side starts, so it has to be set before the
        // device is made.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        GraphicsTest_ResetState();
        GR_D3D_DeviceFactory = [](const GpuDeviceParams& params) {
            std::string whyNot;
            return GpuDevice_CreateOpenGL(params, &whyNot);
        };
        // The skip returns from SetUp at once, leaving the hooks unset and no frame open. TearDown
        // still runs after a skip, which is why it asks for a device before ending the frame.
        if (!GR_D3D_Init(nullptr, kSize, kSize, 0)) GTEST_SKIP() << "no OpenGL context can be made here";
        DrawColour = DrawColourData{};
        // The client area is given the size of the back buffer, so client coordinates and buffer
        // pixels agree one to one.
        Screen_Hooks.clientWidth = [] { return int32_t(kSize); };
        Screen_Hooks.clientHeight = [] { return int32_t(kSize); };
        // The frame stays open for the whole test, so drawing, pixel reads and saves all happen
        // inside it.
        ASSERT_TRUE(Start_Frame());
    }
    void TearDown() override {
        // The frame is closed without being presented, and before the shutdown takes the device
        // away.
        if (ActiveGpuDevice) End_Frame(false);
        GR_Shutdown();
        // The factory and the hooks are globals. Clearing them keeps later tests from getting an
        // OpenGL device or this window size.
        GR_D3D_DeviceFactory = nullptr;
        Screen_Hooks = ScreenHooks{};
        ApplicationSurface = ApplicationSurfaceData{};
        DrawColour = DrawColourData{};
        TempRoot::TearDown();
    }

    // Calls a screen saver with the file name and then the numbers.
    static void SaveAs(Routine routine, const char* name, std::vector<double> numbers) {
        // One slot more than the numbers: the name sits at index 0 and number i at index i + 1.
        std::vector<RValue> args(numbers.size() + 1);
        RValue_SetString(&args[0], name);
        for (size_t i = 0; i < numbers.size(); ++i) RValue_SetReal(&args[i + 1], numbers[i]);
        RValue result;
        RValue_SetUndefined(&result);
        routine(&result, nullptr, nullptr, int(args.size()), args.data());
        // Only the name is a string that needs releasing, and it must live until the routine has
        // returned.
        RValue_Free(&args[0]);
    }
    // The saved file's pixels as 0xAARRGGBB; empty when it is missing or does not decode.
    std::vector<uint32_t> Decode(const char* name, int32_t* w, int32_t* h) const {
        std::ifstream in(Save() + name, std::ios::binary);
        const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The decoded pixels belong to the decoder, so they are copied into the vector before the
        // second free. The first free drops whatever an earlier decode left.
        PNG_FreeDecoder();
        // An empty or missing file is not handed to the decoder; width and height then keep the
        // values the caller gave them.
        const uint32_t* decoded = file.empty() ? nullptr : PNG_LoadScaled(file.data(), file.size(), w, h, false);
        std::vector<uint32_t> pixels;
        if (decoded) pixels.assign(decoded, decoded + size_t(*w) * size_t(*h));
        PNG_FreeDecoder();
        return pixels;
    }

    // A few primitives over a dark grey clear; the top-left 8 x 8 corner is opaque white.
    void DrawScene() {
        Call(F_DrawClear, {0x202020});
        Call(F_DrawSetColour, {0xFFFFFF});
        Call(F_DrawRectangle, {0, 0, 7, 7, 0});
        // This one brings its own four corner colours, so the white set above does not matter to
        // it.
        Call(F_DrawRectangleColour, {10, 4, 30, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0});
        Call(F_DrawSetColour, {0x00FFFF});
        Call(F_DrawTriangle, {36, 4, 60, 4, 48, 26, 1});
        Call(F_DrawSetColour, {0xFF8000});
        // The flag 0.3 makes an outline here, because this built-in compares it with 0.
        Call(F_DrawRoundrectExt, {4, 32, 28, 58, 6, 6, 0.3});
        Call(F_DrawPrimitiveBegin, {5});  // triangle strip
        Call(F_DrawVertexColour, {36, 34, 0x0000FF, 1});
        Call(F_DrawVertexColour, {60, 34, 0x00FF00, 1});
        Call(F_DrawVertexColour, {36, 58, 0xFF0000, 1});
        // The half alpha on the last corner makes the strip fade towards the grey clear, so the
        // scene covers blending as well.
        Call(F_DrawVertexColour, {60, 58, 0xFFFFFF, 0.5});
        Call(F_DrawPrimitiveEnd);
        // Without this flush the last primitives could still be in the batch when the pixels are
        // read.
        GraphicsFlush();
    }
};

TEST_F(GlDrawBuiltins, PrimitivesMatchTheGoldenImage) {
    DrawScene();
    const std::vector<uint32_t> pixels = GoldenImage_ReadBackBuffer(kSize);
    // The flat rectangle's inside must match exactly; edges and gradients may differ a little.
    std::vector<bool> exact(kSize * kSize, false);
    // Columns and rows 0 and 7 are left out, since they form the edge of the white square; the 36
    // pixels inside remain.
    for (int y = 1; y < 7; ++y)
        for (int x = 1; x < 7; ++x) exact[size_t(y * kSize + x)] = true;
    GoldenImage_Compare("primitive_builtins.png", kSize, pixels, exact);
}

TEST_F(GlDrawBuiltins, PixelReadsGiveTheEngineColourWithOrWithoutAlpha) {
    DrawScene();
    // With alpha in the top byte the value is 0xFFFFFFFF, and it must come back as a positive real
    // and not as -1.
    EXPECT_EQ(CallReal(F_DrawGetpixelExt, {3, 3}), 4294967295.0);  // opaque white
    EXPECT_EQ(CallReal(F_DrawGetpixel, {3, 3}), double(0xFFFFFF));
    EXPECT_EQ(CallReal(F_DrawGetpixel, {2.6, 12.4}), double(0x202020));  // rounded to (3, 12): the clear
}

TEST_F(GlDrawBuiltins, ScreenSaveWritesTheWholeLetterboxedSurface) {
    // A 64 x 32 surface kept in aspect in the 64 x 64 window: rows 16 .. 47.
    Window_State.keepAspect = true;
    // A 2 to 1 surface fitted to 64 columns is 32 rows high, which leaves 16 free rows above and
    // below.
    ApplicationSurface.width = kSize;
    ApplicationSurface.height = kSize / 2;
    DrawScene();
    SaveAs(F_ScreenSave, "shots/screen.png", {});
    ApplicationSurface = ApplicationSurfaceData{};
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> decoded = Decode("shots/screen.png", &w, &h);
    ASSERT_FALSE(decoded.empty());
    EXPECT_EQ(w, kSize);
    EXPECT_EQ(h, kSize / 2);
    // The first saved pixel is window pixel (0, 16), which is grey. A save that began at window
    // row 0 would find the white square there.
    EXPECT_EQ(decoded[0], 0xFF202020u);
}

TEST_F(GlDrawBuiltins, ScreenSavePartClipsAtTheCornerAndWritesOpaquePixels) {
    Call(F_DrawClearAlpha, {0xFFFFFF, 0});  // transparent white: the file is opaque all the same
    // Columns -10 to 39 are asked for and 0 to 39 exist, so the width is 40. The height of 300
    // from row 2 is cut at row 64, leaving 62.
    SaveAs(F_ScreenSavePart, "shots/part.png", {-10, 2, 50, 300});
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> decoded = Decode("shots/part.png", &w, &h);
    ASSERT_FALSE(decoded.empty());
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, kSize - 2);
    EXPECT_EQ(decoded[0], 0xFFFFFFFFu);
}

// The snapshot action's save: the whole drawing area from the top-left corner, alpha as drawn (the
// built-in screen saves make it opaque).
TEST_F(GlDrawBuiltins, TheSnapshotSavesTheDrawingAreaAsDrawn) {
    Call(F_DrawClear, {0x202020});
    Call(F_DrawSetColour, {0x0000FF});
    Call(F_DrawSetAlpha, {0.5});
    Call(F_DrawRectangle, {40, 40, 47, 47, 0});
    // Called directly and not through a built-in, because its return value is part of what is
    // tested.
    ASSERT_TRUE(Screen_Save("shots/snapshot.png"));
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> decoded = Decode("shots/snapshot.png", &w, &h);
    ASSERT_FALSE(decoded.empty());
    EXPECT_EQ(w, kSize);
    EXPECT_EQ(h, kSize);
    EXPECT_EQ(decoded[0], 0xFF202020u);
    // Half red over the grey: red (255 + 32) / 2, the rest 32 / 2; alpha below opaque.
    const uint32_t blended = decoded[44 * kSize + 44];
    // The margin of 1 covers the alpha byte: with 127 / 255 the red is about 127 + 16 = 143.
    EXPECT_NEAR(double((blended >> 16) & 0xFF), 143.5, 1.0) << std::hex << blended;
    EXPECT_NEAR(double((blended >> 8) & 0xFF), 16.0, 1.0) << std::hex << blended;
    EXPECT_NEAR(double(blended & 0xFF), 16.0, 1.0) << std::hex << blended;
    // Alpha goes through the same blend as colour: 0.5 x 0.5 + 1 x 0.5 is about 0.75, so the saved
    // pixel is not opaque.
    EXPECT_LT(blended >> 24, 0xFFu) << std::hex << blended;
    // A name that climbs out of the save area is refused with false.
    EXPECT_FALSE(Screen_Save("../outside.png"));
}

TEST_F(GlDrawBuiltins, ScreenSavePartOfNothingWritesNothing) {
    // The area ends at -80 + 50 = -30, so clipping leaves no columns.
    SaveAs(F_ScreenSavePart, "shots/none.png", {-80, 0, 50, 10});  // entirely left of the client area
    EXPECT_FALSE(std::filesystem::exists(Save() + "shots/none.png"));
}

}  // namespace
