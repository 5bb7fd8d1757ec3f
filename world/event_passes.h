// world/event_passes.h: the per-frame event passes: alarms, step, timelines, boundary and view events, asynchronous results.
#pragma once

#include <cstdint>

// Every pass reads Instance_StepStamp and adds one before it starts, then visits, object by object
// of the per-event list of its (type, number), that object's own instances, skipping destroyed,
// deactivated and newer ones: an instance made during a pass is first seen by the next pass.

// Step kinds: the event number of type Step.
constexpr int32_t kStepNormal = 0;
constexpr int32_t kStepBegin = 1;
constexpr int32_t kStepEnd = 2;

// Other event numbers the boundary pass performs; views add their index.
constexpr int32_t kOtherOutsideRoom = 0;
constexpr int32_t kOtherIntersectBoundary = 1;
constexpr int32_t kOtherOutsideView = 40;
constexpr int32_t kOtherBoundaryView = 50;

// Each alarm 0..11 of an instance whose object handles it counts down when 0 or more; the event
// runs when the count reaches 0 (so an alarm set to 1 fires at the next pass; one set to 0 only
// goes to -1).
void Alarms_Perform();
// kind: kStepBegin, kStepNormal or kStepEnd.
void Step_Perform(int32_t kind);
void Timelines_Perform();
// Outside Room (once per exit), Intersect Boundary, then Outside View and Boundary View of each
// visible view when the current room has views enabled.
void Boundary_Perform();
// The services' per-frame hooks, the queued script callbacks and the asynchronous request list.
void Async_Perform();
// Other event `number` on every instance whose object handles it, without the room-change gate;
// only the asynchronous event numbers (60..64, 67..75) are delivered.
void Async_PerformEvent(int32_t number);
