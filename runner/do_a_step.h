// runner/do_a_step.h: DoAStep, one game step of fixed phases, and the pending instance lists applied between them.
#pragma once

#include <cstdint>

// MicrosecondClock when the current step began, and the time since the previous step began
// ("delta_time").
extern int64_t StepStartTime;
extern int64_t StepDeltaTime;

// Runs the phases in order; after every event phase the pending lists are applied and the step
// ends as soon as a room change is pending (the change itself waits for the end of the frame).
void DoAStep();

// Applies the pending activation, object-change and depth lists, in that order, to CurrentRoom.
void UpdateActiveLists();
// Relinks each instance of Instance_ObjectChangeList into its new object's lists; the count is
// re-read after each, since a relink may queue more.
void InstanceChange_ApplyPending();
// Takes every listed active instance out of the room's active list, then puts each back by depth.
void DepthChange_ApplyPending();
