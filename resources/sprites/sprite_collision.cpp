// resources/sprites/sprite_collision.cpp: precise tests: do scene pixels of a shape fall on solid pixels of a frame.
#include <algorithm>
#include <cmath>

#include "core/profiler.h"
#include "resources/sprites/sprite.h"

namespace {

// Decides at pixel level whether a point, rectangle, ellipse, line or second sprite touches a
// sprite instance. A test first has the sprite unpack its stored masks, then takes a read-only
// view of one frame's solid pixels. It walks scene pixels, normally those shared by the instance's
// box and the shape, maps each back into the frame and stops at the first solid one. Unscaled,
// unrotated instances mostly take an integer shortcut, where the mapping is a constant offset.
// Sprite against sprite does its own mapping, for two frames at once. The only state left behind
// is the unpacked masks.
constexpr float kPi = 3.1415927f;
constexpr float kAngleEpsilon = 0.0001f;   // below it an angle counts as none
constexpr int32_t kProfilePreciseCollision = 3;

// The pixels a test reads: a mask, or with no mask the whole frame rectangle. Masks hold only 0
// and 1, so "solid" is any non-zero byte.
struct SolidPixels {
    const uint8_t* bytes = nullptr;  // null: every pixel inside the frame is solid
    int64_t byteCount = 0;
    int32_t width = 0, height = 0;

    // Positions are 64-bit so that scene coordinate plus offset cannot overflow before the range
    // test. Rows follow one another without padding: in a frame 4 wide, (2, 1) reads byte 1 * 4 +
    // 2 = 6.
    bool At(int64_t u, int64_t v) const {
        if (u < 0 || v < 0 || u >= width || v >= height) return false;
        // Comes after the range test, so even a frame without a mask ends at its edges.
        if (!bytes) return true;
        const int64_t i = v * width + u;
        // The byte count is a second limit: a mask shorter than width * height reads as empty past
        // its end.
        return i < byteCount && bytes[i] != 0;
    }
    // A real-valued position, rounded down; the comparisons also turn away NaN from a zero scale.
    bool AtReal(double u, double v) const {
        // Keep the negated form: NaN fails every comparison, so the negation refuses it, while a
        // chain of "u < 0 ||" tests would let it through. The test must also precede the casts,
        // since converting NaN or a huge value to an integer is undefined.
        if (!(u >= 0 && v >= 0 && u < width && v < height)) return false;
        return At(int64_t(u), int64_t(v));
    }
};

// The frame's mask (frame taken modulo the mask count), the full rectangle without masks, and
// nothing at all for masks made for no frames.
SolidPixels SolidsOf(const CSprite& sprite, int32_t frame) {
    SolidPixels p;
    // The returned view has zero size, so no position is solid. Leaving here also keeps the modulo
    // below from dividing by zero.
    if (sprite.masksReady && sprite.maskCount <= 0) return p;
    p.width = sprite.width;
    p.height = sprite.height;
    if (!sprite.masksReady) return p;
    // With 4 masks, frame 5 gives 1 and frame -1 gives -1, then 3. With one shared mask, every
    // frame gives 0.
    int32_t m = frame % sprite.maskCount;
    if (m < 0) m += sprite.maskCount;
    // Borrowed, not copied: the view is valid only until the sprite frees its masks.
    p.bytes = sprite.masks[m].bytes;
    p.byteCount = p.bytes ? sprite.masks[m].byteCount : 0;
    return p;
}

// Scene pixel to frame position for an instance at (x, y); the 0.5 puts the instance position on
// the origin pixel's centre. Trigonometry once per test.
class SceneToFrame {
public:
    // The half pixel makes scaling cover whole cells. At scale 2, pixels x, x+1 and x+2 give 0.25,
    // 0.75 and 1.25, so two scene pixels read the origin column before the next begins. At scale
    // -1, pixel x-1 gives 0.5 and reads the origin column.
    SceneToFrame(const CSprite& sprite, int32_t x, int32_t y, float xScale, float yScale, float angle)
        : x_(float(x) - 0.5f), y_(float(y) - 0.5f), sx_(xScale), sy_(yScale), xo_(float(sprite.xOrigin)),
          yo_(float(sprite.yOrigin)) {
        // Negated because the mapping runs from scene to frame and so undoes the instance's
        // rotation. At 90 degrees s_ is -1 and c_ about 0: an offset of (0.5, -2.5), above the
        // instance, becomes (2.5, 0.5), to the right of the origin.
        const float a = -angle * kPi / 180.0f;
        s_ = std::sin(a);
        c_ = std::cos(a);
    }
    // Rotation is undone before scale; swapping the two would skew the result when the scales
    // differ. A zero scale divides to infinity or NaN, which AtReal refuses.
    bool Rotated(const SolidPixels& solids, float px, float py) const {
        const float fx = px - x_, fy = py - y_;
        return solids.AtReal(std::floor((c_ * fx + s_ * fy) / sx_ + xo_), std::floor((c_ * fy - s_ * fx) / sy_ + yo_));
    }
    // The same mapping without the rotation terms, for angles too small to count.
    bool Unrotated(const SolidPixels& solids, float px, float py) const {
        const float fx = px - x_, fy = py - y_;
        return solids.AtReal(std::floor(fx / sx_ + xo_), std::floor(fy / sy_ + yo_));
    }

private:
    float x_, y_, sx_, sy_, xo_, yo_, s_ = 0, c_ = 1;
};

// The scales must be exactly 1, so a mirrored instance at -1 takes the general mapping.
bool IsIdentity(float xScale, float yScale, float angle) {
    return xScale == 1.0f && yScale == 1.0f && std::fabs(angle) < kAngleEpsilon;
}

// Scan area: the overlap of two rectangles, empty when left > right or top > bottom.
SpriteRect Overlap(const SpriteRect& a, const SpriteRect& b) {
    // Edges are inclusive, as the scans' "<=" expects: columns 0 to 9 and 9 to 20 still share
    // column 9.
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// An axis of zero length holds only its centre line, rather than dividing 0 by 0.
double AxisRatio(int64_t d, int64_t radius) { return d == 0 ? 0.0 : double(d) / double(radius); }

// Brackets a scope with profiler calls, so each return path closes what was opened.
class ProfileMark {
public:
    // The switch is read once and kept, so End matches Begin even if profiling is toggled in
    // between.
    ProfileMark() : on_(ProfilerEnabled) {
        if (on_) CProfiler::Begin(kProfileSprite, kProfilePreciseCollision);
    }
    ~ProfileMark() {
        if (on_) CProfiler::End();
    }
    // A copy would call End a second time for one Begin.
    ProfileMark(const ProfileMark&) = delete;
    ProfileMark& operator=(const ProfileMark&) = delete;

private:
    bool on_;
};

}  // namespace

// The box goes unused: a single pixel needs no scan area, and the frame's limits settle it.
bool CSprite::CollisionPoint(int32_t frame, const SpriteRect&, int32_t x, int32_t y, float xScale, float yScale,
                             float angle, int32_t pointX, int32_t pointY) {
    // Must come before masksReady is read, since this call is what sets it for stored masks.
    UnpackMasks();
    if (!masksReady) return true;  // no masks: the caller's box test decides
    if (frameCount <= 0) return false;
    const SolidPixels solids = SolidsOf(*this, frame);
    const SceneToFrame map(*this, x, y, xScale, yScale, angle);
    if (std::fabs(angle) >= kAngleEpsilon) return map.Rotated(solids, float(pointX), float(pointY));
    return map.Unrotated(solids, float(pointX), float(pointY));
}

bool CSprite::CollisionRectangle(int32_t frame, const SpriteRect& box, int32_t x, int32_t y, float xScale,
                                 float yScale, float angle, const SpriteRect& rect) {
    UnpackMasks();
    if (!masksReady) return true;
    if (frameCount <= 0) return false;
    const SolidPixels solids = SolidsOf(*this, frame);
    const SpriteRect area = Overlap(box, rect);
    if (IsIdentity(xScale, yScale, angle)) {
        // Turns scene pixels into frame pixels by addition: with origin 8 and x 100, du is -92 and
        // scene column 100 reads column 8.
        const int64_t du = int64_t(xOrigin) - x, dv = int64_t(yOrigin) - y;
        // The 64-bit counter lets the loop end even when the right edge is the largest 32-bit
        // value.
        for (int64_t px = area.left; px <= area.right; ++px) {
            for (int64_t py = area.top; py <= area.bottom; ++py) {
                if (solids.At(px + du, py + dv)) return true;
            }
        }
        return false;
    }
    const SceneToFrame map(*this, x, y, xScale, yScale, angle);
    for (int64_t px = area.left; px <= area.right; ++px) {
        for (int64_t py = area.top; py <= area.bottom; ++py) {
            // Also serves scaled but unrotated instances: at angle 0 the sine is 0 and the cosine
            // 1.
            if (map.Rotated(solids, float(px), float(py))) return true;
        }
    }
    return false;
}

bool CSprite::CollisionEllipse(int32_t frame, const SpriteRect& box, int32_t x, int32_t y, float xScale,
                               float yScale, float angle, const SpriteRect& rect) {
    UnpackMasks();
    if (!masksReady) return true;
    if (frameCount <= 0) return false;
    const SolidPixels solids = SolidsOf(*this, frame);
    // Halving drops the fraction: columns 10 to 15 give centre 12 and radius 2, so column 10 lies
    // on the rim (ratio -1) and column 15 outside it (1.5). The corners must be in order; a
    // reversed rectangle leaves the scan area empty.
    const int64_t cx = (int64_t(rect.left) + rect.right) / 2, cy = (int64_t(rect.top) + rect.bottom) / 2;
    const int64_t rx = (int64_t(rect.right) - rect.left) / 2, ry = (int64_t(rect.bottom) - rect.top) / 2;
    const SpriteRect area = Overlap(box, rect);
    const bool identity = IsIdentity(xScale, yScale, angle);
    const int64_t du = int64_t(xOrigin) - x, dv = int64_t(yOrigin) - y;
    const SceneToFrame map(*this, x, y, xScale, yScale, angle);
    for (int64_t px = area.left; px <= area.right; ++px) {
        const double dx = AxisRatio(px - cx, rx);
        for (int64_t py = area.top; py <= area.bottom; ++py) {
            const double dy = AxisRatio(py - cy, ry);
            const double sum = dx * dx + dy * dy;
            // The two paths draw the rim differently. With both radii 4, a pixel 4 across and 2
            // down sums to 1.25: it counts here but not for a scaled or rotated instance.
            if (identity) {
                // The identity path rounds the sum (halves to even): sums just below 1.5 count.
                if (std::nearbyint(sum) <= 1.0 && solids.At(px + du, py + dv)) return true;
            } else if (sum <= 1.0 && map.Rotated(solids, float(px), float(py))) {
                return true;
            }
        }
    }
    return false;
}

bool CSprite::CollisionLine(int32_t frame, const SpriteRect& box, int32_t x, int32_t y, float xScale, float yScale,
                            float angle, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // Level, upright and one-pixel lines are thin rectangles. Below this, both differences are
    // non-zero, so neither slope divides by zero.
    if (x1 == x2 || y1 == y2) {
        const SpriteRect rect = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
        return CollisionRectangle(frame, box, x, y, xScale, yScale, angle, rect);
    }
    UnpackMasks();
    if (!masksReady) return true;
    if (frameCount <= 0) return false;
    const SolidPixels solids = SolidsOf(*this, frame);
    const SceneToFrame map(*this, x, y, xScale, yScale, angle);
    // One scene pixel per step along the longer axis, from the end nearer the axis' start.
    if (std::abs(int64_t(x2) - x1) < std::abs(int64_t(y2) - y1)) {
        // Both coordinates swap together, so the line stays the same and only its direction turns.
        if (y1 > y2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        // Below 1 in size, so successive rows leave no gap. From (0, 0) to (4, 10) the slope is
        // 0.4, and row 5 falls on column 2.
        const float slope = float(int64_t(x2) - x1) / float(int64_t(y2) - y1);
        for (int64_t row = std::max(y1, box.top); row <= std::min(y2, box.bottom); ++row) {
            // Computed from the line's start rather than from the last row, so clipping to the box
            // does not shift the line and rounding does not pile up.
            const float column = float(x1) + float(row - y1) * slope;
            if (map.Rotated(solids, column, float(row))) return true;
        }
    } else {
        // Exact diagonals come here too, with a slope of 1 or -1.
        if (x1 > x2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const float slope = float(int64_t(y2) - y1) / float(int64_t(x2) - x1);
        for (int64_t column = std::max(x1, box.left); column <= std::min(x2, box.right); ++column) {
            const float row = float(y1) + float(column - x1) * slope;
            if (map.Rotated(solids, float(column), row)) return true;
        }
    }
    return false;
}

// Unlike the other tests, a sprite without masks does not answer true at once: its whole frame
// counts as solid and the scan decides.
bool CSprite::CollisionSprite(int32_t frame, const SpriteRect& box, int32_t x, int32_t y, float xScale,
                              float yScale, float angle, CSprite* other, int32_t otherFrame,
                              const SpriteRect& otherBox, int32_t otherX, int32_t otherY, float otherXScale,
                              float otherYScale, float otherAngle) {
    const ProfileMark mark;
    if (!other || frameCount < 1 || other->frameCount < 1) return false;
    UnpackMasks();
    other->UnpackMasks();
    const SolidPixels a = SolidsOf(*this, frame);
    const SolidPixels b = SolidsOf(*other, otherFrame);
    // Inverted once so that the loops multiply. A zero scale becomes infinity, the positions
    // become infinite or NaN, and nothing is hit.
    const float ia = float(1.0 / double(xScale)), ja = float(1.0 / double(yScale));
    const float ib = float(1.0 / double(otherXScale)), jb = float(1.0 / double(otherYScale));
    const SpriteRect area = Overlap(box, otherBox);

    if (ia == 1.0f && ja == 1.0f && ib == 1.0f && jb == 1.0f && angle == 0.0f && otherAngle == 0.0f) {
        const int64_t dua = int64_t(xOrigin) - x, dva = int64_t(yOrigin) - y;
        const int64_t dub = int64_t(other->xOrigin) - otherX, dvb = int64_t(other->yOrigin) - otherY;
        for (int64_t px = area.left; px <= area.right; ++px) {
            for (int64_t py = area.top; py <= area.bottom; ++py) {
                // A hit needs the same scene pixel to be solid in both frames; the second is read
                // only when the first is.
                if (a.At(px + dua, py + dva) && b.At(px + dub, py + dvb)) return true;
            }
        }
        return false;
    }

    // A mirrored axis counts from the pixel before the instance position.
    const int64_t xa = ia < 0 ? int64_t(x) - 1 : x, ya = ja < 0 ? int64_t(y) - 1 : y;
    // With otherX 100, scale -1 and origin 8, yb's counterpart xb is 99: pixel 99 reads column 8
    // and pixel 100 column 7.
    const int64_t xb = ib < 0 ? int64_t(otherX) - 1 : otherX, yb = jb < 0 ? int64_t(otherY) - 1 : otherY;
    if (angle == 0.0f && otherAngle == 0.0f) {
        for (int64_t px = area.left; px <= area.right; ++px) {
            for (int64_t py = area.top; py <= area.bottom; ++py) {
                // Offsets are whole pixels here, without the half: at scale 2, offsets 0 to 3 give
                // 0, 0.5, 1 and 1.5, so each frame column serves two scene columns.
                const double ua = double(px - xa) * ia + xOrigin, va = double(py - ya) * ja + yOrigin;
                const double ub = double(px - xb) * ib + other->xOrigin, vb = double(py - yb) * jb + other->yOrigin;
                if (a.AtReal(std::floor(ua), std::floor(va)) && b.AtReal(std::floor(ub), std::floor(vb))) return true;
            }
        }
        return false;
    }

    // The same inverse rotation as SceneToFrame, with sines and cosines taken once per instance
    // rather than per pixel.
    const float aa = -angle * kPi / 180.0f, ab = -otherAngle * kPi / 180.0f;
    const float sa = std::sin(aa), ca = std::cos(aa), sb = std::sin(ab), cb = std::cos(ab);
    const float xoa = float(xOrigin), yoa = float(yOrigin), xob = float(other->xOrigin), yob = float(other->yOrigin);
    for (int64_t px = area.left; px <= area.right; ++px) {
        for (int64_t py = area.top; py <= area.bottom; ++py) {
            const float dxa = float(px - xa), dya = float(py - ya);
            const float dxb = float(px - xb), dyb = float(py - yb);
            const float ua = (dya * sa + dxa * ca) * ia + xoa, va = (dya * ca - dxa * sa) * ja + yoa;
            const float ub = (dyb * sb + dxb * cb) * ib + xob, vb = (dyb * cb - dxb * sb) * jb + yob;
            if (a.AtReal(std::floor(ua), std::floor(va)) && b.AtReal(std::floor(ub), std::floor(vb))) return true;
        }
    }
    return false;
}
