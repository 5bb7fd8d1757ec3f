// runner/input/gesture.h: the gesture recogniser: held pointer devices (0..9) become taps, double taps,
// drags and flicks of one finger and pinches and rotations of two, raised as Gesture events (type
// 13) with an "event_data" map. Runs at the start of the mouse pass while rooms have layers.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

// Event kinds; the instance event number is the kind, the global one 64 + kind.
enum GestureKind : int32_t {
    kGestureTap, kGestureDoubleTap, kGestureDragStart, kGestureDragging, kGestureDragEnd, kGestureFlick,
    kGesturePinchStart, kGesturePinchIn, kGesturePinchOut, kGesturePinchEnd,
    kGestureRotateStart, kGestureRotating, kGestureRotateEnd,
};
constexpr int32_t kGestureGlobalBase = 64;

struct GestureTuningData {
    int64_t dragTime = 160000;          // microseconds
    float dragDistance = 0.1f;          // inches
    float flickSpeed = 2.0f;            // inches per second
    int64_t doubleTapTime = 100000;     // microseconds
    float doubleTapDistance = 0.1f;     // inches
    float pinchDistance = 0.1f;         // inches
    float pinchAngleTowards = 45.0f;    // degrees
    float pinchAngleAway = 45.0f;       // degrees
    float pinchOppositionAngle = 45.0f; // degrees; no built-in sets it
    int64_t rotateTime = 160000;        // microseconds
    float rotateAngle = 5.0f;           // degrees
    bool tapCount = true;
};
extern GestureTuningData Gesture_Tuning;

// One queued event: its map (a ds_map index, -1 without a map store) and the instances it goes to.
struct GestureEvent {
    int32_t kind;
    int32_t map;
    std::vector<int32_t> ids;
};

// The frame's gesture step; nothing while rooms have no layers.
void Gesture_ProcessFrame();
// The engine-global row of the trackers, gestures and queued events: made empty at start-up and
// emptied, storage and all, at exit; the queued events' maps are the data structures' to free.
void Gesture_EmptyLists();
// Deletes every tracker, gesture and queued event, and puts the tuning back to its defaults.
void Gesture_Shutdown();
// The events of the last step, in queue order (they live until the next step).
const std::vector<GestureEvent>& Gesture_QueuedEvents();
// The 22 tuning built-ins.
void RegisterGestureFunctions();
