// world/instance_bbox.cpp: an instance's bounding box and rotated corners from its collision sprite, scales and angle.
#include <algorithm>
#include <cmath>

#include "core/frame_hooks.h"
#include "graphics/gr_d3d_pending.h"
#include "core/game_options.h"
#include "resources/sprites/skeleton_sprite.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"
#include "world/collision_geometry.h"
#include "world/collision_tree.h"
#include "world/instance.h"

namespace {

constexpr float kPi = 3.1415927f;

// The far edge one pixel in, wrapping as 32-bit arithmetic does for the out-of-range box of a
// position or scale that is not finite.
int32_t LastPixel(int32_t pastEnd) { return int32_t(uint32_t(pastEnd) - 1u); }

// The sprite's box extents relative to the origin, scaled: x from the left of the leftmost column
// to the right of the rightmost, y likewise.
struct ScaledExtent {
    float xl, xr, yt, yb;
};

ScaledExtent ExtentOf(const CSprite& sprite, float xScale, float yScale) {
    const float sl = float(std::min(sprite.bbox.left, sprite.bbox.right));
    const float sr = float(std::max(sprite.bbox.left, sprite.bbox.right));
    const float st = float(std::min(sprite.bbox.top, sprite.bbox.bottom));
    const float sb = float(std::max(sprite.bbox.top, sprite.bbox.bottom));
    const float ox = float(sprite.xOrigin), oy = float(sprite.yOrigin);
    return {(sl - ox) * xScale, (sr - ox + 1) * xScale, (st - oy) * yScale, (sb - oy + 1) * yScale};
}

}  // namespace

bool Instance_BoxTruncates() {
    const bool tree = LayerMode || (GameOptions.bits & kOptionCollisionTree) != 0;
    const bool compatible = LayerMode || (GameOptions.bits & kOptionBoundingBox) != 0;
    return tree && !compatible;
}

CSprite* CInstance::GetCollisionSprite() const {
    return Sprite_Get(mask_index >= 0 ? mask_index : sprite_index);
}

void CInstance::Compute_BoundingBox(bool updateTree) {
    ProfileMark mark(kMarkComputeBoundingBox);
    const SpriteRect old = {bbox_left, bbox_top, bbox_right, bbox_bottom};
    const CSprite* sprite = GetCollisionSprite();
    const bool truncate = Instance_BoxTruncates();
    auto R = [truncate](float v) { return Collision_WholeNumber(v, truncate); };
    if (!sprite) {
        bbox_left = bbox_right = Collision_WholeNumber(x, true);
        bbox_top = bbox_bottom = Collision_WholeNumber(y, true);
        precise = false;
    } else if (image_angle == 0.0f) {
        const SpriteRect& b = sprite->bbox;
        const float w = float(b.right - b.left + 1), h = float(b.bottom - b.top + 1);
        bbox_left = R(float(b.left - sprite->xOrigin) * image_xscale + x);
        bbox_right = R(w * image_xscale + float(bbox_left));
        if (bbox_left > bbox_right) std::swap(bbox_left, bbox_right);
        bbox_top = R(float(b.top - sprite->yOrigin) * image_yscale + y);
        bbox_bottom = R(h * image_yscale + float(bbox_top));
        if (bbox_top > bbox_bottom) std::swap(bbox_top, bbox_bottom);
        // The far edges so far lie one past the last covered pixel.
        bbox_right = LastPixel(bbox_right);
        bbox_bottom = LastPixel(bbox_bottom);
        precise = sprite->precise;
    } else {
        const float r = image_angle * kPi / 180.0f;
        const float c = std::cos(r), s = std::sin(r);
        const ScaledExtent e = ExtentOf(*sprite, image_xscale, image_yscale);
        bbox_left = R(x + std::min(c * e.xl, c * e.xr) + std::min(s * e.yt, s * e.yb));
        bbox_right = LastPixel(R(x + std::max(c * e.xl, c * e.xr) + std::max(s * e.yt, s * e.yb)));
        bbox_top = R(y + std::min(c * e.yt, c * e.yb) - std::max(s * e.xl, s * e.xr));
        bbox_bottom = LastPixel(R(y + std::max(c * e.yt, c * e.yb) - std::min(s * e.xl, s * e.xr)));
        precise = sprite->precise;
    }
    // A skeleton takes its box from its posed bounds; without bounds the box above stays.
    if (sprite && sprite->kind == kSpriteKindSkeleton) {
        if (CSkeletonSprite* s = GetSkeletonInstance()) {
            SpriteRect box;
            if (s->GetBoundingBox(&box, Collision_WholeNumber(image_index, true), x, y, image_xscale, image_yscale,
                                  image_angle)) {
                bbox_left = box.left, bbox_top = box.top, bbox_right = box.right, bbox_bottom = box.bottom;
            }
        }
    }
    bboxDirty = false;
    if (updateTree) CollisionTree_UpdateInstance(this, old);
}

void CInstance::GetRotatedCorners(RotatedRect* out) const {
    const CSprite* sprite = GetCollisionSprite();
    if (!sprite) {
        for (RotatedPoint& p : out->c) p = {std::nearbyint(double(x)), std::nearbyint(double(y))};
        return;
    }
    const float r = -image_angle * kPi / 180.0f;
    const float c = std::cos(r), s = std::sin(r);
    const ScaledExtent e = ExtentOf(*sprite, image_xscale, image_yscale);
    auto corner = [&](float ex, float ey) {
        return RotatedPoint{std::nearbyint(double(x + c * ex - s * ey)), std::nearbyint(double(y + c * ey + s * ex))};
    };
    out->c[0] = corner(e.xl, e.yt);
    out->c[1] = corner(e.xr, e.yt);
    out->c[2] = corner(e.xr, e.yb);
    out->c[3] = corner(e.xl, e.yb);
}
