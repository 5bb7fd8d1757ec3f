// tests/resources/path_test.cpp: path polylines and positions by arc length, settings, point edits and transforms.
#include "resources/path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Checks a path object built in memory: its polyline, positions and time along it, the ranges of
// its settings, point edits and whole-path transforms. Fill sets a path up, Points reads its
// control points back and ExpectPoints compares them with a tolerance. Control points and polyline
// are separate data, so tests that edit the points also look at the length or a position to see
// that the polyline was computed again.
struct Pt {
    float x, y, speed = 100;
};

// Appends to whatever the path already holds and clears nothing, so callers pass a fresh path when
// they want exactly these points.
void Fill(CPath& path, int32_t kind, bool closed, int32_t precision, const std::vector<Pt>& points) {
    path.SetKind(kind);
    path.SetClosed(closed);
    path.SetPrecision(precision);
    for (const Pt& p : points) path.AddPoint(p.x, p.y, p.speed);
}

std::vector<Pt> Points(const CPath& path) {
    std::vector<Pt> out;
    for (int32_t i = 0; i < path.GetNumber(); ++i) {
        const PathPoint p = path.GetPoint(i);
        out.push_back({p.x, p.y, p.speed});
    }
    return out;
}

void ExpectPoints(const std::vector<Pt>& got, const std::vector<Pt>& want) {
    // A size mismatch returns from this helper before the loop can index past the shorter list;
    // the calling test carries on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i].x, want[i].x, 1e-3);
        EXPECT_NEAR(got[i].y, want[i].y, 1e-3);
        EXPECT_NEAR(got[i].speed, want[i].speed, 1e-3);
    }
}

const std::vector<Pt> kCorner = {{0, 0}, {100, 0}, {100, 100}};
const std::vector<Pt> kSquare = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};

// The position argument is a fraction of the whole length and is held to 0..1. On the closed
// corner the length is 341.42, so 0.5 means 170.71: 100 along the first leg and 70.71 up the
// second, which is (100, 70.71). A smooth closed path without levels has no polyline at all, so it
// gives length 0 and the default position with speed 100.
TEST(Path, PositionsAlongStraightSmoothAndClosedPaths) {
    struct Case {
        const char* name;
        int32_t kind;
        bool closed;
        int32_t precision;
        std::vector<Pt> points;
        float length;
        float t;
        Pt at;
    };
    const float diagonal = 100 * std::sqrt(2.0f);
    // One level replaces the corner by a single point at (87.5, 12.5). That is the mean of the leg
    // midpoints (50, 0) and (100, 50) with the corner (100, 0) counted twice: (50 + 200 + 100) / 4
    // and (0 + 0 + 50) / 4. Both legs of the polyline then have the same length.
    const float curveLeg = std::sqrt(87.5f * 87.5f + 12.5f * 12.5f);
    const Case kCases[] = {
        {"straight closed", 0, true, 4, kCorner, 200 + diagonal, 0.5f, {100, 70.7107f}},
        {"straight open", 0, false, 4, kCorner, 200, 0.5f, {100, 0}},
        {"speed blends along a segment", 0, false, 4, {{0, 0, 100}, {100, 0, 50}}, 100, 0.5f, {50, 0, 75}},
        {"before the start", 0, false, 4, kCorner, 200, -0.5f, {0, 0}},
        {"past the end", 0, false, 4, kCorner, 200, 1.5f, {100, 100}},
        {"one point", 0, false, 4, {{7, 8, 30}}, 0, 0.5f, {7, 8, 30}},
        {"no points", 0, true, 4, {}, 0, 0.5f, {0, 0, 100}},
        {"smooth of two points is straight", 1, false, 4, {{0, 0}, {100, 0}}, 100, 0.25f, {25, 0}},
        {"smooth open, one level", 1, false, 1, kCorner, 2 * curveLeg, 0.5f, {87.5f, 12.5f}},
        // The closed square of precision 1 cuts its corners: a square of side 75 from (87.5, 12.5).
        {"smooth closed, one level", 1, true, 1, kSquare, 300, 0.125f, {87.5f, 50}},
        {"smooth closed, halfway", 1, true, 1, kSquare, 300, 0.5f, {12.5f, 87.5f}},
        {"smooth closed, no levels", 1, true, 0, kSquare, 0, 0.5f, {0, 0, 100}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CPath path;
        Fill(path, c.kind, c.closed, c.precision, c.points);
        EXPECT_NEAR(path.GetLength(), c.length, 1e-3);
        const PathPoint p = path.GetPosition(c.t);
        EXPECT_NEAR(p.x, c.at.x, 1e-3);
        EXPECT_NEAR(p.y, c.at.y, 1e-3);
        EXPECT_NEAR(p.speed, c.at.speed, 1e-3);
    }
}

TEST(Path, PolylinesFollowTheCurveInOrder) {
    CPath path;
    Fill(path, 1, false, 1, kCorner);
    // The start, one curve point and the end: an open smooth path keeps its own end points.
    ASSERT_EQ(path.GetPolylineCount(), 3);
    const PathPolylinePoint* line = path.GetPolyline();
    EXPECT_FLOAT_EQ(line[1].x, 87.5f);
    EXPECT_FLOAT_EQ(line[1].y, 12.5f);
    EXPECT_FLOAT_EQ(line[2].x, 100);
    EXPECT_FLOAT_EQ(line[2].y, 100);

    // Deeper levels add points in curve order: distances never fall and x never drops on this corner.
    path.SetPrecision(8);
    ASSERT_GT(path.GetPolylineCount(), 10);
    // Fetched again because changing the precision computes the polyline anew, and the earlier
    // pointer may no longer be the current one.
    line = path.GetPolyline();
    for (int32_t i = 1; i < path.GetPolylineCount(); ++i) {
        EXPECT_GE(line[i].distance, line[i - 1].distance);
        EXPECT_GE(line[i].x, line[i - 1].x);
    }
    // Legs of 4 pixels or less are not refined: a tiny corner stays at one midpoint.
    CPath tiny;
    Fill(tiny, 1, false, 8, {{0, 0}, {3, 0}, {3, 3}});
    EXPECT_EQ(tiny.GetPolylineCount(), 3);

    CPath closedStraight;
    Fill(closedStraight, 0, true, 4, kCorner);
    // A closed straight path repeats its first point at the end, so the closing leg is an ordinary
    // polyline segment.
    ASSERT_EQ(closedStraight.GetPolylineCount(), 4);
    EXPECT_EQ(closedStraight.GetPolyline()[3].x, 0);
}

TEST(Path, TimeDividesEachSegmentByItsMeanSpeed) {
    CPath path;
    Fill(path, 0, false, 4, {{0, 0, 100}, {100, 0, 50}, {100, 30, 200}});
    // Speed 100 counts as one unit of length per unit of time. The means are 75 and 125, so the
    // two legs take 133.33 and 24.
    EXPECT_NEAR(path.GetTime(), 100 / 0.75 + 30 / 1.25, 1e-3);
    CPath halted;
    Fill(halted, 0, false, 4, {{0, 0, 0}, {10, 0, 0}});
    // A mean speed of 0 divides the length by zero and gives an infinite time, while the length
    // itself does not depend on speed.
    EXPECT_TRUE(std::isinf(halted.GetTime()));
    EXPECT_EQ(halted.GetLength(), 10);
}

// A fresh path is straight, closed and of precision 4. The two setters treat bad values
// differently: precision goes to the nearer end of 0..8, while a kind other than 0 or 1 becomes 0,
// so 2 gives 0 and not 1.
TEST(Path, SettingsAreHeldToTheirRanges) {
    CPath path;
    EXPECT_EQ(path.GetKind(), 0);
    EXPECT_TRUE(path.GetClosed());
    EXPECT_EQ(path.GetPrecision(), 4);
    struct Case {
        int32_t given, stored;
    };
    for (const Case& c : {Case{12, 8}, Case{-3, 0}, Case{5, 5}}) {
        path.SetPrecision(c.given);
        EXPECT_EQ(path.GetPrecision(), c.stored) << c.given;
    }
    for (const Case& c : {Case{2, 0}, Case{-1, 0}, Case{1, 1}}) {
        path.SetKind(c.given);
        EXPECT_EQ(path.GetKind(), c.stored) << c.given;
    }
}

// Insertion accepts an index from 0 to the count; change and delete accept only existing points.
// Traced: the append makes four points, the insert at 1 makes five, the change rewrites the last
// to (5, 60), and deleting the first leaves four, so index 4 is by then outside.
TEST(Path, PointEditsOutsideTheRangeDoNothing) {
    CPath path;
    Fill(path, 0, false, 4, kCorner);
    path.InsertPoint(3, 5, 6, 7);    // at the count: appends
    path.InsertPoint(5, 9, 9, 9);    // past it: nothing
    path.InsertPoint(-1, 9, 9, 9);
    path.InsertPoint(1, 50, 0, 20);
    path.ChangePoint(4, 5, 60, 70);
    path.ChangePoint(5, 9, 9, 9);
    path.DeletePoint(0);
    path.DeletePoint(-1);
    path.DeletePoint(4);
    ExpectPoints(Points(path), {{50, 0, 20}, {100, 0}, {100, 100}, {5, 60, 70}});
    // A point outside the range reads as zeros with speed 1, unlike the position on an empty path,
    // whose speed is 100.
    const PathPoint outside = path.GetPoint(-1);
    EXPECT_EQ(outside.x, 0);
    EXPECT_EQ(outside.y, 0);
    EXPECT_EQ(outside.speed, 1);
    EXPECT_NEAR(path.GetLength(), 50 + 100 + std::hypot(95.0f, 40.0f), 1e-3) << "edits recompute the polyline";

    // Many single additions grow the arrays in steps and keep every point.
    CPath many;
    // The return value is the index of the new point.
    for (int i = 0; i < 57; ++i) EXPECT_EQ(many.AddPoint(float(i), 0, 100), i);
    EXPECT_EQ(many.GetPoint(56).x, 56);
    EXPECT_NEAR(many.GetLength(), 56 + 56, 1e-3) << "closed: back to the start";

    many.Clear();
    EXPECT_EQ(many.GetNumber(), 0);
    EXPECT_EQ(many.GetLength(), 0);
    EXPECT_EQ(many.GetPolylineCount(), 0);
    EXPECT_TRUE(many.GetClosed()) << "settings stay";
}

TEST(Path, AppendingAPathToItselfDoublesItsPoints) {
    CPath path;
    // Four points leave room for six: the doubled eight make the array move while it is read.
    Fill(path, 0, false, 4, {{0, 0, 10}, {1, 0, 20}, {2, 0, 30}, {3, 0, 40}});
    // The source count has to be taken before the path grows, or the loop would chase its own end,
    // and the points must be read from the array's new place once it has moved.
    path.Append(&path);
    ExpectPoints(Points(path),
                 {{0, 0, 10}, {1, 0, 20}, {2, 0, 30}, {3, 0, 40}, {0, 0, 10}, {1, 0, 20}, {2, 0, 30}, {3, 0, 40}});
    // Three along the first copy, three back from x = 3 to x = 0, and three along the second copy.
    EXPECT_NEAR(path.GetLength(), 3 + 3 + 3, 1e-3);

    CPath other, empty;
    Fill(other, 0, false, 4, {{9, 9}});
    // An empty source and a null one both leave the destination as it was.
    other.Append(&empty);
    other.Append(nullptr);
    EXPECT_EQ(other.GetNumber(), 1);

    CPath copy;
    // Assigning takes the settings along with the points: a new path is closed, and the copy ends
    // up open like its source.
    copy.Assign(path);
    EXPECT_EQ(copy.GetNumber(), 8);
    EXPECT_EQ(copy.GetLength(), path.GetLength());
    EXPECT_FALSE(copy.GetClosed());
}

// With the centre at (50, 25), mirroring gives x = 100 - x and flipping y = 50 - y. Rotating by 90
// turns an offset (dx, dy) into (dy, -dx): (0, 0) has offset (-50, -25), which becomes (-25, 50)
// and lands on (25, 75). Rescaling multiplies the offsets, so x = 0 goes to 50 - 2 * 50 = -50.
// Shifting ignores the centre, and speeds stay with their points throughout.
TEST(Path, TransformsWorkAboutTheBoundingBoxCentre) {
    const std::vector<Pt> kTriangle = {{0, 0, 10}, {100, 0, 20}, {100, 50, 30}};  // centre (50, 25)
    struct Case {
        const char* name;
        void (*apply)(CPath&);
        std::vector<Pt> want;
    };
    const Case kCases[] = {
        {"reverse", [](CPath& p) { p.Reverse(); }, {{100, 50, 30}, {100, 0, 20}, {0, 0, 10}}},
        {"shift", [](CPath& p) { p.Shift(10, -5); }, {{10, -5, 10}, {110, -5, 20}, {110, 45, 30}}},
        {"mirror", [](CPath& p) { p.Mirror(); }, {{100, 0, 10}, {0, 0, 20}, {0, 50, 30}}},
        {"flip", [](CPath& p) { p.Flip(); }, {{0, 50, 10}, {100, 50, 20}, {100, 0, 30}}},
        {"rotate", [](CPath& p) { p.Rotate(90); }, {{25, 75, 10}, {25, -25, 20}, {75, -25, 30}}},
        {"rescale", [](CPath& p) { p.Rescale(2, 0.5f); }, {{-50, 12.5f, 10}, {150, 12.5f, 20}, {150, 37.5f, 30}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CPath path;
        Fill(path, 0, false, 4, kTriangle);
        c.apply(path);
        ExpectPoints(Points(path), c.want);
        const PathPoint start = path.GetPosition(0);
        EXPECT_NEAR(start.x, c.want[0].x, 1e-3) << "the polyline follows the points";
    }
    // Started at 1 so that the zeros below show that an empty path writes both values.
    float cx = 1, cy = 1;
    CPath empty;
    empty.GetCentre(&cx, &cy);
    EXPECT_EQ(cx, 0);
    EXPECT_EQ(cy, 0);
}

}  // namespace
