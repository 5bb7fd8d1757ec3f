// tests/world/motion_planning_test.cpp: grid paths on small grids with known shortest ways, the grid table, and linear and potential steps.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/game_options.h"
#include "resources/path.h"
#include "tests/world/sprite_install.h"
#include "tests/world/world_fixture.h"
#include "world/collision_tree.h"
#include "world/motion_grid.h"
#include "world/motion_planning.h"

namespace {

using world_test::Def;

// Checks path finding on a grid, the grid's cell marking and slot table, and the straight and
// evasive steps of an instance, all against positions worked out by hand. The grid tests need no
// room: they build a grid from text rows, search it and compare the path as a list of points. The
// instance tests run in a room whose fixture installs sprites and objects first, then place a
// mover and walls. Point exists so that whole paths can be compared and printed in one
// expectation.
struct Point {
    float x, y;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};
// GoogleTest finds this operator when it prints a failed comparison, so a wrong path shows up as
// coordinates instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const Point& p) { return o << "(" << p.x << ", " << p.y << ")"; }

std::vector<Point> Points(const CPath& path) {
    std::vector<Point> out;
    for (int32_t i = 0; i < path.GetNumber(); ++i) out.push_back({path.GetPoint(i).x, path.GetPoint(i).y});
    return out;
}

// Rows of the grid, 'X' forbidden; cells are 10 x 10 from (0, 0).
std::unique_ptr<CGrid> MakeGrid(const std::vector<std::string>& rows) {
    // The width comes from the first row, so all rows must be equally long and there must be at
    // least one. Cells are addressed column first: {".X", "X."} forbids (1, 0) and (0, 1).
    auto grid = std::make_unique<CGrid>(0, 0, int32_t(rows[0].size()), int32_t(rows.size()), 10, 10);
    for (size_t v = 0; v < rows.size(); ++v) {
        for (size_t h = 0; h < rows[v].size(); ++h) {
            if (rows[v][h] == 'X') grid->AddCell(int32_t(h), int32_t(v));
        }
    }
    return grid;
}

TEST(MotionGrid, PathsOnSmallGrids) {
    // A found path begins and ends at the exact coordinates given, with cell centres between: from
    // 5 to 35 along a row it passes 15 and 25. The grid's far edge is outside, so y = 10 is
    // already below a single row of height 10. A start of -1 must be refused although -1 / 10
    // truncates to cell 0.
    const struct {
        const char* what;
        std::vector<std::string> rows;
        int32_t xs, ys, xg, yg;
        bool diagonal;
        bool found;
        std::vector<Point> points;  // when found
    } cases[] = {
        {"same cell: start and goal", {"..", ".."}, 2, 3, 7, 8, false, true, {{2, 3}, {7, 8}}},
        {"straight along a row", {"...."}, 5, 5, 35, 5, false, true, {{5, 5}, {15, 5}, {25, 5}, {35, 5}}},
        {"round a wall, no diagonals: 12 steps, traced back left first",
         {"..X..", "..X..", "..X..", "..X..", "....."},
         5, 5, 45, 5, false, true,
         {{5, 5}, {5, 15}, {5, 25}, {5, 35}, {5, 45}, {15, 45}, {25, 45}, {35, 45}, {35, 35}, {35, 25}, {35, 15},
          {35, 5}, {45, 5}}},
        {"diagonal across an open square", {"...", "...", "..."}, 5, 5, 25, 25, true, true, {{5, 5}, {15, 15}, {25, 25}}},
        {"no corner cutting between two forbidden cells", {".X", "X."}, 5, 5, 15, 15, true, false, {}},
        {"diagonal past one forbidden cell is refused", {".X", ".."}, 5, 5, 15, 15, true, true,
         {{5, 5}, {5, 15}, {15, 15}}},
        {"goal forbidden", {"..X"}, 5, 5, 25, 5, false, false, {}},
        {"start left of the grid", {"..."}, -1, 5, 25, 5, false, false, {}},
        {"goal below the grid", {"..."}, 5, 5, 25, 10, false, false, {}},
        {"walled off", {".X."}, 5, 5, 25, 5, true, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<CGrid> grid = MakeGrid(c.rows);
        CPath path;
        path.AddPoint(-7, -7, 100);  // a refusal leaves it as it was
        const std::vector<Point> untouched = {{-7, -7}};
        EXPECT_EQ(grid->FindPath(&path, c.xs, c.ys, c.xg, c.yg, c.diagonal), c.found);
        EXPECT_EQ(Points(path), c.found ? c.points : untouched);
        // The search must leave no marks of its own behind, only free (0) and forbidden (-1)
        // cells, or the next search on the same grid would start from leftovers.
        for (int32_t i = 0; i < grid->cellCount; ++i) ASSERT_TRUE(grid->cells[i] == 0 || grid->cells[i] == -1);
    }
}

TEST(MotionGrid, RectanglesClipAndTheTableReusesSlots) {
    CGrid grid(100, 100, 4, 3, 10, 10);
    // The right and bottom corner falls in cell (1, 1), as (115 - 100) / 10 and (112 - 100) / 10
    // both give 1, so column 2 stays free.
    grid.AddRectangle(95, 95, 115, 112);  // from left of the grid: clipped to cell 0
    EXPECT_EQ(grid.GetCell(0, 0), -1);
    EXPECT_EQ(grid.GetCell(1, 1), -1);
    EXPECT_EQ(grid.GetCell(2, 0), 0);
    // The corners are given in reverse order and must still clear the same cells.
    grid.ClearRectangle(115, 112, 100, 100);
    EXPECT_EQ(grid.GetCell(0, 0), 0);
    EXPECT_EQ(grid.GetCell(9, 9), -1) << "outside";
    // A cell size of 0 is raised to 1, which keeps the division of coordinates by the cell size
    // defined.
    CGrid odd(0, 0, -3, 5, 0, 0);
    EXPECT_EQ(odd.cellCount, 0) << "a negative count holds no cells";
    EXPECT_EQ(odd.cellWidth, 1);

    const int32_t first = MPGrid_Create(0, 0, 2, 2, 8, 8);
    const int32_t second = MPGrid_Create(0, 0, 2, 2, 8, 8);
    MPGrid_Destroy(first);
    EXPECT_EQ(MPGrid_Get(first), nullptr);
    EXPECT_EQ(MPGrid_Create(0, 0, 1, 1, 8, 8), first) << "the lowest empty slot is reused";
    // Destroying and refilling the first slot must not disturb the second.
    EXPECT_NE(MPGrid_Get(second), nullptr);
    MPGrid_FreeAll();
    EXPECT_EQ(MPGrid_Get(first), nullptr);
}

class MotionPlanning : public world_test::WorldFixture {
protected:
    // Object numbers follow the order of the list: 0 is a plain block, 1 a solid one and 2 the
    // masked shape. The sprites are installed before the objects that refer to them by index.
    void SetUp() override {
        WorldFixture::SetUp();
        GameOptions.bits = kOptionCollisionTree;
        CollisionTree_Reset();
        std::vector<std::unique_ptr<CSprite>> sprites;
        sprites.push_back(WorldTest_Block(10, 10));
        // Only the upper left 10 x 10 pixels and the single pixel (19, 19) are set. That pixel
        // stretches the bounding box to 20 x 20, so two of the four grid cells are covered by the
        // box but by no pixel.
        SpriteRows corners(20, std::string(20, '.'));
        for (int y = 0; y < 10; ++y) corners[size_t(y)].replace(0, 10, 10, 'X');
        corners[19][19] = 'X';
        sprites.push_back(WorldTest_Masked(corners));
        WorldTest_InstallSprites(std::move(sprites));
        FormObject block = Def("block"), wall = Def("wall"), shape = Def("shape");
        block.sprite = wall.sprite = 0;
        shape.sprite = 1;
        wall.solid = true;
        LoadObjects({block, wall, shape});
    }
    void TearDown() override {
        room.DeleteActiveInstances();
        CollisionTree_Reset();
        GameOptions.bits = 0;
        // The potential settings are global and one test changes them, so they are restored for
        // whichever test runs next.
        MP_SetPotentialSettings(30, 10, 3, true);
        Sprite_ResetTable();
        WorldFixture::TearDown();
    }
    CInstance* Put(int32_t object, float x, float y) { return room.CreateInstanceAtDepth(x, y, 0, object); }
};

TEST_F(MotionPlanning, PreciseInstancesLeaveBoxOnlyCellsFree) {
    Put(2, 0, 0);
    CGrid grid(0, 0, 2, 2, 10, 10);
    grid.AddInstance(room.active.head, true);
    EXPECT_EQ(grid.GetCell(0, 0), -1);
    EXPECT_EQ(grid.GetCell(1, 0), 0) << "only the box covers it";
    EXPECT_EQ(grid.GetCell(0, 1), 0);
    EXPECT_EQ(grid.GetCell(1, 1), -1);
    CGrid boxes(0, 0, 2, 2, 10, 10);
    boxes.AddInstance(room.active.head, false);
    EXPECT_EQ(boxes.GetCell(1, 0), -1);
}

TEST_F(MotionPlanning, LinearStepsAndPaths) {
    CInstance* m = Put(0, 0, 0);
    // The goal is 50 away and the step is 10, so a fifth of the way is covered: (6, 8). Since y
    // grows downwards, the direction is 360 - 53.13, about 306.87 degrees.
    EXPECT_FALSE(MP_LinearStep(m, 30, 40, 10, -3, false));
    EXPECT_FLOAT_EQ(m->x, 6);
    EXPECT_FLOAT_EQ(m->y, 8);
    EXPECT_NEAR(m->direction, 360 - std::atan2(8.0, 6.0) * 180 / M_PI, 1e-3);

    Put(1, 100, 0);
    m->SetPosition(80, 0);
    // The goal is 15 away, less than the step of 20, and a block at 95 would overlap the wall that
    // starts at 100.
    EXPECT_TRUE(MP_LinearStep(m, 95, 0, 20, -3, false)) << "reached, although the goal is blocked";
    EXPECT_EQ(m->x, 80) << "and it does not move";

    m->SetPosition(0, 0);
    m->direction = 90;
    CPath path;
    EXPECT_TRUE(MP_LinearPath(m, &path, 30, 0, 10, -3, false));
    EXPECT_EQ(Points(path), (std::vector<Point>{{0, 0}, {10, 0}, {20, 0}, {30, 0}}));
    EXPECT_EQ(m->x, 0);
    EXPECT_EQ(m->direction, 90) << "self ends where it started";
    // At x = 90 the mover covers 90 to 99; the next step would enter the wall. The path keeps the
    // points reached until then.
    EXPECT_FALSE(MP_LinearPath(m, &path, 200, 0, 10, -3, false)) << "the wall is in the way";
    EXPECT_EQ(path.GetPoint(path.GetNumber() - 1).x, 90);
    // NaN compares unequal to every position, so a search that ended only on arrival would never
    // return.
    EXPECT_FALSE(MP_LinearPath(m, &path, NAN, 0, 10, -3, false));
}

TEST_F(MotionPlanning, PotentialStepsGoRoundOrTurnOnTheSpot) {
    // Zeros are raised to 1 in all three numeric settings.
    MP_SetPotentialSettings(0, 0, 0, false);
    EXPECT_EQ(MP_MaxRotation, 1);
    EXPECT_EQ(MP_RotationStep, 1);
    EXPECT_EQ(MP_AheadSteps, 1);
    EXPECT_FALSE(MP_RotateOnSpot);
    MP_SetPotentialSettings(30, 10, 3, true);

    CInstance* m = Put(0, 0, 0);
    // Eight solid blocks touch the mover on every side, leaving no direction to step in.
    for (float x : {-10.0f, 0.0f, 10.0f}) {
        for (float y : {-10.0f, 0.0f, 10.0f}) {
            if (x != 0 || y != 0) Put(1, x, y);
        }
    }
    m->direction = 0;
    EXPECT_FALSE(MP_PotentialStep(m, 100, 0, 4, -3, false));
    EXPECT_EQ(m->x, 0) << "boxed in";
    EXPECT_FLOAT_EQ(m->direction, 30) << "turned by the maximum rotation";
    CPath path;
    EXPECT_FALSE(MP_PotentialPath(m, &path, 100, 0, 4, 4, -3, false));
    EXPECT_EQ(m->x, 0);

    // This removes m together with the walls, so a new mover is made below.
    room.DeleteActiveInstances();
    CInstance* free = Put(0, 0, 0);
    free->direction = 0;
    // The wall spans y from -5 to 5 and the mover y from 0 to 10, so they overlap on the straight
    // line and a detour is needed.
    Put(1, 40, -5);  // in the straight way
    // The limit allows 60 * 4 = 240 pixels for a straight distance of 100, and makes a mover that
    // never arrives fail the test instead of hanging it.
    for (int n = 0; n < 60 && !MP_PotentialStep(free, 100, 0, 4, -3, false); ++n) {
    }
    EXPECT_EQ(free->x, 100) << "round the wall to the goal";
    EXPECT_EQ(free->y, 0);
}

}  // namespace
