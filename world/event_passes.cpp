// world/event_passes.cpp: the alarm, step, timeline and asynchronous-result passes.
#include "world/event_passes.h"

#include "core/frame_hooks.h"
#include "core/script_callbacks.h"
#include "world/event.h"
#include "world/event_dispatch.h"
#include "world/event_pass_visit.h"

namespace {

// Other events that carry asynchronous results; any other number is dropped.
bool IsAsyncEvent(int32_t number) {
    return (number >= 60 && number <= 64) || number == 67 || (number >= 69 && number <= 75);
}

}  // namespace

void Alarms_Perform() {
    ProfileMark mark(kMarkHandleAlarm);
    // One stamp for all twelve lists: an instance made by one alarm's event is not counted down by
    // a later alarm of the same pass.
    const uint64_t stamp = EventPass_TakeStamp();
    for (int32_t i = 0; i < kInstanceAlarmCount; ++i) {
        EventPass_ForEach(kEventAlarm, i, stamp, [i](CInstance* instance) {
            int32_t& alarm = instance->alarm[i];
            if (alarm >= 0) --alarm;
            if (alarm == 0) Event_Perform(instance, instance, kEventAlarm, i);
        });
    }
}

void Step_Perform(int32_t kind) {
    ProfileMark mark(kMarkHandleStep);
    EventPass_ForEach(kEventStep, kind, EventPass_TakeStamp(),
                      [kind](CInstance* instance) { Event_Perform(instance, instance, kEventStep, kind); });
}

void Timelines_Perform() {
    // TODO: the timeline pass proper (positions, speeds, moments, looping) arrives with timelines.
    Timeline_StepAll();
}

void Async_Perform() {
    Vexo_PushNotificationsTick();
    RunQueuedScriptCallbacks();
    // TODO: the request list arrives with networking; the stand-in keeps the lock order in its note.
    HttpRequests_DeliverResults();
}

void Async_PerformEvent(int32_t number) {
    if (!IsAsyncEvent(number)) return;
    EventPass_ForEach(kEventOther, number, EventPass_TakeStamp(), [number](CInstance* instance) {
        PerformEvent(instance, instance, instance->object_index, kEventOther, number);
    });
}
