// tests/resources/sprites/skeleton_sprite_test.cpp: skeleton sprites over our own skeleton: the chunk block with its scrambled
// texts, the frame clock, flips, events through the hooks, collisions as a table, and a posed skeleton drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/draw_colour.h"
#include "graphics/texture_slots.h"
#include "graphics/vertex_batch.h"
#include "host/skeleton/skeleton.h"
#include "resources/game_data.h"
#include "resources/sprites/skeleton_sprite.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"
#include "tests/fixtures/image_fixtures.h"
#include "tests/fixtures/skeleton_fixture.h"
#include "tests/resources/sprites/skeleton_block.h"
#include "tests/graphics/golden_image.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using namespace skeleton_test;

// Runs skeleton sprites from the chunk block to a posed, colliding and drawn skeleton. The fixture
// loads a game with a single skeleton sprite and keeps its shared data; each test then makes its
// own CSkeletonSprite over that data, which holds the animation tracks, skin and attachments of
// one user. Pose moves this state to an engine frame and fires the hooks, and the collision calls
// take the same frame, position, scale and angle. The golden test draws straight from the shared
// data instead.
class SkeletonSprite : public ::testing::Test {
protected:
    void SetUp() override {
        container = std::make_unique<SpriteContainer>(GameWithSkeleton(SkeletonBlock()));
        ASSERT_TRUE(container->Load());
        data = Sprite_Get(0)->skeletonData;
        ASSERT_NE(data, nullptr);
        ASSERT_TRUE(data->IsValid());
    }
    void TearDown() override {
        // The hooks are global, so the ones a test has set are dropped before the next test poses
        // anything.
        Skeleton_Hooks = SkeletonHooks{};
        Sprite_ResetTable();
        GameData_SetBlock(nullptr, 0);
        GR_Texture_FreeAll();
    }
    std::unique_ptr<SpriteContainer> container;
    CSkeletonSpriteData* data = nullptr;
};

TEST_F(SkeletonSprite, TheChunkBlockLoadsAndItsStateStartsOnTheFirstAnimation) {
    const CSprite& sprite = *Sprite_Get(0);
    EXPECT_EQ(sprite.frameCount, kSkeletonFrameCount);
    EXPECT_EQ(data->atlas->pages[0]->width, 64);
    CSkeletonSprite s(data);
    EXPECT_STREQ(s.GetAnimationName(0), "wave");
    EXPECT_STREQ(s.GetSkinName(), "default");
    EXPECT_STREQ(s.GetAttachmentName("hat"), "hat");
    // Frames are seconds times the skeleton's rate of 30: the one-second wave has 30 and this one
    // has 60. An unknown animation gives 0.
    EXPECT_EQ(s.GetAnimationFrames("slide"), 60);
    EXPECT_FLOAT_EQ(s.GetAnimationDuration("wave"), 1.0f);
    EXPECT_EQ(s.GetAnimationFrames("nothing"), 0);
    EXPECT_STREQ(s.GetAnimationName(2), "");
    // Tracks are independent, and one that was never set reads as an empty name.
    s.SetAnimation("slide", 2);
    EXPECT_STREQ(s.GetAnimationName(2), "slide");
    EXPECT_STREQ(s.GetAnimationName(0), "wave");  // track 0 untouched
    s.SetSkin("red");
    EXPECT_STREQ(s.GetSkinName(), "red");
    s.SetAttachment("hat", "hat2", false);
    EXPECT_STREQ(s.GetAttachmentName("hat"), "hat2");
    // A null attachment name empties the slot.
    s.SetAttachment("hat", nullptr, false);
    EXPECT_STREQ(s.GetAttachmentName("hat"), "");
    // The lookup does not depend on what is attached: the slot was emptied just above. An unknown
    // name gives null, whereas an empty slot's name reads as an empty text.
    EXPECT_STREQ(s.FindAttachment("hat", "hat2"), "hat2");
    EXPECT_EQ(s.FindAttachment("hat", "cap"), nullptr);

    // Another seed reads other texts: the data is refused, the sprite stays a skeleton sprite.
    SkeletonTextSeed = uint8_t(SkeletonTextSeed + 1);
    SpriteContainer other(GameWithSkeleton(SkeletonBlock()));
    // The texts were scrambled while the block was built, so the seed goes back before Load, which
    // then unscrambles them with the usual one.
    SkeletonTextSeed = uint8_t(SkeletonTextSeed - 1);
    ASSERT_TRUE(other.Load());
    EXPECT_FALSE(Sprite_Get(0)->skeletonData->IsValid());
    // A block whose lengths pass the chunk's end refuses the chunk.
    std::vector<uint8_t> cut = SkeletonBlock();
    // The cut falls inside the page picture at the end, while the length words in the header still
    // give the full sizes.
    cut.resize(cut.size() - 40);
    SpriteContainer shortBlock(GameWithSkeleton(cut));
    EXPECT_FALSE(shortBlock.Load());
}

TEST_F(SkeletonSprite, EngineFramesDriveTheAnimationByTheFrameRate) {
    CSkeletonSprite s(data);
    // A reference to the live bone, so it shows the result of every later pose.
    const SkBone& arm = s.skeleton->bones[1];
    // The first pose sets the frame from which the next one measures its step.
    s.Pose(0, 0, 0, 1, 1, 0, nullptr);
    s.Pose(15, 0, 0, 1, 1, 0, nullptr);  // 0.5 s at 30 frames a second
    // The wave turns the arm 6 degrees a frame up to 90 at frame 15, and has it back near 0 by
    // frame 30.
    EXPECT_NEAR(arm.rotation, 90, 1e-3);
    EXPECT_EQ(s.GetTrackFrame(0), 15);
    s.Pose(10, 0, 0, 1, 1, 0, nullptr);  // steps back by 5 frames (single-precision time: 10 or just below)
    EXPECT_NEAR(s.GetTrackFrame(0), 10, 1);
    EXPECT_NEAR(arm.rotation, 60, 1e-2);
    s.Pose(29, 0, 0, 1, 1, 0, nullptr);
    s.Pose(30, 0, 0, 1, 1, 0, nullptr);  // from the last frame to frame 0 is one frame on
    // The track's own time runs on to the end of the animation and does not jump back to 0.
    EXPECT_NEAR(s.state->Current(0)->time, 1.0f, 1e-4);
    EXPECT_NEAR(arm.rotation, 0, 0.05);
    // The same pose again changes nothing.
    s.skeleton->bones[1].rotation = 33;
    s.Pose(30, 0, 0, 1, 1, 0, nullptr);
    EXPECT_EQ(arm.rotation, 33);
    // A negative x scale flips; the root scale stays positive.
    s.Pose(30, 0, 0, -2, 1, 0, nullptr);
    EXPECT_TRUE(s.skeleton->flipX);
    EXPECT_EQ(s.skeleton->bones[0].scaleX, 2);
    // Setting a track frame marks the state for a new pose.
    s.SetTrackFrame(0, 45);
    EXPECT_TRUE(s.dirty);
    // The wave has 30 frames, so 45 wraps round to 15.
    EXPECT_EQ(s.GetTrackFrame(0), 15);
}

// What the hooks have reported. A map of -1 means that no event has arrived.
struct EventRecord {
    int32_t map = -1;
    std::vector<std::string> texts;
    int updates = 0;
};
// Global because the hook lambdas capture nothing; the test resets it before use.
EventRecord Record;

TEST_F(SkeletonSprite, AnimationEventsReachTheCurrentInstanceWithTheirMap) {
    Record = EventRecord{};
    // Serves only as an identity to compare, and the hooks here never read through it. Being
    // static, it can be used in the lambdas without a capture.
    static CInstance* const kInstance = reinterpret_cast<CInstance*>(0x10);
    Skeleton_Hooks.currentInstance = [] { return kInstance; };
    // A fixed handle, so the event hook can be seen to receive the very map that was created for
    // it.
    Skeleton_Hooks.mapCreate = [] { return 7; };
    Skeleton_Hooks.mapSetString = [](int32_t, const char* key, const char* text) {
        Record.texts.push_back(std::string(key) + "=" + text);
    };
    Skeleton_Hooks.animationEvent = [](CInstance* i, int32_t map) {
        if (i == kInstance) Record.map = map;
    };
    Skeleton_Hooks.animationUpdate = [](CInstance*) { ++Record.updates; };
    CSkeletonSprite s(data);
    s.Pose(0, 0, 0, 1, 1, 0, kInstance);
    // The step from frame 0 to 20 passes the event key. The update hook runs once for each of the
    // two poses, whether or not an event falls between them.
    s.Pose(20, 0, 0, 1, 1, 0, kInstance);
    EXPECT_EQ(Record.map, 7);
    EXPECT_EQ(Record.updates, 2);
    // The key's string is empty: the event data's own string is reported.
    EXPECT_EQ(Record.texts, (std::vector<std::string>{"name=step", "string=left"}));
}

TEST_F(SkeletonSprite, CollisionsAsATable) {
    CSkeletonSprite s(data);
    SpriteRect box;
    EXPECT_FALSE(s.GetBoundingBox(&box, 0, 100, 100, 1, 1, 0));  // no bounds before the first pose
    s.Pose(0, 100, 100, 1, 1, 0, nullptr);
    ASSERT_TRUE(s.GetBoundingBox(&box, 0, 100, 100, 1, 1, 0));
    // The box is 32 wide and centred on the sprite's position: 100 - 16 and 100 + 16.
    EXPECT_EQ(box.left, 84);
    EXPECT_EQ(box.bottom, 116);
    struct Case {
        const char* what;
        float x1, y1, x2, y2;
        bool point, rectangle, line;
    };
    // The point test uses only the first corner of each row. The last rectangle reaches from 80 to
    // 120, beyond the box's sides at 84 and 116, and counts as a hit, although one lying wholly
    // inside does not.
    const Case cases[] = {
        {"centre", 100, 100, 101, 101, true, false, false},  // a rectangle inside crosses no edge
        {"across", 60, 100, 140, 101, false, true, true},
        {"outside", 200, 200, 210, 210, false, false, false},
        {"diagonal through", 80, 80, 120, 120, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(s.CollidePoint(0, 100, 100, 1, 1, 0, c.x1, c.y1), c.point);
        EXPECT_EQ(s.CollideRectangle(0, 100, 100, 1, 1, 0, c.x1, c.y1, c.x2, c.y2), c.rectangle);
        EXPECT_EQ(s.CollideSegment(0, 100, 100, 1, 1, 0, c.x1, c.y1, c.x2, c.y2), c.line);
    }
    EXPECT_TRUE(s.CollideEllipse(0, 100, 100, 1, 1, 0, {90, 90, 110, 110}));
    EXPECT_FALSE(s.CollideEllipse(0, 100, 100, 1, 1, 0, {150, 150, 170, 170}));
    EXPECT_FALSE(s.CollideEllipse(0, 100, 100, 1, 1, 0, {90, 90, 90, 110}));  // zero width
    CSkeletonSprite other(data);
    // The other skeleton has not been posed by the test; its frame and place come with the call.
    // At 120 its box spans 104 to 136 and overlaps 84 to 116, at 200 it starts at 184.
    EXPECT_TRUE(s.CollideSkeleton(0, 100, 100, 1, 1, 0, &other, 0, 120, 100, 1, 1, 0));
    EXPECT_FALSE(s.CollideSkeleton(0, 100, 100, 1, 1, 0, &other, 0, 200, 100, 1, 1, 0));
    float minX, minY, maxX, maxY;
    ASSERT_TRUE(s.GetMinMax(&minX, &minY, &maxX, &maxY));
    EXPECT_FLOAT_EQ(minX, 84);
    EXPECT_EQ(s.GetBoundsCount(), 1);
    const char* name = nullptr;
    int32_t count = 0;
    std::vector<float> points;
    ASSERT_TRUE(s.GetBound(0, &name, &count, &points));
    EXPECT_STREQ(name, "box");
    EXPECT_EQ(count, 4);
    // Bounds are numbered from 0, so with a single box index 1 is refused.
    EXPECT_FALSE(s.GetBound(1, &name, &count, &points));
}

class SkeletonGolden : public GlGraphicsTest {
protected:
    void TearDown() override {
        // The sprite table goes before the block it was loaded from, and both before the base
        // class takes down the graphics.
        Sprite_ResetTable();
        GameData_SetBlock(nullptr, 0);
        GlGraphicsTest::TearDown();
    }
};

TEST_F(SkeletonGolden, APosedSkeleton) {
    SpriteContainer c(GameWithSkeleton(SkeletonBlock()));
    ASSERT_TRUE(c.Load());
    CSkeletonSpriteData* data = Sprite_Get(0)->skeletonData;
    ASSERT_TRUE(data && data->IsValid());
    // Drawing state is global, so colour and interpolation are set here and the picture does not
    // depend on earlier tests.
    DrawColour = DrawColourData{};
    GR_SetInterpolation(false);
    ASSERT_TRUE(Start_Frame());
    GR_D3D_Clear(0xFF202020u, 1.0f, 0, 7);
    // Frame 8 of "wave": the arm turned 48 degrees; the body centred on (24, 32).
    data->DrawSkeleton(nullptr, nullptr, 8, 24, 32, 1, 1, 0, 0xFFFFFF, 1, nullptr);
    // Batched vertices must be sent before the pixels are read, and the reading comes before the
    // frame ends.
    GraphicsFlush();
    const std::vector<uint32_t> pixels = GoldenImage_ReadBackBuffer(kSize);
    ASSERT_TRUE(End_Frame(false));
    GoldenImage_Compare("skeleton_posed.png", kSize, pixels, std::vector<bool>(kSize * kSize, false));
    // Checks the pose without the stored picture: row 32, column 24 lies on the red body.
    EXPECT_TRUE(PixelNear(pixels[size_t(32 * kSize + 24)], 0xFFFF0000u, 2));  // the body's centre is red
}

}  // namespace
