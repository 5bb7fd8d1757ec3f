// tests/runner/skeleton_instance_draw_test.cpp: an instance showing a skeleton sprite, drawn by the room draw pass on
// the OpenGL device through the hooks the runner fills: its own state posed at its image index, the animation
// events raised on it once, and the pixels, flipped or not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "graphics/surface.h"
#include "graphics/window_state.h"
#include "resources/skeleton_sprite.h"
#include "room/room_draw.h"
#include "runner/runner_hooks.h"
#include "tests/graphics/golden_image.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/resources/skeleton_block.h"
#include "tests/room/room_fixture.h"

namespace {

using namespace room_test;
using namespace skeleton_test;

constexpr int kSize = 64;
constexpr int32_t kAnimationUpdate = 11, kAnimationEvent = 12;

class SkeletonInstanceDraw : public RoomFixture {
protected:
    void SetUp() override {
        RoomFixture::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        GraphicsTest_ResetState();
        RunnerHeadless = false;  // a headless run would end at the room start
        Surface_ResetAll();
        GR_D3D_DeviceFactory = [](const GpuDeviceParams& params) {
            std::string whyNot;
            return GpuDevice_CreateOpenGL(params, &whyNot);
        };
        if (!GR_D3D_Init(nullptr, kSize, kSize, 0)) GTEST_SKIP() << "no OpenGL context can be made here";
        started = true;
        Runner_InstallHooks();
        sprites = std::make_unique<Container>(GameWithSkeleton(SkeletonBlock()));
        ASSERT_TRUE(sprites->Load());
        GameData_SetBlock(nullptr, 0);
        LogAs(kAnimationUpdate, "update");
        LogAs(kAnimationEvent, "event");
    }
    void TearDown() override {
        if (started) {
            Room_Free();
            Surface_ReleaseAll();
            GR_Shutdown();
        }
        Skeleton_Hooks = SkeletonHooks{};
        GR_D3D_DeviceFactory = nullptr;
        Surface_ResetAll();
        Sprite_ResetTable();
        Window_State = WindowStateData{};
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
    std::unique_ptr<Container> sprites;
};

TEST_F(SkeletonInstanceDraw, TheDrawPassPosesTheInstancesOwnStateAtItsImageIndex) {
    FormObject o;
    o.name = "dancer";
    o.sprite = 0;
    o.events = {{kEventOther, 58, kAnimationUpdate}, {kEventOther, 59, kAnimationEvent}};
    FormRoom r = Room("rm", {Placed(100001, 0, 32, 32)});
    r.width = r.height = kSize;
    Load(Game({o}, {r}, {0}));
    Game_Restart();
    ASSERT_NE(CurrentRoom, nullptr);
    CurrentRoom->clearDisplayBuffer = true;
    ApplicationSurface.width = ApplicationSurface.height = kSize;
    CInstance* dancer = CurrentRoom->active.head;
    ASSERT_NE(dancer, nullptr);
    Log.clear();

    // Frame 0 of "wave": the red body centred on the instance, the half-transparent blue hat 30 to the right;
    // mirrored at the same frame, the hat is 30 to the left.
    const struct {
        float xScale;
        int hatX, emptyX;
    } placements[] = {{1, 58, 4}, {-1, 4, 58}};
    for (const auto& p : placements) {
        SCOPED_TRACE(testing::Message() << "x scale " << p.xScale);
        dancer->image_xscale = p.xScale;
        dancer->image_index = 0;
        const std::vector<uint32_t> pixels = DrawFrame();
        auto at = [&](int x, int y) { return pixels[size_t(y * kSize + x)]; };
        EXPECT_TRUE(PixelNear(at(32, 32), 0xFFFF0000u, 2));
        EXPECT_TRUE(PixelNear(at(p.hatX, 32) | 0xFF000000u, 0xFF000080u, 3));
        EXPECT_TRUE(PixelNear(at(p.emptyX, 32) | 0xFF000000u, 0xFF000000u, 0));
    }
    const CSkeletonSprite* state = dancer->GetSkeletonInstance();
    ASSERT_NE(state, nullptr);

    // "step" is keyed at half a second: frame 15 at the room's 30 frames a second.
    for (float index : {10.0f, 20.0f, 20.0f}) {
        dancer->image_index = index;
        DrawFrame();
        EXPECT_EQ(state->frame, int32_t(index));
    }
    EXPECT_EQ(dancer->GetSkeletonInstance(), state) << "the state stays the instance's own";
    const std::vector<std::string> expected = {"update:100001", "update:100001", "update:100001",
                                               "event:100001",  "update:100001", "update:100001"};
    EXPECT_EQ(Log, expected);
}

}  // namespace
