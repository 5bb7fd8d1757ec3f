// tests/world/instance_collision_test.cpp: instance bounding boxes, and the point, rectangle, ellipse, line and instance tests.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <ostream>
#include <vector>

#include "core/game_options.h"
#include "graphics/gr_d3d_pending.h"
#include "resources/sprites/sprite_table.h"
#include "tests/world/sprite_install.h"
#include "tests/world/world_fixture.h"
#include "world/collision_geometry.h"

// Found by argument lookup: SpriteRect lives in the global namespace.
inline bool operator==(const SpriteRect& a, const SpriteRect& b) {
    // All four edges must match exactly, with no tolerance, so a box that is off by a single pixel
    // fails its case.
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// GoogleTest prints a failed comparison through this operator; without it the two boxes would
// appear as raw bytes.
inline std::ostream& operator<<(std::ostream& o, const SpriteRect& r) {
    return o << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

// The origin (xo, yo) is the point of the sprite that lands on the instance's position: with
// origin (4, 2) at (100, 100) the box starts at (96, 98).
std::unique_ptr<CSprite> Block(int32_t w, int32_t h, int32_t xo = 0, int32_t yo = 0) {
    return WorldTest_Block(w, h, xo, yo);
}

// The precise cases mean nothing unless the masks were built, so that is checked here. It is
// EXPECT and not ASSERT because ASSERT returns without a value, which a function with a result
// cannot do.
std::unique_ptr<CSprite> Masked(const SpriteRows& rows) {
    auto s = WorldTest_Masked(rows);
    EXPECT_TRUE(s->masksReady);
    return s;
}

// Fixture for tests that place instances over a small sprite table of their own. Instances refer
// to sprites by index, so Install has to run before a placed instance's box is computed or tested.
class InstanceCollision : public world_test::WorldFixture {
protected:
    // The option bits and LayerMode are globals that the rounding tests change. They outlive the
    // fixture object, so they are cleared here to keep one test's mode from leaking into another.
    void TearDown() override {
        Sprite_ResetTable();
        GameOptions.bits = 0;
        LayerMode = false;
        WorldFixture::TearDown();
    }
    // Takes over the sprites; a sprite's position in the vector is the index that Place and
    // SetMaskIndex use for it.
    static void Install(std::vector<std::unique_ptr<CSprite>> sprites) { WorldTest_InstallSprites(std::move(sprites)); }
    // A sprite of -1 makes an instance without a shape. The box is not computed here: the dirty
    // flag, set after everything that shapes the box, marks it as stale, and the collision tests
    // then call the Collision methods with no explicit Compute_BoundingBox.
    CInstance* Place(int32_t sprite, float x, float y, float xScale = 1, float yScale = 1, float angle = 0) {
        CInstance* i = room.CreateInstanceAtDepth(0, 0, 0, 0);
        i->sprite_index = sprite;
        i->SetPosition(x, y);
        i->SetImageXScale(xScale);
        i->SetImageYScale(yScale);
        i->SetImageAngle(angle);
        i->bboxDirty = true;
        return i;
    }
    // The edges are inclusive pixels, so a block 16 wide at 0 reads 0 to 15.
    static SpriteRect Box(const CInstance* i) { return {i->bbox_left, i->bbox_top, i->bbox_right, i->bbox_bottom}; }
};

TEST_F(InstanceCollision, BoundingBoxRoundsByMode) {
    enum Mode { Rounding, Truncating };
    Install([] {
        std::vector<std::unique_ptr<CSprite>> v;
        v.push_back(Block(16, 16));
        v.push_back(Block(16, 8, 4, 2));
        return v;
    }());
    // Each edge is converted to a whole number first and the far edge loses one afterwards. For x
    // 10.5 and width 16 the far edge is 26.5, which rounds to 26 and gives 25; subtracting first
    // would round 25.5 up to 26. With x scale -1 at 100 the edges are 100 and 84, sorted to 84 and
    // 100, then 99. Without a sprite both coordinates drop their fraction towards zero, even in
    // Rounding mode: -3.7 gives -3.
    const struct {
        const char* what;
        Mode mode;
        int32_t sprite;
        float x, y, xScale, yScale, angle;
        SpriteRect box;
    } cases[] = {
        {"10.6 rounds up", Rounding, 0, 10.6f, 0, 1, 1, 0, {11, 0, 26, 15}},
        {"10.6 truncates down", Truncating, 0, 10.6f, 0, 1, 1, 0, {10, 0, 25, 15}},
        {"a half rounds to even: down", Rounding, 0, 10.5f, 2.5f, 1, 1, 0, {10, 2, 25, 17}},
        {"a half rounds to even: up", Rounding, 0, 11.5f, 3.5f, 1, 1, 0, {12, 4, 27, 19}},
        {"the origin moves the box", Rounding, 1, 100, 100, 1, 1, 0, {96, 98, 111, 105}},
        {"scale 2 doubles it", Rounding, 0, 0, 0, 2, 2, 0, {0, 0, 31, 31}},
        {"negative x scale: ordered before the right edge loses one", Rounding, 0, 100, 0, -1, 1, 0, {84, 0, 99, 15}},
        {"negative y scale", Rounding, 0, 0, 100, 1, -0.5f, 0, {0, 92, 15, 99}},
        {"rotated 90: the frame stands above the position", Rounding, 1, 100, 100, 1, 1, 90, {98, 88, 105, 103}},
        {"rotated 180", Rounding, 0, 100, 100, 1, 1, 180, {84, 84, 99, 99}},
        {"no sprite: the point, truncated", Rounding, -1, 10.7f, -3.7f, 1, 1, 0, {10, -3, 10, -3}},
        // Out of range the conversion gives INT32_MIN, and the far edge wraps round to INT32_MAX.
        {"an infinite position", Rounding, 0, INFINITY, 0, 1, 1, 0, {INT32_MIN, 0, INT32_MAX, 15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The mode is not passed to the computation but read from the global options, so it must
        // be set before the box is computed.
        GameOptions.bits = c.mode == Truncating ? kOptionCollisionTree : 0;
        CInstance* i = Place(c.sprite, c.x, c.y, c.xScale, c.yScale, c.angle);
        i->Compute_BoundingBox(false);
        EXPECT_EQ(Box(i), c.box);
        // Place set this flag, so finding it clear shows that the computation marks the box as
        // current.
        EXPECT_FALSE(i->bboxDirty);
    }
}

TEST_F(InstanceCollision, TruncationOnlyWithTheTreeAndWithoutCompatibleBoxes) {
    // The tree bit alone truncates. Adding the bounding box bit restores rounding, and layer mode
    // rounds even with no bits set because it counts as having both.
    const struct {
        uint32_t bits;
        bool layerMode, truncates;
    } cases[] = {
        {0, false, false},
        {kOptionCollisionTree, false, true},
        {kOptionCollisionTree | kOptionBoundingBox, false, false},
        {0, true, false},  // layer mode turns both on
    };
    for (const auto& c : cases) {
        GameOptions.bits = c.bits;
        LayerMode = c.layerMode;
        EXPECT_EQ(Instance_BoxTruncates(), c.truncates) << c.bits << " " << c.layerMode;
    }
}

TEST_F(InstanceCollision, MaskIndexChoosesTheShapeAndPreciseFollowsIt) {
    std::vector<std::unique_ptr<CSprite>> v;
    v.push_back(Block(4, 4));
    v.push_back(Masked({"XXXXXXXX", "XXXXXXXX"}));
    Install(std::move(v));
    CInstance* i = Place(0, 10, 10);
    // The sprite index stays 0 throughout. The mask sprite alone now gives the shape, 8 by 2
    // pixels, so the box from (10, 10) ends at (17, 11).
    i->SetMaskIndex(1);
    i->Compute_BoundingBox(false);
    EXPECT_EQ(Box(i), (SpriteRect{10, 10, 17, 11}));
    EXPECT_TRUE(i->precise);
    // A mask of -1 hands the shape back to the instance's own sprite, 4 by 4, and precise has to
    // drop back with it instead of keeping the mask's value.
    i->SetMaskIndex(-1);
    i->Compute_BoundingBox(false);
    EXPECT_EQ(Box(i), (SpriteRect{10, 10, 13, 13}));
    EXPECT_FALSE(i->precise);
}

TEST_F(InstanceCollision, PointRectangleEllipseAndLine) {
    std::vector<std::unique_ptr<CSprite>> v;
    v.push_back(Block(16, 16));
    // A ring: the centre pixel (2, 2) is empty.
    v.push_back(Masked(kWorldTestRing));
    Install(std::move(v));
    CInstance* block = Place(0, 100, 100);  // box 100..115
    CInstance* ring = Place(1, 200, 100);   // box 200..204 x 100..104
    // With no sprite its box is the single truncated point (50, 60). The point test still misses
    // it, but the rectangle test can hit it.
    CInstance* bare = Place(-1, 50.4f, 60.6f);

    // The rectangle, ellipse and line methods share one signature, so a member pointer lets a
    // single table drive all three. CollisionPoint takes only two coordinates and has its own
    // table.
    struct Case {
        const char* what;
        CInstance* instance;
        bool (CInstance::*test)(float, float, float, float, bool);
        float x1, y1, x2, y2;
        bool usePrecise, hit;
    };
    // The last column covers its whole pixel: with a right edge of 115, 115.9 hits and 116 misses.
    // On the left 99.9 misses, so the point is not rounded to the nearest pixel. The ring's hole
    // is at (200 + 2, 100 + 2), inside the box, and so only the precise test can miss there.
    const struct {
        const char* what;
        CInstance* instance;
        float px, py;
        bool usePrecise, hit;
    } points[] = {
        {"inside", block, 107, 107, false, true},
        {"the right edge column belongs to the box", block, 115, 100, false, true},
        {"a fraction into the last column", block, 115.9f, 100, false, true},
        {"one past the right edge", block, 116, 100, false, false},
        {"left of the box", block, 99.9f, 100, false, false},
        {"the ring's hole without precision", ring, 202, 102, false, true},
        {"the ring's hole, precise", ring, 202, 102, true, false},
        {"the ring itself, precise", ring, 201, 102, true, true},
        {"no sprite: nothing, even on its own point", bare, 50, 60, false, false},
    };
    for (const auto& c : points) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.instance->CollisionPoint(c.px, c.py, c.usePrecise), c.hit);
    }

    // For the ellipses, 84..104 has centre 94 and radius 10, so the box corner at 100 gives 0.36 +
    // 0.36 = 0.72, inside. With 80..100 the same corner gives 1 + 1 = 2, outside. For the lines,
    // the shallow one rises from about y 83 to 88 over columns 100 to 115, above the top edge at
    // 100. The steep one is already near y 127 at column 100, below the bottom edge at 115.
    const Case shapes[] = {
        {"rectangle over a corner", block, &CInstance::CollisionRectangle, 90, 90, 100, 100, false, true},
        {"rectangle just left of the box", block, &CInstance::CollisionRectangle, 90, 90, 99.5f, 120, false, false},
        {"rectangle given by its other corners", block, &CInstance::CollisionRectangle, 116, 90, 115, 99, false,
         false},
        {"rectangle inside the ring's hole, precise", ring, &CInstance::CollisionRectangle, 202, 102, 202, 102, true,
         false},
        {"rectangle inside the ring's hole, box only", ring, &CInstance::CollisionRectangle, 202, 102, 202, 102, false,
         true},
        {"no sprite: a rectangle around its point", bare, &CInstance::CollisionRectangle, 49, 59, 51, 61, false,
         true},
        // The ellipse 80..100 x 80..100 bulges towards the box's corner but does not reach it.
        {"ellipse off the corner", block, &CInstance::CollisionEllipse, 80, 80, 100, 100, false, false},
        {"ellipse whose centre column crosses the box", block, &CInstance::CollisionEllipse, 100, 80, 110, 101, false,
         true},
        {"ellipse holding the corner", block, &CInstance::CollisionEllipse, 84, 84, 104, 104, false, true},
        {"ellipse of one rounded column is a rectangle", block, &CInstance::CollisionEllipse, 100.2f, 80, 99.8f, 120,
         false, true},
        {"ellipse filling the ring's hole only, precise", ring, &CInstance::CollisionEllipse, 201.6f, 101.6f, 202.4f,
         102.4f, true, false},
        {"line across the box", block, &CInstance::CollisionLine, 0, 107, 300, 107, false, true},
        {"shallow line passing over the box", block, &CInstance::CollisionLine, 0, 50, 300, 150, false, false},
        {"line given right to left", block, &CInstance::CollisionLine, 300, 107, 0, 107, false, true},
        // Its extent overlaps the box, but it crosses the box's columns below the box.
        {"steep line passing under the box", block, &CInstance::CollisionLine, 80, 60, 110, 160, false, false},
        {"line through the ring's hole only, precise", ring, &CInstance::CollisionLine, 202, 102, 202, 102, true,
         false},
        {"line through the ring, precise", ring, &CInstance::CollisionLine, 190, 102, 210, 102, true, true},
    };
    for (const Case& c : shapes) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ((c.instance->*c.test)(c.x1, c.y1, c.x2, c.y2, c.usePrecise), c.hit);
    }

    // A destroyed instance meets nothing.
    block->MarkDestroyed();
    // All four shapes below overlap the box and would hit a live block, so the destroyed mark is
    // the only reason for a miss.
    EXPECT_FALSE(block->CollisionPoint(107, 107, false));
    EXPECT_FALSE(block->CollisionRectangle(0, 0, 300, 300, false));
    EXPECT_FALSE(block->CollisionEllipse(0, 0, 300, 300, false));
    EXPECT_FALSE(block->CollisionLine(0, 107, 300, 107, false));
    block->markedDestroyed = false;
}

TEST_F(InstanceCollision, InstanceAgainstInstance) {
    std::vector<std::unique_ptr<CSprite>> v;
    v.push_back(Block(10, 10));
    // The origin is the centre, so the square turns about its position and the distance between
    // two positions is the distance between centres.
    auto turned = Block(20, 20, 10, 10);
    // Asks for the turned outlines to be compared and not just the upright boxes around them. It
    // is set before the move below, after which turned holds nothing.
    turned->rotatedBoxCollision = true;
    v.push_back(std::move(turned));
    // Only two opposite corners are solid. Shifted by (1, 1), the second mask has pixels at (1, 1)
    // and (4, 4), missing the first's (0, 0) and (3, 3); shifted by (3, 3), its first pixel lands
    // on (3, 3).
    v.push_back(Masked({"X...", "....", "....", "...X"}));
    Install(std::move(v));

    // Boxes 10 wide end at pixel 9, so an offset of 9 shares a pixel and 10 does not. Squares of
    // side 20 turned by 45 degrees and moved along the diagonal meet when their centres are 20
    // apart. An offset of 10 on both axes is about 14.1, an overlap, while 14.1421356 on both is
    // 20, the touching case.
    const struct {
        const char* what;
        int32_t spriteA;
        float ax, ay, angleA;
        int32_t spriteB;
        float bx, by, angleB;
        bool usePrecise, hit;
    } cases[] = {
        {"overlapping boxes", 0, 0, 0, 0, 0, 5, 5, 0, false, true},
        {"boxes side by side", 0, 0, 0, 0, 0, 10, 0, 0, false, false},
        {"boxes sharing a corner pixel", 0, 0, 0, 0, 0, 9, 9, 0, false, true},
        // Two squares turned 45 degrees, their centres 29 apart on a diagonal: the corners' boxes
        // overlap but the turned squares stand apart.
        {"turned squares apart inside overlapping boxes", 1, 100, 100, 45, 1, 120, 120, 45, false, false},
        {"turned squares overlapping", 1, 100, 100, 45, 1, 110, 110, 45, false, true},
        // Moved by one side along the diagonal, the second square's edge lies on the first's: the
        // boxes overlap, and touching counts as apart.
        {"turned squares touching along an edge", 1, 100, 100, 45, 1, 114.1421356f, 114.1421356f, 45, false, false},
        {"masks whose boxes overlap on empty pixels", 2, 0, 0, 0, 2, 1, 1, 0, true, false},
        {"the same without precision", 2, 0, 0, 0, 2, 1, 1, 0, false, true},
        {"masks meeting on a solid pixel", 2, 0, 0, 0, 2, 3, 3, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CInstance* a = Place(c.spriteA, c.ax, c.ay, 1, 1, c.angleA);
        CInstance* b = Place(c.spriteB, c.bx, c.by, 1, 1, c.angleB);
        EXPECT_EQ(a->CollisionInstance(b, c.usePrecise), c.hit);
        // The answer must not depend on which instance asks, so every pair is tried in both
        // orders.
        EXPECT_EQ(b->CollisionInstance(a, c.usePrecise), c.hit);
        // Both are removed so that the room does not fill up with the pairs of earlier cases.
        room.DeleteInstance(a);
        room.DeleteInstance(b);
    }

    // The two lie exactly on each other, so position cannot explain the misses below: one comes
    // from an instance never meeting itself, the other from the destroyed mark on the instance
    // passed in.
    CInstance* a = Place(0, 0, 0);
    CInstance* b = Place(0, 0, 0);
    EXPECT_FALSE(a->CollisionInstance(a, false));
    b->MarkDestroyed();
    EXPECT_FALSE(a->CollisionInstance(b, false));
}

// Calls the geometry functions directly with hand-made shapes, so no sprites, instances or
// rounding take part.
TEST(CollisionGeometry, RotatedRectanglesTouchingAreApart) {
    // The corners go round the outline in order, and the other rectangles keep the same order.
    const RotatedRect a = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
    const RotatedRect touching = {{{10, 0}, {20, 0}, {20, 10}, {10, 10}}};
    const RotatedRect overlapping = {{{9, 0}, {20, 0}, {20, 10}, {9, 10}}};
    const RotatedRect diamond = {{{15, 0}, {20, 5}, {15, 10}, {10, 5}}};
    // The two share the edge x = 10 but no area; moving that edge to 9 in the next check leaves a
    // strip one unit wide and makes a hit.
    EXPECT_FALSE(RotatedRect_Overlap(a, touching));
    EXPECT_TRUE(RotatedRect_Overlap(a, overlapping));
    EXPECT_FALSE(RotatedRect_Overlap(a, diamond));  // its left corner only touches a's edge
    EXPECT_TRUE(RotatedRect_SegmentOverlap(a, -5, 5, 15, 5));
    // At x = 10 the segment is at y = 16 and it ends at 12, so it stays beyond the edge y = 10 for
    // its whole length.
    EXPECT_FALSE(RotatedRect_SegmentOverlap(a, -5, 20, 25, 12));
    // The segment meets the diamond's upright bounds at (10, 0), but that corner lies outside the
    // diamond itself.
    EXPECT_FALSE(RotatedRect_SegmentOverlap(diamond, 10, 0, 15, -1));

    const SpriteRect e = {0, 0, 10, 20};  // centre (5, 10), half-sizes 5 and 10
    // A point on the rim counts as inside: (5 / 5) squared plus 0 is exactly 1.
    EXPECT_TRUE(Ellipse_ContainsPoint(e, 10, 10));
    EXPECT_TRUE(Ellipse_ContainsPoint(e, 5, 0));
    // The point is within the bounds but outside the curve: (4 / 5) squared plus (8 / 10) squared
    // is 1.28, more than 1.
    EXPECT_FALSE(Ellipse_ContainsPoint(e, 9, 2));
    // The width of 1 halves to 0 in whole numbers, so even a point on the centre column is
    // refused.
    EXPECT_FALSE(Ellipse_ContainsPoint({4, 0, 5, 20}, 4, 10));  // a half-width of 0 holds nothing
}

}  // namespace
