// host/skeleton/skeleton_bounds.cpp: the world polygons of a skeleton's bounding boxes, their box, and point and segment tests.
#include <algorithm>

#include "host/skeleton/skeleton.h"

namespace {

// Each sign says on which side of one segment's line an end of the other lies; opposite signs for
// both pairs mean a proper crossing. A zero means the end lies on that line, so it counts only if
// it also falls within the segment's extent. Touching ends and overlapping collinear segments
// therefore count as crossing.
bool SegmentsCross(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy) {
    const auto cross = [](float ox, float oy, float px, float py, float qx, float qy) {
        return (px - ox) * (qy - oy) - (py - oy) * (qx - ox);
    };
    const float d1 = cross(cx, cy, dx, dy, ax, ay), d2 = cross(cx, cy, dx, dy, bx, by);
    const float d3 = cross(ax, ay, bx, by, cx, cy), d4 = cross(ax, ay, bx, by, dx, dy);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    const auto on = [](float ox, float oy, float px, float py, float qx, float qy) {
        return std::min(ox, px) <= qx && qx <= std::max(ox, px) && std::min(oy, py) <= qy && qy <= std::max(oy, py);
    };
    return (d1 == 0 && on(cx, cy, dx, dy, ax, ay)) || (d2 == 0 && on(cx, cy, dx, dy, bx, by)) ||
           (d3 == 0 && on(ax, ay, bx, by, cx, cy)) || (d4 == 0 && on(ax, ay, bx, by, dx, dy));
}

}  // namespace

// polygons[k] and boxes[k] describe the same attachment, so an index returned by the tests below
// serves both. World transforms must be up to date first. With updateBox false the old extents
// stay, and both tests still reject against them.
void SkBounds::Update(const SkSkeleton& skeleton, bool updateBox) {
    polygons.clear();
    boxes.clear();
    for (const SkSlot& slot : skeleton.slots) {
        const SkAttachment* a = slot.attachment;
        // At least one vertex per kept polygon keeps n - 1 in the tests from wrapping below zero.
        if (!a || a->kind != kSkBoundingBox || a->vertexCount < 1) continue;
        std::vector<float> world(SkAttachment_WorldLength(*a));
        SkAttachment_WorldVertices(*a, skeleton, slot, world.data());
        polygons.push_back(std::move(world));
        boxes.push_back(a);
    }
    if (!updateBox) return;
    if (polygons.empty()) {
        minX = minY = maxX = maxY = 0;
        return;
    }
    minX = minY = 3.4e38f;
    maxX = maxY = -3.4e38f;
    for (const auto& p : polygons) {
        for (size_t i = 0; i + 1 < p.size(); i += 2) {
            minX = std::min(minX, p[i]);
            maxX = std::max(maxX, p[i]);
            minY = std::min(minY, p[i + 1]);
            maxY = std::max(maxY, p[i + 1]);
        }
    }
}

int32_t SkBounds::ContainsPoint(float x, float y) const {
    if (polygons.empty() || x < minX || x > maxX || y < minY || y > maxY) return -1;
    for (size_t k = 0; k < polygons.size(); ++k) {
        const std::vector<float>& p = polygons[k];
        const size_t n = p.size() / 2;
        bool inside = false;
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const float xi = p[2 * i], yi = p[2 * i + 1], xj = p[2 * j], yj = p[2 * j + 1];
            // Even-odd rule: each edge crossed to the right of the point flips the flag. For a
            // square from 0 to 10 and point (5, 5), only the edge at x = 10 flips it, giving
            // inside. The first condition excludes horizontal edges, so yj - yi is not zero.
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
        }
        if (inside) return int32_t(k);
    }
    return -1;
}

// Tests outlines only: a segment wholly within a polygon meets no edge and yields -1. The lowest
// matching index wins.
int32_t SkBounds::IntersectsSegment(float x1, float y1, float x2, float y2) const {
    if (polygons.empty()) return -1;
    if (std::max(x1, x2) < minX || std::min(x1, x2) > maxX || std::max(y1, y2) < minY || std::min(y1, y2) > maxY) {
        return -1;
    }
    for (size_t k = 0; k < polygons.size(); ++k) {
        const std::vector<float>& p = polygons[k];
        const size_t n = p.size() / 2;
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            if (SegmentsCross(x1, y1, x2, y2, p[2 * j], p[2 * j + 1], p[2 * i], p[2 * i + 1])) return int32_t(k);
        }
    }
    return -1;
}
