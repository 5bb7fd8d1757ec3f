// tests/graphics/graphics_fixture.h: a graphics device started the way the game starts it, on a
// recording device over the null device, so tests read what reached the device.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/runner_settings.h"
#include "graphics/gr_d3d.h"
#include "graphics/gr_d3d_pending.h"
#include "graphics/render_state.h"
#include "host/gpu/recording_device.h"
#include "runner/main_window.h"

// The graphics module's device, frame and view state and the window's, as before start-up.
inline void GraphicsTest_ResetState() {
    RunnerHeadless = true;
    GraphicsDevice = GraphicsDeviceData{};
    GraphicsFrame = GraphicsFrameData{};
    GraphicsView = GraphicsViewData{};
    Window_State = WindowStateData{};
}

class GraphicsTest : public ::testing::Test {
protected:
    // Info flags of the game; 0: windowed, no vertical sync.
    virtual uint32_t InfoFlags() const { return 0; }
    virtual void BeforeInit() {}

    void SetUp() override {
        GraphicsTest_ResetState();
        GR_D3D_DeviceFactory = [](const GpuDeviceParams& params) {
            return GpuDevice_CreateRecording(GpuDevice_CreateNull(params, nullptr));
        };
        // One file per test process: CTest runs the tests side by side.
        logPath = ::testing::TempDir() + "graphics_output_" + std::to_string(getpid()) + ".txt";
        std::remove(logPath.c_str());
        Console_SetLogFile(TConsole::kOutputLog, logPath.c_str());
        BeforeInit();
        ASSERT_TRUE(GR_D3D_Init(nullptr, 640, 480, InfoFlags()));
        RenderStateManager::Flush();  // the start-up's fog range is still waiting for a draw
        Calls().clear();
    }

    void TearDown() override {
        GR_Shutdown();
        GR_D3D_DeviceFactory = nullptr;
        Console_SetLogFile(TConsole::kOutputLog, nullptr);
        std::remove(logPath.c_str());
    }

    std::vector<std::string>& Calls() { return *GpuRecording_Calls(ActiveGpuDevice); }
    CGpuDevice* Inner() { return GpuRecording_Inner(ActiveGpuDevice); }

    // Recorded lines that start with the prefix, in order.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) {
        std::vector<std::string> found;
        for (const std::string& line : Calls())
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }

    // What the output console printed since SetUp.
    std::string ConsoleText() const {
        std::ifstream in(logPath);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string logPath;
};

// The graphics module started on the OpenGL back end under SDL's offscreen driver, with a
// kSize x kSize back buffer; skips where no context can be made.
class GlGraphicsTest : public ::testing::Test {
protected:
    static constexpr int kSize = 64;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        GraphicsTest_ResetState();
        GR_D3D_DeviceFactory = [](const GpuDeviceParams& params) {
            std::string whyNot;
            return GpuDevice_CreateOpenGL(params, &whyNot);
        };
        if (!GR_D3D_Init(nullptr, kSize, kSize, 0)) GTEST_SKIP() << "no OpenGL context can be made here";
    }
    void TearDown() override {
        GR_Shutdown();
        GR_D3D_DeviceFactory = nullptr;
    }
};
