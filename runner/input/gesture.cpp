// runner/input/gesture.cpp: the gesture step: trackers of held devices, the gesture list, the event queue
// with its maps, and the dispatch of the queued events.
#include "runner/input/gesture.h"

#include <algorithm>
#include <cmath>

#include "core/clock.h"
#include "core/runner_globals.h"
#include "graphics/projection.h"
#include "graphics/window_state.h"
#include "host/window/window.h"
#include "room/views.h"
#include "runner/input/gesture_internal.h"
#include "runner/input/io_state.h"
#include "runner/window_mapping.h"
#include "world/event.h"
#include "world/event_dispatch.h"
#include "world/event_pass_visit.h"
#include "world/instance.h"
#include "world/instance_id_map.h"

// Turns held pointer devices into gesture events once per frame. Samples go into one tracker per
// press, the live gestures then run and queue their events, and the queue is dispatched to
// instances. Only after that are finished gestures removed and new ones looked for, so a gesture
// started at the end of one frame is first processed in the next. Trackers, gestures, queue, id
// counters and screen density all live in Gestures. The map of a queued event belongs to the queue
// and lasts until the next step clears it.
GestureTuningData Gesture_Tuning;
GestureState Gestures;

namespace {

constexpr float kDefaultDpi = 96.0f;

void ReadDpi() {
    // The density is read once and kept; Gesture_Shutdown sets it to 0, which makes the next
    // conversion read it again.
    if (Gestures.dpiX > 0) return;
    HostScreenInfo screen;
    const char* driver = Window_State.window ? HostWindow_DriverName(Window_State.window) : "null";
    const bool read = HostScreen_GetInfo(driver, &screen);
    // Each axis falls back by itself, and the result is always above 0, so Gesture_ToInches can
    // divide by it.
    Gestures.dpiX = read && screen.dpiX > 0 ? screen.dpiX : kDefaultDpi;
    Gestures.dpiY = read && screen.dpiY > 0 ? screen.dpiY : kDefaultDpi;
}

void ClearQueue() {
    // The queue holds only map indices, so the maps must be destroyed before the entries that name
    // them are dropped.
    for (const GestureEvent& e : Gestures.queue) Async_Hooks.destroyMap(e.map);
    Gestures.queue.clear();
}

void UpdateTrackers(int64_t now) {
    auto& trackers = Gestures.trackers;
    // Trackers marked released in the previous step go now. The mark thus stays visible for one
    // full step, in which gestures can still find the tracker and see that the finger went up.
    std::erase_if(trackers, [](const std::unique_ptr<FingerTracker>& t) { return t->released; });
    for (auto& t : trackers) {
        if (Gesture_DeviceHeld(t->touch)) {
            const GesturePoint p = Gesture_DevicePosition(t->touch);
            t->AddSample(now, p.x, p.y);
        } else {
            t->released = true;
            t->releaseTime = now;
        }
    }
    for (int32_t device = 0; device < kIoDeviceCount; ++device) {
        if (!Gesture_DeviceHeld(device)) continue;
        // Keeps to one tracker per device. A device pressed again after a release gets a new
        // tracker with a new id, because its old one was erased above.
        const bool tracked = std::any_of(trackers.begin(), trackers.end(),
                                         [device](const std::unique_ptr<FingerTracker>& t) { return t->touch == device; });
        if (tracked) continue;
        auto t = std::make_unique<FingerTracker>();
        t->touch = device;
        t->id = Gestures.nextTrackerId++;
        const GesturePoint p = Gesture_DevicePosition(device);
        t->AddSample(now, p.x, p.y);
        // The start is copied from the ring after the first sample is in, so it has the inch
        // coordinates too.
        t->start = t->Back(0);
        trackers.push_back(std::move(t));
    }
}

// Gives each held device that no gesture uses a gesture of unknown kind. It runs after finished
// gestures are erased, so a finger still held when its gesture ended gets a new one in the same
// frame.
void StartSingleFinger(int64_t now) {
    for (int32_t device = 0; device < kIoDeviceCount; ++device) {
        if (!Gesture_DeviceHeld(device)) continue;
        const bool used = std::any_of(Gestures.gestures.begin(), Gestures.gestures.end(),
                                      [device](const std::unique_ptr<CGesture>& g) { return g->UsesTouch(device); });
        if (used) continue;
        CGestureUnknown* g = Gesture_Append<CGestureUnknown>(now);
        g->touch = device;
        g->current = g->start = Gesture_DevicePosition(device);
    }
}

// An instance that may receive an event of this pass.
CInstance* Receiver(CInstance* instance, uint64_t stamp) {
    // An instance whose creation stamp is later than the pass stamp was made during the pass and
    // does not take part in it.
    if (!instance || instance->markedDestroyed || instance->deactivated || instance->creationStamp > stamp) return nullptr;
    return instance;
}

void DispatchEvents() {
    for (const GestureEvent& e : Gestures.queue) {
        RunnerGlobals.eventDataMap = e.map;
        // Taken anew for each event, so instances are judged against the event being sent and not
        // against the start of the frame.
        const uint64_t stamp = EventPass_TakeStamp();
        for (int32_t id : e.ids) {
            // Looked up by id each time, because a handler that ran earlier may have destroyed or
            // deactivated the instance since the event was queued.
            CInstance* instance = Receiver(Instance_FindById(id), stamp);
            if (instance && instance->object && instance->object->HasEvent(kEventGesture, e.kind))
                Event_Perform(instance, instance, kEventGesture, e.kind);
        }
        // The global form goes to instances wherever they are, not just those in e.ids; a drag
        // start, kind 2, is event 66 here.
        EventPass_ForEach(kEventGesture, kGestureGlobalBase + e.kind, stamp, [&e](CInstance* instance) {
            Event_Perform(instance, instance, kEventGesture, kGestureGlobalBase + e.kind);
        });
    }
    // Resets the script-visible map index once no event is being handled; the maps themselves live
    // on until ClearQueue.
    RunnerGlobals.eventDataMap = -1;
}

}  // namespace

void FingerTracker::AddSample(int64_t now, int32_t x, int32_t y) {
    GestureSample s;
    s.time = now;
    s.x = x;
    s.y = y;
    Gesture_ToInches(float(x), float(y), &s.ix, &s.iy);
    if (count > 0) {
        const GestureSample& last = Back(0);
        // Clock values are microseconds, so speeds come out in inches per second: 0.5 inch in
        // 250000 is 0.5 / 0.25 = 2. The first sample, or one with no time passed, keeps the
        // default speed.
        const double seconds = double(now - last.time) / 1e6;
        if (seconds > 0) {
            s.vx = float((s.ix - last.ix) / seconds);
            s.vy = float((s.iy - last.iy) / seconds);
        }
    }
    ring[head] = s;
    // The oldest sample is overwritten once the ring is full, while count stops at kRing.
    head = (head + 1) % kRing;
    count = std::min(count + 1, kRing);
}

bool Gesture_DeviceHeld(int32_t device) { return IO_MouseButtonDown(1, device); }

GesturePoint Gesture_DevicePosition(int32_t device) {
    return {IO_FrameState.deviceX[device], IO_FrameState.deviceY[device]};
}

void Gesture_ToInches(float x, float y, float* ix, float* iy) {
    ReadDpi();
    *ix = x / Gestures.dpiX;
    *iy = y / Gestures.dpiY;
}

float Gesture_InchDistance(float dx, float dy) {
    float ix, iy;
    Gesture_ToInches(dx, dy, &ix, &iy);
    // Each axis is scaled by its own density before the length is taken, so unequal densities
    // still give true inches. At 96 on both axes, a move of 48 pixels across is 0.5.
    return std::sqrt(ix * ix + iy * iy);
}

// Null once the tracker has been erased, so a gesture that keeps an id must expect that.
FingerTracker* Gesture_FindTracker(int32_t id) {
    for (auto& t : Gestures.trackers)
        if (t->id == id) return t.get();
    return nullptr;
}

void Gesture_WindowToRoomAndGui(float x, float y, int32_t view, float* roomX, float* roomY, float* guiX, float* guiY) {
    int32_t rx = 0, ry = 0;
    // View -1, or a view that cannot map the point, falls back to the mapping of the whole window.
    // Room positions are computed from whole pixels; the GUI ones below keep the fraction.
    if (view == -1 || !Window_ViewToRoom(view, int32_t(x), int32_t(y), &rx, &ry))
        Window_PointToRoom(int32_t(x), int32_t(y), &rx, &ry);
    *roomX = float(rx);
    *roomY = float(ry);
    // Window pixels through the GUI layer's inverse transform.
    float m[16];
    Gui_GetInverseMatrix(m);
    *guiX = x * m[0] + y * m[4] + m[12];
    *guiY = x * m[1] + y * m[5] + m[13];
}

// Collects the instances under a window point that have this instance event. With add set, the ids
// join those already listed and none is entered twice; otherwise the list starts afresh.
void Gesture_CollectInstances(int32_t kind, float x, float y, std::vector<int32_t>* list, bool add) {
    if (!add) list->clear();
    int32_t rx = 0, ry = 0;
    Window_PointToRoom(int32_t(x), int32_t(y), &rx, &ry);
    EventPass_ForEach(kEventGesture, kind, EventPass_TakeStamp(), [&](CInstance* instance) {
        if (!instance->CollisionPoint(float(rx), float(ry), true)) return;
        if (add && std::find(list->begin(), list->end(), instance->id) != list->end()) return;
        list->push_back(instance->id);
    });
}

void Gesture_Queue(int32_t kind, const std::vector<AsyncMapPair>& pairs, const std::vector<int32_t>& ids) {
    // The ids are copied, so the gesture may change or lose its own list before the event is sent.
    Gestures.queue.push_back({kind, Async_Hooks.createMap(pairs.data(), int32_t(pairs.size())), ids});
}

std::vector<AsyncMapPair> Gesture_SingleFingerMap(const CSingleFingerGesture& g, GesturePoint at, GesturePoint before) {
    float x, y, gx, gy, px, py, pgx, pgy, sx, sy, sgx, sgy;
    // All three points go through the same view, so the differences are in one coordinate system:
    // a room x of 130 after 120 gives diffX 10.
    Gesture_WindowToRoomAndGui(float(at.x), float(at.y), g.view, &x, &y, &gx, &gy);
    Gesture_WindowToRoomAndGui(float(before.x), float(before.y), g.view, &px, &py, &pgx, &pgy);
    Gesture_WindowToRoomAndGui(float(g.start.x), float(g.start.y), g.view, &sx, &sy, &sgx, &sgy);
    return {
        {"gesture", nullptr, double(g.id)},      {"touch", nullptr, double(g.touch)},
        {"posX", nullptr, x},                    {"posY", nullptr, y},
        {"rawposX", nullptr, double(at.x)},      {"rawposY", nullptr, double(at.y)},
        {"guiposX", nullptr, gx},                {"guiposY", nullptr, gy},
        {"diffX", nullptr, x - px},              {"diffY", nullptr, y - py},
        {"rawdiffX", nullptr, double(at.x - before.x)}, {"rawdiffY", nullptr, double(at.y - before.y)},
        {"guidiffX", nullptr, gx - pgx},         {"guidiffY", nullptr, gy - pgy},
        {"rawstartposX", nullptr, double(g.start.x)}, {"rawstartposY", nullptr, double(g.start.y)},
        {"guistartposX", nullptr, sgx},          {"guistartposY", nullptr, sgy},
        {"viewstartposX", nullptr, sx},          {"viewstartposY", nullptr, sy},
    };
}

void Gesture_ProcessFrame() {
    if (!LayerMode) return;
    // The last step's events and maps stay readable until here.
    ClearQueue();
    const int64_t now = MicrosecondClock();
    UpdateTrackers(now);
    // By index: a gesture may append others, which run in this same walk.
    for (size_t i = 0; i < Gestures.gestures.size(); ++i) {
        // The list may reallocate when a gesture appends, but the objects are held by unique_ptr
        // and do not move, so g stays valid through Process.
        CGesture* g = Gestures.gestures[i].get();
        g->Process(now);
        g->lastProcessTime = now;
    }
    DispatchEvents();
    // State -1 marks a finished gesture. Erasing waits until the walk is over, so no index shifts
    // under it.
    std::erase_if(Gestures.gestures, [](const std::unique_ptr<CGesture>& g) { return g->state == -1; });
    StartSingleFinger(now);
    Gesture_DetectPinch(now);
    Gesture_DetectRotate(now);
}

void Gesture_EmptyLists() {
    // clear() would keep the capacity; swapping with an empty temporary releases the storage as
    // well. Unlike ClearQueue, this leaves the events' maps alone.
    std::vector<std::unique_ptr<FingerTracker>>().swap(Gestures.trackers);
    std::vector<std::unique_ptr<CGesture>>().swap(Gestures.gestures);
    std::vector<GestureEvent>().swap(Gestures.queue);
}

void Gesture_Shutdown() {
    ClearQueue();
    Gestures.trackers.clear();
    Gestures.gestures.clear();
    Gestures.nextTrackerId = Gestures.nextGestureId = 0;
    Gestures.dpiX = Gestures.dpiY = 0;
    Gesture_Tuning = GestureTuningData{};
}

const std::vector<GestureEvent>& Gesture_QueuedEvents() { return Gestures.queue; }
