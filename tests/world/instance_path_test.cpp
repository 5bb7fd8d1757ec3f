// tests/world/instance_path_test.cpp: instances on paths: starting, every end action, turned and scaled paths, the built-ins and copies.
#include "world/instance_path.h"

#include <gtest/gtest.h>

#include "core/rvalue.h"
#include "resources/path.h"
#include "resources/path_table.h"
#include "tests/world/world_fixture.h"

namespace {

class InstancePaths : public world_test::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        Path_ResetTable();
        // A straight open path from (0, 0) to (100, 0): length 100, speed factor 100 everywhere, so
        // a path speed s moves the position by s / 100 a step.
        line = Path_Add();
        CPath* path = Path_Get(line);
        path->SetKind(kPathKindStraight);
        path->SetClosed(false);
        path->AddPoint(0, 0, 100);
        path->AddPoint(100, 0, 100);
        empty = Path_Add();
        self = Make(-1);
        self->SetPosition(50, 50);
    }
    void TearDown() override {
        Path_ResetTable();
        WorldFixture::TearDown();
    }
    // Steps the instance `n` times; the steps on which the end was reached.
    std::vector<int> Steps(int n) {
        std::vector<int> ends;
        for (int k = 1; k <= n; ++k) {
            if (Instance_AdvancePath(self)) ends.push_back(k);
        }
        return ends;
    }

    int32_t line = -1, empty = -1;
    CInstance* self = nullptr;
};

TEST_F(InstancePaths, EveryEndActionAgainstHandComputedPlaces) {
    // Speed 30 from (50, 50): 0.3 a step, so the fourth step crosses the end at 1.2.
    struct Case {
        int32_t endAction;
        float x, position, speed;
        int32_t pathIndex;
    } cases[] = {
        {0, 150, 1.0f, 30, 0},   // stop at the end, off the path
        {1, 70, 0.2f, 30, 0},    // restart: back at 0.2 of the same placement
        {2, 170, 0.2f, 30, 0},   // continue: the origin moves on by the path's span
        {3, 130, 0.8f, -30, 0},  // reverse: mirrored about the end, speed turned
        {7, 150, 1.0f, 30, 0},   // an unknown action stops as stop does
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endAction);
        self->SetPosition(50, 50);
        self->StartPath(line, 30, 1, 0, true, c.endAction);
        EXPECT_EQ(Steps(4), std::vector<int>{4});
        EXPECT_NEAR(self->x, c.x, 1e-3);
        EXPECT_FLOAT_EQ(self->y, 50);
        EXPECT_NEAR(self->Schedule().path_position, c.position, 1e-5);
        EXPECT_EQ(self->Schedule().path_speed, c.speed);
        EXPECT_EQ(self->Schedule().path_index, (c.endAction == 0 || c.endAction == 7) ? -1 : line);
        // The step's motion shows in the direction only.
        EXPECT_EQ(self->speed, 0.0f);
        EXPECT_EQ(self->hspeed, 0.0f);
    }
}

TEST_F(InstancePaths, StopEndsOnceAndReverseComesBack) {
    self->StartPath(line, 50, 1, 0, true, 0);
    EXPECT_EQ(Steps(4), std::vector<int>{2});  // off the path after the end: no second end
    EXPECT_FLOAT_EQ(self->x, 150);

    self->SetPosition(50, 50);
    self->StartPath(line, 40, 1, 0, true, 3);
    // 0.4, 0.8, 1.2 -> 0.8 back, 0.4, 0.0 -> 0.0 forward again.
    EXPECT_EQ(Steps(5), (std::vector<int>{3, 5}));
    EXPECT_NEAR(self->x, 50, 1e-3);
    EXPECT_GT(self->Schedule().path_speed, 0.0f);
}

TEST_F(InstancePaths, TurnedAndScaledPathsAndDirection) {
    // Scale 2 halves the position's pace; orientation 90 turns the path's +x into -y.
    self->StartPath(line, 30, 2, 90, true, 0);
    Steps(2);
    EXPECT_NEAR(self->Schedule().path_position, 0.3f, 1e-6);
    EXPECT_NEAR(self->x, 50, 1e-3);
    EXPECT_NEAR(self->y, -10, 1e-3);
    EXPECT_NEAR(self->direction, 90, 1e-3);

    // Continue on a turned path moves the origin along the turned span.
    self->SetPosition(0, 0);
    self->StartPath(line, 100, 1, 90, true, 2);
    Steps(1);
    EXPECT_NEAR(self->Schedule().pathOriginY, -100, 1e-3);
}

TEST_F(InstancePaths, StartingPlacesAndRefusals) {
    // Absolute: onto the path's start, or its end for a negative speed.
    self->StartPath(line, 10, 1, 0, false, 0);
    EXPECT_EQ(self->x, 0.0f);
    EXPECT_EQ(self->y, 0.0f);
    self->StartPath(line, -10, 1, 0, false, 0);
    EXPECT_EQ(self->x, 100.0f);
    EXPECT_EQ(self->Schedule().path_position, 1.0f);
    EXPECT_EQ(self->Schedule().pathOriginX, 0.0f);

    for (auto [path, scale] : {std::pair{empty, 1.0f}, std::pair{99, 1.0f}, std::pair{line, -1.0f}}) {
        self->EditSchedule().path_index = line;
        self->StartPath(path, 10, scale, 0, true, 0);
        EXPECT_EQ(self->Schedule().path_index, -1);
        EXPECT_FALSE(Instance_AdvancePath(self));
    }
}

TEST_F(InstancePaths, BuiltinsAndCopies) {
    RValue args[4];
    for (RValue& a : args) RValue_SetReal(&a, 0);
    RValue_SetReal(&args[0], line);
    RValue_SetReal(&args[1], 25);
    RValue_SetReal(&args[2], 1);
    RValue_SetReal(&args[3], 0);  // relative
    RValue result;
    RValue_SetReal(&result, 0);
    F_PathStart(&result, self, self, 4, args);
    EXPECT_EQ(self->Schedule().path_index, line);
    EXPECT_EQ(self->Schedule().path_endaction, 1);
    EXPECT_EQ(self->Schedule().pathOriginX, 50.0f);

    // A copy (a persistent instance carried on) keeps its place on a relative path.
    CInstance* copy = Make(-1);
    copy->CopyFrom(*self, false);
    copy->id = self->id + 1;
    Instance_AdvancePath(copy);
    EXPECT_NEAR(copy->x, 75, 1e-3);
    EXPECT_NEAR(copy->y, 50, 1e-3);

    F_PathEnd(&result, self, self, 0, args);
    EXPECT_EQ(self->Schedule().path_index, -1);
}

}  // namespace
