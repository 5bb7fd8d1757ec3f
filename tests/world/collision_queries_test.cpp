// tests/world/collision_queries_test.cpp: the collision and instance queries over one fixed scene, with and without the collision tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/game_options.h"
#include "library/ds/ds_list.h"
#include "tests/world/sprite_install.h"
#include "tests/world/world_fixture.h"
#include "world/collision_queries.h"
#include "world/collision_tree.h"

namespace {

using world_test::Def;

// Objects: 0 box (10 x 10 block), 1 ring (precise 5 x 5, hole at its centre), 2 bar (precise
// 20 x 4 about its centre), 3 child of box.
enum Obj : int32_t { kBox, kRing, kBar, kChild };

// Fixture for the query tests. BuildScene sets the mode, installs the sprites, loads the objects
// and places the same five instances, so that a query can be asked with the tree and without it
// and the answers compared with one expected list. Rebuilding replaces the member pointers, which
// are stale once the room's instances are deleted.
class CollisionQueries : public world_test::WorldFixture {
protected:
    void TearDown() override {
        room.DeleteActiveInstances();
        CollisionTree_Reset();
        GameOptions.bits = 0;
        Sprite_ResetTable();
        WorldFixture::TearDown();
    }

    // A at (0, 0), S (the caller, a box) at (5, 5), R at (50, 0), T at (100, 100) turned 45 degrees,
    // C at (200, 0).
    void BuildScene(bool tree) {
        GameOptions.bits = tree ? kOptionCollisionTree : 0;
        CollisionTree_Reset();
        std::vector<std::unique_ptr<CSprite>> sprites;
        // The sprites' order here gives the indices used by the objects below: 0 block, 1 ring, 2
        // bar.
        sprites.push_back(WorldTest_Block(10, 10));
        sprites.push_back(WorldTest_Masked(kWorldTestRing));
        // Four rows of 20 filled pixels with the origin at (10, 2), so the bar turns about its
        // middle and its instance position is its centre.
        sprites.push_back(WorldTest_Masked(SpriteRows(4, std::string(20, 'X')), 10, 2));
        WorldTest_InstallSprites(std::move(sprites));
        auto object = [](const char* name, int32_t sprite, int32_t parent = -1) {
            FormObject o = Def(name, parent);
            o.sprite = sprite;
            return o;
        };
        // The child shows the same block as the box and names it as parent, so queries for kBox
        // must return it as well.
        LoadObjects({object("box", 0), object("ring", 1), object("bar", 2), object("child", 0, kBox)});
        // The names are kept by address, and a new instance may get the address of a deleted one,
        // so old entries are dropped before the scene is built again.
        names.clear();
        a = Put("A", kBox, 0, 0);
        self = Put("S", kBox, 5, 5);
        ring = Put("R", kRing, 50, 0);
        CInstance* bar = Put("T", kBar, 100, 100);
        bar->SetImageAngle(45);
        child = Put("C", kChild, 200, 0);
    }
    CInstance* Put(const char* name, int32_t object, float x, float y) {
        CInstance* i = room.CreateInstanceAtDepth(x, y, 0, object);
        names[i] = name;
        return i;
    }
    std::vector<std::string> Names(const FoundInstances& found) {
        std::vector<std::string> out;
        for (CInstance* i : found) out.push_back(names[i]);
        // The tree and the plain scan may find instances in different orders. Sorting makes the
        // comparison independent of that, so the expected lists must be written in alphabetical
        // order.
        std::sort(out.begin(), out.end());
        return out;
    }

public:
    // Public because the query lambdas are not members: they get the fixture as an argument and
    // read self and child from it.
    std::map<CInstance*, std::string> names;
    CInstance* self = nullptr;
    CInstance* a = nullptr;
    CInstance* ring = nullptr;
    CInstance* child = nullptr;
};

using Query = std::function<CInstance*(CollisionQueries&, FoundInstances*)>;

TEST_F(CollisionQueries, FixedSceneTable) {
    // In the Collision_ calls the target (-3 for all, an object index or an instance id) is
    // followed by the precise flag and then the not-me flag. The turned bar's box reaches about
    // 8.5 from (100, 100), so it contains (92, 92). That point is 11.3 from the centre, though,
    // while no part of the bar is further than about 10.2, so the precise query misses it.
    const struct {
        const char* what;
        Query query;
        std::vector<std::string> found;
    } cases[] = {
        {"point: all, self counts", [](auto& t, auto* l) { return Collision_Point(t.self, 5, 5, -3, false, false, l); },
         {"A", "S"}},
        {"point: not me", [](auto& t, auto* l) { return Collision_Point(t.self, 5, 5, -3, false, true, l); }, {"A"}},
        {"point: self names nothing", [](auto& t, auto* l) { return Collision_Point(t.self, 5, 5, -1, false, false, l); },
         {}},
        {"point: not me on self's own id",
         [](auto& t, auto* l) { return Collision_Point(t.self, 5, 5, t.self->id, false, true, l); }, {}},
        {"point: precise misses the ring's hole",
         [](auto& t, auto* l) { return Collision_Point(t.self, 52, 2, -3, true, false, l); }, {}},
        {"point: the box answer takes the hole",
         [](auto& t, auto* l) { return Collision_Point(t.self, 52, 2, -3, false, false, l); }, {"R"}},
        {"point: turned bar, precise, box corner",
         [](auto& t, auto* l) { return Collision_Point(t.self, 92, 92, kBar, true, false, l); }, {}},
        {"point: turned bar, box answer, box corner",
         [](auto& t, auto* l) { return Collision_Point(t.self, 92, 92, kBar, false, false, l); }, {"T"}},
        {"point: turned bar, precise, on the bar",
         [](auto& t, auto* l) { return Collision_Point(t.self, 100, 100, kBar, true, false, l); }, {"T"}},
        {"rectangle: an object and its child, corners swapped",
         [](auto& t, auto* l) { return Collision_Rectangle(t.self, 209, 12, 0, 0, kBox, false, true, l); },
         {"A", "C"}},
        {"rectangle: touching the ring's left edge",
         [](auto& t, auto* l) { return Collision_Rectangle(t.self, 40, 0, 50, 0, -3, true, false, l); }, {"R"}},
        {"rectangle: one id",
         [](auto& t, auto* l) { return Collision_Rectangle(t.self, 0, 0, 300, 300, t.child->id, false, false, l); },
         {"C"}},
        {"circle: inside self's box only",
         [](auto& t, auto* l) { return Collision_Ellipse(t.self, 10, 10, 14, 14, -3, false, false, l); }, {"S"}},
        {"circle: not me", [](auto& t, auto* l) { return Collision_Ellipse(t.self, 10, 10, 14, 14, -3, false, true, l); },
         {}},
        {"line: across the top row",
         [](auto& t, auto* l) { return Collision_Line(t.self, 0, 5, 300, 5, -3, false, false, l); }, {"A", "C", "S"}},
        {"line: between the rows", [](auto& t, auto* l) { return Collision_Line(t.self, 0, 20, 300, 20, -3, true, false, l); },
         {}},
        {"line: through the turned bar",
         [](auto& t, auto* l) { return Collision_Line(t.self, 0, 0, 300, 300, kBar, true, false, l); }, {"T"}},
        {"position: precise always", [](auto&, auto* l) { return Instance_Position(52, 2, -3, l); }, {}},
        {"position: on the ring", [](auto&, auto* l) { return Instance_Position(51, 1, -3, l); }, {"R"}},
        {"place: self at the ring, precise against a block",
         [](auto& t, auto* l) { return Instance_Place(t.self, 45, 0, -3, l); }, {"R"}},
        {"place: self's own place, self left out", [](auto& t, auto* l) { return Instance_Place(t.self, 5, 5, -3, l); },
         {"A"}},
        {"place: target self meets nothing", [](auto& t, auto* l) { return Instance_Place(t.self, 5, 5, t.self->id, l); },
         {}},
    };
    // The same table runs against both ways of searching, so a difference between them shows up as
    // a failure in one mode.
    for (bool tree : {false, true}) {
        BuildScene(tree);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (tree ? " (tree)" : " (scan)"));
            FoundInstances found;
            EXPECT_EQ(c.query(*this, &found), nullptr) << "a list form returns no instance";
            EXPECT_EQ(Names(found), c.found);
            // Asked again without a list, the same query returns an instance instead of filling
            // one.
            CInstance* first = c.query(*this, nullptr);
            if (c.found.empty()) {
                EXPECT_EQ(first, nullptr);
            } else {
                ASSERT_NE(first, nullptr);
                // Which of several matches comes back is left open, since it may depend on the
                // search order. It only has to be one of those in the list.
                EXPECT_NE(std::find(found.begin(), found.end(), first), found.end());
            }
        }
        // Instance_Place tests self at another position, such as (45, 0), so a position left
        // unrestored would change the queries that follow. Read before the delete below, after
        // which self is no longer valid.
        EXPECT_EQ(self->x, 5) << "place queries put self back";
        room.DeleteActiveInstances();
    }
}

TEST_F(CollisionQueries, NearestFurthestFindAndMeeting) {
    for (bool tree : {false, true}) {
        SCOPED_TRACE(tree ? "tree" : "scan");
        BuildScene(tree);
        EXPECT_EQ(Instance_Nearest(0, 0, -3), a);
        // The point (6, 6) lies inside both A and S, but it is about 1.4 from the position of S
        // and 8.5 from that of A.
        EXPECT_EQ(Instance_Nearest(6, 6, kBox), self) << "self is not left out";
        EXPECT_EQ(Instance_Furthest(0, 0, kBox), child) << "children count for their parent";
        // The id of A is refused as a target even though A stands exactly at the point asked for.
        EXPECT_EQ(Instance_Nearest(0, 0, a->id), nullptr) << "an id names nothing here";
        // Counting starts at 0 and follows creation, so A is number 0 and S is number 1.
        EXPECT_EQ(Instance_FindNth(self, nullptr, kBox, 1), self);
        a->deactivated = true;
        // With A out of the count, S moves up from 1 to 0.
        EXPECT_EQ(Instance_FindNth(self, nullptr, kBox, 0), self) << "deactivated ones are skipped";
        EXPECT_EQ(Instance_FindNth(self, nullptr, kBox, -1), nullptr);
        a->deactivated = false;
        // The same -1 finds nothing in Collision_Point, as the table above shows. S covers 5 to
        // 14, so (14, 14) is its last pixel.
        EXPECT_TRUE(Position_Meeting(self, nullptr, 14, 14, -1)) << "self names itself here";
        // This is the ring's hole, so the test is precise without being asked; (51, 1) on the next
        // line is a filled pixel.
        EXPECT_FALSE(Position_Meeting(self, nullptr, 52, 2, -3));
        EXPECT_TRUE(Position_Meeting(self, nullptr, 51, 1, kRing));
        // S now covers x from 48 to 57. The ring starts at 50 and A ends at 9, so the single pixel
        // at (48, 0) can only belong to S. No collision pass runs in between, so the query itself
        // has to take account of the move.
        self->SetPosition(48, 0);
        EXPECT_TRUE(Collision_Rectangle(nullptr, 48, 0, 48, 0, -3, false, false, nullptr) == self)
            << "a move in the same event is seen";
        room.DeleteActiveInstances();
    }
}

TEST_F(CollisionQueries, ListsAppendIdsSortedByDistance) {
    BuildScene(true);
    CDS_List list;
    RValue held;
    RValue_SetReal(&held, 7);
    list.Add(&held);
    // Deliberately out of order: the distances from (0, 0) are 200, 0 and 50.
    FoundInstances found = {child, a, ring};
    Collision_SortIntoList(found, &list, 0, 0, true);
    // One value held before plus three ids. Sorting covers the added ids alone, so the 7 keeps its
    // place.
    ASSERT_EQ(list.Size(), 4);
    EXPECT_EQ(list.GetItem(0)->real, 7) << "values already there stay first";
    EXPECT_EQ(list.GetItem(1)->real, a->id);
    EXPECT_EQ(list.GetItem(2)->real, ring->id);
    EXPECT_EQ(list.GetItem(3)->real, child->id);
    Collision_SortIntoList(found, &list, 0, 0, false);
    // The second call appends after index 3, and the child comes first because it is first in
    // found. This also shows that the sorted call did not reorder found.
    EXPECT_EQ(list.GetItem(4)->real, child->id) << "unordered: in found order";
}

}  // namespace
