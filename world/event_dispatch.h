// world/event_dispatch.h: running an event on an instance: the handler search up the parent chain, the nesting limit, the room-change gate.
#pragma once

struct RValue;

#include <cstdint>

#include "core/vm_running.h"

class CEvent;
class CInstance;

// Nested performs allowed; the next one is refused with a fatal report.
constexpr int32_t kPerformEventDepthLimit = 32;

// PerformEvent calls now running; 0 at rest.
extern int32_t PerformEventDepth;

// The handler found from the start object up its parents (and, for a Collision, for the other
// object's ancestors); `found` receives the definition it sits on. Null when none.
CEvent* Event_FindHandler(int32_t start, int32_t type, int32_t number, int32_t* found);
// Runs the handler with the current event naming (found object, type, number), restored after;
// nothing when there is none. Past the nesting limit the fatal report replaces the run.
void PerformEvent(CInstance* self, CInstance* other, int32_t start, int32_t type, int32_t number);
// The gate, then PerformEvent: while a room change is pending only Create, Destroy, Alarm, Other
// and Pre Create run, and only on a persistent instance or in a persistent room; Clean Up ignores
// the room change but not a swallowed error.
void Event_PerformFromObject(CInstance* self, CInstance* other, int32_t start, int32_t type, int32_t number);
// From self's own object; nothing for a null self.
void Event_Perform(CInstance* self, CInstance* other, int32_t type, int32_t number);
// One event run on instance after instance, each as its own self and other, exactly as
// Event_Perform runs it on each: the handler is found once while the instance's object and the
// definitions stay what they were for the last one, which a pass over many instances of one
// object meets at every instance after its first; so is what the interpreter needs of its code
// (VMSeries).
class EventSeries {
public:
    EventSeries(int32_t type, int32_t number);
    void Perform(CInstance* instance);

private:
    int32_t type_, number_;
    bool plain_;          // not Clean Up, and a type and number the search takes
    bool known_ = false;  // start_, changes_, found_ and handler_ hold a find
    int32_t start_ = 0, found_ = 0;
    uint64_t changes_ = 0;
    CEvent* handler_ = nullptr;
    VMSeries vm_;
};
// Every live active instance of the current room, each as self and other; nothing while a room
// change is pending or without a room.
void Event_PerformAll(int32_t type, int32_t number);
// Runs moment `moment` of the timeline with the event context naming (timeline, 100000, the
// moment's step), restored after: a script reference through Script_Run with no arguments, an
// event through CEvent::Execute. Nothing while a room change is pending or when the timeline or
// the moment's entry is missing. The nesting limit does not apply.
void Timeline_RunMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment);
// "event_inherited" for compiled events: the running event again, from the parent of the object
// it was found on; nothing when that object or its parent does not exist.
void Event_Inherited(CInstance* self, CInstance* other);

// "event_perform", "event_user", "event_perform_object", "event_inherited".
// The event built-ins, rows of the miscellaneous family.
void F_EventPerform(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_EventUser(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_EventPerformObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_EventInherited(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
