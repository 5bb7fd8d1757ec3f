// room/resource_builtins_awaiting.h: the timeline built-ins that the resource table names, until their
// module brings them.
#pragma once

// The functions share one signature: a result slot, the self and other instances, then an argument
// count with its array, so one function pointer type fits them all. Both types are only declared,
// which is enough for pointers and spares includers their full definitions.
struct RValue;
class CInstance;

// Parameter types must match the definitions exactly: a difference declares a separate overload,
// which shows up only at link time.
void F_TimelineName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimelineExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimelineGetName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimelineAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimelineDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimelineMomentClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimelineClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimelineMomentAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimelineMomentAddScript(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimelineSize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimelineMaxMoment(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
