// tests/world/motion_test.cpp: free places and the moves of the calling instance against hand-computed positions, with and without the collision tree.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "core/game_options.h"
#include "tests/world/sprite_install.h"
#include "tests/world/world_fixture.h"
#include "world/collision_tree.h"
#include "world/motion_commands.h"

namespace {

using world_test::Def;

// Object 0: a 10 x 10 block; object 1 the same, solid.
class Motion : public world_test::WorldFixture {
protected:
    // Instances go first, while the sprites and the collision tree they may refer to still exist.
    void TearDown() override {
        room.DeleteActiveInstances();
        CollisionTree_Reset();
        GameOptions.bits = 0;
        Sprite_ResetTable();
        WorldFixture::TearDown();
    }
    // Tests call this again for every case, so it starts by clearing the instances of the case
    // before. The option is set before the tree is reset, so that the reset already sees the
    // chosen mode.
    void Load(bool tree) {
        room.DeleteActiveInstances();
        GameOptions.bits = tree ? kOptionCollisionTree : 0;
        CollisionTree_Reset();
        std::vector<std::unique_ptr<CSprite>> sprites;
        sprites.push_back(WorldTest_Block(10, 10));
        WorldTest_InstallSprites(std::move(sprites));
        FormObject block = Def("block"), wall = Def("wall");
        block.sprite = wall.sprite = 0;
        wall.solid = true;
        LoadObjects({block, wall});
    }
    CInstance* Put(int32_t object, float x, float y) { return room.CreateInstanceAtDepth(x, y, 0, object); }
};

// One solid block, one mover and one action, with the mover's expected position and speed
// afterwards. Bounces change only the speed, while contact and outside moves change only the
// position.
struct MoveCase {
    const char* what;
    float x, y, hspeed, vspeed;                // the mover's start
    float wallX, wallY;                        // one solid block
    std::function<void(CInstance*)> move;
    float endX, endY, endHspeed, endVspeed;
};

TEST_F(Motion, MovesAgainstASolidBlock) {
    // Both blocks are 10 pixels wide, so against a wall at 50 the last free position is 40,
    // covering 40 to 49. For the bounces, 38 + 5 = 43 would cover 43 to 52 and hit the wall. In
    // the corner case a move along one axis alone stays clear, since the other axis still covers
    // only 38 to 47, and so both speeds turn round.
    const MoveCase cases[] = {
        {"contact right stops one pixel short", 0, 0, 0, 0, 50, 0, [](CInstance* m) { Motion_Contact(m, 0, 0, false); },
         40, 0, 0, 0},
        {"contact with a maximum of 10 steps", 0, 0, 0, 0, 50, 0, [](CInstance* m) { Motion_Contact(m, 0, 10, false); },
         10, 0, 0, 0},
        {"contact from an overlapping place does nothing", 45, 0, 0, 0, 50, 0,
         [](CInstance* m) { Motion_Contact(m, 0, 0, false); }, 45, 0, 0, 0},
        {"contact downwards (270)", 50, -30, 0, 0, 50, 0, [](CInstance* m) { Motion_Contact(m, 270, 0, true); }, 50, -10,
         0, 0},
        {"outside to the left", 45, 0, 0, 0, 50, 0, [](CInstance* m) { Motion_Outside(m, 180, 0, false); }, 40, 0, 0, 0},
        {"outside from a free place stays", 0, 0, 0, 0, 50, 0, [](CInstance* m) { Motion_Outside(m, 180, 0, true); }, 0,
         0, 0, 0},
        {"bounce off a wall: hspeed only", 38, 0, 5, 1, 50, 0, [](CInstance* m) { Motion_Bounce(m, false, false); }, 38,
         0, -5, 1},
        {"bounce off a floor: vspeed only", 0, 38, 1, 5, 0, 50, [](CInstance* m) { Motion_Bounce(m, false, false); }, 0,
         38, 1, -5},
        {"bounce off a corner only the diagonal meets", 38, 38, 5, 5, 50, 50,
         [](CInstance* m) { Motion_Bounce(m, false, false); }, 38, 38, -5, -5},
        {"bounce with nothing in the way", 0, 0, 5, 5, 50, 50, [](CInstance* m) { Motion_Bounce(m, false, false); }, 0, 0,
         5, 5},
        {"advanced bounce with free places both sides: unchanged", 0, 0, 5, 0, 200, 200,
         [](CInstance* m) { Motion_Bounce(m, true, false); }, 0, 0, 5, 0},
    };
    // The tree is only another way to find instances, so both modes must give the same results.
    for (bool tree : {false, true}) {
        for (const MoveCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (tree ? " (tree)" : " (list)"));
            // Moves change the mover, so each case needs a fresh room.
            Load(tree);
            Put(1, c.wallX, c.wallY);
            CInstance* m = Put(0, c.x, c.y);
            m->SetHSpeed(c.hspeed);
            m->SetVSpeed(c.vspeed);
            c.move(m);
            // Steps along 180 degrees drift by the float sine of pi.
            EXPECT_NEAR(m->x, c.endX, 1e-4);
            EXPECT_NEAR(m->y, c.endY, 1e-4);
            EXPECT_NEAR(m->hspeed, c.endHspeed, 1e-4);
            EXPECT_NEAR(m->vspeed, c.endVspeed, 1e-4);
        }
    }
}

TEST_F(Motion, FreeAndEmptyPlaces) {
    for (bool tree : {false, true}) {
        SCOPED_TRACE(tree ? "tree" : "list");
        Load(tree);
        CInstance* m = Put(0, 0, 0);
        EXPECT_TRUE(Place_Free(m, 0, 0)) << "self does not count";
        EXPECT_TRUE(Place_Empty(m, 0, 0));
        // This block overlaps the mover without being solid, which separates the two questions: a
        // free place looks only for solid instances, an empty one for any.
        Put(0, 5, 5);
        EXPECT_TRUE(Place_Free(m, 0, 0)) << "the other is not solid";
        EXPECT_FALSE(Place_Empty(m, 0, 0));
        Put(1, 100, 0);
        // At 91 the mover covers 91 to 100 and shares one pixel column with the wall at 100; at 90
        // it ends at 99.
        EXPECT_FALSE(Place_Free(m, 91, 0));
        EXPECT_TRUE(Place_Free(m, 90, 0)) << "one pixel short";
        EXPECT_EQ(m->x, 0) << "the tests put self back";
    }
}

TEST_F(Motion, AdvancedBounceFullyEnclosedReverses) {
    Load(true);
    // Walls all round, close enough that every test place meets one.
    for (float x : {-10.0f, 0.0f, 10.0f}) {
        for (float y : {-10.0f, 0.0f, 10.0f}) {
            if (x != 0 || y != 0) Put(1, x, y);
        }
    }
    CInstance* m = Put(0, 0, 0);
    m->direction = 30;
    m->SetSpeed(3);
    Motion_Bounce(m, true, false);
    EXPECT_FLOAT_EQ(m->direction, 210) << "D = 30, every place blocked: D + 180";
}

TEST_F(Motion, SnapTowardsWrapAndDistances) {
    Load(false);
    CInstance* m = Put(0, 17, 33);
    // 17 lies nearest to 1 * 16. The snap of 0 for y must be handled apart, as there is no grid to
    // divide by.
    Motion_SnapPosition(m, 16, 0);
    EXPECT_EQ(m->x, 16);
    EXPECT_EQ(m->y, 33) << "a snap of 0 leaves the coordinate";
    EXPECT_TRUE(Motion_IsSnapped(m, 16, 0));
    EXPECT_FALSE(Motion_IsSnapped(m, 16, 16));

    m->SetPosition(0, 0);
    // The target is 5 away, so a speed of 10 splits into 10 * 3 / 5 = 6 and 10 * 4 / 5 = 8.
    Motion_TowardsPoint(m, 3, 4, 10);
    EXPECT_NEAR(m->hspeed, 6, 1e-4);
    EXPECT_NEAR(m->vspeed, 8, 1e-4);

    m->SetPosition(-1, 5);
    // Leaving on the left adds the room width: -1 + 640 = 639.
    Motion_Wrap(m, true, false, 0, 640, 480);
    EXPECT_EQ(m->x, 639);
    m->SetPosition(700, -50);
    // With a margin the jump is the room size plus the margin on both sides: 700 - (640 + 20) = 40
    // and -50 + (480 + 20) = 450.
    Motion_Wrap(m, true, true, 10, 640, 480);
    EXPECT_EQ(m->x, 40);
    EXPECT_EQ(m->y, 450);

    m->SetPosition(-3, 0);
    m->SetHSpeed(-2);
    Motion_WrapForSpeed(m, true, false, 640, 480);
    EXPECT_EQ(m->x, 647) << "room width + x + sprite width";

    m->SetPosition(0, 0);
    // With no instance to measure against, the result is this large number and not an error.
    EXPECT_FLOAT_EQ(Motion_DistanceToObject(m, nullptr, 1), 1000000) << "no wall yet";
    Put(1, 50, 0);
    // Distances run between the outermost pixels: the mover at 0 ends at pixel 9, and 50 - 9 = 41.
    EXPECT_FLOAT_EQ(Motion_DistanceToObject(m, nullptr, 1), 41);
    EXPECT_DOUBLE_EQ(Motion_DistanceToPoint(m, 20, 0), 11);
    // From the corner pixel (9, 9) the point is 3 across and 4 down, hence 5.
    EXPECT_DOUBLE_EQ(Motion_DistanceToPoint(m, 12, 13), 5);
    m->SetPosition(45, 0);
    EXPECT_FLOAT_EQ(Motion_DistanceToObject(m, nullptr, 1), 0) << "overlapping boxes";
}

TEST_F(Motion, RandomMovesSnapDownAndAvoidSolids) {
    Load(true);
    Put(1, 64, 64);
    CInstance* m = Put(0, 0, 0);
    // About 8 x 8 snapped places fit in the room, so 200 draws would land on the solid about three
    // times if it were not avoided. Only (64, 64) needs checking, because from any other multiple
    // of 32 a block 10 wide does not reach the wall.
    for (int n = 0; n < 200; ++n) {
        Motion_Random(m, 32, 32, 100, 256, 256);
        EXPECT_EQ(std::fmod(m->x, 32.0f), 0) << m->x;
        EXPECT_EQ(std::fmod(m->y, 32.0f), 0) << m->y;
        EXPECT_FALSE(m->x == 64 && m->y == 64) << "never onto the solid";
        // The room is 256 wide and the block 10, so 246 is the last position that keeps it inside.
        EXPECT_LE(m->x, 246);
    }
    Motion_Random(m, 0, 0, 100, 9, 9);  // the box is wider than the room: both ranges empty
    EXPECT_EQ(m->x, 0);
    EXPECT_EQ(m->y, 0);
}

}  // namespace
