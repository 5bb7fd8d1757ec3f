// resources/path_builtins.cpp: the path_* built-ins and draw_path, thin calls into the path table and CPath.
#include "resources/path_builtins.h"

#include "core/argument_fetch.h"
#include "core/error_report.h"
#include "core/rvalue.h"
#include "resources/path.h"
#include "resources/path_table.h"

namespace {

// Connects the built-in routines to paths: each takes its arguments by position, looks a path up
// by index and passes the work to CPath or to the path table. Query and Change hold the rule for a
// missing path, so the lambdas given to them can rely on a valid reference. Those routines fetch
// their further arguments before the look-up, so these are read even when the path turns out to be
// missing. An edit that takes effect rebuilds the whole polyline, so adding many points one call
// at a time repeats that work.
CPath* PathArgument(RValue* args) { return Path_Get(Argument_GetInt32(args, 0)); }

void SetReal(RValue* result, double value) { RValue_AssignReal(result, value); }

// A getter that answers -1 for a missing path.
template <class Get>
void Query(RValue* result, RValue* args, Get get) {
    const CPath* path = PathArgument(args);
    // A coordinate can be -1 too, so a caller who must tell the cases apart has to ask
    // F_PathExists.
    SetReal(result, path ? double(get(*path)) : -1.0);
}

// A setter or edit that does nothing for a missing path and gives no result.
template <class Edit>
void Change(RValue* args, Edit edit) {
    if (CPath* path = PathArgument(args)) edit(*path);
}

}  // namespace

// A second entry point for the same answer; a change to F_PathGetName shows in both.
void F_PathName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) {
    F_PathGetName(result, self, other, argc, args);
}

// A deleted path keeps its slot but no object, so it answers 0 just as an index out of range does.
void F_PathExists(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, Path_Exists(Argument_GetInt32(args, 0)) ? 1.0 : 0.0);
}

// Has no -1 case: the table supplies a placeholder text for a missing path.
void F_PathGetName(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetString(result, Path_GetName(Argument_GetInt32(args, 0)));
}

void F_PathGetLength(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    Query(result, args, [](const CPath& p) { return p.GetLength(); });
}

void F_PathGetTime(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const float position = Argument_GetFloat(args, 1);
    Query(result, args, [&](const CPath& p) { return p.GetTime() * position; });
}

void F_PathGetKind(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    Query(result, args, [](const CPath& p) { return p.GetKind(); });
}

// Does not use Query, because a missing path must answer 0 here and not -1.
void F_PathGetClosed(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const CPath* path = PathArgument(args);
    SetReal(result, path && path->GetClosed() ? 1.0 : 0.0);
}

void F_PathGetPrecision(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    Query(result, args, [](const CPath& p) { return p.GetPrecision(); });
}

void F_PathGetNumber(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    Query(result, args, [](const CPath& p) { return p.GetNumber(); });
}

// Two defaults meet here: a missing path gives -1, a point index out of range gives GetPoint's 0.
void F_PathGetPointX(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t point = Argument_GetInt32(args, 1);
    Query(result, args, [&](const CPath& p) { return p.GetPoint(point).x; });
}

void F_PathGetPointY(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t point = Argument_GetInt32(args, 1);
    Query(result, args, [&](const CPath& p) { return p.GetPoint(point).y; });
}

// A point index out of range gives 1 here, the speed in GetPoint's default.
void F_PathGetPointSpeed(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t point = Argument_GetInt32(args, 1);
    Query(result, args, [&](const CPath& p) { return p.GetPoint(point).speed; });
}

// Positions below 0 or above 1 give the ends of the path; a path without a polyline gives 0.
void F_PathGetX(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const float position = Argument_GetFloat(args, 1);
    Query(result, args, [&](const CPath& p) { return p.GetX(position); });
}

void F_PathGetY(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const float position = Argument_GetFloat(args, 1);
    Query(result, args, [&](const CPath& p) { return p.GetY(position); });
}

// Interpolated between polyline points; an empty polyline gives 100, not the 1 that a missing
// point gives.
void F_PathGetSpeed(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const float position = Argument_GetFloat(args, 1);
    Query(result, args, [&](const CPath& p) { return p.GetSpeed(position); });
}

// A kind such as 2 or -1 is stored as straight, so F_PathGetKind then returns 0.
void F_PathSetKind(RValue*, CInstance*, CInstance*, int, RValue* args) {
    const int32_t kind = Argument_GetInt32(args, 1);
    Change(args, [&](CPath& p) { p.SetKind(kind); });
}

void F_PathSetClosed(RValue*, CInstance*, CInstance*, int, RValue* args) {
    const bool closed = Argument_GetBool(args, 1);
    Change(args, [&](CPath& p) { p.SetClosed(closed); });
}

// A request for 20 is stored as 8, and the getter returns the stored value.
void F_PathSetPrecision(RValue*, CInstance*, CInstance*, int, RValue* args) {
    const int32_t precision = Argument_GetInt32(args, 1);
    Change(args, [&](CPath& p) { p.SetPrecision(precision); });
}

// The new path has no points yet; the result is the index to use in later calls.
void F_PathAdd(RValue* result, CInstance*, CInstance*, int, RValue*) { SetReal(result, Path_Add()); }

// Tests for the path first, since Path_Duplicate would answer a missing one with -1, while here
// the result is 0 after a report.
void F_PathDuplicate(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = Argument_GetInt32(args, 0);
    if (!Path_Exists(index)) {
        Error_BuildReport("Trying to duplicate non-existing path.", 0);
        SetReal(result, 0.0);
        return;
    }
    SetReal(result, Path_Duplicate(index));
}

// Assigning a path to itself is reported twice: by Path_Assign with its own text, then here for
// the false it returns.
void F_PathAssign(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (!Path_Assign(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1)))
        Error_BuildReport("Error assigning a path.", 0);
}

// Both paths are looked up before either is tested; if both are missing, only the target is
// reported. The same index twice is valid and doubles the points.
void F_PathAppend(RValue*, CInstance*, CInstance*, int, RValue* args) {
    CPath* target = Path_Get(Argument_GetInt32(args, 0));
    const CPath* source = Path_Get(Argument_GetInt32(args, 1));
    if (!target) {
        Error_BuildReport("Appending to non-existing path.", 0);
        return;
    }
    if (!source) {
        Error_BuildReport("Appending a non-existing path.", 0);
        return;
    }
    target->Append(source);
}

void F_PathDelete(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = Argument_GetInt32(args, 0);
    if (!Path_Exists(index)) {
        Error_BuildReport("Trying to delete non-existing path.", 0);
        SetReal(result, 0.0);
        return;
    }
    // The slot stays empty, so the indices of other paths do not move.
    SetReal(result, Path_Delete(index) ? 1.0 : 0.0);
}

// The index that AddPoint returns is dropped; the new point is the last one.
void F_PathAddPoint(RValue*, CInstance*, CInstance*, int, RValue* args) {
    const float x = Argument_GetFloat(args, 1), y = Argument_GetFloat(args, 2), speed = Argument_GetFloat(args, 3);
    Change(args, [&](CPath& p) { p.AddPoint(x, y, speed); });
}

// The point index may equal the number of points, which appends; beyond that nothing happens.
void F_PathInsertPoint(RValue*, CInstance*, CInstance*, int, RValue* args) {
    const int32_t point = Argument_GetInt32(args, 1);
    const float x = Argument_GetFloat(args, 2), y = Argument_GetFloat(args, 3), speed = Argument_GetFloat(args, 4);
    Change(args, [&](CPath& p) { p.InsertPoint(point, x, y, speed); });
}

void F_PathChangePoint(RValue*, CInstance*, CInstance*, int, RValue* args) {
    const int32_t point = Argument_GetInt32(args, 1);
    const float x = Argument_GetFloat(args, 2), y = Argument_GetFloat(args, 3), speed = Argument_GetFloat(args, 4);
    Change(args, [&](CPath& p) { p.ChangePoint(point, x, y, speed); });
}

// Points after the deleted one move down by one, so a loop that deletes several should run from
// the highest index.
void F_PathDeletePoint(RValue*, CInstance*, CInstance*, int, RValue* args) {
    const int32_t point = Argument_GetInt32(args, 1);
    Change(args, [&](CPath& p) { p.DeletePoint(point); });
}

// The path itself goes on existing with 0 points and keeps its kind, closedness and precision.
void F_PathClearPoints(RValue*, CInstance*, CInstance*, int, RValue* args) {
    Change(args, [](CPath& p) { p.Clear(); });
}

void F_PathReverse(RValue*, CInstance*, CInstance*, int, RValue* args) {
    Change(args, [](CPath& p) { p.Reverse(); });
}

void F_PathMirror(RValue*, CInstance*, CInstance*, int, RValue* args) {
    Change(args, [](CPath& p) { p.Mirror(); });
}

void F_PathFlip(RValue*, CInstance*, CInstance*, int, RValue* args) {
    Change(args, [](CPath& p) { p.Flip(); });
}

// The angle is in degrees; CPath converts it to radians.
void F_PathRotate(RValue*, CInstance*, CInstance*, int, RValue* args) {
    const float angle = Argument_GetFloat(args, 1);
    Change(args, [&](CPath& p) { p.Rotate(angle); });
}

void F_PathRescale(RValue*, CInstance*, CInstance*, int, RValue* args) {
    const float sx = Argument_GetFloat(args, 1), sy = Argument_GetFloat(args, 2);
    Change(args, [&](CPath& p) { p.Rescale(sx, sy); });
}

// A relative move by (dx, dy), not a move to that place.
void F_PathShift(RValue*, CInstance*, CInstance*, int, RValue* args) {
    const float dx = Argument_GetFloat(args, 1), dy = Argument_GetFloat(args, 2);
    Change(args, [&](CPath& p) { p.Shift(dx, dy); });
}

void F_DrawPath(RValue*, CInstance*, CInstance*, int, RValue* args) {
    const CPath* path = PathArgument(args);
    if (!path) {
        Error_BuildReport("Trying to drawn non-existing path.", 0);
        return;
    }
    // An absolute draw adds its offset to the path's coordinates, so zeros are passed and
    // arguments 1 and 2 are not read.
    if (Argument_GetBool(args, 3)) path->Draw(0.0f, 0.0f, true);
    else path->Draw(Argument_GetFloat(args, 1), Argument_GetFloat(args, 2), false);
}
