// runner/input/gesture_pair.cpp: the two-finger gestures: finding pinches and rotations among the trackers,
// and following them.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "runner/input/gesture_internal.h"
#include "runner/window_mapping.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Applied only when a rotate event's map is built; the gesture itself keeps its angles in radians.
constexpr double kDegreesPerRadian = 57.2957763671875;

float Length(float x, float y) { return std::sqrt(x * x + y * y); }

// The tuning angles are in degrees, while std::cos and the summed turns work in radians.
float Radians(float degrees) { return degrees * float(std::numbers::pi / 180.0); }

// The angle of the line from (x1, y1) to (x2, y2), in inches, 0 .. 2pi; false when they coincide.
bool LineAngle(float x1, float y1, float x2, float y2, double* theta) {
    // The angle is measured from the +y axis towards +x: a line along +y gives 0, along +x pi/2,
    // along -y pi and along -x 3pi/2.
    const float dx = x2 - x1, dy = y2 - y1, len = Length(dx, dy);
    if (len == 0) return false;
    // Rounding can push dy / len slightly past 1, where acos would return NaN; the clamp prevents
    // that.
    double t = std::acos(std::clamp(double(dy / len), -1.0, 1.0));
    // acos covers only 0 .. pi, so the sign of dx picks the other half of the circle.
    if (dx / len < 0) t = kTwoPi - t;
    *theta = t;
    return true;
}

// Whether a gesture of that kind already uses both trackers, or any two-finger gesture exactly one.
template <typename Kind>
bool PairTaken(int32_t a, int32_t b) {
    // A pinch and a rotation may share the same two fingers, but a finger in one pair can't join a
    // second pair, whatever the kind. A gesture counts for as long as it is in the list.
    for (const auto& g : Gestures.gestures) {
        if (g->FingerCount() != 2) continue;
        const bool usesA = g->UsesTracker(a), usesB = g->UsesTracker(b);
        if (usesA != usesB) return true;
        if (usesA && usesB && dynamic_cast<const Kind*>(g.get())) return true;
    }
    return false;
}

// Visits each unordered pair of held fingers once, the earlier tracker first. A visitor may append
// gestures, but must not add or remove trackers, since the loops hold a reference to that vector.
template <typename Visit>
void ForEachPair(Visit&& visit) {
    auto& trackers = Gestures.trackers;
    for (size_t i = 0; i < trackers.size(); ++i)
        for (size_t j = i + 1; j < trackers.size(); ++j)
            if (!trackers[i]->released && !trackers[j]->released) visit(*trackers[i], *trackers[j]);
}

// Compares how far each finger has come since it went down with the line between the two now. One
// finger past pinchDistance is enough, so a pinch with a resting finger also counts.
bool PinchStarts(const FingerTracker& first, const FingerTracker& second) {
    const GestureTuningData& t = Gesture_Tuning;
    const float cosT = std::cos(Radians(t.pinchAngleTowards)), cosA = std::cos(Radians(t.pinchAngleAway));
    const float cosO = std::cos(Radians(t.pinchOppositionAngle));
    const GestureSample &n1 = first.Back(0), &n2 = second.Back(0);
    const float m1x = n1.ix - first.start.ix, m1y = n1.iy - first.start.iy;
    const float m2x = n2.ix - second.start.ix, m2y = n2.iy - second.start.iy;
    const float l1 = Length(m1x, m1y), l2 = Length(m2x, m2y);
    if (!(l1 > t.pinchDistance || l2 > t.pinchDistance)) return false;
    // Unit vector from the first finger to the second; it is zero when they coincide, which makes
    // both cosines below 0.
    float ux = n2.ix - n1.ix, uy = n2.iy - n1.iy;
    const float ul = Length(ux, uy);
    ux = ul > 0 ? ux / ul : 0;
    uy = ul > 0 ? uy / ul : 0;
    // Below a thousandth of an inch a finger counts as resting: its direction would be noise, and
    // dividing by its length could divide by zero.
    const bool moved1 = l1 >= 0.001f, moved2 = l2 >= 0.001f;
    // p and n are the cosines between each finger's movement and the direction to the other
    // finger: 1 is straight towards it, -1 straight away. The second is negated because the unit
    // vector points away from the first finger.
    const float p = moved1 ? (m1x * ux + m1y * uy) / l1 : 0;
    const float n = moved2 ? -(m2x * ux + m2y * uy) / l2 : 0;
    const bool pTells = p > cosT || p < -cosA, nTells = n > cosT || n < -cosA;
    if (moved1 && moved2) {
        // Two moving fingers must go nearly opposite ways. With an opposition angle of 45 degrees
        // the cosine between the movements must be below about -0.707: head-on fingers give -1 and
        // pass, fingers at right angles give 0 and fail.
        if ((m1x * m2x + m1y * m2y) / (l1 * l2) >= -cosO) return false;
        return pTells || nTells;
    }
    if (moved1) return pTells;
    if (moved2) return nTells;
    return false;
}

// The angle the finger line turned through over the last rotate time; false when the samples do
// not reach that far back.
bool RecentTurn(const FingerTracker& first, const FingerTracker& second, int64_t now, double* sum) {
    const int64_t since = now - Gesture_Tuning.rotateTime;
    // k1 and k2 walk back from the newest samples, so each delta is older minus newer and the sum
    // has the opposite sign to the real turn. The caller uses only its size.
    int32_t k1 = 0, k2 = 0;
    bool havePrevious = false;
    double previous = 0;
    *sum = 0;
    while (k1 < first.count && k2 < second.count) {
        const GestureSample &a = first.Back(k1), &b = second.Back(k2);
        double theta;
        if (LineAngle(a.ix, a.iy, b.ix, b.iy, &theta)) {
            if (havePrevious) {
                double delta = theta - previous;
                if (delta > std::numbers::pi) delta -= kTwoPi;
                // Gives up when a step carries the total across zero: 0.3 followed by -0.1 goes on
                // with 0.2, but 0.1 followed by -0.3 is refused.
                if (*sum != 0 && (*sum + delta > 0) != (*sum > 0)) return false;
                *sum += delta;
            }
            // Samples where the fingers coincide have no angle and are skipped, so the next delta
            // spans the gap.
            previous = theta;
            havePrevious = true;
        }
        if (a.time <= since && b.time <= since) return true;
        // Steps back in the ring whose sample is newer, which keeps the two samples close in time
        // even when the fingers have different sample times.
        if (a.time >= b.time)
            ++k1;
        else
            ++k2;
    }
    return false;
}

// Borrowed pointers, null once a tracker is gone. `ended` is also set while a released tracker can
// still be found, so its last position remains usable for the end event.
struct PairPositions {
    const FingerTracker *t1, *t2;
    bool ended;
};

PairPositions Find(const CTwoFingerGesture& g) {
    const FingerTracker* t1 = Gesture_FindTracker(g.tracker1);
    const FingerTracker* t2 = Gesture_FindTracker(g.tracker2);
    return {t1, t2, !t1 || !t2 || t1->released || t2->released};
}

// The 21 keys both two-finger maps share in front of their last two: fingers, then the point under
// the names given.
std::vector<AsyncMapPair> PairMap(const CTwoFingerGesture& g, const char* const pointKeys[6]) {
    // A missing tracker gives touch -1 and a zero sample, so the map has the same keys in every
    // case.
    const FingerTracker *t1 = Gesture_FindTracker(g.tracker1), *t2 = Gesture_FindTracker(g.tracker2);
    float x1 = 0, y1 = 0, gx1 = 0, gy1 = 0, x2 = 0, y2 = 0, gx2 = 0, gy2 = 0, px, py, gpx, gpy;
    const GestureSample s1 = t1 ? t1->Back(0) : GestureSample{}, s2 = t2 ? t2->Back(0) : GestureSample{};
    Gesture_WindowToRoomAndGui(float(s1.x), float(s1.y), g.view, &x1, &y1, &gx1, &gy1);
    Gesture_WindowToRoomAndGui(float(s2.x), float(s2.y), g.view, &x2, &y2, &gx2, &gy2);
    Gesture_WindowToRoomAndGui(g.rawX, g.rawY, g.view, &px, &py, &gpx, &gpy);
    return {
        {"gesture", nullptr, double(g.id)},
        {"touch1", nullptr, double(t1 ? t1->touch : -1)}, {"touch2", nullptr, double(t2 ? t2->touch : -1)},
        {"posX1", nullptr, x1},   {"posY1", nullptr, y1},   {"rawposX1", nullptr, double(s1.x)},
        {"rawposY1", nullptr, double(s1.y)}, {"guiposX1", nullptr, gx1}, {"guiposY1", nullptr, gy1},
        {"posX2", nullptr, x2},   {"posY2", nullptr, y2},   {"rawposX2", nullptr, double(s2.x)},
        {"rawposY2", nullptr, double(s2.y)}, {"guiposX2", nullptr, gx2}, {"guiposY2", nullptr, gy2},
        {pointKeys[0], nullptr, px}, {pointKeys[1], nullptr, py}, {pointKeys[2], nullptr, g.rawX},
        {pointKeys[3], nullptr, g.rawY}, {pointKeys[4], nullptr, gpx}, {pointKeys[5], nullptr, gpy},
    };
}

constexpr const char* kMidpointKeys[6] = {"midpointX", "midpointY", "rawmidpointX", "rawmidpointY",
                                          "guimidpointX", "guimidpointY"};
constexpr const char* kPivotKeys[6] = {"pivotX", "pivotY", "rawpivotX", "rawpivotY", "guipivotX", "guipivotY"};

void QueuePinch(const CGesturePinch& g, int32_t kind, double relative, double absolute) {
    std::vector<AsyncMapPair> pairs = PairMap(g, kMidpointKeys);
    pairs.push_back({"relativescale", nullptr, relative});
    pairs.push_back({"absolutescale", nullptr, absolute});
    Gesture_Queue(kind, pairs, g.instances);
}

// Takes radians and converts here, so the map holds degrees.
void QueueRotate(const CGestureRotate& g, int32_t kind, double relative, double absolute) {
    std::vector<AsyncMapPair> pairs = PairMap(g, kPivotKeys);
    pairs.push_back({"relativeangle", nullptr, relative * kDegreesPerRadian});
    pairs.push_back({"absoluteangle", nullptr, absolute * kDegreesPerRadian});
    Gesture_Queue(kind, pairs, g.instances);
}

// Sets the fixed point to the fingers' raw midpoint and collects the instances under it for the kinds.
void StartPair(CTwoFingerGesture* g, const PairPositions& p, std::initializer_list<int32_t> kinds) {
    // Needs both trackers, and must run before the first event is queued: the map reads the point
    // and view set here, and every event of the gesture goes to the instances collected here.
    // Later finger movement changes none of them.
    const GestureSample &a = p.t1->Back(0), &b = p.t2->Back(0);
    g->rawX = (float(a.x) + float(b.x)) * 0.5f;
    g->rawY = (float(a.y) + float(b.y)) * 0.5f;
    // The first kind starts the list afresh and the others add to it, so it ends as the union over
    // the kinds, without duplicates.
    bool add = false;
    for (int32_t kind : kinds) {
        Gesture_CollectInstances(kind, g->rawX, g->rawY, &g->instances, add);
        add = true;
    }
    g->view = Window_FindViewAt(int32_t(g->rawX), int32_t(g->rawY));
}

// Compares whole pixels of the two newest samples; a finger with a single sample has not moved.
bool MovedSincePrevious(const FingerTracker& t) {
    if (t.count < 2) return false;
    const GestureSample &n = t.Back(0), &p = t.Back(1);
    return n.x != p.x || n.y != p.y;
}

}  // namespace

// The gesture stores tracker ids, so the device is looked up through the trackers; one that is
// gone matches no device.
bool CTwoFingerGesture::UsesTouch(int32_t t) const {
    const FingerTracker *a = Gesture_FindTracker(tracker1), *b = Gesture_FindTracker(tracker2);
    return (a && a->touch == t) || (b && b->touch == t);
}

// Only appends the gesture; its first Process queues the start event. The new gesture is in the
// list at once, so with fingers A, B and C a pinch on A-B stops A-C and B-C in the same pass.
void Gesture_DetectPinch(int64_t now) {
    ForEachPair([now](const FingerTracker& first, const FingerTracker& second) {
        if (PairTaken<CGesturePinch>(first.id, second.id) || !PinchStarts(first, second)) return;
        CGesturePinch* g = Gesture_Append<CGesturePinch>(now);
        g->tracker1 = first.id;
        g->tracker2 = second.id;
    });
}

void Gesture_DetectRotate(int64_t now) {
    ForEachPair([now](const FingerTracker& first, const FingerTracker& second) {
        double sum = 0;
        if (PairTaken<CGestureRotate>(first.id, second.id) || !RecentTurn(first, second, now, &sum)) return;
        // The turn may go either way, but must exceed the tuned angle.
        if (std::fabs(sum) <= Radians(Gesture_Tuning.rotateAngle)) return;
        CGestureRotate* g = Gesture_Append<CGestureRotate>(now);
        g->tracker1 = first.id;
        g->tracker2 = second.id;
    });
}

void CGesturePinch::Process(int64_t) {
    const PairPositions p = Find(*this);
    // Without both trackers there are no positions to report, so the gesture finishes without an
    // end event.
    if (!p.t1 || !p.t2) {
        state = -1;
        return;
    }
    const GestureSample &a = p.t1->Back(0), &b = p.t2->Back(0);
    const float distance = Length(a.ix - b.ix, a.iy - b.iy);
    // Tested before the release check, so an end event can only follow a start.
    if (state == 0) {
        StartPair(this, p, {kGesturePinchIn, kGesturePinchOut, kGesturePinchStart, kGesturePinchEnd});
        startDistance = lastDistance = distance;
        QueuePinch(*this, kGesturePinchStart, 1, 1);
        state = 1;
        return;
    }
    if (p.ended) {
        QueuePinch(*this, kGesturePinchEnd, 1, 1);
        state = -1;
        return;
    }
    // Resting fingers queue nothing; movement of either one is enough to go on.
    if (!MovedSincePrevious(*p.t1) && !MovedSincePrevious(*p.t2)) return;
    const double absolute = startDistance == 0 ? 1.0 : double(distance) / startDistance;
    if (lastDistance == 0) return;
    const double relative = double(distance) / lastDistance;
    lastDistance = distance;
    // With a start distance of 2 inches, a last one of 2.5 and 3 now, absolute is 1.5 and relative
    // 1.2, a pinch out. When the fingers move but keep their distance, relative is 1 and nothing
    // is queued.
    if (relative > 1)
        QueuePinch(*this, kGesturePinchOut, relative, absolute);
    else if (relative < 1)
        QueuePinch(*this, kGesturePinchIn, relative, absolute);
}

void CGestureRotate::Process(int64_t) {
    const PairPositions p = Find(*this);
    if (!p.t1 || !p.t2) {
        state = -1;
        return;
    }
    const GestureSample &a = p.t1->Back(0), &b = p.t2->Back(0);
    double theta = 0;
    const bool apart = LineAngle(a.ix, a.iy, b.ix, b.iy, &theta);
    if (state == 0) {
        StartPair(this, p, {kGestureRotating, kGestureRotateStart, kGestureRotateEnd});
        if (apart) startAngle = lastAngle = float(theta);
        QueueRotate(*this, kGestureRotateStart, 0, 0);
        state = 1;
        return;
    }
    if (p.ended) {
        // The end reports no further turn, only the total so far.
        QueueRotate(*this, kGestureRotateEnd, 0, accumulated);
        state = -1;
        return;
    }
    // lastAngle is a float, so theta is narrowed before comparing; as a double it would seldom
    // equal the stored value even with resting fingers.
    if (!apart || float(theta) == lastAngle) return;
    double delta = theta - lastAngle;
    if (delta > std::numbers::pi) delta -= kTwoPi;
    accumulated += float(delta);
    lastAngle = float(theta);
    // The absolute angle is the sum of the steps: steps of 0.1 and then 0.2 radians report totals
    // of 0.1 and 0.3, converted to degrees in the map.
    QueueRotate(*this, kGestureRotating, delta, accumulated);
}
