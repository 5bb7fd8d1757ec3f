// tests/graphics/debug_overlay_golden_test.cpp: the timing overlay drawn at a frame's end on the OpenGL
// device (SDL's offscreen driver) into a 256 x 256 back buffer, with markers timed by a fake clock,
// compared with committed images; and the frame's own state is as the game left it afterwards.
// ENGINE_UPDATE_GOLDEN=1 rewrites the images.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/frame_hooks.h"
#include "core/runner_globals.h"
#include "graphics/builtin_images.h"
#include "graphics/debug_overlay.h"
#include "graphics/gr_d3d.h"
#include "graphics/render_state.h"
#include "graphics/texture_page.h"
#include "graphics/window_state.h"
#include "tests/graphics/golden_image.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/runner/fake_clock.h"

namespace {

constexpr int kSide = 256;

class OverlayGolden : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        GraphicsTest_ResetState();
        GR_D3D_DeviceFactory = [](const GpuDeviceParams& params) {
            std::string whyNot;
            return GpuDevice_CreateOpenGL(params, &whyNot);
        };
        Textures_SetBuiltinImages(BuiltinImages_Table());
        if (!GR_D3D_Init(nullptr, kSide, kSide, 0)) GTEST_SKIP() << "no OpenGL context can be made here";
        Window_State.windowWidth = Window_State.windowHeight = kSide;
        DebugOverlay = DebugOverlayData{};
        TimingMarkers_Init();
        fake_clock::ReadTick = 0;
        fake_clock::Now = 1000;
    }
    void TearDown() override {
        DebugOverlay_Flags = 0;
        DebugOverlay_Hooks = DebugOverlayHooks{};
        GR_Shutdown();
        GR_D3D_DeviceFactory = nullptr;
        Window_State = WindowStateData{};
    }

    // One frame: the step's markers at fixed times, then the overlay at the frame's end (1/30 s).
    std::vector<uint32_t> DrawFrame() {
        EXPECT_TRUE(Start_Frame());
        GR_D3D_Clear(0xFF404040u, 1.0f, 0, 7);
        fake_clock::Now += 2000;
        DebugOverlay_PushMarker(0xFF00FF00u, "IO&Vexo");  // green
        fake_clock::Now += 4000;
        DebugOverlay_PopMarker();
        DebugOverlay_PushMarker(0xFFFF0000u, "Update");  // blue in engine order
        fake_clock::Now += 12000;
        DebugOverlay_PushMarker(0xFF00FFFFu, "Text");  // yellow, nested
        fake_clock::Now += 3000;
        DebugOverlay_PopMarker();
        DebugOverlay_PopMarker();
        DebugOverlay_PushMarker(0xFF0000FFu, "Draw");  // red
        fake_clock::Now += 10000;
        DebugOverlay_PopMarker();
        fake_clock::Now = 1000 + 33333;
        before = GraphicsView.matrices[kMatrixProjection];
        cullBefore = RenderStateManager::GetRenderState(kRsCullMode);
        EXPECT_TRUE(End_Frame(false));
        return GoldenImage_ReadBackBuffer(kSide);
    }

    fake_clock::Scope clock;
    Matrix4x4 before;
    uint32_t cullBefore = 0;
};

TEST_F(OverlayGolden, TimingBarsAndTheFrameRateLine) {
    DebugOverlay_Flags = kOverlayTimingBars;
    const std::vector<uint32_t> pixels = DrawFrame();
    GoldenImage_Compare("overlay_timing_bars.png", kSide, pixels, std::vector<bool>(kSide * kSide, false));
    // "Total" spans half the scale, so half the width; below the text the game's picture is untouched.
    EXPECT_EQ(RunnerGlobals.fpsReal, float(1000000.0 / 33333.0));
    EXPECT_EQ(DebugOverlay.fps, 30);
    for (int y = 40; y < kSide; y += 37)
        for (int x = 0; x < kSide; x += 29) EXPECT_TRUE(PixelNear(pixels[size_t(y * kSide + x)], 0xFF404040u, 0)) << x << "," << y;
    EXPECT_EQ(std::memcmp(&before, &GraphicsView.matrices[kMatrixProjection], sizeof before), 0);
    EXPECT_EQ(RenderStateManager::GetRenderState(kRsCullMode), cullBefore);
}

TEST_F(OverlayGolden, ThePanelWithItsToggles) {
    DebugOverlay_Flags = kOverlayPanel | kOverlayPanelToggles | kOverlayTimingBars;
    DebugOverlay_Hooks.drawPanels = [] { DebugOverlay_DrawPanel("Game : dishes v1.2", true); };
    const std::vector<uint32_t> pixels = DrawFrame();
    GoldenImage_Compare("overlay_panel.png", kSide, pixels, std::vector<bool>(kSide * kSide, false));
    EXPECT_TRUE(PixelNear(pixels[size_t(150 * kSide + 10)], 0xFF404040u, 0));
}

TEST_F(OverlayGolden, NothingIsDrawnWithTheFlagsOff) {
    const std::vector<uint32_t> pixels = DrawFrame();
    for (uint32_t p : pixels) ASSERT_TRUE(PixelNear(p, 0xFF404040u, 0));
    // The frame rates are measured all the same.
    EXPECT_EQ(DebugOverlay.presentedFrames, 1);
    EXPECT_GT(RunnerGlobals.fpsReal, 29.0f);
}

}  // namespace
