// tests/resources/sprites/sprite_collision_test.cpp: precise tests against a point, rectangle, ellipse, line and sprite.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "resources/sprites/sprite.h"
#include "tests/resources/sprites/sprite_fixtures.h"

namespace {

// Origin (1, 1); placed at (100, 50) without scale or rotation the frame covers scene pixels
// 99..102 x 49..52 and local pixel (u, v) sits at scene (99 + u, 49 + v).
const SpriteRows kPattern = {"....", ".XX.", ".X..", "...X"};
// Sides are inclusive: the 4 x 4 frame starts at 100 - 1 = 99 and 50 - 1 = 49, and its last pixel
// is 3 further on, at 102 and 52.
constexpr SpriteRect kPatternBox = {99, 49, 102, 52};
// Wide enough to hold the scaled and rotated placements, so that the mask alone decides. Pixel
// (102, 47), which the pattern reaches when turned by 90 degrees, already lies above kPatternBox.
constexpr SpriteRect kWideBox = {0, 0, 1000, 1000};

// The check is EXPECT_TRUE because gtest's ASSERT macros return without a value and do not compile
// in a function that returns one. A failed build is reported, and the caller carries on with the
// sprite.
std::unique_ptr<CSprite> MaskedSprite(const std::vector<SpriteRows>& frames, int32_t xo, int32_t yo) {
    auto s = SpriteFixture_Make(frames, xo, yo);
    s->BuildPreciseMasks();
    EXPECT_TRUE(s->masksReady);
    return s;
}

// A sprite of the given size without masks: every pixel of its frame counts as solid.
std::unique_ptr<CSprite> PlainSprite(int32_t w, int32_t h) {
    // No bitmaps are attached and no mask build is called, so the size and the frame count are all
    // the collision code has to work with.
    auto s = std::make_unique<CSprite>();
    s->width = w;
    s->height = h;
    s->frameCount = 1;
    s->precise = false;
    return s;
}

// The defaults are the identity, so {} in the tables means no scale and no rotation. The angle is
// in degrees, and a positive one turns the sprite's right-hand side towards the top of the scene.
struct Transform {
    float xScale = 1, yScale = 1, angle = 0;
};

// Each scene point is taken back to a local pixel. With x scale 2, scene x 102 gives (102 - 100) /
// 2 + 1 = 2, which is solid in row 1, while 104 gives column 3, which is empty. Rotated by 90, the
// far corner's centre lies (2.5, 2.5) from the origin and turns to (2.5, -2.5), which is scene
// pixel (102, 47).
TEST(SpriteCollision, Point) {
    auto s = MaskedSprite({kPattern}, 1, 1);
    const struct {
        const char* what;
        int32_t px, py;
        Transform t;
        bool hit;
    } cases[] = {
        {"the instance position reads the origin pixel", 100, 50, {}, true},
        {"solid pixel", 101, 50, {}, true},
        {"empty pixel", 101, 51, {}, false},
        {"far corner", 102, 52, {}, true},
        {"left of the frame", 98, 50, {}, false},
        {"below the frame", 102, 53, {}, false},
        {"x scale 2 stretches a pixel over two", 102, 50, {2, 1, 0}, true},
        {"x scale 2, empty pixel", 104, 50, {2, 1, 0}, false},
        {"an angle below 0.0001 is none", 101, 51, {1, 1, 0.00005f}, false},
        {"rotated 90, origin pixel", 100, 49, {1, 1, 90}, true},
        {"rotated 90, far corner", 102, 47, {1, 1, 90}, true},
        {"rotated 90, empty pixel", 102, 48, {1, 1, 90}, false},
    };
    for (const auto& c : cases) {
        // The rows share one expectation, so this label is what tells a failing row from the
        // others.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(s->CollisionPoint(0, kPatternBox, 100, 50, c.t.xScale, c.t.yScale, c.t.angle, c.px, c.py), c.hit);
    }
}

TEST(SpriteCollision, FramesPickTheirMaskModuloTheMaskCount) {
    // The probed point (101, 51) is local pixel (2, 2), empty in frame 0 and solid in frame 1, so
    // the result shows which mask was read.
    auto s = MaskedSprite({kPattern, {"XXXX", "XXXX", "XXXX", "XXXX"}}, 1, 1);
    // Negative frames wrap from the end: -1 reads mask 1 and -2 reads mask 0. The plain C++
    // remainder of -1 by 2 is -1, which would index before the first mask.
    const struct {
        int32_t frame;
        bool hit;
    } cases[] = {{0, false}, {1, true}, {2, false}, {-1, true}, {-2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(s->CollisionPoint(c.frame, kPatternBox, 100, 50, 1, 1, 0, 101, 51), c.hit);
    }
}

TEST(SpriteCollision, RectangleEllipseAndLine) {
    auto s = MaskedSprite({kPattern}, 1, 1);
    // The box is kept apart from the transform because the caller supplies it: the collision
    // methods take it as given, so a row must give a box that suits its placement.
    struct Case {
        const char* what;
        SpriteRect box;
        Transform t;
        std::function<bool(CSprite&, const SpriteRect&, const Transform&)> test;
        bool hit;
    };
    auto rect = [](SpriteRect r) {
        // The rectangle is captured by value because the returned lambda is stored in the table
        // and runs after the factory call has ended; a reference to the parameter would dangle.
        return [r](CSprite& sp, const SpriteRect& box, const Transform& t) {
            return sp.CollisionRectangle(0, box, 100, 50, t.xScale, t.yScale, t.angle, r);
        };
    };
    auto ellipse = [](SpriteRect r) {
        return [r](CSprite& sp, const SpriteRect& box, const Transform& t) {
            return sp.CollisionEllipse(0, box, 100, 50, t.xScale, t.yScale, t.angle, r);
        };
    };
    auto line = [](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        // The copy capture keeps the four end coordinates alive until the loop runs the case.
        return [=](CSprite& sp, const SpriteRect& box, const Transform& t) {
            return sp.CollisionLine(0, box, 100, 50, t.xScale, t.yScale, t.angle, x1, y1, x2, y2);
        };
    };
    const SpriteRect corner = {102, 52, 102, 52};  // scene pixel of the solid local (3, 3) only
    // The angle 0.001 is above the 0.0001 limit seen in the point test, so it selects the rotated
    // path while hardly moving a pixel. With the one-pixel corner box, the ellipse sum of that
    // pixel decides alone: bounds {98, 48, 102, 56} have centre (100, 52) and radii 2 and 4,
    // giving 1 + 0 = 1, which still counts as inside.
    const Case cases[] = {
        {"rectangle over an empty pixel", kPatternBox, {}, rect({101, 51, 101, 51}), false},
        {"rectangle reaching a solid pixel", kPatternBox, {}, rect({101, 51, 102, 52}), true},
        {"rectangle outside the box", kPatternBox, {}, rect({200, 200, 300, 300}), false},
        {"inverted rectangle", kPatternBox, {}, rect({102, 52, 99, 49}), false},
        {"rectangle, rotated 90", kWideBox, {1, 1, 90}, rect({102, 47, 102, 47}), true},
        {"rectangle, rotated 90, empty", kWideBox, {1, 1, 90}, rect({102, 48, 102, 48}), false},
        {"rectangle, scaled", kWideBox, {2, 2, 0}, rect({104, 54, 104, 54}), true},
        // Pixel (102, 52) against the ellipse centred at (100, 51) with radii 2: the sum is 1.25.
        {"ellipse, identity path rounds the sum", corner, {}, ellipse({98, 49, 102, 53}), true},
        {"ellipse, rotated path takes the sum as is", corner, {1, 1, 0.001f}, ellipse({98, 49, 102, 53}), false},
        {"ellipse, rotated path, sum exactly 1", corner, {1, 1, 0.001f}, ellipse({98, 48, 102, 56}), true},
        {"ellipse, sum 2", corner, {}, ellipse({98, 48, 102, 52}), false},
        {"ellipse of zero width keeps its centre line", corner, {1, 1, 0.001f}, ellipse({102, 50, 102, 54}), true},
        {"ellipse outside the box", kPatternBox, {}, ellipse({200, 200, 210, 210}), false},
        {"horizontal line, right to left", kPatternBox, {}, line(100, 50, 10, 50), true},
        {"horizontal line, left to right", kPatternBox, {}, line(10, 50, 100, 50), true},
        {"horizontal line through an empty row", kPatternBox, {}, line(90, 49, 110, 49), false},
        {"vertical line", kPatternBox, {}, line(101, 40, 101, 60), true},
        {"diagonal line", kPatternBox, {}, line(99, 49, 102, 52), true},
        {"diagonal line, reversed", kPatternBox, {}, line(102, 52, 99, 49), true},
        {"steep line between solid pixels", kPatternBox, {}, line(99, 51, 100, 53), false},
        {"steep line, reversed", kPatternBox, {}, line(100, 53, 99, 51), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.test(*s, c.box, c.t), c.hit);
    }
}

TEST(SpriteCollision, WithoutMasksTheBoxDecidesAndWithoutFramesNothingHits) {
    auto plain = PlainSprite(4, 4);
    // The shapes in this group lie hundreds of pixels outside the box passed in and still hit.
    // Without masks these methods report true whatever the shape, so their result says nothing
    // about whether the shape meets the box.
    EXPECT_TRUE(plain->CollisionPoint(0, kPatternBox, 100, 50, 1, 1, 0, 500, 500));
    EXPECT_TRUE(plain->CollisionRectangle(0, kPatternBox, 100, 50, 1, 1, 0, {500, 500, 501, 501}));
    EXPECT_TRUE(plain->CollisionEllipse(0, kPatternBox, 100, 50, 1, 1, 0, {500, 500, 510, 510}));
    EXPECT_TRUE(plain->CollisionLine(0, kPatternBox, 100, 50, 1, 1, 0, 500, 500, 510, 520));

    auto none = SpriteFixture_Make({kPattern}, 1, 1);
    // The count is cleared before the mask call so that masks become ready for a sprite with no
    // frames. The assertion on masksReady matters: if it were false, the sprite would take the
    // path above, where everything hits.
    none->frameCount = 0;
    none->CollisionMask(true, kBBoxModeFullImage, {}, kMaskKindRectangle, 0);
    ASSERT_TRUE(none->masksReady);
    EXPECT_FALSE(none->CollisionPoint(0, kPatternBox, 100, 50, 1, 1, 0, 100, 50));
    EXPECT_FALSE(none->CollisionLine(0, kPatternBox, 100, 50, 1, 1, 0, 99, 49, 102, 52));
}

// The sprite pointer is not owned, so the sprite must outlive the placement. The box is not
// derived from the position or transform; whoever fills this in has to keep them in step.
struct Placement {
    CSprite* sprite;
    SpriteRect box;
    int32_t x, y;
    Transform t;
};

// Compares frame 0 of both sprites, with a as the receiver, so swapping the arguments exercises
// the other sprite's side of the test.
bool Collide(const Placement& a, const Placement& b) {
    return a.sprite->CollisionSprite(0, a.box, a.x, a.y, a.t.xScale, a.t.yScale, a.t.angle, b.sprite, 0, b.box, b.x,
                                     b.y, b.t.xScale, b.t.yScale, b.t.angle);
}

TEST(SpriteCollision, SpriteAgainstSprite) {
    auto pattern = MaskedSprite({kPattern}, 1, 1);
    auto dot = MaskedSprite({{"X"}}, 0, 0);
    auto square = MaskedSprite({{"XXXX", "XXXX", "XXXX", "XXXX"}}, 2, 2);
    auto plainA = PlainSprite(4, 4);
    auto plainB = PlainSprite(2, 2);
    const Placement a = {pattern.get(), kPatternBox, 100, 50, {}};
    // With x scale -1, local columns 0..3 sit at scene 100 down to 97, hence the box 97..100.
    // Scene x 98 is column 2, solid in row 1, and 100 is column 0, empty.
    const Placement mirrored = {pattern.get(), {97, 49, 100, 52}, 100, 50, {-1, 1, 0}};
    auto dotAt = [&](int32_t x, int32_t y, float scale = 1) {
        // The box is inclusive, so a dot doubled to 2 x 2 pixels ends one past its start. This
        // holds for the scales 1 and 2 used here; a larger scale would need a larger size.
        const int32_t size = scale >= 2 ? 1 : 0;
        return Placement{dot.get(), {x, y, x + size, y + size}, x, y, {scale, scale, 0}};
    };
    // The square with origin (2, 2) covers rows 48..51 unrotated. At 45 degrees its half diagonal
    // is 2 x 1.414 = 2.83, so the lower corner reaches y 52.83 and enters row 52. The last row
    // shows that overlapping boxes are not enough without masks: the frames themselves must meet.
    const struct {
        const char* what;
        Placement a, b;
        bool hit;
    } cases[] = {
        {"a solid pixel under the dot", a, dotAt(101, 50), true},
        {"an empty pixel under the dot", a, dotAt(101, 51), false},
        {"a doubled dot reaching a solid pixel", a, dotAt(101, 51, 2), true},
        {"a doubled dot over empty pixels", a, dotAt(102, 49, 2), false},
        // A mirrored axis counts from the pixel before the position: local u sits at 100 - u.
        {"mirrored, solid", mirrored, dotAt(98, 50), true},
        {"mirrored, empty", mirrored, dotAt(100, 50), false},
        {"rotated 45 reaches below the unrotated frame", {square.get(), kWideBox, 100, 50, {1, 1, 45}},
         dotAt(100, 52), true},
        {"the same pixel without rotation", {square.get(), kWideBox, 100, 50, {}}, dotAt(100, 52), false},
        {"without masks: frames overlapping inside both boxes", {plainA.get(), {0, 0, 3, 3}, 0, 0, {}},
         {plainB.get(), {3, 3, 4, 4}, 3, 3, {}}, true},
        {"without masks: boxes that do not overlap", {plainA.get(), {0, 0, 3, 3}, 0, 0, {}},
         {plainB.get(), {4, 4, 5, 5}, 4, 4, {}}, false},
        {"without masks: frames apart inside overlapping boxes", {plainA.get(), {0, 0, 3, 3}, 0, 0, {}},
         {plainB.get(), {0, 0, 3, 3}, 10, 10, {}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Collide(c.a, c.b), c.hit);
        EXPECT_EQ(Collide(c.b, c.a), c.hit);  // the test is symmetric
    }

    // The boxes and positions are identical here and in the check below, so the misses come from
    // the null sprite and from the zero frame count, not from the boxes.
    EXPECT_FALSE(pattern->CollisionSprite(0, kPatternBox, 100, 50, 1, 1, 0, nullptr, 0, kPatternBox, 100, 50, 1, 1, 0));
    auto empty = PlainSprite(4, 4);
    empty->frameCount = 0;
    EXPECT_FALSE(Collide(a, {empty.get(), kPatternBox, 100, 50, {}}));
}

}  // namespace
