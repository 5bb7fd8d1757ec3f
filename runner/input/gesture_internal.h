// runner/input/gesture_internal.h: the recogniser's trackers, gesture classes and shared helpers. For the
// gesture files only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/async_events.h"
#include "runner/input/gesture.h"

struct GestureSample {
    int64_t time = 0;     // microseconds
    int32_t x = 0, y = 0;  // window client pixels
    float ix = 0, iy = 0;  // inches
    float vx = 0, vy = 0;  // inches per second since the previous sample; 0 when none
};

// One held pointer device, from the frame it is first seen held to the frame after its release.
struct FingerTracker {
    static constexpr int kRing = 64;
    int32_t touch = 0;
    int32_t id = 0;
    GestureSample start;
    GestureSample ring[kRing];
    int32_t count = 0;  // samples in the ring
    int32_t head = 0;   // where the next sample goes
    bool released = false;
    int64_t releaseTime = 0;

    void AddSample(int64_t now, int32_t x, int32_t y);
    // k = 0 the newest sample; k < count.
    const GestureSample& Back(int32_t k) const { return ring[(head - 1 - k + 2 * kRing) % kRing]; }
};

class CGesture {
public:
    virtual ~CGesture() = default;
    virtual void Process(int64_t now) = 0;
    virtual bool UsesTouch(int32_t t) const = 0;
    virtual bool UsesTracker(int32_t id) const = 0;
    virtual int32_t FingerCount() const = 0;

    int32_t id = 0;
    int32_t kind = 0;  // 0 unclassified, 1 tap, 2 double tap, 3 drag, 4 pinch, 5 rotate
    std::vector<int32_t> instances;
    int32_t state = 0;  // 0 new, 1 and 2 by kind, -1 finished
    int64_t startTime = 0, lastProcessTime = 0;
};

struct GesturePoint {
    int32_t x = 0, y = 0;
};

class CSingleFingerGesture : public CGesture {
public:
    bool UsesTouch(int32_t t) const override { return t == touch; }
    bool UsesTracker(int32_t) const override { return false; }
    int32_t FingerCount() const override { return 1; }
    void Update(int64_t now);

    int32_t touch = 0;
    int32_t view = -1;
    GesturePoint current, previous, start, difference;
};

class CGestureUnknown : public CSingleFingerGesture {
public:
    CGestureUnknown() { kind = 0; }
    void Process(int64_t now) override;
};
class CGestureTap : public CSingleFingerGesture {
public:
    CGestureTap() { kind = 1; }
    void Process(int64_t now) override;
    int32_t tapCount = 0;
    int64_t mark = 0;
};
class CGestureDoubleTap : public CSingleFingerGesture {
public:
    CGestureDoubleTap() { kind = 2; }
    void Process(int64_t now) override;
    int32_t tapCount = 0;
};
class CGestureDrag : public CSingleFingerGesture {
public:
    CGestureDrag() { kind = 3; }
    void Process(int64_t now) override;
};

class CTwoFingerGesture : public CGesture {
public:
    bool UsesTouch(int32_t t) const override;
    bool UsesTracker(int32_t trackerId) const override { return trackerId == tracker1 || trackerId == tracker2; }
    int32_t FingerCount() const override { return 2; }

    int32_t tracker1 = -1, tracker2 = -1;
    float rawX = 0, rawY = 0;  // pinch: the start midpoint; rotate: the pivot
    int32_t view = -1;
};
class CGesturePinch : public CTwoFingerGesture {
public:
    CGesturePinch() { kind = 4; }
    void Process(int64_t now) override;
    float startDistance = 0, lastDistance = 0;  // inches
};
class CGestureRotate : public CTwoFingerGesture {
public:
    CGestureRotate() { kind = 5; }
    void Process(int64_t now) override;
    float startAngle = 0, lastAngle = 0, accumulated = 0;  // radians
};

// ---- Shared state and helpers (gesture.cpp) ------------------------------------------------------
struct GestureState {
    std::vector<std::unique_ptr<FingerTracker>> trackers;
    std::vector<std::unique_ptr<CGesture>> gestures;  // appended at the end
    std::vector<GestureEvent> queue;
    int32_t nextTrackerId = 0;
    int32_t nextGestureId = 0;
    float dpiX = 0, dpiY = 0;  // read at the first step
};
extern GestureState Gestures;

bool Gesture_DeviceHeld(int32_t device);
GesturePoint Gesture_DevicePosition(int32_t device);
// Pixels to inches with the screen's dots per inch.
float Gesture_InchDistance(float dx, float dy);
void Gesture_ToInches(float x, float y, float* ix, float* iy);
FingerTracker* Gesture_FindTracker(int32_t id);
// Appends a gesture with the next id, its start and last-process times now.
template <typename T>
T* Gesture_Append(int64_t now) {
    auto g = std::make_unique<T>();
    g->id = Gestures.nextGestureId++;
    g->startTime = g->lastProcessTime = now;
    T* raw = g.get();
    Gestures.gestures.push_back(std::move(g));
    return raw;
}
// Room and GUI positions of a window point, through view `view` (-1: the view under the point).
void Gesture_WindowToRoomAndGui(float x, float y, int32_t view, float* roomX, float* roomY, float* guiX, float* guiY);
// Instances under the window point whose object has (13, kind); `add` keeps the list and skips ids
// already in it.
void Gesture_CollectInstances(int32_t kind, float x, float y, std::vector<int32_t>* list, bool add);
// Queues an event with a new map of the pairs.
void Gesture_Queue(int32_t kind, const std::vector<AsyncMapPair>& pairs, const std::vector<int32_t>& ids);
// The 20-key map of a one-finger gesture at `at`, moved from `before`.
std::vector<AsyncMapPair> Gesture_SingleFingerMap(const CSingleFingerGesture& g, GesturePoint at, GesturePoint before);

// ---- Two-finger detection (gesture_pair.cpp) ----------------------------------------------------
void Gesture_DetectPinch(int64_t now);
void Gesture_DetectRotate(int64_t now);
