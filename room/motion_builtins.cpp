// room/motion_builtins.cpp: the script built-ins that test places for the calling instance and move it.
#include "core/argument_fetch.h"
#include "core/rvalue.h"
#include "room/game_functions.h"
#include "room/room.h"
#include "world/collision_queries.h"
#include "world/instance.h"
#include "world/motion_commands.h"

// A call with fewer arguments than registered, or with no calling instance, does nothing and
// leaves the result as it was.

namespace {

// Lets scripts test places for the calling instance and move it. Each routine first checks its
// argument count and the instance, then converts the arguments and hands the work to a Place_,
// Motion_ or instance method. Tests answer 1 or 0 through Answer, distances are returned as reals,
// and the movers leave the result alone. The room size for random placing and wrapping is read
// from CurrentRoom at each call. This constant is the number of tries handed to Motion_Random.
constexpr int32_t kMoveRandomTries = 100;

float F(RValue* args, int i) { return Argument_GetFloat(args, i); }
bool B(RValue* args, int i) { return Argument_GetBool(args, i); }
void Answer(RValue* result, bool yes) { RValue_SetReal(result, yes ? 1 : 0); }
// Gives 0 when no room is current, so callers can pass the size on without testing the pointer
// themselves.
int32_t RoomWidth() { return CurrentRoom ? CurrentRoom->width : 0; }
int32_t RoomHeight() { return CurrentRoom ? CurrentRoom->height : 0; }

}  // namespace

void F_MoveRandom(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 2 || !self) return;
    Motion_Random(self, Argument_GetInt32(args, 0), Argument_GetInt32(args, 1), kMoveRandomTries, RoomWidth(),
                  RoomHeight());
}

void F_PlaceFree(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 2 || !self) return;
    Answer(result, Place_Free(self, F(args, 0), F(args, 1)));
}

void F_PlaceEmpty(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 2 || !self) return;
    Answer(result, Place_Empty(self, F(args, 0), F(args, 1)));
}

void F_PlaceMeeting(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 3 || !self) return;
    int32_t target = Argument_GetInt32(args, 2);
    // Special targets are turned into real ids before the query: -1 becomes the caller and -2 the
    // other instance. Without another instance, -2 is passed on unchanged.
    if (target == -1) target = self->id;
    if (target == -2 && other) target = other->id;
    // The test for -4 comes first and short-circuits, so that target answers 0 and no collision
    // query is made.
    Answer(result, target != -4 && Place_Meeting(self, target, F(args, 0), F(args, 1)));
}

void F_PlaceSnapped(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 2 || !self) return;
    // Reads the arguments as doubles, not through F, so the snap sizes are not rounded to float
    // first.
    Answer(result, Motion_IsSnapped(self, Argument_GetReal(args, 0), Argument_GetReal(args, 1)));
}

void F_MoveSnap(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc >= 2 && self) Motion_SnapPosition(self, F(args, 0), F(args, 1));
}

void F_MoveTowardsPoint(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc >= 3 && self) Motion_TowardsPoint(self, F(args, 0), F(args, 1), F(args, 2));
}

void F_MoveContact(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 1 || !self) return;
    // The current position decides the direction of the work: a free instance moves up to contact,
    // one that already overlaps is moved out. The -1 fills the place where move_contact_solid
    // passes its second argument.
    if (Place_Free(self, self->x, self->y)) {
        Motion_Contact(self, F(args, 0), -1, false);
    } else {
        Motion_Outside(self, F(args, 0), -1, false);
    }
}

void F_MoveContactSolid(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    // Shares Motion_Contact with F_MoveContactAll, and only the final flag differs. The outside
    // and bounce pairs below are built the same way, so a false and a true must stay matched to
    // their names.
    if (argc >= 2 && self) Motion_Contact(self, F(args, 0), F(args, 1), false);
}

void F_MoveContactAll(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc >= 2 && self) Motion_Contact(self, F(args, 0), F(args, 1), true);
}

void F_MoveOutsideSolid(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc >= 2 && self) Motion_Outside(self, F(args, 0), F(args, 1), false);
}

void F_MoveOutsideAll(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc >= 2 && self) Motion_Outside(self, F(args, 0), F(args, 1), true);
}

void F_MoveBounceSolid(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc >= 1 && self) Motion_Bounce(self, B(args, 0), false);
}

void F_MoveBounceAll(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc >= 1 && self) Motion_Bounce(self, B(args, 0), true);
}

void F_MoveWrap(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc >= 3 && self) Motion_Wrap(self, B(args, 0), B(args, 1), F(args, 2), RoomWidth(), RoomHeight());
}

void F_MotionSet(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 2 || !self) return;
    self->SetDirection(F(args, 0));
    self->SetSpeed(F(args, 1));
}

void F_MotionAdd(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc >= 2 && self) self->AddMotion(F(args, 0), F(args, 1));
}

void F_DistanceToPoint(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 2 || !self) return;
    RValue_SetReal(result, Motion_DistanceToPoint(self, Argument_GetReal(args, 0), Argument_GetReal(args, 1)));
}

void F_DistanceToObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 1 || !self) return;
    // Passes the target number and the other instance on as they are, with none of the -1 and -2
    // replacement done in F_PlaceMeeting.
    RValue_SetReal(result, Motion_DistanceToObject(self, other, Argument_GetInt32(args, 0)));
}
