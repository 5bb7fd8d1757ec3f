// tests/room/gl_room_fixture.h: the room fixture on the OpenGL device (SDL's offscreen driver) with a 64 x 64 window,
// and one frame of the room draw pass read back from it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/surface.h"
#include "graphics/surface_builtins.h"
#include "graphics/window_state.h"
#include "resources/background_table.h"
#include "resources/sprites/sprite_table.h"
#include "room/room_draw.h"
#include "room/views.h"
#include "tests/graphics/golden_image.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/room/room_fixture.h"

namespace room_test {

constexpr int kSize = 64;
constexpr uint32_t kWindowBlue = 0xFFFF0000u;  // window colour 0xAABBGGRR

class GlRoomFixture : public RoomFixture {
protected:
    void SetUp() override {
        RoomFixture::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        GraphicsTest_ResetState();
        RunnerHeadless = false;  // a headless run would end at the room start
        Surface_ResetAll();
        GuiSettings = GuiSettingsData{};
        GR_D3D_DeviceFactory = [](const GpuDeviceParams& params) {
            std::string whyNot;
            return GpuDevice_CreateOpenGL(params, &whyNot);
        };
        if (!GR_D3D_Init(nullptr, kSize, kSize, 0)) GTEST_SKIP() << "no OpenGL context can be made here";
        started = true;
        Window_State.colour = kWindowBlue;
    }
    void TearDown() override {
        if (started) {
            Surface_ReleaseAll();
            GR_Shutdown();
        }
        GR_D3D_DeviceFactory = nullptr;
        Surface_ResetAll();
        Sprite_ResetTable();
        Window_State = WindowStateData{};
        Background_DeleteAll();
        RoomFixture::TearDown();
    }
    std::vector<uint32_t> DrawFrame() {
        EXPECT_TRUE(Start_Frame());
        GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
        DrawRoom();
        GraphicsFlush();
        std::vector<uint32_t> pixels = GoldenImage_ReadBackBuffer(kSize);
        EXPECT_TRUE(End_Frame(false));
        return pixels;
    }
    bool started = false;
};

}  // namespace room_test
