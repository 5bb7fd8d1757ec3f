// tests/graphics/gr_d3d_frame_test.cpp: the device's start-up presentation, the frame around the
// draws, vertical-blank pacing, and resets after a display change.
#include <algorithm>

#include "graphics/gr_services.h"
#include "host/system/system.h"
#include "tests/graphics/graphics_fixture.h"

namespace {
using Frame = GraphicsTest;

TEST_F(Frame, AFrameBeginsIsClearedAndIsPresented) {
    GR_D3D_Clear(0xFF, 1.0f, 0, 7);  // before the frame: nothing
    EXPECT_TRUE(Start_Frame());
    EXPECT_TRUE(Start_Frame());              // already inside: no second begin
    GR_D3D_Clear(0x80FF0000, 1.0f, 0, 1);  // engine blue, alpha 0x80
    GR_D3D_Clear(0x00FF00, 1.0f, 0, 0);    // nothing to clear
    GR_D3D_Clear(0x00FF00, 1.0f, 0, 6);
    EXPECT_TRUE(End_Frame(true));
    GR_D3D_Clear(0xFF, 1.0f, 0, 7);  // after the frame: nothing
    EXPECT_EQ(Calls(), (std::vector<std::string>{"BeginScene", "Clear 1 800000ff 1 0", "Clear 6 0000ff00 1 0",
                                                 "EndScene", "Present"}));
    EXPECT_FALSE(GraphicsFrame.firstShow);

    Calls().clear();
    Start_Frame();
    EXPECT_TRUE(End_Frame(false));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"BeginScene", "EndScene"}));

    GR_Shutdown();
    EXPECT_EQ(ActiveGpuDevice, nullptr);
    EXPECT_FALSE(Start_Frame());
    EXPECT_FALSE(End_Frame(true));
}

TEST_F(Frame, StartUpChoosesThePresentationFromTheOptions) {
    struct Case {
        const char* what;
        uint32_t infoFlags;
        bool alternateSync;
        // expected
        bool deviceVsync;
        uint32_t interval, swapEffect;
        int backBuffers, width, height;
    };
    const Case cases[] = {
        {"no sync", 0, false, false, kPresentIntervalImmediate, kSwapEffectCopy, 1, 320, 200},
        {"vertical sync", kInfoVsync, false, true, kPresentIntervalDefault, kSwapEffectCopy, 1, 320, 200},
        {"alternate sync alone waits for the blank", 0, true, true, kPresentIntervalDefault, kSwapEffectFlipEx, 2,
         320, 200},
        {"full screen takes the desktop size", kInfoFullScreen | kInfoVsync, false, true, kPresentIntervalDefault,
         kSwapEffectCopy, 1, 640, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GR_Shutdown();
        GraphicsDevice.alternateSync = c.alternateSync;
        ASSERT_TRUE(GR_D3D_Init(nullptr, 320, 200, c.infoFlags));
        const GpuPresentParams device = ActiveGpuDevice->GetPresentParams();
        EXPECT_EQ(device.vsync, c.deviceVsync);
        EXPECT_EQ(device.width, c.width);
        EXPECT_EQ(device.height, c.height);
        EXPECT_EQ(GraphicsDevice.present.presentationInterval, c.interval);
        EXPECT_EQ(GraphicsDevice.present.swapEffect, c.swapEffect);
        EXPECT_EQ(GraphicsDevice.present.backBufferCount, c.backBuffers);
        EXPECT_EQ(GraphicsDevice.backBufferWidth, c.width);
        EXPECT_EQ(GraphicsView.viewportWidth, c.width);
    }
    EXPECT_NE(ConsoleText().find("Selected Resolution: 640x480\n"), std::string::npos);
}

TEST_F(Frame, ResetAppliesTheRequestedSizeAndSendsEveryStateAgain) {
    RenderStateManager::SetRenderState(kRsCullMode, 1);
    RenderStateManager::SetSamplerState(4, kSsAddressV, 1);
    RenderStateManager::Flush();
    Calls().clear();

    Window_State.requestedWidth = 320;
    Window_State.requestedHeight = 200;
    ASSERT_TRUE(GR_D3D_ResetDevice());
    const std::vector<std::string>& calls = Calls();
    const auto at = [&calls](const std::string& line) { return std::find(calls.begin(), calls.end(), line) - calls.begin(); };
    const auto reset = at("Reset 320 200 0 0");
    ASSERT_LT(reset, std::ssize(calls));
    // After the reset the device may hold its own defaults: the cache sends all it wants again.
    EXPECT_GT(at("SetRenderState 22 2"), reset);
    EXPECT_GT(at("SetSamplerState 4 2 3"), reset);
    EXPECT_GT(at("SetRenderState 143 1"), reset);
    EXPECT_GT(at("SetViewport 0 0 320 200 0 1"), reset);
    int width, height;
    GR_GetDisplaySize(&width, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
    EXPECT_EQ(GraphicsDevice.backBufferWidth, 320);
    EXPECT_EQ(Window_State.windowWidth, 320);
    EXPECT_EQ(Window_State.requestedWidth, -1);
    EXPECT_EQ(RenderStateManager::GetRenderState(kRsCullMode), 1u);
}

TEST_F(Frame, ResetTakesOnlySupportedAntialiasingAndFallsBackWhenRefused) {
    GraphicsDevice.requestedAntialias = 4;
    ASSERT_TRUE(GR_D3D_ApplyDisplayState());
    EXPECT_EQ(CallsStartingWith("Reset"), std::vector<std::string>{"Reset 640 480 0 4"});

    Calls().clear();
    GraphicsDevice.requestedAntialias = 8;  // the null device offers 2 and 4
    ASSERT_TRUE(GR_D3D_ApplyDisplayState());
    EXPECT_EQ(CallsStartingWith("Reset"), std::vector<std::string>{"Reset 640 480 0 0"});
    EXPECT_EQ(GraphicsDevice.requestedAntialias, 0);

    // A size the device refuses: three tries, then failure, with the fallbacks remembered.
    Calls().clear();
    Window_State.requestedWidth = Window_State.requestedHeight = 0;
    EXPECT_FALSE(GR_D3D_ApplyDisplayState());
    EXPECT_EQ(CallsStartingWith("Reset").size(), 2u);
    EXPECT_EQ(GraphicsDevice.savedSwapEffect, kSwapEffectDiscard);
    EXPECT_NE(ConsoleText().find("Reset() Failed: 8876086C\n"), std::string::npos);
    EXPECT_NE(ConsoleText().find("Change SWAP+Multisample type effect, try Reset() again\n"), std::string::npos);
}

class FullScreenFrame : public GraphicsTest {
protected:
    uint32_t InfoFlags() const override { return kInfoFullScreen; }
};

TEST_F(FullScreenFrame, AModalWindowLeavesFullScreenAndKeepsTheFrameOpen) {
    EXPECT_TRUE(Window_State.fullScreen);
    EXPECT_FALSE(GraphicsDevice.present.windowed);
    Start_Frame();
    Calls().clear();
    GR_D3D_ShowWindowAndReset();
    EXPECT_FALSE(Window_State.fullScreen);
    EXPECT_TRUE(GraphicsDevice.present.windowed);
    EXPECT_EQ(GraphicsFrame.depth, 1);
    ASSERT_FALSE(Calls().empty());
    EXPECT_EQ(Calls().front(), "EndScene");
    EXPECT_EQ(CallsStartingWith("Reset"), std::vector<std::string>{"Reset 640 480 0 0"});
    EXPECT_EQ(Calls().back(), "BeginScene");
    EXPECT_TRUE(CallsStartingWith("Present").empty());

    Calls().clear();
    GR_D3D_ShowWindowAndReset();  // windowed already: nothing
    EXPECT_TRUE(Calls().empty());
}

TEST(VBlankPacing, WaitsForMostOfTheFrameAndKeepsTheErrorWithinAPeriod) {
    EXPECT_NEAR(VBlankPacing_Period(0, false), 16666.666, 1e-3);
    EXPECT_DOUBLE_EQ(VBlankPacing_Period(50, false), 20000.0);
    EXPECT_NEAR(VBlankPacing_Period(60, true), 8333.333, 1e-3);

    const double period = VBlankPacing_Period(60, false);
    const int64_t frameTime = 1000000 / 60;
    struct Step {
        int64_t beginAt, wait, endAt, error;
    };
    // Each begin's wait is frame time - 0.9 periods - elapsed + error; each end moves the error by
    // frame time less the time since the previous end.
    const Step steps[] = {
        {1000, 1666, 2666, 0},           // first: no previous stamp, the error stays 0
        {12666, 0, 12666, 6666},         // a long wait is never negative
        {12766, 8232, 20998, 15000},     // a fast frame pays back the error
        {21098, 16566, 37664, 15000},
        {40000000, 0, 40000000, -16666}, // a stall is remembered for one period only
        {40000100, 0, 40000100, -100},   // elapsed less error reaches the frame time: no wait
    };
    VBlankPacing pacing;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.beginAt);
        EXPECT_EQ(VBlankPacing_Begin(&pacing, s.beginAt, frameTime, period), s.wait);
        VBlankPacing_End(&pacing, s.endAt, frameTime, period);
        EXPECT_EQ(pacing.lastStamp, s.endAt);
        EXPECT_EQ(pacing.error, s.error);
    }
}

// A clock whose sleeps only move it on.
int64_t FakeNow = 0;
// Every read moves the clock on by 1 µs, so a wait that spins on the clock ends.
int64_t FakeRead() { return FakeNow++; }
void FakeSleep(int64_t microseconds) {
    if (microseconds <= 0) return;
    FakeNow += microseconds;
}

TEST_F(Frame, PacingRunsOnlyWithAlternateAndVerticalSync) {
    SystemClock_SetSource(FakeRead, FakeSleep);
    struct Case {
        const char* what;
        bool alternateSync, vsync;
        int resetPending;
        int64_t waited;  // at least this long; 0: no wait at all
    };
    const Case cases[] = {
        {"both on", true, true, 0, 1666},
        {"vertical sync off", true, false, 0, 0},
        {"alternate sync off", false, true, 0, 0},
        {"a reset is due this frame", true, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GraphicsDevice.alternateSync = c.alternateSync;
        GraphicsDevice.vsync = c.vsync;
        GraphicsDevice.resetPending = c.resetPending;
        GraphicsFrame.pacing = VBlankPacing{};
        Start_Frame();
        const int64_t before = FakeNow;
        End_Frame(true);
        const int64_t waited = FakeNow - before;
        if (c.waited > 0) {
            EXPECT_GE(waited, c.waited);
        } else {
            EXPECT_LT(waited, 100);  // clock reads only
        }
    }
    SystemClock_SetSource(nullptr, nullptr);
}
}  // namespace
