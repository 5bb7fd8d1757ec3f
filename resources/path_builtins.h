// resources/path_builtins.h: the path_* built-ins and draw_path; their family's table registers them.
#pragma once

#include "core/builtin_registry.h"

// Every routine has the built-in signature. A path index that names no path gives the getters'
// defaults (-1; 0 for path_get_closed) and leaves setters and edits without effect; only
// path_duplicate, path_assign, path_append, path_delete and draw_path report it.
void F_PathName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// 1 for a path in the table, otherwise 0.
void F_PathExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The exception to the -1 rule: the result is a string, "<undefined>" for a missing path.
void F_PathGetName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathGetLength(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Path, position: the path's whole time multiplied by the position.
void F_PathGetTime(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// 0 for straight, 1 for smooth.
void F_PathGetKind(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathGetClosed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathGetPrecision(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Counts the control points, not the points of the polyline.
void F_PathGetNumber(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Path, point index from 0: reads the stored control point, which a smooth path need not pass
// through.
void F_PathGetPointX(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathGetPointY(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathGetPointSpeed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Path, position as a fraction of the length, 0 at the start and 1 at the end: reads the computed
// polyline.
void F_PathGetX(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathGetY(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathGetSpeed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Like the other setters, leaves result unwritten.
void F_PathSetKind(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathSetClosed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathSetPrecision(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Gives the index of the copy, or 0 with a report if there is no such path.
void F_PathDuplicate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Target, source: the target takes over points, kind, closedness and precision.
void F_PathAssign(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Target, source: only points are taken over; the target's kind, closedness and precision stay.
void F_PathAppend(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// 1 when the path was deleted, 0 with a report when there was none.
void F_PathDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Path, x, y, speed, with the speed in percent.
void F_PathAddPoint(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Path, point index, x, y, speed: the new point goes before the one now at that index.
void F_PathInsertPoint(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Path, point index, x, y, speed: replaces all three values at once.
void F_PathChangePoint(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathDeletePoint(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathClearPoints(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathReverse(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathMirror(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathFlip(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Path, angle in degrees about the centre of the points' bounding box.
void F_PathRotate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Path, x factor, y factor: 1 keeps an axis as it is.
void F_PathRescale(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PathShift(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// Path (int), x, y, absolute (bool): absolute draws the path at its own coordinates, otherwise with
// its start at (x, y).
void F_DrawPath(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
