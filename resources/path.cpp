// resources/path.cpp: path points, their edits and transforms, and the polyline with its length and time.
#include "resources/path.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/memory_manager.h"
#include "resources/chunk_view.h"

namespace {

// Keeps an editable list of control points and derives from it a polyline with running distances,
// a total length and a travel time. An edit that takes effect ends in Recompute, which rebuilds
// the polyline by the straight or the smooth route and then measures it. Position queries read
// only that result, so a new edit must end the same way or they answer for the old shape.
// Mirroring, flipping, turning and scaling move the centre to the origin, change the points and
// move them back, with one rebuild at the end.
constexpr const char* kModule = "Path_Class";
// Growth steps, so that long runs of single edits do not reallocate each time.
constexpr int32_t kPointStep = 5, kPolylineStep = 10;
// A curve half whose control leg is at most 4 pixels long is not refined further.
constexpr float kFlatLegSquared = 16.0f;
constexpr float kPi = 3.1415927f;
static_assert(sizeof(PathPoint) == 12, "entry points are read as they lie: f32 x, y, speed");

// Speed is averaged like the coordinates, so it blends along a smooth curve.
PathPoint Midpoint(const PathPoint& a, const PathPoint& b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.speed + b.speed) / 2};
}

// Stays squared to spare a root: a leg from (0, 0) to (3, 4) gives 25, above the limit of 16, and
// is refined.
float LegSquared(const PathPoint& a, const PathPoint& b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    return dx * dx + dy * dy;
}

// The quadratic Bezier at its half-way parameter: 0, 10, 0 gives 5, so the curve reaches half-way
// to its control point.
float CurveMid(float s, float k, float e) { return float((double(s) + 2.0 * double(k) + double(e)) / 4.0); }

}  // namespace

CPath::CPath() { Recompute(); }

// The Recompute inside Clear sees no points and so allocates nothing anew.
CPath::~CPath() { Clear(); }

bool CPath::LoadFromChunk(const ChunkView& view, uint32_t entry) {
    ChunkCursor cursor(view, entry);
    // The name offset is read only to move the cursor on to the kind; the name itself is not kept
    // here.
    uint32_t nameOffset = 0, count = 0;
    int32_t kind = 0, precision = 0;
    bool closed = false;
    const bool header = cursor.U32(&nameOffset) && cursor.S32(&kind) && cursor.Bool(&closed) &&
                        cursor.S32(&precision) && cursor.U32(&count);
    // The count is widened before multiplying: in 32 bits, 357913942 points of 12 bytes would wrap
    // to a size of 8 and pass the range check.
    const uint8_t* source = header ? view.At(cursor.Here(), uint64_t(count) * sizeof(PathPoint)) : nullptr;
    if (!source) {
        Clear();
        return false;
    }
    // Freed first, so that the reallocation below starts from null and does not carry old points
    // over.
    MemoryManager_Free(points_);
    points_ = nullptr;
    count_ = 0;
    kind_ = kind;
    closed_ = closed;
    // The subdivision depth comes from outside: beyond 8 levels a path of far-apart points would
    // make a polyline the loader cannot hold.
    precision_ = std::clamp(precision, 0, kPathMaxPrecision);
    ReservePoints(int32_t(count));
    if (count > 0) std::memcpy(points_, source, size_t(count) * sizeof(PathPoint));
    count_ = int32_t(count);
    Recompute();
    return true;
}

// Copies points and settings but not the polyline, which is rebuilt from them. For the path itself
// the copy is skipped, since freeing the points would destroy the source.
void CPath::Assign(const CPath& source) {
    if (&source != this) {
        kind_ = source.kind_;
        closed_ = source.closed_;
        precision_ = source.precision_;
        MemoryManager_Free(points_);
        points_ = nullptr;
        pointCapacity_ = 0;
        count_ = 0;
        ReservePoints(source.count_);
        if (source.count_ > 0) std::memcpy(points_, source.points_, size_t(source.count_) * sizeof(PathPoint));
        count_ = source.count_;
    }
    Recompute();
}

void CPath::Clear() {
    MemoryManager_Free(points_);
    MemoryManager_Free(polyline_);
    points_ = nullptr;
    polyline_ = nullptr;
    pointCapacity_ = polylineCapacity_ = count_ = polylineCount_ = 0;
    // With the counts at 0 this only resets length and time.
    Recompute();
}

// Scans for the segment that holds the distance length * t and interpolates in it. With distances
// 0, 10, 30 and t = 0.5, d is 15, the segment starts at 10 and f is 5 / 20 = 0.25.
PathPoint CPath::GetPosition(float t) const {
    const int32_t c = polylineCount_;
    if (c < 1) return {0.0f, 0.0f, 100.0f};
    const PathPolylinePoint& first = polyline_[0];
    if (c == 1 || length_ == 0.0f || t <= 0.0f) return {first.x, first.y, first.speed};
    if (t >= 1.0f) {
        const PathPolylinePoint& last = polyline_[c - 1];
        return {last.x, last.y, last.speed};
    }
    const float d = length_ * t;
    // The scan stops at c - 2, so that i + 1 stays a valid point even if rounding brings d up to
    // the full length.
    int32_t i = 0;
    while (i < c - 2 && d >= polyline_[i + 1].distance) ++i;
    const PathPolylinePoint& p = polyline_[i];
    const PathPolylinePoint& q = polyline_[i + 1];
    const float span = q.distance - p.distance;
    // Coinciding points would otherwise divide by 0.
    if (span == 0.0f) return {p.x, p.y, p.speed};
    const float f = (d - p.distance) / span;
    return {p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f, p.speed + (q.speed - p.speed) * f};
}

PathPoint CPath::GetPoint(int32_t index) const {
    if (index < 0 || index >= count_) return {0.0f, 0.0f, 1.0f};
    return points_[index];
}

void CPath::SetKind(int32_t kind) {
    // The unsigned cast turns negative kinds into large numbers, so one comparison catches both
    // sides.
    kind_ = uint32_t(kind) > 1 ? kPathKindStraight : kind;
    Recompute();
}

void CPath::SetClosed(bool closed) {
    closed_ = closed;
    Recompute();
}

void CPath::SetPrecision(int32_t precision) {
    precision_ = std::clamp(precision, 0, kPathMaxPrecision);
    Recompute();
}

void CPath::InsertPoint(int32_t index, float x, float y, float speed) {
    if (index < 0 || index > count_) return;
    // Grows past the need: the first point reserves 6 places, the seventh 12.
    if (pointCapacity_ < count_ + 1) ReservePoints(count_ + 1 + kPointStep);
    // The ranges overlap, hence memmove; at index == count_ nothing moves and the point is
    // appended.
    std::memmove(points_ + index + 1, points_ + index, size_t(count_ - index) * sizeof(PathPoint));
    points_[index] = {x, y, speed};
    ++count_;
    Recompute();
}

int32_t CPath::AddPoint(float x, float y, float speed) {
    const int32_t index = count_;
    InsertPoint(index, x, y, speed);
    return index;
}

void CPath::ChangePoint(int32_t index, float x, float y, float speed) {
    if (index < 0 || index >= count_) return;
    points_[index] = {x, y, speed};
    Recompute();
}

void CPath::DeletePoint(int32_t index) {
    if (index < 0 || index >= count_) return;
    std::memmove(points_ + index, points_ + index + 1, size_t(count_ - index - 1) * sizeof(PathPoint));
    --count_;
    Recompute();
}

void CPath::Append(const CPath* source) {
    if (!source || source->count_ <= 0) return;
    // The source may be this path: its points are copied before the array grows under them.
    const std::vector<PathPoint> added(source->points_, source->points_ + source->count_);
    // Fits exactly, without a growth step. Appending a path of 3 points to itself gives 6.
    const int32_t total = count_ + int32_t(added.size());
    if (pointCapacity_ < total) ReservePoints(total);
    std::memcpy(points_ + count_, added.data(), added.size() * sizeof(PathPoint));
    count_ = total;
    Recompute();
}

void CPath::Reverse() {
    if (count_ < 2) return;
    // Four points swap 0-3 and 1-2; with five, the middle one swaps with itself, which changes
    // nothing.
    for (int32_t i = 0; i <= (count_ - 1) / 2; ++i) std::swap(points_[i], points_[count_ - 1 - i]);
    Recompute();
}

void CPath::Shift(float dx, float dy) {
    ShiftPoints(dx, dy);
    Recompute();
}

void CPath::GetCentre(float* cx, float* cy) const {
    // Without points the opposite start values cancel to 0. The result is the middle of the
    // extremes, not the mean of the points: x values 0, 10, 10 give 5.
    float maxX = -100000000.0f, minX = 100000000.0f, maxY = -100000000.0f, minY = 100000000.0f;
    for (int32_t i = 0; i < count_; ++i) {
        maxX = std::max(maxX, points_[i].x);
        minX = std::min(minX, points_[i].x);
        maxY = std::max(maxY, points_[i].y);
        minY = std::min(minY, points_[i].y);
    }
    *cx = (maxX + minX) / 2;
    *cy = (maxY + minY) / 2;
}

// Swaps left and right about the centre: with the centre at x = 5, a point at 4 goes to 6.
void CPath::Mirror() {
    float cx, cy;
    GetCentre(&cx, &cy);
    ShiftPoints(-cx, -cy);
    for (int32_t i = 0; i < count_; ++i) points_[i].x = -points_[i].x;
    ShiftPoints(cx, cy);
    Recompute();
}

// Swaps top and bottom, as Mirror does left and right.
void CPath::Flip() {
    float cx, cy;
    GetCentre(&cx, &cy);
    ShiftPoints(-cx, -cy);
    for (int32_t i = 0; i < count_; ++i) points_[i].y = -points_[i].y;
    ShiftPoints(cx, cy);
    Recompute();
}

void CPath::Rotate(float angle) {
    float cx, cy;
    GetCentre(&cx, &cy);
    const float r = angle * kPi / 180.0f;
    const float c = std::cos(r), s = std::sin(r);
    ShiftPoints(-cx, -cy);
    for (int32_t i = 0; i < count_; ++i) {
        // Both old coordinates are saved, because the y formula still needs x after it is
        // overwritten. At 90 degrees the offset (1, 0) becomes (0, -1), upwards on a y-down
        // screen.
        const float x = points_[i].x, y = points_[i].y;
        points_[i].x = c * x + s * y;
        points_[i].y = c * y - s * x;
    }
    ShiftPoints(cx, cy);
    Recompute();
}

// Scales about the centre, which stays in place; a negative factor also mirrors that axis. Speeds
// are untouched.
void CPath::Rescale(float sx, float sy) {
    float cx, cy;
    GetCentre(&cx, &cy);
    ShiftPoints(-cx, -cy);
    for (int32_t i = 0; i < count_; ++i) {
        points_[i].x *= sx;
        points_[i].y *= sy;
    }
    ShiftPoints(cx, cy);
    Recompute();
}

void CPath::Recompute() {
    if (kind_ == kPathKindSmooth) ComputeSmooth();
    else ComputeStraight();
    ComputeLengthAndTime();
}

void CPath::ComputeStraight() {
    polylineCount_ = 0;
    for (int32_t i = 0; i < count_; ++i) AddPolylinePoint(points_[i]);
    // Repeating the first point makes the closing side count: a square of side 10 has length 40
    // closed, 30 open.
    if (closed_ && count_ > 0) AddPolylinePoint(points_[0]);
}

// Each piece is a quadratic curve from the midpoint before a control point to the midpoint after
// it, so neighbouring pieces join at the midpoints and the curve is pulled towards inner points
// without having to pass through them.
void CPath::ComputeSmooth() {
    polylineCount_ = 0;
    const int32_t n = count_;
    if (n <= 0) return;
    if (!closed_) AddPolylinePoint(points_[0]);
    // An open path of 5 points has 3 pieces, around its inner points; a closed one has 5, with the
    // indices wrapping round.
    const int32_t last = closed_ ? n : n - 2;
    for (int32_t i = 1; i <= last; ++i) {
        const PathPoint& q0 = points_[(i - 1) % n];
        const PathPoint& q1 = points_[i % n];
        const PathPoint& q2 = points_[(i + 1) % n];
        Subdivide(precision_, Midpoint(q0, q1), q1, Midpoint(q1, q2));
    }
    if (!closed_) {
        AddPolylinePoint(points_[n - 1]);
    } else if (polylineCount_ > 0) {
        // The count test before this matters at precision 0, where a closed path gets no polyline
        // points and has nothing to repeat.
        const PathPolylinePoint first = polyline_[0];
        AddPolylinePoint({first.x, first.y, first.speed});
    }
}

// The first half recurses, the second runs on in the loop: the points come out in curve order.
void CPath::Subdivide(int32_t depth, PathPoint start, PathPoint control, PathPoint end) {
    // Each round adds one point and halves the curve, so a piece yields at most 2^depth - 1
    // points: 15 at depth 4, 255 at depth 8.
    for (; depth > 0; --depth) {
        const PathPoint mid = {CurveMid(start.x, control.x, end.x), CurveMid(start.y, control.y, end.y),
                               CurveMid(start.speed, control.speed, end.speed)};
        if (LegSquared(start, control) > kFlatLegSquared) Subdivide(depth - 1, start, Midpoint(start, control), mid);
        AddPolylinePoint(mid);
        // Written as a negation so that a NaN leg ends the refinement too.
        if (!(LegSquared(control, end) > kFlatLegSquared)) return;
        start = mid;
        control = Midpoint(control, end);
    }
}

void CPath::AddPolylinePoint(const PathPoint& p) {
    if (polylineCapacity_ < polylineCount_ + 1) {
        polylineCapacity_ = polylineCount_ + 1 + kPolylineStep;
        polyline_ = static_cast<PathPolylinePoint*>(MemoryManager_Realloc(
            polyline_, size_t(polylineCapacity_) * sizeof(PathPolylinePoint), kModule, __LINE__));
    }
    // The distance is a placeholder until ComputeLengthAndTime fills it in.
    polyline_[polylineCount_++] = {p.x, p.y, p.speed, 0.0f};
}

// Time divides each segment by the mean speed of its ends; two speeds adding up to 0 make it infinite.
void CPath::ComputeLengthAndTime() {
    length_ = 0.0f;
    time_ = 0.0f;
    if (polylineCount_ <= 0) return;
    polyline_[0].distance = 0.0f;
    for (int32_t i = 1; i < polylineCount_; ++i) {
        const PathPolylinePoint& a = polyline_[i - 1];
        PathPolylinePoint& b = polyline_[i];
        const double dx = double(b.x) - double(a.x), dy = double(b.y) - double(a.y);
        const float squares = float(dx * dx + dy * dy);
        const float segment = float(std::sqrt(double(squares)));
        length_ += segment;
        b.distance = length_;
        // At speed 100 time equals length; a segment of 50 between speeds 100 and 50 runs at 0.75
        // and takes about 66.7.
        time_ += segment / ((a.speed + b.speed) * 0.5f / 100.0f);
    }
}

// Changes room only: count_ is the caller's to update, and a capacity of 0 leaves the block as it
// is.
void CPath::ReservePoints(int32_t capacity) {
    pointCapacity_ = capacity;
    if (capacity <= 0) return;
    points_ = static_cast<PathPoint*>(
        MemoryManager_Realloc(points_, size_t(capacity) * sizeof(PathPoint), kModule, __LINE__));
}

// Does not recompute, so the transforms can call it twice and rebuild once.
void CPath::ShiftPoints(float dx, float dy) {
    for (int32_t i = 0; i < count_; ++i) {
        points_[i].x += dx;
        points_[i].y += dy;
    }
}
