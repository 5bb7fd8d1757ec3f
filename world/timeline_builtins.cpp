// world/timeline_builtins.cpp: the timeline_* built-ins: look-ups, additions, deletion and moment edits.
#include "world/timeline_builtins.h"

#include "core/argument_fetch.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/rvalue.h"
#include "world/timeline.h"
#include "world/timeline_table.h"

namespace {

// Lets scripts query and edit timelines by index: the handlers fetch their arguments, pass them to
// the table or to the CTimeLine found there, and store any answer in result. Those that edit
// moments look the timeline up first and do nothing when it is missing, while the size queries
// still answer with a number. The deprecated addition only prints a line.
CTimeLine* TimeLineArgument(RValue* args) { return TimeLine_Get(Argument_GetInt32(args, 0)); }

}  // namespace

void F_TimelineExists(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_AssignReal(result, TimeLine_Exists(Argument_GetInt32(args, 0)) ? 1.0 : 0.0);
}

void F_TimelineGetName(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetString(result, TimeLine_GetName(Argument_GetInt32(args, 0)));
}

void F_TimelineName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) {
    F_TimelineGetName(result, self, other, argc, args);
}

void F_TimelineAdd(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(result, TimeLine_Add()); }

void F_TimelineDelete(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // The deletion itself tells whether the timeline existed, so no separate check comes first.
    if (!TimeLine_Delete(Argument_GetInt32(args, 0))) {
        Error_BuildReport("Trying to delete non-existing timeline.", 0);
        RValue_AssignReal(result, 0.0);
        return;
    }
    RValue_AssignReal(result, 1.0);
}

void F_TimelineMomentClear(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (CTimeLine* timeline = TimeLineArgument(args)) timeline->ClearMoment(Argument_GetInt32(args, 1));
}

void F_TimelineClear(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (CTimeLine* timeline = TimeLineArgument(args)) timeline->Clear();
}

void F_TimelineSize(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const CTimeLine* timeline = TimeLineArgument(args);
    RValue_AssignReal(result, timeline ? timeline->GetCount() : -1.0);
}

void F_TimelineMaxMoment(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const CTimeLine* timeline = TimeLineArgument(args);
    // Steps never decrease, so the last is the largest; with no moments the index is -1, which
    // GetStep answers with 0.
    RValue_AssignReal(result, timeline ? timeline->GetStep(timeline->GetCount() - 1) : -1.0);
}

void F_TimelineMomentAdd(RValue*, CInstance*, CInstance*, int, RValue*) {
    DebugConsole->Output("timeline_moment_add :: deprecated function\n");
}

void F_TimelineMomentAddScript(RValue*, CInstance*, CInstance*, int, RValue* args) {
    // The script index is passed on unchecked: -1, for instance, is stored as -1 x 2 + 1 = -1,
    // still odd and so still a script entry.
    if (CTimeLine* timeline = TimeLineArgument(args))
        timeline->AddScriptMoment(Argument_GetInt32(args, 1), Argument_GetInt32(args, 2));
}
