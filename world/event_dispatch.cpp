// world/event_dispatch.cpp: finding and running event handlers under the nesting limit and the room-change gate, running timeline moments, and the event built-ins.
#include "world/event_dispatch.h"

#include "core/argument_fetch.h"
#include "core/builtin_registry.h"
#include "core/error_report.h"
#include "core/event_context.h"
#include "core/pending_room.h"
#include "core/rvalue.h"
#include "core/script.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/object_table.h"
#include "world/room_instances.h"
#include "world/timeline.h"
#include "world/timeline_table.h"

int32_t PerformEventDepth = 0;

namespace {

// While a room change is pending, these still run on persistent instances or in a persistent room.
bool RunsDuringRoomChange(int32_t type) {
    return type == kEventCreate || type == kEventDestroy || type == kEventAlarm || type == kEventOther ||
           type == kEventPreCreate;
}

// The handlers found last, by (start, type, number): each holds while no definition or parent has
// changed since, so a pass over many instances of one object walks its chain once.
struct HandlerMemo {
    uint64_t changes;  // Object_DefinitionChanges when found; 0 in an unused entry
    int32_t start, type, number, found;
    CEvent* handler;
};
constexpr uint32_t kHandlerMemoCount = 64;
HandlerMemo HandlerMemos[kHandlerMemoCount];

CEvent* FindHandlerWalking(int32_t start, int32_t type, int32_t number, int32_t* found) {
    *found = start;
    const CObject* object = Object_FindByIndex(start);
    return object ? object->FindEventInherited(type, number, found) : nullptr;
}

// The gate Event_PerformFromObject keeps while a room change is pending.
inline bool GateOpen(const CInstance* self, int32_t type) {
    if (PendingRoom == kPendingNone) return true;
    const bool kept = (self && self->persistent) || (CurrentRoomInstances && CurrentRoomInstances->persistent);
    return kept && RunsDuringRoomChange(type);
}

// PerformEvent past its search; with a series (null for none), as one run of it.
[[gnu::always_inline]] inline void RunHandler(CEvent* handler, int32_t found, CInstance* self, CInstance* other, int32_t type,
                                              int32_t number, VMSeries* series = nullptr) {
    if (++PerformEventDepth > kPerformEventDepthLimit) {
        Error_Fatal("PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
        --PerformEventDepth;
        return;
    }
    const EventContextData saved = EventContext;
    EventContext.objectIndex = found;
    EventContext.type = type;
    EventContext.number = number;
    handler->Execute(self, other, series);
    --PerformEventDepth;
    EventContext.objectIndex = saved.objectIndex;
    EventContext.type = saved.type;
    EventContext.number = saved.number;
}

}  // namespace

CEvent* Event_FindHandler(int32_t start, int32_t type, int32_t number, int32_t* found) {
    int32_t where = start;
    // An event the walk refuses (its type or number out of range) is walked each time, for its report.
    if (type < 0 || type >= kObjectEventTypeCount || number < 0) {
        CEvent* handler = FindHandlerWalking(start, type, number, &where);
        if (found) *found = where;
        return handler;
    }
    const uint32_t key = (uint32_t(start) * 0x9E3779B1u) ^ (uint32_t(type) * 0x85EBCA77u) ^ uint32_t(number);
    HandlerMemo& memo = HandlerMemos[(key ^ (key >> 16)) & (kHandlerMemoCount - 1)];
    if (memo.changes != Object_DefinitionChanges || memo.start != start || memo.type != type || memo.number != number) {
        CEvent* handler = FindHandlerWalking(start, type, number, &where);
        memo = {Object_DefinitionChanges, start, type, number, where, handler};
    }
    if (found) *found = memo.found;
    return memo.handler;
}

void PerformEvent(CInstance* self, CInstance* other, int32_t start, int32_t type, int32_t number) {
    int32_t found = start;
    CEvent* handler = Event_FindHandler(start, type, number, &found);
    if (handler) RunHandler(handler, found, self, other, type, number);
}

EventSeries::EventSeries(int32_t type, int32_t number)
    : type_(type), number_(number), plain_(type != kEventCleanUp && type >= 0 && type < kObjectEventTypeCount && number >= 0) {}

void EventSeries::Perform(CInstance* instance) {
    // Clean Up's gate, and the searches that report, are Event_Perform's own.
    if (__builtin_expect(!plain_ || !instance, 0)) {
        Event_Perform(instance, instance, type_, number_);
        return;
    }
    if (!GateOpen(instance, type_)) return;
    if (!known_ || instance->object_index != start_ || changes_ != Object_DefinitionChanges) {
        start_ = instance->object_index;
        changes_ = Object_DefinitionChanges;
        handler_ = Event_FindHandler(start_, type_, number_, &found_);
        known_ = true;
        // A changed definition may have freed the code the entry was found for.
        vm_ = VMSeries{};
    }
    if (handler_) RunHandler(handler_, found_, instance, instance, type_, number_, &vm_);
}

void Event_PerformFromObject(CInstance* self, CInstance* other, int32_t start, int32_t type, int32_t number) {
    if (type == kEventCleanUp) {
        // A swallowed fatal error stops clean-up code from running on a broken state.
        if (!ErrorState.codeError) PerformEvent(self, other, start, type, number);
        return;
    }
    if (GateOpen(self, type)) PerformEvent(self, other, start, type, number);
}

void Event_Perform(CInstance* self, CInstance* other, int32_t type, int32_t number) {
    if (self) Event_PerformFromObject(self, other, self->object_index, type, number);
}

void Event_PerformAll(int32_t type, int32_t number) {
    if (PendingRoom != kPendingNone || !CurrentRoomInstances) return;
    for (CInstance *instance = CurrentRoomInstances->active.head, *next; instance; instance = next) {
        next = instance->next;
        if (instance->markedDestroyed || instance->deactivated) continue;
        Event_PerformFromObject(instance, instance, instance->object_index, type, number);
    }
}

void Timeline_RunMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment) {
    if (PendingRoom != kPendingNone) return;
    const CTimeLine* t = TimeLine_Get(timeline);
    const TimeLineEntry entry = t ? t->GetEntry(moment) : 0;
    if (entry == 0) return;
    const EventContextData saved = EventContext;
    EventContext.objectIndex = timeline;
    EventContext.type = kEventTypeTimeline;
    EventContext.number = t->GetStep(moment);
    // Nothing of the timeline is read once the moment has run: its code may have changed or deleted it.
    if (TimeLineEntry_IsScript(entry)) {
        RValue scratch;
        RValue_SetUndefined(&scratch);
        Script_Run(TimeLineEntry_Script(entry), self, other, 0, &scratch, nullptr);
        RValue_FreeIfNeeded(&scratch);
    } else {
        TimeLineEntry_Event(entry)->Execute(self, other);
    }
    EventContext.objectIndex = saved.objectIndex;
    EventContext.type = saved.type;
    EventContext.number = saved.number;
}

void Event_Inherited(CInstance* self, CInstance* other) {
    const CObject* current = Object_FindByIndex(EventContext.objectIndex);
    if (!current || !Object_FindByIndex(current->parentIndex)) return;
    Event_PerformFromObject(self, other, current->parentIndex, EventContext.type, EventContext.number);
}

// ---- Built-ins ---------------------------------------------------------------------------------------

// The count a call passes is not checked against the registered one: too few arguments do nothing.
void F_EventPerform(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) {
    RValue_SetReal(result, 0);
    if (argc < 2) return;
    Event_Perform(self, other, Argument_GetInt32(args, 0), Argument_GetInt32(args, 1));
}

void F_EventUser(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) {
    RValue_SetReal(result, 0);
    if (argc < 1) return;
    // A number past every user event names no event at all.
    const int64_t number = int64_t(Argument_GetInt32(args, 0)) + kOtherUserEventBase;
    if (number > INT32_MAX) return;
    Event_Perform(self, other, kEventOther, int32_t(number));
}

void F_EventPerformObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) {
    RValue_SetReal(result, 0);
    if (argc < 3) return;
    Event_PerformFromObject(self, other, Argument_GetInt32(args, 0), Argument_GetInt32(args, 1), Argument_GetInt32(args, 2));
}

void F_EventInherited(RValue* result, CInstance* self, CInstance* other, int /*argc*/, RValue* /*args*/) {
    RValue_SetReal(result, 0);
    Event_Inherited(self, other);
}
