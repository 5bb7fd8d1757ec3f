// world/event_passes.cpp: the alarm, step, timeline and asynchronous-result passes.
#include "world/event_passes.h"

#include "core/frame_hooks.h"
#include "core/runner_globals.h"
#include "library/script_callbacks.h"
#include "library/async_requests.h"
#include "library/http_client.h"
#include "world/event.h"
#include "world/event_dispatch.h"
#include "world/event_pass_visit.h"
#include "world/room_instances.h"
#include "world/timeline.h"
#include "world/timeline_table.h"

namespace {

// Other events that carry asynchronous results; any other number is dropped.
bool IsAsyncEvent(int32_t number) {
    return (number >= 60 && number <= 64) || (number >= 67 && number <= 75);
}

// The map is "async_load" only while its event runs.
void DispatchAsync(int32_t number, int32_t map) {
    const int32_t outer = RunnerGlobals.asyncLoadMap;
    RunnerGlobals.asyncLoadMap = map;
    Async_PerformEvent(number);
    RunnerGlobals.asyncLoadMap = outer;
}

}  // namespace

void Alarms_Perform() {
    ProfileMark mark(kMarkHandleAlarm);
    // One stamp for all twelve lists: an instance made by one alarm's event is not counted down by
    // a later alarm of the same pass.
    const uint64_t stamp = EventPass_TakeStamp();
    for (int32_t i = 0; i < kInstanceAlarmCount; ++i) {
        EventSeries series(kEventAlarm, i);
        EventPass_ForEach(kEventAlarm, i, stamp, [i, &series](CInstance* instance) {
            // Without a schedule every alarm is off.
            if (!instance->schedule) return;
            int32_t& alarm = instance->schedule->alarm[i];
            if (alarm >= 0) --alarm;
            if (alarm == 0) series.Perform(instance);
        });
    }
}

void Step_Perform(int32_t kind) {
    ProfileMark mark(kMarkHandleStep);
    EventSeries series(kEventStep, kind);
    EventPass_ForEach(kEventStep, kind, EventPass_TakeStamp(), [&series](CInstance* instance) { series.Perform(instance); });
}

namespace {

// Moves one instance's timeline by its speed and runs the moments passed over. Moments run from
// the captured index: one may change the instance's timeline, or the timeline itself.
void StepTimeline(CInstance* instance) {
    InstanceSchedule& t = *instance->schedule;
    const int32_t index = t.timeline_index;
    const CTimeLine* timeline = TimeLine_Get(index);
    if (!timeline || timeline->GetCount() == 0) return;
    const float p = t.timeline_position;
    const float s = t.timeline_speed;
    const float next = p + s;
    if (s >= 0) {
        // Speed 0 still catches up with a position that a script moved forward.
        const int32_t from = timeline->FirstAtOrAfter(s == 0 ? t.timelinePrevious : p);
        const int32_t to = timeline->FirstAtOrAfter(next);
        for (int32_t i = from; i < to; ++i) Timeline_RunMoment(instance, instance, index, i);
    } else {
        // Backwards the window is (P + S, P], the mirror of [P, P + S) forwards.
        const int32_t from = timeline->LastAtOrBefore(p);
        const int32_t to = timeline->LastAtOrBefore(next);
        for (int32_t i = from; i > to; --i) Timeline_RunMoment(instance, instance, index, i);
    }
    if (t.timeline_position == p) t.timeline_position = next;
    t.timelinePrevious = p;
    if (!t.timeline_loop) return;
    timeline = TimeLine_Get(index);
    if (!timeline || timeline->GetCount() == 0) return;
    const float last = float(timeline->GetStep(timeline->GetCount() - 1));
    if (s >= 0 && t.timeline_position > last) t.timeline_position = 0;
    if (s < 0 && t.timeline_position < 0) t.timeline_position = last;
}

}  // namespace

void Timelines_Perform() {
    const uint64_t stamp = EventPass_TakeStamp();
    if (!CurrentRoomInstances) return;
    // Timelines are not events of objects: the pass walks the room, not the per-event lists.
    for (CInstance *instance = CurrentRoomInstances->active.head, *next; instance; instance = next) {
        next = instance->next;
        if (instance->markedDestroyed || instance->deactivated || instance->creationStamp > stamp) continue;
        if (!instance->schedule || !instance->schedule->timeline_running || instance->schedule->timeline_index < 0) continue;
        StepTimeline(instance);
    }
}

void Async_Perform() {
    Platform_AsyncHook();
    RunQueuedScriptCallbacks();
    HttpPollThreads();
    AsyncRequests_Perform(DispatchAsync);
}

void Async_PerformEvent(int32_t number) {
    if (!IsAsyncEvent(number)) return;
    EventPass_ForEach(kEventOther, number, EventPass_TakeStamp(), [number](CInstance* instance) {
        PerformEvent(instance, instance, instance->object_index, kEventOther, number);
    });
}
