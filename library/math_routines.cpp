// library/math_routines.cpp: rounding, trigonometry snaps, directions, containment and min/max.
#include "library/math_routines.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/argument_fetch.h"

// The initialiser is a constant, so the value is in place before any dynamic initialiser runs.
double MathEpsilon = 1e-10;

namespace {

// Compared with a strict less-than, so a magnitude equal to the limit is kept.
constexpr float kTrigSnap = 0.00001f;
// An absolute limit, not a relative one. From 1024 upwards neighbouring floats lie more than
// 0.0001 apart, so the snap changes nothing there.
constexpr float kLengthSnap = 0.0001f;

// A length snaps to its whole part when its fraction is negligible, so 3.00004 becomes 3.
float SnapWhole(float r) {
    // Truncation goes toward zero, so only values just beyond a whole number snap: -3.00004
    // becomes -3, but 2.99997 is compared with 2 and stays. NaN and infinities fail the test and
    // pass through.
    const float whole = std::trunc(r);
    return std::fabs(r - whole) < kLengthSnap ? whole : r;
}

// Works in double and rounds to float once, at the end.
float Radians(float degrees) { return float(double(degrees) * kMathPi / 180.0); }

// Both ends count. With lo above hi nothing matches, and NaN never does.
bool InClosed(float v, float lo, float hi) { return lo <= v && v <= hi; }

}  // namespace

void Math_SetEpsilon(double e) {
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
    if (!(e >= 0.0 && e < 1.0)) return;
    MathEpsilon = e == 0.0 ? 1e-11 : e;
}

double DegToRad(double x) { return x * kMathPi / 180.0; }

double Math_Round(double x) {
    const double r = std::nearbyint(x);
    // The range is checked before the cast because converting an unrepresentable double to int64_t
    // is undefined. The upper bound is strict since 2^63 itself does not fit. The integer step
    // also turns -0.0 into 0.0.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return double(INT64_MIN);
    return double(int64_t(r));
}

double Math_SnapTrig(double r) {
    // Narrowing comes first, so results that are not snapped also drop to single precision.
    const auto f = float(r);
    return std::fabs(f) < kTrigSnap ? 0.0 : double(f);
}

double Math_PointDistance(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1, dy = y2 - y1;
    return double(float(std::sqrt(dx * dx + dy * dy)));
}

double Math_PointDistance3d(float x1, float y1, float z1, float x2, float y2, float z2) {
    const float dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
    return double(float(std::sqrt(dx * dx + dy * dy + dz * dz)));
}

double Math_PointDirection(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1, dy = y2 - y1;
    // Vertical directions are answered exactly, without atan2. Coincident points give 0.
    if (dx == 0.0f) {
        if (dy > 0.0f) return 270.0;
        return dy < 0.0f ? 90.0 : 0.0;
    }
    // The angle lies in -180 to 180 with y pointing down. From (0,0) to (1,-1) it is -45 and gives
    // 45; to (1,1) it is 45 and gives 315. A tiny positive angle can round to 360 itself.
    const auto a = float(double(float(std::atan2(double(dy), double(dx)))) * 180.0 / kMathPi);
    // y grows downwards, so the screen's counter-clockwise angle is the negated one.
    return a <= 0.0f ? double(0.0f - a) : double(360.0f - a);
}

double Math_LengthDirX(float length, float direction) {
    return double(SnapWhole(float(std::cos(double(Radians(direction)))) * length));
}

double Math_LengthDirY(float length, float direction) {
    // The sine is negated because y grows downwards: length 10 at direction 90 gives -10. The snap
    // acts on the finished product, not on the sine.
    return double(SnapWhole(-(float(std::sin(double(Radians(direction)))) * length)));
}

double Math_AngleDifference(float a, float b) {
    // fmod keeps the sign of its dividend, so adding 540 makes the value positive before the
    // second fold. For 350 and 10: 340, then 880, then 160, and finally -20.
    const float folded = float(std::fmod(double(a - b), 360.0)) + 540.0f;
    return double(float(std::fmod(double(folded), 360.0)) - 180.0f);
}

double Math_DotProductNormalised(float x1, float y1, float x2, float y2) {
    // If either vector has zero length this product is 0 and the division below yields NaN.
    const float lengths = float(std::sqrt(x1 * x1 + y1 * y1)) * float(std::sqrt(x2 * x2 + y2 * y2));
    return double((x1 * x2 + y1 * y2) / lengths);
}

double Math_DotProductNormalised3d(float x1, float y1, float z1, float x2, float y2, float z2) {
    const float lengths =
        float(std::sqrt(x1 * x1 + y1 * y1 + z1 * z1)) * float(std::sqrt(x2 * x2 + y2 * y2 + z2 * z2));
    return double((x1 * x2 + y1 * y2 + z1 * z2) / lengths);
}

bool PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3) {
    const float e1x = x2 - x1, e1y = y2 - y1;
    const float e2x = x3 - x1, e2y = y3 - y1;
    const float wx = px - x1, wy = py - y1;
    const float d00 = e1x * e1x + e1y * e1y;
    const float d01 = e1x * e2x + e1y * e2y;
    const float d11 = e2x * e2x + e2y * e2y;
    const float d02 = wx * e1x + wy * e1y;
    const float d12 = wx * e2x + wy * e2y;
    // The divisor is the same for either winding, so vertex order does not affect its sign. If all
    // three vertices coincide, 0 times infinity gives NaN and the final comparisons fail.
    const float inv = 1.0f / (d00 * d11 - d01 * d01);
    const float v = (d00 * d12 - d02 * d01) * inv;
    const float u = (d02 * d11 - d12 * d01) * inv;
    // For (0,0), (4,0), (0,4), the point (1,1) gives u = v = 0.25 and is inside; (2,2) gives a sum
    // of 1 and is outside.
    return v >= 0.0f && u >= 0.0f && u + v < 1.0f;
}

int Math_PointInRectangle(float px, float py, float x1, float y1, float x2, float y2) {
    return InClosed(px, x1, x2) && InClosed(py, y1, y2) ? 1 : 0;
}

int Math_PointInCircle(float px, float py, float cx, float cy, float r) {
    const float dx = px - cx, dy = py - cy;
    // The radius is compared unsquared, so a negative one gives 0. The rim counts as inside.
    return r >= float(std::sqrt(dx * dx + dy * dy)) ? 1 : 0;
}

int Math_RectangleInRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2) {
    if (sx1 > sx2) std::swap(sx1, sx2);
    if (sy1 > sy2) std::swap(sy1, sy2);
    if (dx1 > dx2) std::swap(dx1, dx2);
    if (dy1 > dy2) std::swap(dy1, dy2);
    // Must precede the overlap test, which a contained rectangle also passes. The reverse case,
    // the second inside the first, gives 2.
    if (InClosed(sx1, dx1, dx2) && InClosed(sx2, dx1, dx2) && InClosed(sy1, dy1, dy2) && InClosed(sy2, dy1, dy2))
        return 1;
    return sx1 <= dx2 && dx1 <= sx2 && sy1 <= dy2 && dy1 <= sy2 ? 2 : 0;
}

int Math_RectangleInTriangle(float x1, float y1, float x2, float y2, float tx1, float ty1, float tx2, float ty2,
                             float tx3, float ty3) {
    const float corners[4][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    int inside = 0;
    // A corner on the edge between the second and third vertices counts as outside, so such a
    // rectangle gives 2 at best.
    for (const auto& c : corners) inside += PointInTriangle(c[0], c[1], tx1, ty1, tx2, ty2, tx3, ty3) ? 1 : 0;
    return inside == 4 ? 1 : (inside > 0 ? 2 : 0);
}

int Math_RectangleInCircle(float x1, float y1, float x2, float y2, float cx, float cy, float r) {
    const float r2 = r * r;
    // Clamping the centre to the rectangle finds its nearest point. For 0..10 on both axes and
    // centre (13,5), the offsets are -3 and 0, so radius 2 gives 0 and radius 5 goes on to the
    // corners.
    const float nx = std::min(std::max(x1, cx), x2) - cx;
    const float ny = std::min(std::max(y1, cy), y2) - cy;
    if (r2 < nx * nx + ny * ny) return 0;
    const float corners[4][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    // The farthest point of a rectangle from any centre is a corner, so four corners within the
    // radius prove the whole is inside.
    for (const auto& c : corners) {
        const float dx = c[0] - cx, dy = c[1] - cy;
        if (r2 < dx * dx + dy * dy) return 2;
    }
    return 1;
}

void Math_MinMaxOf(RValue* result, int count, const RValue* values, bool largest) {
    // This runs before any value is read, so the result must not be one of the entries in values.
    RValue_FreeIfNeeded(result);
    if (count <= 0) {
        RValue_SetReal(result, 0.0);
        return;
    }
    int best = 0;
    double bestReal = Argument_GetReal(values, 0);
    for (int i = 1; i < count; ++i) {
        const double r = Argument_GetReal(values, i);
        // Strict comparisons keep the earliest of equal values. A later NaN is skipped, but a NaN
        // in first place stays the choice.
        if (largest ? r > bestReal : r < bestReal) {
            best = i;
            bestReal = r;
        }
    }
    // Copies the chosen entry itself, not the real that was used to compare it.
    result->CopyFrom(values[best]);
}

void Math_Min(RValue* result, int count, RValue** values) {
    std::vector<RValue> copies;
    // A negative count is clamped because its conversion to size_t would request an enormous
    // reservation.
    copies.reserve(size_t(std::max(count, 0)));
    // Math_MinMaxOf indexes a contiguous array, so the pointed-to values are gathered into one.
    // Each of the count pointers must be valid.
    for (int i = 0; i < count; ++i) copies.push_back(*values[i]);
    Math_MinMaxOf(result, count, copies.data(), false);
}
