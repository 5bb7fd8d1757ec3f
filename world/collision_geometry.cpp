// world/collision_geometry.cpp: separating-axis tests of rotated rectangles and segments, and the point-in-ellipse test.
#include "world/collision_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/value_convert.h"

namespace {

// Decides whether rotated shapes overlap by projecting their corners onto candidate axes. One axis
// on which the two intervals stay apart proves the shapes disjoint, and the overlap tests return
// at the first such axis. The ellipse test and the whole-number conversion stand apart and use
// none of this.
struct Interval {
    double min, max;
};

Interval Project(const RotatedPoint* points, int count, const RotatedPoint& axis) {
    Interval r{points[0].x * axis.x + points[0].y * axis.y, 0};
    r.max = r.min;
    for (int i = 1; i < count; ++i) {
        const double d = points[i].x * axis.x + points[i].y * axis.y;
        r.min = std::min(r.min, d);
        r.max = std::max(r.max, d);
    }
    return r;
}

// The length is taken in single precision, as the normals always have been.
RotatedPoint UnitNormal(double dx, double dy) {
    const float length = std::sqrt(float(dx * dx + dy * dy));
    return {-dy / length, dx / length};
}

// Intervals 0..4 and 4..9 count as separated, since 4 >= 4.
bool Separated(const Interval& a, const Interval& b) { return b.min >= a.max || a.min >= b.max; }

}  // namespace

void RotatedRect_EdgeNormals(const RotatedRect& rect, RotatedPoint out[2]) {
    // Two normals are enough: opposite sides of a rectangle are parallel.
    out[0] = UnitNormal(rect.c[1].x - rect.c[0].x, rect.c[1].y - rect.c[0].y);
    out[1] = UnitNormal(rect.c[2].x - rect.c[1].x, rect.c[2].y - rect.c[1].y);
}

bool RotatedRect_Overlap(const RotatedRect& a, const RotatedRect& b) {
    RotatedPoint axes[4];
    RotatedRect_EdgeNormals(a, axes);
    RotatedRect_EdgeNormals(b, axes + 2);
    for (const RotatedPoint& axis : axes) {
        if (Separated(Project(a.c, 4, axis), Project(b.c, 4, axis))) return false;
    }
    return true;
}

bool RotatedRect_SegmentOverlap(const RotatedRect& rect, double x1, double y1, double x2, double y2) {
    RotatedPoint axes[3];
    RotatedRect_EdgeNormals(rect, axes);
    // A segment of zero length gives a NaN axis, on which every comparison is false, so the
    // rectangle's own normals decide alone.
    axes[2] = UnitNormal(x2 - x1, y2 - y1);
    const RotatedPoint ends[2] = {{x1, y1}, {x2, y2}};
    for (const RotatedPoint& axis : axes) {
        if (Separated(Project(rect.c, 4, axis), Project(ends, 2, axis))) return false;
    }
    return true;
}

bool Ellipse_ContainsPoint(const SpriteRect& rect, double px, double py) {
    // Integer halves, truncated toward zero.
    const int64_t cx = (int64_t(rect.left) + rect.right) / 2, cy = (int64_t(rect.top) + rect.bottom) / 2;
    // Widened before subtracting, so extreme edges can't overflow. Edges 0 and 5 give centre 2 and
    // half-width 2: on the centre row x = 4 is inside, x = 5 is not.
    const int64_t hw = (int64_t(rect.right) - rect.left) / 2, hh = (int64_t(rect.bottom) - rect.top) / 2;
    if (hw == 0 || hh == 0) return false;
    const double dx = (px - double(cx)) / double(hw), dy = (py - double(cy)) / double(hh);
    return dx * dx + dy * dy <= 1.0;
}

int32_t Collision_WholeNumber(double v, bool truncate) {
    // Rounding takes 2.5 to 2 and 3.5 to 4; truncation takes 2.7 to 2.
    return Real_TruncToInt32(truncate ? v : std::nearbyint(v));
}
