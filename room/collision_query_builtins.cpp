// room/collision_query_builtins.cpp: the script built-ins of the collision and instance queries, single and "_list" forms.
#include "core/argument_fetch.h"
#include "core/rvalue.h"
#include "library/ds/ds_tables.h"
#include "room/game_functions.h"
#include "room/instance_commands.h"
#include "world/collision_queries.h"
#include "world/instance.h"

// A call with fewer arguments than registered does nothing and leaves the result as it was.

namespace {

// Turns script calls into collision and instance queries and writes the answer back as an instance
// id, a count or a truth value. Each built-in checks its argument count, reads its arguments by
// position through the three short readers and calls the query. Single forms pass a null collector
// and return one instance; list forms go through ListForm, which collects the matches, sorts them
// around a point into the script's list and returns how many there were. Rectangle, ellipse and
// line share one argument layout and differ only in the core function passed along.
float F(RValue* args, int i) { return Argument_GetFloat(args, i); }
int32_t I(RValue* args, int i) { return Argument_GetInt32(args, i); }
bool B(RValue* args, int i) { return Argument_GetBool(args, i); }

// Scripts receive the id and not the instance itself; -4 is the answer when the query found
// nothing.
void SetInstance(RValue* result, const CInstance* instance) { RValue_SetReal(result, instance ? instance->id : -4); }

// The list forms: the ds_list is checked before anything is searched; the result is the number found.
template <class Query>
void ListForm(RValue* result, RValue* args, int listArg, float sortX, float sortY, Query query) {
    CDS_List* list = DsList_Get(I(args, listArg));
    // An unknown list ends the call with the result untouched, which differs from a search without
    // matches, where the result is 0.
    if (!list) return;
    FoundInstances found;
    query(&found);
    // The sort flag is the argument right after the list. The shape forms have the list at 7 and
    // the flag at 8, which is why they ask for nine arguments.
    Collision_SortIntoList(found, list, sortX, sortY, B(args, listArg + 1));
    RValue_SetReal(result, double(found.size()));
}

// (x1, y1, x2, y2, target, precise, not me) with an optional list from argument 7.
using ShapeCore = CInstance* (*)(CInstance*, float, float, float, float, int32_t, bool, bool, FoundInstances*);

void ShapeSingle(ShapeCore core, RValue* result, CInstance* self, RValue* args) {
    SetInstance(result, core(self, F(args, 0), F(args, 1), F(args, 2), F(args, 3), I(args, 4), B(args, 5), B(args, 6),
                             nullptr));
}

// The core's return value is dropped here, since the matches arrive through the collector. The
// caller supplies the sort point because it depends on the shape.
void ShapeList(ShapeCore core, RValue* result, CInstance* self, RValue* args, float sx, float sy) {
    ListForm(result, args, 7, sx, sy, [&](FoundInstances* found) {
        core(self, F(args, 0), F(args, 1), F(args, 2), F(args, 3), I(args, 4), B(args, 5), B(args, 6), found);
    });
}

}  // namespace

void F_CollisionPoint(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 5) return;
    SetInstance(result, Collision_Point(self, F(args, 0), F(args, 1), I(args, 2), B(args, 3), B(args, 4), nullptr));
}

void F_CollisionPointList(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 7) return;
    // Without a second corner the list moves up to argument 5 and the flag to 6, so seven
    // arguments are enough.
    ListForm(result, args, 5, F(args, 0), F(args, 1), [&](FoundInstances* found) {
        Collision_Point(self, F(args, 0), F(args, 1), I(args, 2), B(args, 3), B(args, 4), found);
    });
}

void F_CollisionRectangle(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc >= 7) ShapeSingle(Collision_Rectangle, result, self, args);
}

void F_CollisionRectangleList(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 9) return;
    // Matches are sorted around the middle of the rectangle: corners (10, 20) and (50, 40) give
    // (30, 30).
    ShapeList(Collision_Rectangle, result, self, args, (F(args, 0) + F(args, 2)) / 2, (F(args, 1) + F(args, 3)) / 2);
}

void F_CollisionEllipse(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc >= 7) ShapeSingle(Collision_Ellipse, result, self, args);
}

void F_CollisionEllipseList(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 9) return;
    // The ellipse is given by its bounding box, so the middle of the two corners is also the
    // centre of the ellipse.
    ShapeList(Collision_Ellipse, result, self, args, (F(args, 0) + F(args, 2)) / 2, (F(args, 1) + F(args, 3)) / 2);
}

void F_CollisionCircle(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 6) return;
    const float x = F(args, 0), y = F(args, 1), r = F(args, 2);
    // A circle is tested as an ellipse in a square box: centre (100, 50) with radius 10 becomes
    // (90, 40) to (110, 60). The radius takes one argument where the box forms take two, so the
    // target is at 3.
    SetInstance(result, Collision_Ellipse(self, x - r, y - r, x + r, y + r, I(args, 3), B(args, 4), B(args, 5), nullptr));
}

void F_CollisionCircleList(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 8) return;
    const float x = F(args, 0), y = F(args, 1), r = F(args, 2);
    ListForm(result, args, 6, x, y, [&](FoundInstances* found) {
        Collision_Ellipse(self, x - r, y - r, x + r, y + r, I(args, 3), B(args, 4), B(args, 5), found);
    });
}

void F_CollisionLine(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc >= 7) ShapeSingle(Collision_Line, result, self, args);
}

void F_CollisionLineList(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    // A line is sorted from its first end point and not from its middle, so swapping the end
    // points can change the order of the list.
    if (argc >= 9) ShapeList(Collision_Line, result, self, args, F(args, 0), F(args, 1));
}

void F_InstanceFind(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 2) return;
    Instance_SetResult(result, Instance_FindNth(self, other, I(args, 0), I(args, 1)), -4);
}

void F_InstancePosition(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 3) return;
    SetInstance(result, Instance_Position(F(args, 0), F(args, 1), I(args, 2), nullptr));
}

void F_InstancePositionList(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 5) return;
    ListForm(result, args, 3, F(args, 0), F(args, 1),
             [&](FoundInstances* found) { Instance_Position(F(args, 0), F(args, 1), I(args, 2), found); });
}

void F_InstanceNearest(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 3) return;
    SetInstance(result, Instance_Nearest(F(args, 0), F(args, 1), I(args, 2)));
}

void F_InstanceFurthest(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 3) return;
    SetInstance(result, Instance_Furthest(F(args, 0), F(args, 1), I(args, 2)));
}

void F_InstancePlace(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 3) return;
    // The calling instance is handed to the query here, while the position forms above work from
    // the point and the target alone.
    SetInstance(result, Instance_Place(self, F(args, 0), F(args, 1), I(args, 2), nullptr));
}

void F_InstancePlaceList(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 5) return;
    ListForm(result, args, 3, F(args, 0), F(args, 1),
             [&](FoundInstances* found) { Instance_Place(self, F(args, 0), F(args, 1), I(args, 2), found); });
}

void F_PositionEmpty(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) return;
    // The query reports whether the point is occupied, so its answer is turned round: occupied
    // gives 0, empty gives 1.
    RValue_SetReal(result, Position_Occupied(F(args, 0), F(args, 1), -3) ? 0 : 1);
}

void F_PositionMeeting(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The result is set to false before the arguments are counted, so a short call answers false
    // here instead of leaving the result as it was.
    RValue_AssignReal(result, 0);
    result->kind = kKindBool;
    if (argc < 3) return;
    // Only the number is written, so the boolean kind set above stays in place.
    result->real = Position_Meeting(self, other, F(args, 0), F(args, 1), I(args, 2)) ? 1 : 0;
}
