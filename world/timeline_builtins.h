// world/timeline_builtins.h: the timeline built-ins of the resource family, for its registration table.
#pragma once

class CInstance;
struct RValue;

// Every argument is read as an int; an index that names no timeline leaves the timeline alone.
void F_TimelineExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimelineGetName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimelineName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimelineAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// A missing timeline is reported (non-fatal) and gives 0.
void F_TimelineDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimelineMomentClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TimelineClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// -1 for a missing timeline.
void F_TimelineSize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The last moment's step, 0 without moments; -1 for a missing timeline.
void F_TimelineMaxMoment(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Deprecated: a line on the debug console and nothing else.
void F_TimelineMomentAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// A moment already at that step keeps what it runs.
void F_TimelineMomentAddScript(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
