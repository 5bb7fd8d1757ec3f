// world/instance_collision.cpp: does an instance meet a point, rectangle, ellipse, segment or another instance; box first, then rotated box, then masks.
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/frame_hooks.h"
#include "resources/sprites/skeleton_sprite.h"
#include "resources/sprites/sprite.h"
#include "world/collision_geometry.h"
#include "world/instance.h"

namespace {

// Answers whether an instance meets a shape or another instance, going from cheap tests to costly
// ones. Each test first brings a stale box up to date and rejects by it, then hands a skeleton to
// its own bounds test, and asks the sprite's masks only when the caller and the sprite both want
// precision. Segments and instance pairs may also pass through a rotated box test in between. The
// box edges are inclusive pixels, so the far side of a box is its right or bottom edge plus one.
int32_t Round(float v) { return Collision_WholeNumber(v, false); }

// A collision sprite that can be tested at all.
CSprite* SpriteWithFrames(const CInstance* instance) {
    CSprite* sprite = instance->GetCollisionSprite();
    // A sprite without frames counts as no sprite, so the mask tests below are not asked for a
    // frame of an empty sprite.
    return sprite && sprite->frameCount > 0 ? sprite : nullptr;
}

// The skeleton state of an instance whose collision sprite is a skeleton sprite, else null.
CSkeletonSprite* SkeletonOf(CInstance* instance) {
    const CSprite* sprite = instance->GetCollisionSprite();
    return sprite && sprite->kind == kSpriteKindSkeleton ? instance->GetSkeletonInstance() : nullptr;
}

void Prepare(CInstance* instance) {
    // Setters only mark the box dirty, and the work is done here on first use. Passing true moves
    // the collision tree's entry along with the box, so even a query can change the tree.
    if (instance->bboxDirty) instance->Compute_BoundingBox(true);
}

SpriteRect BoxOf(const CInstance* instance) {
    return {instance->bbox_left, instance->bbox_top, instance->bbox_right, instance->bbox_bottom};
}

// The fraction is dropped, so an image_index of 2.9 tests frame 2, the frame Compute_BoundingBox
// also uses for a skeleton's bounds. The number is not wrapped to the sprite's frame count here.
int32_t FrameOf(const CInstance* instance) { return Collision_WholeNumber(instance->image_index, true); }

// The box rejection shared by the rectangle, ellipse and line tests: true when the rectangle
// (ordered corners) cannot meet the box.
bool OutsideBox(const CInstance* i, float minX, float minY, float maxX, float maxY) {
    // For a box spanning columns 10 to 19, a rectangle starting at x 20 is outside, while one
    // starting at 19.5 or ending exactly at 10 still passes.
    return float(i->bbox_right) + 1 <= minX || float(i->bbox_left) > maxX || float(i->bbox_bottom) + 1 <= minY ||
           float(i->bbox_top) > maxY;
}

SpriteRect RoundedRect(float x1, float y1, float x2, float y2) {
    // Either diagonal may be given: (12, 3) and (4, 9) become left 4, top 3, right 12, bottom 9.
    return {Round(std::min(x1, x2)), Round(std::min(y1, y2)), Round(std::max(x1, x2)), Round(std::max(y1, y2))};
}

}  // namespace

bool CInstance::RotatedBoxesOverlap(const CInstance* a, const CInstance* b) {
    RotatedRect ra, rb;
    // Corners are worked out from position, scales and angle, not from the stored box, so this
    // needs no Prepare first.
    a->GetRotatedCorners(&ra);
    b->GetRotatedCorners(&rb);
    return RotatedRect_Overlap(ra, rb);
}

bool CInstance::RotatedBoxSegmentOverlap(const CInstance* instance, float x1, float y1, float x2, float y2) {
    RotatedRect r;
    instance->GetRotatedCorners(&r);
    return RotatedRect_SegmentOverlap(r, x1, y1, x2, y2);
}

bool CInstance::CollisionPoint(float px, float py, bool usePrecise) {
    Prepare(this);
    if (px >= float(bbox_right) + 1 || px < float(bbox_left) || py >= float(bbox_bottom) + 1 || py < float(bbox_top))
        return false;
    if (markedDestroyed) return false;
    // The skeleton's answer is final and `usePrecise` plays no part in it; the same holds in the
    // other tests.
    if (CSkeletonSprite* s = SkeletonOf(this)) {
        return s->CollidePoint(FrameOf(this), x, y, image_xscale, image_yscale, image_angle, px, py);
    }
    CSprite* sprite = SpriteWithFrames(this);
    if (!sprite) return false;
    if (!usePrecise || !sprite->precise) return true;
    return sprite->CollisionPoint(FrameOf(this), BoxOf(this), Round(x), Round(y), image_xscale, image_yscale,
                                  image_angle, Round(px), Round(py));
}

bool CInstance::CollisionRectangle(float x1, float y1, float x2, float y2, bool usePrecise) {
    Prepare(this);
    if (OutsideBox(this, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2))) return false;
    if (markedDestroyed) return false;
    if (CSkeletonSprite* s = SkeletonOf(this)) {
        return s->CollideRectangle(FrameOf(this), x, y, image_xscale, image_yscale, image_angle, x1, y1, x2, y2);
    }
    // `precise` is the instance's copy, set along with the box, so it is current only after
    // Prepare. Without masks the upright box decides alone, whatever the image angle.
    if (!usePrecise || !precise) return true;
    CSprite* sprite = SpriteWithFrames(this);
    if (!sprite) return false;
    return sprite->CollisionRectangle(FrameOf(this), BoxOf(this), Round(x), Round(y), image_xscale, image_yscale,
                                      image_angle, RoundedRect(x1, y1, x2, y2));
}

bool CInstance::CollisionEllipse(float x1, float y1, float x2, float y2, bool usePrecise) {
    Prepare(this);
    if (OutsideBox(this, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2))) return false;
    if (markedDestroyed) return false;
    // An ellipse that rounds to zero width or height has no area to test against, so it is treated
    // as the thin rectangle it covers.
    if (Round(x1) == Round(x2) || Round(y1) == Round(y2)) return CollisionRectangle(x1, y1, x2, y2, usePrecise);
    const SpriteRect e = RoundedRect(x1, y1, x2, y2);
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    // With the centre level with the box on either axis, the ellipse reaches the box along that
    // axis, and the overlap of the bounds already proves they meet.
    const bool centreInSpan = (cx >= float(bbox_left) && cx <= float(bbox_right)) ||
                              (cy >= float(bbox_top) && cy <= float(bbox_bottom));
    if (!centreInSpan) {
        // The ellipse lies off a corner of the box: it meets the box only if it holds that corner.
        const SpriteRect b = BoxOf(this);
        const std::pair<int32_t, int32_t> corners[] = {
            {b.left, b.top}, {b.left, b.bottom}, {b.right, b.top}, {b.right, b.bottom}};
        bool any = false;
        for (const auto& [cornerX, cornerY] : corners) {
            // With a box of 10 to 19 on both axes, an ellipse from (0, 0) to (11, 11) overlaps it
            // by bounds, yet corner (10, 10) lies outside the curve, so there is no hit.
            if (Ellipse_ContainsPoint(e, cornerX, cornerY)) {
                any = true;
                break;
            }
        }
        if (!any) return false;
    }
    if (CSkeletonSprite* s = SkeletonOf(this)) {
        return s->CollideEllipse(FrameOf(this), x, y, image_xscale, image_yscale, image_angle, e);
    }
    if (!usePrecise || !precise) return true;
    CSprite* sprite = SpriteWithFrames(this);
    if (!sprite) return false;
    return sprite->CollisionEllipse(FrameOf(this), BoxOf(this), Round(x), Round(y), image_xscale, image_yscale,
                                    image_angle, e);
}

bool CInstance::CollisionLine(float x1, float y1, float x2, float y2, bool usePrecise) {
    Prepare(this);
    if (OutsideBox(this, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2))) return false;
    if (markedDestroyed) return false;
    // Asked before the clipping below, so the skeleton gets the segment as the caller gave it.
    if (CSkeletonSprite* s = SkeletonOf(this)) {
        return s->CollideSegment(FrameOf(this), x, y, image_xscale, image_yscale, image_angle, x1, y1, x2, y2);
    }
    // Clip the segment to the box's columns; the slope counts whole pixels on both axes.
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const float left = float(bbox_left), right = float(bbox_right) + 1;
    if (left > x1) {
        // The ordered ends keep the divisor at least 1, even for a vertical segment. From (0, 0)
        // to (19, 9) with the box's left at 10, the slope is 10 / 20, so the start becomes (10,
        // 5).
        y1 = (y2 - y1 + 1) / (x2 - x1 + 1) * (left - x1) + y1;
        x1 = left;
    }
    if (right < x2) {
        // Works from the start as already clipped. Continuing that example with `right` at 15, the
        // slope is 5 / 10 and the end becomes (15, 7).
        y2 = (y2 - y1 + 1) / (x2 - x1 + 1) * (right - x2) + y2;
        x2 = right;
    }
    const float top = float(bbox_top), bottom = float(bbox_bottom) + 1;
    // The earlier rejection used the whole segment's height; the clipped part may pass entirely
    // above or below the box.
    if ((top > y1 && top > y2) || (bottom <= y1 && bottom <= y2)) return false;
    CSprite* sprite = SpriteWithFrames(this);
    if (!sprite) return false;
    if ((sprite->precise || sprite->rotatedBoxCollision) && !RotatedBoxSegmentOverlap(this, x1, y1, x2, y2))
        return false;
    if (!usePrecise || !precise) return true;
    return sprite->CollisionLine(FrameOf(this), BoxOf(this), Round(x), Round(y), image_xscale, image_yscale,
                                 image_angle, Round(x1), Round(y1), Round(x2), Round(y2));
}

bool CInstance::CollisionInstance(CInstance* other, bool usePrecise) {
    ProfileMark mark(kMarkCollisionInstance);
    // Checked before Prepare, so a pair that cannot meet costs no box update and leaves the tree
    // alone.
    if (other == this || markedDestroyed || other->markedDestroyed) return false;
    Prepare(other);
    Prepare(this);
    // One past each far edge, in 64 bits so that an edge at the top of the range does not wrap.
    auto past = [](int32_t edge) { return int64_t(edge) + 1; };
    // Boxes must share a pixel: 0 to 9 and 10 to 19 are neighbours and do not meet.
    if (!(other->bbox_left < past(bbox_right) && bbox_left < past(other->bbox_right) &&
          other->bbox_top < past(bbox_bottom) && bbox_top < past(other->bbox_bottom)))
        return false;
    CSprite* mine = SpriteWithFrames(this);
    CSprite* theirs = SpriteWithFrames(other);
    // Applies to skeleton sprites too, unlike the tests above, which turn to the skeleton before
    // looking at frames.
    if (!mine || !theirs) return false;
    // A skeleton on either side decides through its bounds.
    CSkeletonSprite* mySkeleton = SkeletonOf(this);
    CSkeletonSprite* theirSkeleton = SkeletonOf(other);
    if (mySkeleton && theirSkeleton) {
        return mySkeleton->CollideSkeleton(FrameOf(this), x, y, image_xscale, image_yscale, image_angle, theirSkeleton,
                                           FrameOf(other), other->x, other->y, other->image_xscale,
                                           other->image_yscale, other->image_angle);
    }
    if (mySkeleton || theirSkeleton) {
        // The skeleton side always asks, so the arguments are sorted by role, not by which
        // instance was `this`.
        CInstance* skel = mySkeleton ? this : other;
        CInstance* plain = mySkeleton ? other : this;
        return (mySkeleton ? mySkeleton : theirSkeleton)
            ->CollideSprite(FrameOf(skel), skel->x, skel->y, skel->image_xscale, skel->image_yscale,
                            skel->image_angle, mySkeleton ? theirs : mine, BoxOf(plain), FrameOf(plain), plain->x,
                            plain->y, plain->image_xscale, plain->image_yscale, plain->image_angle);
    }
    // One side wanting it is enough. Two sprites with neither flag are settled by their upright
    // boxes, even when turned.
    const bool rotatedTest =
        mine->precise || mine->rotatedBoxCollision || theirs->precise || theirs->rotatedBoxCollision;
    if (rotatedTest && !RotatedBoxesOverlap(this, other)) return false;
    if (!usePrecise || (!mine->precise && !theirs->precise)) return true;
    // Positions are made whole the same way as the boxes, so that mask and box line up: 2.7
    // becomes 2 when truncating and 3 otherwise.
    const bool truncate = Instance_BoxTruncates();
    auto at = [truncate](float v) { return Collision_WholeNumber(v, truncate); };
    return mine->CollisionSprite(FrameOf(this), BoxOf(this), at(x), at(y), image_xscale, image_yscale, image_angle,
                                 theirs, FrameOf(other), BoxOf(other), at(other->x), at(other->y),
                                 other->image_xscale, other->image_yscale, other->image_angle);
}
