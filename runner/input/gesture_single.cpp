// runner/input/gesture_single.cpp: the one-finger gestures: unclassified, tap, double tap and drag.
#include <algorithm>

#include "runner/input/gesture_internal.h"
#include "runner/window_mapping.h"

namespace {

// Turns a pixel difference into inches, the unit of the tuning distances it is compared with.
float Moved(GesturePoint d) { return Gesture_InchDistance(float(d.x), float(d.y)); }

GesturePoint Minus(GesturePoint a, GesturePoint b) { return {a.x - b.x, a.y - b.y}; }

// Queues an event of the gesture at `at` (after `before`) for the instances under `at` that have it.
void QueueAt(const CSingleFingerGesture& g, int32_t kind, GesturePoint at, GesturePoint before,
             std::vector<AsyncMapPair> extra = {}) {
    // The instances are looked up afresh for each event, unlike a drag, which keeps the list from
    // its start.
    std::vector<int32_t> ids;
    Gesture_CollectInstances(kind, float(at.x), float(at.y), &ids, false);
    std::vector<AsyncMapPair> pairs = Gesture_SingleFingerMap(g, at, before);
    pairs.insert(pairs.end(), extra.begin(), extra.end());
    Gesture_Queue(kind, pairs, ids);
}

void QueueTap(const CSingleFingerGesture& g, GesturePoint at, GesturePoint before, int32_t tapCount) {
    QueueAt(g, kGestureTap, at, before, {{"tapcount", nullptr, double(tapCount)}});
}

template <typename T>
T* AppendFrom(const CSingleFingerGesture& from, int64_t now, GesturePoint current, GesturePoint start) {
    // Only the touch and two points carry over. The view stays -1, so the next held Update looks
    // it up, and the start time is now. Appending may reallocate the list, but gestures are held
    // by pointer, so the one running Process stays in place. The caller must finish itself.
    T* g = Gesture_Append<T>(now);
    g->touch = from.touch;
    g->current = current;
    g->start = start;
    return g;
}

}  // namespace

void CSingleFingerGesture::Update(int64_t) {
    // Once the finger is up, all points keep their values from the last held frame, so the release
    // code still sees the final step.
    if (!Gesture_DeviceHeld(touch)) return;
    previous = current;
    current = Gesture_DevicePosition(touch);
    difference = Minus(current, previous);
    // The view is kept once found, even if the finger moves into another one.
    if (view == -1) view = Window_FindViewAt(current.x, current.y);
}

void CGestureUnknown::Process(int64_t now) {
    Update(now);
    const GestureTuningData& t = Gesture_Tuning;
    if (Gesture_DeviceHeld(touch)) {
        // `difference` is the step since the previous Update, not the distance from the start.
        // Time alone is enough too: a finger held still past dragTime becomes a drag.
        if (now - startTime <= t.dragTime && Moved(difference) <= t.dragDistance) return;
        state = -1;
        // The drag begins at the original start point, so its first Update takes in the movement
        // made so far.
        AppendFrom<CGestureDrag>(*this, now, start, start);
        return;
    }
    state = -1;
    AppendFrom<CGestureTap>(*this, now, current, start);
}

void CGestureTap::Process(int64_t now) {
    Update(now);
    const GestureTuningData& t = Gesture_Tuning;
    const bool held = Gesture_DeviceHeld(touch);
    const bool nearStart = Moved(Minus(current, start)) < t.doubleTapDistance;
    // `t.tapCount` is the tuning switch, not the member counter. With it off, the tap is held back
    // until a second press can no longer make it a double tap.
    if (!t.tapCount) {
        if (now - startTime <= t.doubleTapTime) {
            if (!held) return;
            if (nearStart) {
                // The double tap takes over and no tap is queued here. It starts at the second
                // press, not the first.
                AppendFrom<CGestureDoubleTap>(*this, now, current, current);
                state = -1;
                return;
            }
        }
        QueueTap(*this, current, previous, 1);
        state = -1;
        return;
    }
    switch (state) {
        // With counting on, each tap is queued at once. State 1 waits for the next press and state
        // 2 for its release, so three quick taps nearby report tapcount 1, 2 and 3.
        case 0:
            tapCount = 1;
            QueueTap(*this, current, previous, tapCount);
            mark = now;
            state = 1;
            break;
        case 1:
            if (now - mark > t.doubleTapTime) {
                state = -1;
            } else if (held) {
                if (!nearStart) {
                    state = -1;
                    break;
                }
                mark = now;
                state = 2;
                // Only the second press makes a double tap, which then runs alongside this
                // gesture; later presses just raise the count.
                if (tapCount == 1) AppendFrom<CGestureDoubleTap>(*this, now, current, current);
            }
            break;
        case 2:
            if (held) {
                if (now - mark > t.dragTime || Moved(difference) > t.dragDistance) {
                    AppendFrom<CGestureDrag>(*this, now, start, start);
                    state = -1;
                }
                break;
            }
            ++tapCount;
            QueueTap(*this, current, previous, tapCount);
            mark = now;
            state = 1;
            break;
        default: break;
    }
}

void CGestureDoubleTap::Process(int64_t now) {
    Update(now);
    const GestureTuningData& t = Gesture_Tuning;
    if (Gesture_DeviceHeld(touch)) {
        if (now - startTime <= t.dragTime && Moved(difference) <= t.dragDistance) return;
        // With counting on, the tap gesture starts the drag itself, and a second one must not be
        // added here. With it off, the first tap was held back, so it is reported now that no
        // double tap came of it.
        if (!t.tapCount) {
            AppendFrom<CGestureDrag>(*this, now, start, start);
            QueueTap(*this, start, start, 1);
        }
        state = -1;
        return;
    }
    QueueAt(*this, kGestureDoubleTap, current, previous);
    state = -1;
}

void CGestureDrag::Process(int64_t now) {
    Update(now);
    switch (state) {
        case 0: {
            // The start event goes only to instances with a drag start. The other kinds join the
            // list afterwards, and that list serves the rest of the drag even when the finger
            // leaves them.
            Gesture_CollectInstances(kGestureDragStart, float(start.x), float(start.y), &instances, false);
            Gesture_Queue(kGestureDragStart, Gesture_SingleFingerMap(*this, start, start), instances);
            for (int32_t kind : {kGestureDragging, kGestureDragEnd, kGestureFlick})
                Gesture_CollectInstances(kind, float(start.x), float(start.y), &instances, true);
            state = 1;
            break;
        }
        case 1: {
            if (Gesture_DeviceHeld(touch)) {
                // A finger held still queues nothing.
                if (current.x != previous.x || current.y != previous.y)
                    Gesture_Queue(kGestureDragging, Gesture_SingleFingerMap(*this, current, previous), instances);
                break;
            }
            // The finger is already up, so the distance is that of the last held step: 0.2 inches
            // over 16000 microseconds is 12.5 inches per second. Without elapsed time the speed is
            // 0 and no flick follows.
            const double seconds = double(now - lastProcessTime) / 1e6;
            const double speed = seconds > 0 ? Moved(Minus(current, previous)) / seconds : 0.0;
            const bool flick = speed > Gesture_Tuning.flickSpeed;
            std::vector<AsyncMapPair> pairs = Gesture_SingleFingerMap(*this, current, previous);
            pairs.push_back({"isflick", nullptr, flick ? 1.0 : 0.0});
            Gesture_Queue(kGestureDragEnd, pairs, instances);
            if (flick) {
                // The flick also reaches instances under the release point, added to a copy of the
                // drag's list.
                std::vector<int32_t> ids = instances;
                Gesture_CollectInstances(kGestureFlick, float(current.x), float(current.y), &ids, true);
                Gesture_Queue(kGestureFlick, Gesture_SingleFingerMap(*this, current, previous), ids);
            }
            state = -1;
            break;
        }
        default: break;
    }
}
