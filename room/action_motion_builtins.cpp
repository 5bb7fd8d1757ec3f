// room/action_motion_builtins.cpp: the motion, planning and place-test actions, at positions relative to self while the relative flag is set.
#include "core/argument_fetch.h"
#include "core/rvalue.h"
#include "room/action_builtins.h"
#include "room/action_commands.h"
#include "room/room.h"
#include "world/collision_queries.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/motion_commands.h"
#include "world/motion_planning.h"

// A call with fewer arguments than registered, or with no calling instance, does nothing and
// leaves the result as it was.

namespace {

// Unpacks the arguments of the movement and place-test actions and hands them to the motion,
// planning and collision routines. Target positions pass through one helper that adds self's
// position while the relative flag is set; speeds, grid sizes and distances are never shifted. The
// movement actions act on self and give no answer, while the three tests write 1 or 0 into the
// result.
constexpr int32_t kActionRandomTries = 99;
constexpr int32_t kWrapVertical = 1, kWrapBoth = 2;

float F(RValue* args, int i) { return Argument_GetFloat(args, i); }
// Callers pass self->x or self->y as current: 10 with self at 100 becomes 110 while relative and
// stays 10 otherwise.
float Relative(float current, float value) { return ActionRelativeFlag ? current + value : value; }
void Answer(RValue* result, bool yes) { RValue_SetReal(result, yes ? 1 : 0); }
// Without a current room the size is 0, so the pointer is never followed when null.
int32_t RoomWidth() { return CurrentRoom ? CurrentRoom->width : 0; }
int32_t RoomHeight() { return CurrentRoom ? CurrentRoom->height : 0; }

// The place test of "action_if_empty": against every instance when asked, else against solids.
bool ActionPlaceClear(CInstance* self, RValue* args) {
    const float x = Relative(self->x, F(args, 0)), y = Relative(self->y, F(args, 1));
    // Any value but 0 picks the test against every instance, negative ones included.
    return Argument_GetReal(args, 2) != 0 ? Place_Empty(self, x, y) : Place_Free(self, x, y);
}

}  // namespace

void F_ActionMovePoint(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 3 || !self) return;
    Motion_TowardsPoint(self, Relative(self->x, F(args, 0)), Relative(self->y, F(args, 1)), F(args, 2));
}

void F_ActionMoveRandom(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 2 || !self) return;
    Motion_Random(self, Argument_GetInt32(args, 0), Argument_GetInt32(args, 1), kActionRandomTries, RoomWidth(),
                  RoomHeight());
}

void F_ActionSnap(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    // The two grid sizes are used as given, whatever the relative flag says.
    if (argc >= 2 && self) Motion_SnapPosition(self, F(args, 0), F(args, 1));
}

void F_ActionWrap(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 1 || !self) return;
    const int32_t kind = Argument_GetInt32(args, 0);
    // Kind 1 wraps vertically only and kind 2 both ways. Every other value, 0 included, wraps
    // horizontally only.
    Motion_WrapForSpeed(self, kind != kWrapVertical, kind == kWrapVertical || kind == kWrapBoth, RoomWidth(),
                        RoomHeight());
}

void F_ActionMoveContact(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc >= 3 && self) Motion_Contact(self, F(args, 0), F(args, 1), Argument_GetBool(args, 2));
}

void F_ActionBounce(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc >= 2 && self) Motion_Bounce(self, Argument_GetBool(args, 0), Argument_GetBool(args, 1));
}

void F_ActionLinearStep(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 4 || !self) return;
    MP_LinearStep(self, Relative(self->x, F(args, 0)), Relative(self->y, F(args, 1)), F(args, 2), -3,
                  Argument_GetBool(args, 3));
}

void F_ActionPotentialStep(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 4 || !self) return;
    // Here only a value above 0 sets the flag, while the linear step leaves that decision to
    // Argument_GetBool.
    MP_PotentialStep(self, Relative(self->x, F(args, 0)), Relative(self->y, F(args, 1)), F(args, 2), -3,
                     Argument_GetReal(args, 3) > 0);
}

void F_ActionIfEmpty(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc >= 3 && self) Answer(result, ActionPlaceClear(self, args));
}

void F_ActionIfCollision(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    // The opposite answer to F_ActionIfEmpty for the same arguments, so a change to
    // ActionPlaceClear alters both.
    if (argc >= 3 && self) Answer(result, !ActionPlaceClear(self, args));
}

void F_ActionIfObject(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 3 || !self) return;
    // The object comes first, which moves the position to arguments 1 and 2.
    Answer(result, Place_Meeting(self, Argument_GetInt32(args, 0), Relative(self->x, F(args, 1)),
                                 Relative(self->y, F(args, 2))));
}
