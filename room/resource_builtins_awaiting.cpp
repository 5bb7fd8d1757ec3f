// room/resource_builtins_awaiting.cpp: do-nothing stand-ins for the timeline built-ins, until their module
// brings them.
#include "room/resource_builtins_awaiting.h"

// Every body is empty, so a call reads no argument, touches neither instance and leaves the result
// slot holding whatever the caller put there. No state is shared and the calls may come in any
// order.
void F_TimelineName(RValue*, CInstance*, CInstance*, int, RValue*) {}
void F_TimelineExists(RValue*, CInstance*, CInstance*, int, RValue*) {}
void F_TimelineGetName(RValue*, CInstance*, CInstance*, int, RValue*) {}
void F_TimelineAdd(RValue*, CInstance*, CInstance*, int, RValue*) {}
void F_TimelineDelete(RValue*, CInstance*, CInstance*, int, RValue*) {}
void F_TimelineMomentClear(RValue*, CInstance*, CInstance*, int, RValue*) {}
void F_TimelineClear(RValue*, CInstance*, CInstance*, int, RValue*) {}
void F_TimelineMomentAdd(RValue*, CInstance*, CInstance*, int, RValue*) {}
void F_TimelineMomentAddScript(RValue*, CInstance*, CInstance*, int, RValue*) {}
// With nothing written to the result, a size query gives no count of its own, not even zero.
void F_TimelineSize(RValue*, CInstance*, CInstance*, int, RValue*) {}
void F_TimelineMaxMoment(RValue*, CInstance*, CInstance*, int, RValue*) {}
