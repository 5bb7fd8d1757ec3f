// tests/runner/skeleton_instance_draw_test.cpp: an instance showing a skeleton sprite, drawn by the room draw pass on
// the OpenGL device through the hooks the runner fills: its own state posed at its image index, the animation
// events raised on it once, and the pixels, flipped or not.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "resources/sprites/skeleton_sprite.h"
#include "runner/runner_hooks.h"
#include "tests/resources/sprites/skeleton_block.h"
#include "tests/room/gl_room_fixture.h"

namespace {

using namespace room_test;
using namespace skeleton_test;

constexpr int32_t kAnimationUpdate = 11, kAnimationEvent = 12;

class SkeletonInstanceDraw : public GlRoomFixture {
protected:
    void SetUp() override {
        GlRoomFixture::SetUp();
        if (!started) return;
        Runner_InstallHooks();
        sprites = std::make_unique<SpriteContainer>(GameWithSkeleton(SkeletonBlock()));
        ASSERT_TRUE(sprites->Load());
        GameData_SetBlock(nullptr, 0);
        LogAs(kAnimationUpdate, "update");
        LogAs(kAnimationEvent, "event");
    }
    void TearDown() override {
        Skeleton_Hooks = SkeletonHooks{};
        GlRoomFixture::TearDown();
    }
    std::unique_ptr<SpriteContainer> sprites;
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
