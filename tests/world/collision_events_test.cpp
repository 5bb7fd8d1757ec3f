// tests/world/collision_events_test.cpp: the collision-event pass with the tree and with object pairs: order, inheritance, repeats, solids and the tree's upkeep.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/game_options.h"
#include "tests/world/sprite_install.h"
#include "tests/world/world_fixture.h"
#include "room/instance_commands.h"
#include "world/collision_tree.h"
#include "world/event.h"
#include "world/event_lists.h"

namespace {

using world_test::Behaviour;
using world_test::Def;

// Objects: 0 wall (handles ball), 1 ball (handles wall), 2 child of ball, 3 crate (handles ball),
// 4 ghost (handles nothing). Every one shows sprite 0, a 10 x 10 block.
enum Obj : int32_t { kWall, kBall, kChild, kCrate, kGhost };
// These values appear twice: as the third field of the events given in Load, and as the key SetUp
// stores a handler under in Behaviour. Both places must use the same constant, or a loaded event
// finds no recording handler.
constexpr uint32_t kWallCode = 1, kBallCode = 2, kCrateCode = 3;

// Fixture for whole collision passes. Load chooses the tree or the object pairs and defines the
// objects, Put places named instances, HandleCollision runs one pass, and the handlers from SetUp
// append to log what ran and in what order. Load must come before Put, since an instance needs its
// object to be defined.
class CollisionEvents : public world_test::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        std::vector<std::unique_ptr<CSprite>> sprites;
        sprites.push_back(WorldTest_Block(10, 10));
        WorldTest_InstallSprites(std::move(sprites));
        // The tag names the object whose handler ran, not the object of self. A child C that meets
        // wall W through the ball's handler is therefore logged as "ball:C<-W".
        for (auto [code, tag] : {std::pair{kWallCode, "wall"}, {kBallCode, "ball"}, {kCrateCode, "crate"}}) {
            // The tag is copied into a std::string because a structured binding can't be captured
            // directly in C++17, and because + needs a string on one side. The names are looked up
            // when the event runs, so instances may be placed after the handler is stored.
            Behaviour[code] = [this, tag = std::string(tag)](CInstance* self, CInstance* other) {
                log.push_back(tag + ":" + names[self->id] + "<-" + names[other->id]);
            };
        }
    }
    void TearDown() override {
        // Instances go first, while the tree and the sprite table they use are still there; the
        // base fixture's own TearDown comes last.
        room.DeleteActiveInstances();
        CollisionTree_Reset();
        GameOptions.bits = 0;
        Sprite_ResetTable();
        WorldFixture::TearDown();
    }
    void Load(bool tree) {
        // The option is set before the objects are loaded and the tree is reset with it, so that a
        // test may call Load again to switch between the two modes.
        GameOptions.bits = tree ? kOptionCollisionTree : 0;
        CollisionTree_Reset();
        auto object = [](const char* name, int32_t parent, std::vector<FormEvent> events) {
            FormObject o = Def(name, parent, std::move(events));
            o.sprite = 0;
            return o;
        };
        // The position in this list is the object's index, so the order must match Obj. The child
        // has no events of its own and gets the wall handler through its parent, kBall.
        LoadObjects({object("wall", -1, {{kEventCollision, kBall, kWallCode}}),
                     object("ball", -1, {{kEventCollision, kWall, kBallCode}}), object("child", kBall, {}),
                     object("crate", -1, {{kEventCollision, kBall, kCrateCode}}), object("ghost", -1, {})});
    }
    CInstance* Put(const char* name, int32_t object, float x, float y) {
        CInstance* i = room.CreateInstanceAtDepth(x, y, 0, object);
        // Names are kept by instance id, which is how the handlers find them. An instance made
        // without Put would show up in the log with an empty name.
        names[i->id] = name;
        return i;
    }
    std::map<int32_t, std::string> names;
    std::vector<std::string> log;
};

struct Placement {
    const char* name;
    int32_t object;
    float x, y;
};

// Later placements move last, so with the tree they query first.
TEST_F(CollisionEvents, OrderAndInheritance) {
    // Blocks are 10 wide, so x = 0 covers pixels 0 to 9: a ball at 5 overlaps the wall, one at 10
    // doesn't, and a child at (9, 9) shares a single pixel with the crate. In the scene of three,
    // wall and crate overlap too, but neither handles the other, so that meeting logs nothing.
    const struct {
        const char* what;
        bool tree;
        std::vector<Placement> scene;
        std::vector<std::string> log;
    } cases[] = {
        {"tree: the mover queries first", true, {{"W", kWall, 0, 0}, {"B", kBall, 5, 0}}, {"ball:B<-W", "wall:W<-B"}},
        {"tree: reversed creation", true, {{"B", kBall, 5, 0}, {"W", kWall, 0, 0}}, {"wall:W<-B", "ball:B<-W"}},
        {"pairs: object order", false, {{"B", kBall, 5, 0}, {"W", kWall, 0, 0}}, {"wall:W<-B", "ball:B<-W"}},
        {"tree: a child uses its parent's handler", true, {{"W", kWall, 0, 0}, {"C", kChild, 5, 5}},
         {"ball:C<-W", "wall:W<-C"}},
        {"pairs: a child uses its parent's handler", false, {{"W", kWall, 0, 0}, {"C", kChild, 5, 5}},
         {"wall:W<-C", "ball:C<-W"}},
        {"tree: a handler for the other's parent", true, {{"K", kCrate, 0, 0}, {"C", kChild, 9, 9}}, {"crate:K<-C"}},
        {"pairs: a handler for the other's parent", false, {{"K", kCrate, 0, 0}, {"C", kChild, 9, 9}},
         {"crate:K<-C"}},
        {"no handler either way", true, {{"G", kGhost, 0, 0}, {"W", kWall, 0, 0}}, {}},
        {"boxes one pixel apart", true, {{"W", kWall, 0, 0}, {"B", kBall, 10, 0}}, {}},
        {"pairs: boxes one pixel apart", false, {{"W", kWall, 0, 0}, {"B", kBall, 10, 0}}, {}},
        {"three at once: each pair once", true, {{"W", kWall, 0, 0}, {"B", kBall, 5, 0}, {"K", kCrate, 8, 0}},
         {"crate:K<-B", "ball:B<-W", "wall:W<-B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Load(c.tree);
        names.clear();
        log.clear();
        for (const Placement& p : c.scene) Put(p.name, p.object, p.x, p.y);
        HandleCollision();
        // The whole log is compared, so a wrong order or a repeated event fails as surely as a
        // missing one.
        EXPECT_EQ(log, c.log);
        room.DeleteActiveInstances();
    }
}

// Script stand-ins (the camera and layer script instances, carried copies) are on no room list: one
// of a colliding object at the origin, named as object -1 the way the camera's is, must not reach
// the pass, where a Collision look-up for object -1 is a fatal error.
TEST_F(CollisionEvents, AnInstanceOffTheRoomsListsNeitherEntersNorQueriesTheTree) {
    Load(true);
    // Built directly instead of through the room, so the test owns it and deletes it at the end.
    // It has the wall's object when constructed and gets index -1 afterwards.
    auto* standIn = new CInstance(0.0f, 0.0f, 0, kWall, false);
    standIn->object_index = -1;
    Put("B", kBall, 0, 0);
    HandleCollision();
    HandleCollision();
    EXPECT_EQ(TakeFatal(), "");
    EXPECT_EQ(log, std::vector<std::string>{});
    delete standIn;
}

TEST_F(CollisionEvents, RestingPairsKeepFiringEveryFrame) {
    for (bool tree : {true, false}) {
        SCOPED_TRACE(tree ? "tree" : "pairs");
        Load(tree);
        log.clear();
        Put("W", kWall, 0, 0);
        Put("B", kBall, 5, 0);
        HandleCollision();
        HandleCollision();
        HandleCollision();
        // Three passes over one overlapping pair, with a wall event and a ball event in each: 3 x
        // 2 = 6.
        EXPECT_EQ(log.size(), 6u);
        room.DeleteActiveInstances();
    }
}

TEST_F(CollisionEvents, AnObjectMeetingItselfWithoutTheTreeRunsTwicePerPair) {
    GameOptions.bits = 0;
    // Event number 0 is the object's own index here, so the ball handles meeting other balls.
    FormObject ball = Def("ball", -1, {{kEventCollision, 0, kBallCode}});
    ball.sprite = 0;
    LoadObjects({ball});
    Put("A", 0, 0, 0);
    Put("B", 0, 5, 0);
    HandleCollision();
    // Object 0 is paired with itself, so the two instances meet once as A with B and once as B
    // with A. Both sides' handlers run at each meeting, which gives four entries for one overlap.
    EXPECT_EQ(log, (std::vector<std::string>{"ball:A<-B", "ball:B<-A", "ball:B<-A", "ball:A<-B"}));
}

TEST_F(CollisionEvents, SolidsStandBackThenAdvanceAndStandBackAgain) {
    Load(true);
    CInstance* wall = Put("W", kWall, 20, 0);
    wall->solid = true;
    CInstance* ball = Put("B", kBall, 0, 0);
    // No step runs in this test, so the previous place is set by hand. The ball was at 0 and now
    // covers 12 to 21, which overlaps the wall at 20 to 29.
    ball->xprevious = 0;
    ball->SetHSpeed(4);
    ball->SetPosition(12, 0);  // moved into the wall this step
    std::vector<float> seen;
    // Replaces the logging handler for this test, to catch the ball's x at the moment the event
    // runs.
    Behaviour[kBallCode] = [&](CInstance* self, CInstance*) { seen.push_back(self->x); };
    HandleCollision();
    ASSERT_EQ(seen, std::vector<float>{0}) << "the event sees the previous place";
    // Back at 0, the ball moves on by its speed of 4 and covers 4 to 13, short of the wall at 20.
    EXPECT_EQ(ball->x, 4) << "then it advances by its speed, clear of the wall";
    ball->xprevious = 4;
    // This time the ball returns to 4 and advances by 8 to 12, where it covers 12 to 21 and meets
    // the wall again, so it ends at 4.
    ball->SetHSpeed(8);
    ball->SetPosition(12, 0);
    HandleCollision();
    EXPECT_EQ(ball->x, 4) << "still overlapping after the advance: back again";
}

TEST_F(CollisionEvents, TheTreeFollowsMovesDeactivationAndCollisionsOff) {
    Load(true);
    Put("W", kWall, 0, 0);
    CInstance* ball = Put("B", kBall, 100, 100);
    HandleCollision();
    EXPECT_TRUE(log.empty());
    ball->SetPosition(5, 5);
    HandleCollision();
    EXPECT_EQ(log.size(), 2u) << "a move is seen by the next pass";
    log.clear();
    ball->SetDeactivated(true);
    HandleCollision();
    EXPECT_TRUE(log.empty()) << "deactivated";
    // The ball is active again and still lies on the wall at (5, 5), so an empty log after this
    // can only come from the wall's collision flag.
    ball->SetDeactivated(false);
    Object_FindByIndex(kWall)->flags &= ~kObjectFlagCollisions;
    // The tree is built after the flag is cleared, so that the build itself leaves the wall out.
    CollisionTree_Build();
    HandleCollision();
    EXPECT_TRUE(log.empty()) << "the wall's object has collisions off: never in the tree";
}

TEST_F(CollisionEvents, MoreThan250DestructionsRebuildTheTreeOnce) {
    Load(true);
    // The two counts sit on either side of the limit: 250 removals keep the tree, 251 replace it.
    for (int32_t destroyed : {250, 251}) {
        SCOPED_TRACE(destroyed);
        room.DeleteActiveInstances();
        CollisionTree_Reset();
        std::vector<CInstance*> all;
        // Ghosts are 20 apart and 10 wide, so none overlap. The last one starts at x = 5980, well
        // inside the area searched below.
        for (int i = 0; i < 300; ++i) all.push_back(Put("G", kGhost, float(i * 20), 0));
        for (int i = 0; i < destroyed; ++i) all[size_t(i)]->MarkDestroyed();
        // Set by hand so that the count equals the number destroyed exactly, whatever it held from
        // the previous round.
        Instance_ChangeCount = destroyed;
        const InstanceTree* before = CollisionTree_Get();
        room.RemoveDestroyedInstances();
        // A rebuilt tree may land at the old address; only the kept one is sure to be the same.
        if (destroyed <= 250) {
            EXPECT_EQ(CollisionTree_Get(), before) << "removed one by one";
        }
        EXPECT_EQ(Instance_ChangeCount, 0);
        int found = 0;
        // The comma expression counts the instance and then returns true, which lets the search go
        // on to the next one. The expected counts are 50 and 49.
        CollisionTree_Get()->Search(-100, -100, 10000, 100, [&](CInstance*) { return ++found, true; });
        EXPECT_EQ(found, 300 - destroyed) << "the survivors, and only they, are in the tree";
    }
}

}  // namespace
