// tests/graphics/surface_builtins_test.cpp: the surface built-ins called as scripts call them: their
// refusals and messages, the application surface's pending size and the target stack on the recording
// device; saving, pixel reads and copies for real on the OpenGL device (SDL's offscreen driver).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/error_report.h"
#include "core/pending_room.h"
#include "core/platform_paths.h"
#include "core/runner_settings.h"
#include "core/rvalue.h"
#include "graphics/draw_primitives.h"
#include "graphics/images/image_decode.h"
#include "graphics/surface.h"
#include "graphics/surface_builtins.h"
#include "graphics/texture_slots.h"
#include "graphics/vertex_batch.h"
#include "tests/core/builtin_call.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/core/env_scope.h"

namespace {

using builtin_test::Call;
using builtin_test::CallReal;
using builtin_test::Real;

// Every surface routine in the missing-surface table reports this same text, which LastReport
// returns without the heading around it.
constexpr const char* kMissing = "Trying to use non-existing surface.";

// The message of the last report since the previous call ("" when none), cut out of a fatal report's
// heading and closing line; then the next report counts again.
std::string LastReport() {
    // The text is copied into a string before the reset, so the result does not depend on the
    // report's own storage.
    std::string text = ErrorState.lastError && ErrorState.lastError->text ? ErrorState.lastError->text : "";
    Error_ResetState();
    const size_t start = text.find(":\n\n\n");
    // A report without the fatal heading is returned whole, which is how plain messages and the
    // empty string get through.
    if (start == std::string::npos) return text;
    const size_t end = text.find("\n#", start + 4);
    // The 4 skips the colon and three newlines that end the heading. With the heading match at 10
    // and the closing line at 30, the message is the 16 characters from position 14. When there is
    // no closing line, everything to the end is taken.
    return text.substr(start + 4, end == std::string::npos ? std::string::npos : end - start - 4);
}

// Runs the built-ins on the fixture's recording device. Surface ids, the target stack, the error
// state and several flags are globals, so each test starts from a reset set and hands the same
// back. The base class is set up first and torn down last, because the surfaces are released while
// its graphics state still stands.
class SurfaceBuiltins : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        Surface_ResetAll();
        Error_ResetState();
        LaunchedGameMode = true;  // a fatal report ends only the game
    }
    void TearDown() override {
        Surface_ReleaseAll();
        Surface_ResetAll();
        Error_ResetState();
        PendingRoom = kPendingNone;  // where a fatal report ended the game
        LaunchedGameMode = false;
        // Scripts can switch this flag off, and it would otherwise carry over into the next test.
        TextureSurfaceDepthEnabled = true;
        GraphicsTest::TearDown();
    }
};

TEST_F(SurfaceBuiltins, MissingAndFreedSurfacesAreReportedAndLeaveTheResult) {
    // Two kinds of missing id are tried below: one that was valid once and then freed, and 999,
    // which was never handed out. The live surface fills the other surface argument, so only the
    // id under test can cause the refusal.
    const int32_t freed = int32_t(CallReal(F_SurfaceCreate, {Real(8), Real(8)}));
    const int32_t live = int32_t(CallReal(F_SurfaceCreate, {Real(8), Real(8)}));
    Call(F_SurfaceFree, {Real(freed)});
    ASSERT_FALSE(Surface_Exists(freed));
    // One row per routine and surface argument; the two copy routines take two surfaces and so
    // appear twice.
    struct Case {
        const char* name;
        BuiltinRoutine routine;
        int argc;
        int idIndex;  // which argument names the missing surface; the rest name `live`
    };
    const Case kCases[] = {
        {"draw_surface", F_DrawSurface, 3, 0},
        {"draw_surface_ext", F_DrawSurfaceExt, 8, 0},
        {"draw_surface_stretched", F_DrawSurfaceStretched, 5, 0},
        {"draw_surface_stretched_ext", F_DrawSurfaceStretchedExt, 7, 0},
        {"draw_surface_part", F_DrawSurfacePart, 7, 0},
        {"draw_surface_part_ext", F_DrawSurfacePartExt, 11, 0},
        {"draw_surface_general", F_DrawSurfaceGeneral, 15, 0},
        {"draw_surface_tiled", F_DrawSurfaceTiled, 3, 0},
        {"draw_surface_tiled_ext", F_DrawSurfaceTiledExt, 7, 0},
        {"surface_save", F_SurfaceSave, 2, 0},
        {"surface_save_part", F_SurfaceSavePart, 6, 0},
        {"surface_getpixel", F_SurfaceGetpixel, 3, 0},
        {"surface_getpixel_ext", F_SurfaceGetpixelExt, 3, 0},
        {"surface_copy destination", F_SurfaceCopy, 4, 0},
        {"surface_copy source", F_SurfaceCopy, 4, 3},
        {"surface_copy_part destination", F_SurfaceCopyPart, 8, 0},
        {"surface_copy_part source", F_SurfaceCopyPart, 8, 3},
    };
    for (int32_t missing : {freed, 999}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(missing));
            std::vector<RValue> args(size_t(c.argc), Real(1));
            // The order of these writes matters, since the missing id goes in last and overwrites
            // whichever slot it belongs to. For the source row of surface_copy the arguments end
            // up as live, 1, 1, missing. In routines that take no second surface, argument 3 is
            // just a number.
            args[0] = Real(live);
            if (c.argc > 3) args[3] = Real(live);
            args[size_t(c.idIndex)] = Real(missing);
            // The count is taken before the call, so device work from creating the surfaces is not
            // held against the routine.
            const size_t drawn = Calls().size();
            RValue r = Call(c.routine, args);
            // A refused call leaves the result undefined instead of setting it to 0 or -1.
            EXPECT_EQ(r.Kind(), kKindUndefined);
            EXPECT_EQ(LastReport(), kMissing);
            EXPECT_EQ(Calls().size(), drawn) << "nothing reaches the device";
            // The copy routines must not leave a target bound when they refuse.
            EXPECT_EQ(Surface_StackDepth(), 0);
        }
    }
    // The queries answer without a report.
    EXPECT_EQ(CallReal(F_SurfaceExists, {Real(freed)}), 0);
    EXPECT_EQ(CallReal(F_SurfaceExists, {Real(live)}), 1);
    EXPECT_EQ(CallReal(F_SurfaceGetWidth, {Real(freed)}), -1);
    EXPECT_EQ(CallReal(F_SurfaceGetHeight, {Real(999)}), -1);
    RValue texture = Call(F_SurfaceGetTexture, {Real(freed)});
    EXPECT_EQ(texture.Kind(), kKindPtr);
    // A missing surface still gives a pointer-kind result, with -1 as its value, so callers have
    // to test the value and not the kind.
    EXPECT_EQ(texture.v64, -1);
    texture = Call(F_SurfaceGetTexture, {Real(live)});
    EXPECT_EQ(texture.v64, Surface_GetTexture(live));
    EXPECT_EQ(LastReport(), "");
}

TEST_F(SurfaceBuiltins, CreationAndResizeRefusals) {
    // This one refuses whatever its arguments are worth: the surface size is valid, and the result
    // is still -1.
    EXPECT_EQ(CallReal(F_SurfaceCreateExt, {Real(8), Real(8), Real(0)}), -1);
    EXPECT_EQ(LastReport(), "surface_create_ext() not supported");

    // Fatal, but the creation still runs once the report returns.
    const int32_t before = int32_t(CallReal(F_SurfaceCreate, {Real(4), Real(4)}));
    // Both zero-sized creations use up an id, before + 1 and before + 2, which is why the next
    // good one lands on before + 3.
    CallReal(F_SurfaceCreate, {Real(0), Real(10)});
    EXPECT_EQ(LastReport(), "Can't create a surface with either a width or height of 0");
    CallReal(F_SurfaceCreateSpecial, {Real(10), Real(0), Real(1)});
    EXPECT_EQ(LastReport(), "Can't create a surface with either a width or height of 0");
    EXPECT_EQ(CallReal(F_SurfaceCreate, {Real(4), Real(4)}), before + 3) << "each creation took an id";

    const int32_t s = int32_t(CallReal(F_SurfaceCreate, {Real(16), Real(16)}));
    struct Case {
        int32_t id, width, height;
        const char* message;
    };
    // Each side is checked on its own, for zero and for exceeding the limit. 8193 is the first
    // size refused, as 8192 is accepted further down.
    const Case kCases[] = {
        {s, 0, 10, "Invalid surface dimensions"},   {s, 10, 0, "Invalid surface dimensions"},
        {s, 9000, 10, "Invalid surface dimensions"}, {s, 10, 8193, "Invalid surface dimensions"},
        {999, 10, 10, "Surface does not exist"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        RValue r = Call(F_SurfaceResize, {Real(c.id), Real(c.width), Real(c.height)});
        EXPECT_EQ(r.Kind(), kKindUndefined) << "the result is set only on success";
        EXPECT_EQ(LastReport(), c.message);
    }
    // None of the refused resizes may have touched the surface, so it still has its first width.
    EXPECT_EQ(CallReal(F_SurfaceGetWidth, {Real(s)}), 16);
    // The accepted extremes in one call: the longest side allowed and the shortest.
    EXPECT_EQ(CallReal(F_SurfaceResize, {Real(s), Real(8192), Real(1)}), 1);
    EXPECT_EQ(CallReal(F_SurfaceGetWidth, {Real(s)}), 8192);
    EXPECT_EQ(CallReal(F_SurfaceGetHeight, {Real(s)}), 1);
    EXPECT_EQ(LastReport(), "");
}

TEST_F(SurfaceBuiltins, TheApplicationSurfaceResizesAtTheNextDrawPassAndCannotBeFreed) {
    ApplicationSurface.id = 0;  // the next id, as the room draw pass takes it first
    // Surface_ResetAll in SetUp makes the ids start again at 0. If this surface got another id,
    // the rest of the test would act on an ordinary surface, hence the assert.
    ASSERT_EQ(Surface_Create(320, 240, -1), 0);
    const RValue app = Real(ApplicationSurface.id);
    // The call answers 1 although nothing has been resized yet; the new size is only noted as
    // pending.
    EXPECT_EQ(CallReal(F_SurfaceResize, {app, Real(640), Real(360)}), 1);
    EXPECT_TRUE(ApplicationSurface.resizePending);
    EXPECT_EQ(ApplicationSurface.pendingWidth, 640);
    EXPECT_EQ(ApplicationSurface.pendingHeight, 360);
    EXPECT_EQ(CallReal(F_SurfaceGetWidth, {app}), 320) << "until the room draw pass resizes it";
    // The request to free it is ignored without a report, unlike the refusals for missing
    // surfaces.
    Call(F_SurfaceFree, {app});
    EXPECT_EQ(CallReal(F_SurfaceExists, {app}), 1);
    EXPECT_EQ(LastReport(), "");
}

TEST_F(SurfaceBuiltins, EverySetNeedsItsReset) {
    const RValue s = Real(Surface_Create(16, 16, -1));
    EXPECT_EQ(CallReal(F_SurfaceSetTarget, {s}), 1);
    EXPECT_EQ(CallReal(F_SurfaceSetTarget, {s}), 1) << "the bound surface again: a frame all the same";
    // Frames are counted per set, not per distinct surface, so two sets of the same surface need
    // two resets.
    EXPECT_EQ(Surface_StackDepth(), 2);
    EXPECT_EQ(Surface_BoundTarget(), int32_t(s.real));
    EXPECT_EQ(CallReal(F_SurfaceResetTarget), 1);
    // The first reset uncovers the earlier frame, which holds the same surface, so the bound
    // target looks unchanged.
    EXPECT_EQ(Surface_BoundTarget(), int32_t(s.real));
    EXPECT_EQ(CallReal(F_SurfaceResetTarget), 1);
    EXPECT_EQ(Surface_BoundTarget(), -1);
    EXPECT_EQ(CallReal(F_SurfaceResetTarget), 0) << "nothing left to reset";

    // A failed set must not push a frame, neither for a surface that does not exist nor for target
    // index 4 with a live one. Otherwise a script that checks the result and skips its reset would
    // leave the stack unbalanced.
    EXPECT_EQ(CallReal(F_SurfaceSetTarget, {Real(999)}), 0);
    EXPECT_EQ(CallReal(F_SurfaceSetTargetExt, {Real(4), s}), 0);
    EXPECT_EQ(Surface_StackDepth(), 0);

    // Freeing the bound surface resets the target first.
    EXPECT_EQ(CallReal(F_SurfaceSetTarget, {s}), 1);
    Call(F_SurfaceFree, {s});
    EXPECT_EQ(Surface_StackDepth(), 0);
    EXPECT_EQ(Surface_BoundTarget(), -1);
    // Failed sets and surplus resets answer 0 and make no report, so scripts have only the return
    // value to go by.
    EXPECT_EQ(LastReport(), "");
}

TEST_F(SurfaceBuiltins, DepthSurfacesStartEnabled) {
    EXPECT_EQ(CallReal(F_SurfaceGetDepthDisable), 0);
    // The script speaks of disabling while the global records enabling, so the two have opposite
    // values: passing 1 makes the flag false.
    Call(F_SurfaceDepthDisable, {Real(1)});
    EXPECT_EQ(CallReal(F_SurfaceGetDepthDisable), 1);
    EXPECT_FALSE(TextureSurfaceDepthEnabled);
    Call(F_SurfaceDepthDisable, {Real(0)});
    EXPECT_EQ(CallReal(F_SurfaceGetDepthDisable), 0);
}

// Runs the same built-ins on a real OpenGL device, so pixels can be read back. Saved files go to a
// temporary directory of the test's own, reached by pointing XDG_DATA_HOME at it and naming the
// game "game". That makes root/game the folder where pictures are written.
class SurfaceBuiltinsGl : public GlGraphicsTest {
protected:
    void SetUp() override {
        GlGraphicsTest::SetUp();
        // Leaving here keeps root empty, which is how TearDown knows that only the base class has
        // anything to undo.
        if (IsSkipped()) return;
        Surface_ResetAll();
        char pattern[] = "/tmp/m22surfaceXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        xdg.emplace("XDG_DATA_HOME", root.c_str());
        PlatformPaths_SetGameName("game");
    }
    void TearDown() override {
        if (root.empty()) return GlGraphicsTest::TearDown();
        // The surfaces go before the base class takes the graphics down, and the directory is
        // removed once the environment scope has ended.
        Surface_ReleaseAll();
        Surface_ResetAll();
        GlGraphicsTest::TearDown();
        xdg.reset();
        std::filesystem::remove_all(root);
    }

    // A surface cleared to one colour (0x00BBGGRR) and alpha.
    static int32_t Filled(int32_t width, int32_t height, uint32_t colour, float alpha) {
        const int32_t id = Surface_Create(width, height, -1);
        // The checks are EXPECT because GoogleTest's ASSERT macros return without a value and so
        // cannot be used in a function that returns an id. The set and reset are paired, leaving
        // the target stack as it was.
        EXPECT_TRUE(Surface_SetTarget(0, id));
        GR_Draw_ClearAlpha(colour, alpha);
        EXPECT_TRUE(Surface_ResetTarget());
        return id;
    }

    // The saved picture's pixels as 0xAARRGGBB, with its size.
    std::vector<uint32_t> ReadPng(const char* name, int32_t* width, int32_t* height) {
        std::ifstream in(root + "/game/" + name, std::ios::binary);
        EXPECT_TRUE(in) << name << " was not written";
        const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The decoder is emptied before loading and again afterwards. The pixels are copied into
        // the vector between the two, since the pointer refers to memory held by the decoder. If
        // decoding gives null, the vector stays empty.
        PNG_FreeDecoder();
        const uint32_t* pixels = PNG_LoadScaled(file.data(), file.size(), width, height, false);
        std::vector<uint32_t> out;
        if (pixels) out.assign(pixels, pixels + size_t(*width) * size_t(*height));
        PNG_FreeDecoder();
        return out;
    }

    std::string root;
    std::optional<EnvScope> xdg;
};

TEST_F(SurfaceBuiltinsGl, SavesPixelsAndCopiesRectangles) {
    if (IsSkipped()) return;
    ASSERT_TRUE(Start_Frame());
    const int32_t a = Filled(8, 4, 0x0000FF, 0.5f);  // red, half transparent
    const int32_t b = Filled(4, 4, 0x00FF00, 1.0f);  // opaque green
    // Two green pixels into a at (5, 2); the copy leaves the target stack as it found it.
    Call(F_SurfaceCopyPart, {Real(a), Real(5), Real(2), Real(b), Real(1), Real(1), Real(2), Real(1)});
    EXPECT_EQ(Surface_StackDepth(), 0);
    EXPECT_EQ(Surface_BoundTarget(), -1);

    const double halfRed = CallReal(F_SurfaceGetpixelExt, {Real(a), Real(0), Real(0)});
    const uint32_t alpha = uint32_t(halfRed) >> 24;
    // Half of 255 is 127.5, which a device may round to 127 or 128. The alpha actually read is
    // kept and used for the saved pictures below, so they are compared exactly.
    EXPECT_NEAR(double(alpha), 127.5, 1.0);
    EXPECT_EQ(uint32_t(halfRed) & 0xFFFFFFu, 0x0000FFu) << "0xAABBGGRR: red in the low byte";
    EXPECT_EQ(CallReal(F_SurfaceGetpixel, {Real(a), Real(0), Real(0)}), 255) << "no alpha";
    EXPECT_EQ(CallReal(F_SurfaceGetpixelExt, {Real(a), Real(5), Real(2)}), 4278255360.0) << "0xFF00FF00";
    // The column just left of the copied pixels is still half-transparent red, so the copy began
    // at column 5 exactly.
    EXPECT_EQ(CallReal(F_SurfaceGetpixelExt, {Real(a), Real(4), Real(2)}), halfRed);

    RValue name;
    // The name contains a folder that does not exist yet in the fresh directory, so saving has to
    // create it.
    RValue_InitString(&name, "shots/whole.png");
    Call(F_SurfaceSave, {Real(a), name});
    RValue_Free(&name);
    RValue_InitString(&name, "part.png");
    // Two columns and a row beyond the 8 x 4 surface.
    Call(F_SurfaceSavePart, {Real(a), name, Real(4), Real(2), Real(6), Real(3)});
    RValue_Free(&name);

    // surface_copy takes the whole source to the corner given.
    Call(F_SurfaceCopy, {Real(b), Real(2), Real(0), Real(a)});
    // The 8 x 4 source is placed at column 2 of a 4 x 4 surface, so only its first two columns
    // fit. Column 1 keeps its green and column 2 turns red.
    EXPECT_EQ(CallReal(F_SurfaceGetpixel, {Real(b), Real(1), Real(0)}), 0x00FF00);
    EXPECT_EQ(CallReal(F_SurfaceGetpixel, {Real(b), Real(2), Real(0)}), 0x0000FF);
    EXPECT_EQ(Surface_StackDepth(), 0);
    ASSERT_TRUE(End_Frame(false));

    int32_t w = 0, h = 0;
    std::vector<uint32_t> png = ReadPng("shots/whole.png", &w, &h);
    ASSERT_EQ(w, 8);
    ASSERT_EQ(h, 4);
    // The picture is read as 0xAARRGGBB, so red sits in the third byte here, whereas script
    // colours carry it in the lowest one.
    const uint32_t red = alpha << 24 | 0xFF0000u;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
            EXPECT_EQ(png[size_t(y * w + x)], y == 2 && (x == 5 || x == 6) ? 0xFF00FF00u : red)
                << "the alpha bytes as they stand on the surface";
        }

    png = ReadPng("part.png", &w, &h);
    ASSERT_EQ(w, 6);
    ASSERT_EQ(h, 3);
    // The rectangle covers columns 4 to 9 and rows 2 to 4, while the surface ends at column 7 and
    // row 3. The first row therefore holds red, the two green pixels from columns 5 and 6, red
    // again, and two pixels off the edge. The bottom row lies off the surface altogether.
    const std::vector<uint32_t> expected = {red, 0xFF00FF00u, 0xFF00FF00u, red, 0, 0,
                                            red, red,         red,         red, 0, 0,
                                            0,   0,           0,           0,   0, 0};
    EXPECT_EQ(png, expected) << "what lies off the surface is transparent black";
}

TEST_F(SurfaceBuiltinsGl, DrawsReadTheirRectanglesScalesAndColours) {
    if (IsSkipped()) return;
    // Without interpolation the scaled draws keep hard edges, so a probe beside a colour boundary
    // reads one pure colour.
    GR_SetInterpolation(false);
    ASSERT_TRUE(Start_Frame());
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
    // Red on the left half, green on the right.
    const int32_t s = Filled(4, 4, 0x0000FF, 1.0f), green = Filled(2, 4, 0x00FF00, 1.0f);
    // The 2 x 4 green surface lands at column 2, giving columns 0 and 1 red and 2 and 3 green. The
    // two colours let a probe tell which source column was drawn.
    Call(F_SurfaceCopy, {Real(s), Real(2), Real(0), Real(green)});
    const double white = 0xFFFFFF;
    Call(F_DrawSurface, {Real(s), Real(0), Real(0)});
    // Scaled twice in x from column 8, the surface covers columns 8 to 15 and changes colour
    // between 11 and 12.
    Call(F_DrawSurfaceExt, {Real(s), Real(8), Real(0), Real(2), Real(1), Real(0), Real(white), Real(1)});
    Call(F_DrawSurfaceStretched, {Real(s), Real(20), Real(0), Real(8), Real(2)});
    // 0x0000FF is red in script order. Multiplying by it keeps the red half and turns the green
    // half black.
    Call(F_DrawSurfaceStretchedExt, {Real(s), Real(32), Real(0), Real(8), Real(2), Real(0x0000FF), Real(1)});
    // Part rectangles are whole texels: 1.9 reads as column 1.
    Call(F_DrawSurfacePart, {Real(s), Real(1.9), Real(0), Real(2), Real(4), Real(0), Real(10)});
    // Starting at source column 2 takes green only, and the x scale of 2 spreads it over columns 8
    // to 11.
    Call(F_DrawSurfacePartExt, {Real(s), Real(2), Real(0), Real(2), Real(4), Real(8), Real(10), Real(2), Real(1),
                                Real(white), Real(1)});
    Call(F_DrawSurfaceGeneral, {Real(s), Real(0), Real(0), Real(4), Real(4), Real(20), Real(10), Real(1), Real(1),
                                Real(0), Real(white), Real(white), Real(white), Real(white), Real(1)});
    // Draws are batched, so they have to be pushed to the device before the back buffer is read.
    // The read itself comes before the frame ends.
    GraphicsFlush();
    std::vector<uint32_t> pixels(size_t(kSize) * kSize);
    ASSERT_TRUE(ActiveGpuDevice->ReadSurface(ActiveGpuDevice->GetBackBuffer(), 0, 0, kSize, kSize, pixels.data(),
                                             kSize * 4));
    ASSERT_TRUE(End_Frame(false));
    constexpr uint32_t kR = 0xFF0000, kG = 0x00FF00, kNone = 0;  // 0xRRGGBB as read back
    struct Probe {
        int x, y;
        uint32_t rgb;
    };
    // The probes sit on both sides of an edge where they can, so a draw that is off by one pixel
    // or one texel fails.
    const Probe kProbes[] = {
        {1, 1, kR},  {2, 1, kG},  {4, 1, kNone},               // draw_surface
        {11, 0, kR}, {12, 0, kG}, {15, 0, kG},  {16, 0, kNone}, // twice as wide
        {23, 1, kR}, {24, 1, kG}, {20, 2, kNone},               // stretched to 8 x 2
        {35, 1, kR}, {36, 1, kNone},                             // blended red: the green half goes dark
        {0, 10, kR}, {1, 10, kG}, {2, 10, kNone},               // part from column 1
        {8, 13, kG}, {11, 13, kG}, {12, 13, kNone},             // part of the green half, twice as wide
        {21, 11, kR}, {22, 11, kG},                              // general
    };
    for (const Probe& p : kProbes) {
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
        // Alpha is masked off, as only the colour is of interest here.
        EXPECT_EQ(pixels[size_t(p.y * kSize + p.x)] & 0xFFFFFFu, p.rgb);
    }
}

TEST_F(SurfaceBuiltinsGl, TiledDrawsCoverTheCurrentRoom) {
    if (IsSkipped()) return;
    // Tiling asks this hook for the room's size. 12 x 6 is much smaller than the target and no
    // multiple of the 4-pixel tile in height, so the last row of tiles is a partial fit.
    Surface_Hooks.roomSize = [](int32_t* width, int32_t* height) {
        *width = 12;
        *height = 6;
    };
    ASSERT_TRUE(Start_Frame());
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
    const int32_t green = Filled(4, 4, 0x00FF00, 1.0f);
    // With an offset of 1, tiles begin at columns -3, 1, 5 and 9, and at rows -3, 1 and 5.
    // Starting at the offset alone would leave column 0 and row 0 black.
    Call(F_DrawSurfaceTiled, {Real(green), Real(1), Real(1)});
    GraphicsFlush();
    std::vector<uint32_t> pixels(size_t(kSize) * kSize);
    ASSERT_TRUE(ActiveGpuDevice->ReadSurface(ActiveGpuDevice->GetBackBuffer(), 0, 0, kSize, kSize, pixels.data(),
                                             kSize * 4));
    ASSERT_TRUE(End_Frame(false));
    // The hooks are global, so the default set is put back before later tests can see this small
    // room.
    Surface_Hooks = SurfaceHooks{};
    auto at = [&](int x, int y) { return pixels[size_t(y * kSize + x)] & 0xFFFFFFu; };
    // Tiles start at the offset and repeat to both sides until the room is covered.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x) EXPECT_EQ(at(x, y), 0x00FF00u) << x << ", " << y;
    // The last tiles end at column 12 and row 8, so this point is well clear of them and must
    // still show the black clear colour.
    EXPECT_EQ(at(20, 20), 0u) << "nothing beyond the room's last tile";
}

}  // namespace
