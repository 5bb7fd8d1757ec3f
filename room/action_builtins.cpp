// room/action_builtins.cpp: the drag-and-drop action built-ins and their family table in its binding order.
#include <cmath>
#include <iterator>

#include "core/argument_fetch.h"
#include "core/builtin_registry.h"
#include "core/event_context.h"
#include "core/runner_globals.h"
#include "core/shell_hooks.h"
#include "core/rvalue.h"
#include "library/math_routines.h"
#include "library/random.h"
#include "library/value_compare.h"
#include "room/action_builtins.h"
#include "room/action_commands.h"
#include "room/game_functions.h"
#include "room/game_save.h"
#include "room/highscore.h"
#include "room/instance_commands.h"
#include "room/room_commands.h"
#include "room/room_switch.h"
#include "room/sound_hooks.h"
#include "room/room.h"
#include "room/room_table.h"
#include "world/event.h"
#include "world/event_dispatch.h"
#include "world/instance.h"
#include "world/object_table.h"

// Actions leave the result as the caller set it unless they answer a question. A call with fewer
// arguments than registered does nothing.

namespace {

// Implements the drag-and-drop actions as built-ins of one signature: a typical action checks argc
// and self, converts its arguments and then changes the instance, RunnerGlobals or calls a command
// of another module. ActionRelativeFlag is the state that ties calls together: F_ActionSetRelative
// stores it, and later actions read it, through Relative() or directly, to decide whether a value
// replaces or adds. Questions write their outcome to result through Answer or an RValue call.
// RegisterActionFunctions hands over the table that binds script names to these functions, and the
// position of a row there fixes its id.
#define ACTION(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
// The casts only quiet unused-parameter warnings. A body that starts with this may still use a
// parameter, as F_ActionMoveStart does with self.
#define UNUSED_ACTION_ARGS (void)result, (void)self, (void)other, (void)argc, (void)args

// With a current value of 3 and an argument of 2 this gives 5 when the flag is set and 2 when it
// is clear.
float Relative(float current, float value) { return ActionRelativeFlag ? current + value : value; }
float Float(RValue* args, int i) { return Argument_GetFloat(args, i); }
int32_t Int(RValue* args, int i) { return Argument_GetInt32(args, i); }
void Answer(RValue* result, bool yes) { RValue_SetReal(result, yes ? 1 : 0); }

// Operation 1 asks "less than", 2 "greater than", any other "equal".
bool Compare(double value, double against, int32_t operation) {
    // These comparisons are exact, with no tolerance, unlike F_ActionIfVariable, which passes
    // MathEpsilon.
    if (operation == 1) return value < against;
    if (operation == 2) return value > against;
    return value == against;
}

// The obsolete names.
ACTION(Action_Nop) { UNUSED_ACTION_ARGS; }

// The question has no caption.
ACTION(F_ActionIfQuestion) {
    (void)self, (void)other, (void)argc;
    // Held in a local string so that the pointer from c_str() stays valid while the question is
    // open.
    const std::string text = Action_FormatText(&args[0]);
    const int32_t answer = Shell_Hooks.askQuestion("", text.c_str());
    // Input gathered while the question was up is dropped, so that the answering key or click does
    // not also act in the game.
    Shell_Hooks.clearInput();
    // The hook's number is passed on as it is, not reduced to 0 or 1 as Answer would do.
    RValue_SetReal(result, answer);
}
// The table is drawn in a 200 × 200 square at the middle of the room; the window's settings that
// the arguments carry do not exist here.
ACTION(F_ActionHighscoreShow) {
    UNUSED_ACTION_ARGS;
    // Without a room there is no middle to place the table at.
    if (!CurrentRoom) return;
    // Integer halves: a room 641 wide gives cx 320, and the table runs from 220 to 420.
    const int32_t cx = CurrentRoom->width / 2, cy = CurrentRoom->height / 2;
    Highscore_Draw(cx - 100, cy - 100, cx + 100, cy + 100);
}
ACTION(F_ActionHighscoreClear) {
    UNUSED_ACTION_ARGS;
    Highscore_Reset();
}

// ---- Motion -----------------------------------------------------------------------------------------

ACTION(F_ActionMove) {
    (void)result, (void)other;
    if (argc < 2) return;
    // Argument 0 is read as a string, not as an angle; the speed follows. The relative flag is not
    // applied here.
    Action_Move(self, Argument_GetString(args, 0), Float(args, 1));
}

// Relative mode hands both arguments to AddMotion as one motion, instead of adding direction and
// speed separately through Relative(). Absolute mode sets the two one after the other.
ACTION(F_ActionSetMotion) {
    (void)result, (void)other;
    if (argc < 2 || !self) return;
    if (ActionRelativeFlag) {
        self->AddMotion(Float(args, 0), Float(args, 1));
    } else {
        self->SetDirection(Float(args, 0));
        self->SetSpeed(Float(args, 1));
    }
}

ACTION(F_ActionSetHSpeed) {
    (void)result, (void)other;
    if (argc < 1 || !self) return;
    // Written through the setter, with the current field as the base for a relative value.
    self->SetHSpeed(Relative(self->hspeed, Float(args, 0)));
}

ACTION(F_ActionSetVSpeed) {
    (void)result, (void)other;
    if (argc < 1 || !self) return;
    self->SetVSpeed(Relative(self->vspeed, Float(args, 0)));
}

ACTION(F_ActionSetGravity) {
    (void)result, (void)other;
    if (argc < 2 || !self) return;
    // Direction and strength both follow the flag. The sum is not wrapped here: 270 plus a
    // relative 180 comes to 450.
    self->gravity_direction = Relative(self->gravity_direction, Float(args, 0));
    self->gravity = Relative(self->gravity, Float(args, 1));
}

ACTION(F_ActionSetFriction) {
    (void)result, (void)other;
    if (argc < 1 || !self) return;
    self->friction = Relative(self->friction, Float(args, 0));
}

ACTION(F_ActionMoveTo) {
    (void)result, (void)other;
    if (argc < 2 || !self) return;
    // The flag covers both axes: from (100, 50) the arguments (10, -5) lead to (110, 45) when
    // relative and to (10, -5) when not.
    self->SetPosition(Relative(self->x, Float(args, 0)), Relative(self->y, Float(args, 1)));
}

ACTION(F_ActionMoveStart) {
    UNUSED_ACTION_ARGS;
    // Returns to the recorded start position; the relative flag plays no part.
    if (self) self->SetPosition(self->xstart, self->ystart);
}

ACTION(F_ActionReverseXDir) {
    UNUSED_ACTION_ARGS;
    // Only the horizontal part changes sign, so an instance moving straight up or down keeps its
    // motion.
    if (self) self->SetHSpeed(-self->hspeed);
}

ACTION(F_ActionReverseYDir) {
    UNUSED_ACTION_ARGS;
    if (self) self->SetVSpeed(-self->vspeed);
}

// ---- Paths ------------------------------------------------------------------------------------------

ACTION(F_ActionPath) {
    (void)result, (void)other;
    if (argc < 4 || !self) return;
    // The last two arguments change places on the way: argument 2 goes last, and argument 3
    // becomes a bool that is true for 0 alone. The 1.0 and 0.0 between them are fixed for this
    // action.
    self->StartPath(Int(args, 0), Float(args, 1), 1.0f, 0.0f, Int(args, 3) == 0, Int(args, 2));
}

ACTION(F_ActionPathEnd) {
    UNUSED_ACTION_ARGS;
    // A path is ended by starting path -1 at speed 0; there is no separate call for it.
    if (self) self->StartPath(-1, 0.0f, 1.0f, 0.0f, false, 0);
}

ACTION(F_ActionPathPosition) {
    (void)result, (void)other;
    if (argc < 1 || !self) return;
    // Read through Schedule() and written through the setter: at position 0.25 a relative 0.5 asks
    // for 0.75.
    self->SetPathPosition(Relative(self->Schedule().path_position, Float(args, 0)));
}

ACTION(F_ActionPathSpeed) {
    (void)result, (void)other;
    if (argc < 1 || !self) return;
    self->SetPathSpeed(Relative(self->Schedule().path_speed, Float(args, 0)));
}

// ---- Instances and sprites --------------------------------------------------------------------------

ACTION(F_ActionCreateObject) {
    (void)result, (void)other;
    if (argc < 3) return;
    // Coordinates are passed on as given; nothing is added here for relative mode.
    Action_CreateObject(self, Int(args, 0), Float(args, 1), Float(args, 2));
}

ACTION(F_ActionCreateObjectMotion) {
    (void)result, (void)other;
    if (argc < 5) return;
    Action_CreateObjectMotion(self, Int(args, 0), Float(args, 1), Float(args, 2), Float(args, 3), Float(args, 4));
}

// Creates one of four listed objects. Ids that name no object are allowed as fillers, as long as
// at least one of the four exists.
ACTION(F_ActionCreateObjectRandom) {
    (void)result, (void)other;
    if (argc < 6) return;
    const int32_t objects[4] = {Int(args, 0), Int(args, 1), Int(args, 2), Int(args, 3)};
    bool any = false;
    for (int32_t object : objects) any = any || Object_Exists(object);
    // The loop below ends only when it draws an existing object, so with none among the four it
    // would run forever.
    if (!any) return;
    int32_t pick;
    do {
        // Drawing again on a miss keeps the choice even among the slots that exist: with two valid
        // ids each comes up half the time. An id listed twice has twice the chance.
        pick = objects[Random_Int(4)];
    } while (!Object_Exists(pick));
    Action_CreateObject(self, pick, Float(args, 4), Float(args, 5));
}

ACTION(F_ActionChangeObject) {
    (void)result, (void)other;
    if (argc < 2 || !self) return;
    Instance_Change(self, Int(args, 0), Argument_GetBool(args, 1));
}

ACTION(F_ActionKillObject) {
    UNUSED_ACTION_ARGS;
    Action_KillObject(self);
}

ACTION(F_ActionKillPosition) {
    (void)result, (void)other;
    if (argc < 2) return;
    float x = Float(args, 0), y = Float(args, 1);
    // Both additions belong to the condition, joined by the comma. Without self there is no
    // origin, and the coordinates are taken as absolute.
    if (ActionRelativeFlag && self) x += self->x, y += self->y;
    Position_Destroy(x, y);
}

ACTION(F_ActionSetSprite) {
    (void)result, (void)other;
    if (argc < 2 || !self) return;
    Instance_SetSprite(self, Int(args, 0));
    const float scale = Float(args, 1);
    // One factor serves both axes. Zero or a negative value leaves the present scales alone while
    // the sprite has still been changed.
    if (scale > 0) self->image_xscale = self->image_yscale = scale;
}

ACTION(F_ActionSpriteSet) {
    (void)result, (void)other;
    if (argc < 3 || !self) return;
    Instance_SetSprite(self, Int(args, 0));
    const float subimage = Float(args, 1);
    // A negative subimage, such as -1, keeps the current image_index; 0 does set it. The speed on
    // the next line is stored whatever its value.
    if (subimage >= 0) self->image_index = subimage;
    self->image_speed = Float(args, 2);
}

// Scales and angle are replaced, never combined with the old ones, so repeating the action with
// the same arguments gives the same look and does not flip the sprite back.
ACTION(F_ActionSpriteTransform) {
    (void)result, (void)other;
    if (argc < 4 || !self) return;
    self->image_xscale = Float(args, 0);
    self->image_yscale = Float(args, 1);
    self->image_angle = Float(args, 2);
    const int32_t mirror = Int(args, 3);
    // The mirror code works on the scales just stored: 1 flips x, 2 flips y, 3 flips both. Scales
    // 2 and 1 with code 3 end as -2 and -1; any other code flips nothing.
    if (mirror == 1 || mirror == 3) self->image_xscale = -self->image_xscale;
    if (mirror == 2 || mirror == 3) self->image_yscale = -self->image_yscale;
}

ACTION(F_ActionSpriteColour) {
    (void)result, (void)other;
    if (argc < 2 || !self) return;
    // Goes through a signed 32-bit value first, so -1 becomes 0xFFFFFFFF. The alpha below is
    // stored without clamping.
    self->image_blend = uint32_t(Int(args, 0));
    self->image_alpha = Float(args, 1);
}

// ---- Sound, rooms, timing, game -------------------------------------------------------------------

ACTION(F_ActionSound) {
    (void)result, (void)self, (void)other;
    if (argc < 2) return;
    Action_Sound(Int(args, 0), Argument_GetBool(args, 1));
}

ACTION(F_ActionEndSound) {
    (void)result, (void)self, (void)other;
    if (argc < 1) return;
    Room_SoundHooks.stopSound(Int(args, 0));
}

ACTION(F_ActionIfSound) {
    (void)self, (void)other;
    if (argc < 1) return;
    // The answer is written with an assigning call, as 1 or 0, whatever type of truth value the
    // hook gives.
    RValue_AssignReal(result, Room_SoundHooks.isPlaying(Int(args, 0)) ? 1.0 : 0.0);
}

// The audio CD.
ACTION(F_ActionCdPlay) {
    (void)result, (void)self, (void)other;
    if (argc < 2) return;
    Room_SoundHooks.cdPlay(Int(args, 0), Int(args, 1));
}
ACTION(F_ActionCdStop) {
    UNUSED_ACTION_ARGS;
    Room_SoundHooks.cdStop();
}
ACTION(F_ActionCdPause) {
    UNUSED_ACTION_ARGS;
    Room_SoundHooks.cdPause();
}
ACTION(F_ActionCdResume) {
    UNUSED_ACTION_ARGS;
    Room_SoundHooks.cdResume();
}
ACTION(F_ActionCdPresent) {
    (void)self, (void)other, (void)argc, (void)args;
    // Needs no argument, so unlike F_ActionIfSound it answers on every call.
    Answer(result, Room_SoundHooks.cdPresent());
}
ACTION(F_ActionCdPlaying) {
    (void)self, (void)other, (void)argc, (void)args;
    Answer(result, Room_SoundHooks.cdPlaying());
}

ACTION(F_ActionAnotherRoom) {
    (void)result, (void)self, (void)other;
    if (argc < 1) return;
    Room_Goto(Int(args, 0));
}
ACTION(F_ActionCurrentRoom) { UNUSED_ACTION_ARGS; Room_Restart(); }
ACTION(F_ActionPreviousRoom) { UNUSED_ACTION_ARGS; Room_GotoPrevious(); }
ACTION(F_ActionNextRoom) { UNUSED_ACTION_ARGS; Action_NextRoom(); }
// Answers whether there is a room to go back to: only in the first room is it no.
// F_ActionIfNextRoom mirrors this with the last room.
ACTION(F_ActionIfPreviousRoom) { UNUSED_ACTION_ARGS; Answer(result, CurrentRoomIndex != Room_First()); }
ACTION(F_ActionIfNextRoom) { UNUSED_ACTION_ARGS; Answer(result, CurrentRoomIndex != Room_Last()); }

ACTION(F_ActionSetAlarm) {
    (void)result, (void)other;
    if (argc < 2) return;
    Action_SetAlarm(self, Int(args, 0), Int(args, 1));
}

ACTION(F_ActionSetTimeline) {
    (void)result, (void)other;
    if (argc < 2 || !self) return;
    // Writes go through EditSchedule(), plain reads through Schedule(). Setting a timeline also
    // starts it, while its speed and loop setting stay as they were.
    self->EditSchedule().timeline_index = Int(args, 0);
    self->EditSchedule().timeline_position = Float(args, 1);
    self->EditSchedule().timeline_running = true;
}

ACTION(F_ActionSetTimelinePosition) {
    (void)result, (void)other;
    if (argc < 1 || !self) return;
    // The base for a relative move comes from Schedule(): at position 30 a relative 10 gives 40,
    // an absolute 10 gives 10.
    self->EditSchedule().timeline_position = Relative(self->Schedule().timeline_position, Float(args, 0));
}

ACTION(F_ActionSetTimelineSpeed) {
    (void)result, (void)other;
    if (argc < 1 || !self) return;
    self->EditSchedule().timeline_speed = Relative(self->Schedule().timeline_speed, Float(args, 0));
}

// The full form of F_ActionSetTimeline: it also decides whether the timeline runs and loops. The
// position is taken as absolute, whatever the relative flag.
ACTION(F_ActionTimelineSet) {
    (void)result, (void)other;
    if (argc < 4 || !self) return;
    self->EditSchedule().timeline_index = Int(args, 0);
    self->EditSchedule().timeline_position = Float(args, 1);
    // The two codes have opposite senses: 0 means running here, while looping on the next line
    // needs exactly 1. Arguments 0 and 0 give a timeline that runs once.
    self->EditSchedule().timeline_running = Int(args, 2) == 0;
    self->EditSchedule().timeline_loop = Int(args, 3) == 1;
}

ACTION(F_ActionTimelineStart) { UNUSED_ACTION_ARGS; if (self) self->EditSchedule().timeline_running = true; }
// Leaves the position alone, so a later start goes on from the same moment.
ACTION(F_ActionTimelinePause) { UNUSED_ACTION_ARGS; if (self) self->EditSchedule().timeline_running = false; }
// Unlike pause this also rewinds: a later start begins at 0 again. The timeline index is kept, so
// it need not be set anew.
ACTION(F_ActionTimelineStop) {
    UNUSED_ACTION_ARGS;
    if (!self) return;
    self->EditSchedule().timeline_position = 0;
    self->EditSchedule().timeline_running = false;
}

ACTION(F_ActionEndGame) { UNUSED_ACTION_ARGS; Action_EndGame(); }

// ---- Questions ----------------------------------------------------------------------------------------

ACTION(F_ActionIfNumber) {
    (void)self, (void)other;
    if (argc < 3) return;
    const int32_t count = Instance_Number(Int(args, 0));
    const double number = Argument_GetReal(args, 1);
    // Seen from the count this is the same rule as Compare, 1 for less and 2 for greater. With 3
    // instances and the number 5, operation 1 tests 5 > 3 and answers yes.
    const int32_t operation = Int(args, 2);
    // The operation reads "number is greater / less than the count".
    Answer(result, operation == 1 ? number > count : operation == 2 ? number < count : number == count);
}

// Answers yes about once in the given number of sides, which may be fractional.
ACTION(F_ActionIfDice) {
    (void)self, (void)other;
    if (argc < 1) return;
    const double sides = Argument_GetReal(args, 0);
    // A die of one side or fewer always comes up, and no random number is drawn for it.
    if (sides <= 1) {
        Answer(result, true);
        return;
    }
    // Below 0.0005 sides above one the range would be empty: such a die always comes up.
    const int32_t range = int32_t(std::lround(sides * 1000));
    // Thousandths keep fractional sides: 6 sides give a range of 6000, of which the draws 0 to
    // 1000 answer yes; 2.5 sides give 2500.
    Answer(result, range <= 0 || Random_Int(range) < 1001);
}

ACTION(F_ActionIfAligned) {
    (void)other;
    if (argc < 2 || !self) return;
    // A snap of zero or less switches off the test for its axis. With both off the answer is yes.
    const double hsnap = Argument_GetReal(args, 0), vsnap = Argument_GetReal(args, 1);
    // Measures the distance to the nearest multiple: 33 on a grid of 16 rounds to 32 and is 1 off,
    // while 32.0005 lies within the tolerance. The snap > 0 tests must come first, since this
    // divides by snap.
    const auto off = [](double v, double snap) { return std::fabs(v - std::round(v / snap) * snap) >= 0.001; };
    Answer(result, !((hsnap > 0 && off(self->x, hsnap)) || (vsnap > 0 && off(self->y, vsnap))));
}

ACTION(F_ActionIf) {
    (void)self, (void)other;
    if (argc < 1) return;
    // The old content of result is released before it is overwritten, or a string or array held
    // there would leak. The argument itself is the answer, in its own type, not turned into 0 or
    // 1.
    RValue_FreeIfNeeded(result);
    result->CopyFrom(args[0]);
}

ACTION(F_ActionIfVariable) {
    (void)self, (void)other;
    if (argc < 3) return;
    // A negative outcome means the first argument is the smaller, a positive one the larger; the
    // cases below look at the sign only.
    const int c = RValue_Compare(&args[0], &args[1], MathEpsilon);
    const int32_t operation = Int(args, 2);
    bool yes;
    switch (operation) {
        case 1: yes = c < 0; break;
        case 2: yes = c > 0; break;
        // This question knows two codes more than Compare: 3 for at most and 4 for at least. Any
        // other code, 0 included, asks for equality.
        case 3: yes = c <= 0; break;
        case 4: yes = c >= 0; break;
        default: yes = c == 0; break;
    }
    Answer(result, yes);
}

ACTION(F_ActionIfScore) {
    (void)self, (void)other;
    if (argc < 2) return;
    // The game's value is on the left: a score of 100 against an argument of 50 with operation 2
    // asks 100 > 50 and answers yes. Lives and health below use the same order.
    Answer(result, Compare(RunnerGlobals.score, Argument_GetReal(args, 0), Int(args, 1)));
}
ACTION(F_ActionIfLife) {
    (void)self, (void)other;
    if (argc < 2) return;
    Answer(result, Compare(RunnerGlobals.lives, Argument_GetReal(args, 0), Int(args, 1)));
}
ACTION(F_ActionIfHealth) {
    (void)self, (void)other;
    if (argc < 2) return;
    Answer(result, Compare(RunnerGlobals.health, Argument_GetReal(args, 0), Int(args, 1)));
}

// ---- Score, lives, health, captions -------------------------------------------------------------------

ACTION(F_ActionSetScore) {
    (void)result, (void)self, (void)other;
    if (argc < 1) return;
    // Read as a whole number but held as a double, so that the relative sum is made in double.
    const double value = Argument_GetInt32(args, 0);
    RunnerGlobals.score = ActionRelativeFlag ? RunnerGlobals.score + value : value;
}
ACTION(F_ActionSetLife) {
    (void)result, (void)self, (void)other;
    if (argc < 1) return;
    // Lives and health go through their own commands instead of being stored here as the score is,
    // and the relative flag is not applied at this point.
    Action_SetLives(Argument_GetInt32(args, 0));
}
ACTION(F_ActionSetHealth) {
    (void)result, (void)self, (void)other;
    if (argc < 1) return;
    // Read as a real, so fractions of health are kept, where score and lives take whole numbers.
    Action_SetHealth(Argument_GetReal(args, 0));
}

ACTION(F_ActionSetCaption) {
    (void)result, (void)self, (void)other;
    // Three pairs of flag and text, for score, lives and health. With fewer than six arguments
    // none of them changes.
    if (argc < 6) return;
    // Yields an owned copy, and an empty string for a null argument, from which std::string must
    // not be built.
    const auto text = [args](int i) {
        const char* t = Argument_GetString(args, i);
        return std::string(t ? t : "");
    };
    RunnerGlobals.showScore = Argument_GetBool(args, 0);
    RunnerGlobals.captionScore = text(1);
    RunnerGlobals.showLives = Argument_GetBool(args, 2);
    RunnerGlobals.captionLives = text(3);
    RunnerGlobals.showHealth = Argument_GetBool(args, 4);
    RunnerGlobals.captionHealth = text(5);
    // Set even when all three show flags are off.
    RunnerGlobals.captionShown = true;
}

// ---- Other ----------------------------------------------------------------------------------------------

ACTION(F_ActionSetRelative) {
    (void)result, (void)self, (void)other;
    if (argc < 1) return;
    // Any true value is stored as 1. The flag is not cleared by the actions here that read it, so
    // it holds for the following ones until it is set again.
    ActionRelativeFlag = Argument_GetBool(args, 0) ? 1 : 0;
}

ACTION(F_ActionInherited) {
    (void)result, (void)argc, (void)args;
    // The starting point is the object whose event is running, taken from EventContext, not the
    // object of self. The two can differ when the running event was itself inherited.
    const CObject* object = Object_FindByIndex(EventContext.objectIndex);
    // An object without an existing parent ends the chain quietly.
    if (!object || !Object_Exists(object->parentIndex)) return;
    // The same event type and number are used, so the parent's version of the running event is
    // performed on the same self and other.
    Event_PerformFromObject(self, other, object->parentIndex, EventContext.type, EventContext.number);
}

// The positions fix the ids; no order is given beyond the families of actions, so they follow
// motion, instances, sound and rooms, questions, score, particles, drawing and the rest, and the
// obsolete names come last.
constexpr BuiltinRow kActionFunctions[] = {
    {"action_move", F_ActionMove, 2, 0, When::Always},
    {"action_set_motion", F_ActionSetMotion, 2, 0, When::Always},
    {"action_set_hspeed", F_ActionSetHSpeed, 1, 0, When::Always},
    {"action_set_vspeed", F_ActionSetVSpeed, 1, 0, When::Always},
    {"action_set_gravity", F_ActionSetGravity, 2, 0, When::Always},
    {"action_set_friction", F_ActionSetFriction, 1, 0, When::Always},
    {"action_move_point", F_ActionMovePoint, 3, 0, When::Always},
    {"action_move_to", F_ActionMoveTo, 2, 0, When::Always},
    {"action_move_start", F_ActionMoveStart, 0, 0, When::Always},
    {"action_move_random", F_ActionMoveRandom, 2, 0, When::Always},
    {"action_snap", F_ActionSnap, 2, 0, When::Always},
    {"action_wrap", F_ActionWrap, 1, 0, When::Always},
    {"action_reverse_xdir", F_ActionReverseXDir, 0, 0, When::Always},
    {"action_reverse_ydir", F_ActionReverseYDir, 0, 0, When::Always},
    {"action_move_contact", F_ActionMoveContact, 3, 0, When::Always},
    {"action_bounce", F_ActionBounce, 2, 0, When::Always},
    {"action_path", F_ActionPath, 4, 0, When::Always},
    {"action_path_end", F_ActionPathEnd, 0, 0, When::Always},
    {"action_path_position", F_ActionPathPosition, 1, 0, When::Always},
    {"action_path_speed", F_ActionPathSpeed, 1, 0, When::Always},
    {"action_linear_step", F_ActionLinearStep, 4, 0, When::Always},
    {"action_potential_step", F_ActionPotentialStep, 4, 0, When::Always},
    {"action_create_object", F_ActionCreateObject, 3, 0, When::Always},
    {"action_create_object_motion", F_ActionCreateObjectMotion, 5, 0, When::Always},
    {"action_create_object_random", F_ActionCreateObjectRandom, 6, 0, When::Always},
    {"action_change_object", F_ActionChangeObject, 2, 0, When::Always},
    {"action_kill_object", F_ActionKillObject, 0, 0, When::Always},
    {"action_kill_position", F_ActionKillPosition, 2, 0, When::Always},
    {"action_set_sprite", F_ActionSetSprite, 2, 0, When::Always},
    {"action_sprite_set", F_ActionSpriteSet, 3, 0, When::Always},
    {"action_sprite_transform", F_ActionSpriteTransform, 4, 0, When::Always},
    {"action_sprite_color", F_ActionSpriteColour, 2, 0, When::Always},
    {"action_sprite_colour", F_ActionSpriteColour, 2, 0, When::Always},
    {"action_sound", F_ActionSound, 2, 0, When::Always},
    {"action_end_sound", F_ActionEndSound, 1, 0, When::Always},
    {"action_if_sound", F_ActionIfSound, 1, 0, When::Always},
    {"action_another_room", F_ActionAnotherRoom, 1, 0, When::Always},
    {"action_current_room", F_ActionCurrentRoom, 0, 0, When::Always},
    {"action_previous_room", F_ActionPreviousRoom, 0, 0, When::Always},
    {"action_next_room", F_ActionNextRoom, 0, 0, When::Always},
    {"action_if_previous_room", F_ActionIfPreviousRoom, 0, 0, When::Always},
    {"action_if_next_room", F_ActionIfNextRoom, 0, 0, When::Always},
    {"action_set_alarm", F_ActionSetAlarm, 2, 0, When::Always},
    {"action_sleep", F_ActionSleep, 2, 0, When::Always},
    {"action_set_timeline", F_ActionSetTimeline, 2, 0, When::Always},
    {"action_set_timeline_position", F_ActionSetTimelinePosition, 1, 0, When::Always},
    {"action_set_timeline_speed", F_ActionSetTimelineSpeed, 1, 0, When::Always},
    {"action_timeline_set", F_ActionTimelineSet, 4, 0, When::Always},
    {"action_timeline_start", F_ActionTimelineStart, 0, 0, When::Always},
    {"action_timeline_pause", F_ActionTimelinePause, 0, 0, When::Always},
    {"action_timeline_stop", F_ActionTimelineStop, 0, 0, When::Always},
    {"action_end_game", F_ActionEndGame, 0, 0, When::Always},
    {"action_restart_game", F_GameRestart, 0, 0, When::Always},
    {"action_save_game", F_GameSave, 1, 0, When::Always},
    {"action_load_game", F_GameLoad, 1, 0, When::Always},
    {"action_if_empty", F_ActionIfEmpty, 3, 0, When::Always},
    {"action_if_collision", F_ActionIfCollision, 3, 0, When::Always},
    {"action_if_object", F_ActionIfObject, 3, 0, When::Always},
    {"action_if_number", F_ActionIfNumber, 3, 0, When::Always},
    {"action_if_dice", F_ActionIfDice, 1, 0, When::Always},
    {"action_if_question", F_ActionIfQuestion, 1, 0, When::Always},
    {"action_if_mouse", F_ActionIfMouse, 1, 0, When::Always},
    {"action_if_aligned", F_ActionIfAligned, 2, 0, When::Always},
    {"action_if", F_ActionIf, 1, 0, When::Always},
    {"action_if_variable", F_ActionIfVariable, 3, 0, When::Always},
    {"action_if_score", F_ActionIfScore, 2, 0, When::Always},
    {"action_if_life", F_ActionIfLife, 2, 0, When::Always},
    {"action_if_health", F_ActionIfHealth, 2, 0, When::Always},
    {"action_set_score", F_ActionSetScore, 1, 0, When::Always},
    {"action_set_life", F_ActionSetLife, 1, 0, When::Always},
    {"action_set_health", F_ActionSetHealth, 1, 0, When::Always},
    {"action_draw_score", F_ActionDrawScore, 3, 0, When::Always},
    {"action_draw_life", F_ActionDrawLife, 3, 0, When::Always},
    {"action_draw_life_images", F_ActionDrawLifeImages, 3, 0, When::Always},
    {"action_draw_health", F_ActionDrawHealth, 6, 0, When::Always},
    {"action_set_caption", F_ActionSetCaption, 6, 0, When::Always},
    {"action_highscore_show", F_ActionHighscoreShow, 11, 0, When::Always},
    {"action_highscore_clear", F_ActionHighscoreClear, 0, 0, When::Always},
    {"action_partsyst_create", F_ActionPartSystCreate, 1, 0, When::Always},
    {"action_partsyst_destroy", F_ActionPartSystDestroy, 0, 0, When::Always},
    {"action_partsyst_clear", F_ActionPartSystClear, 0, 0, When::Always},
    {"action_parttype_create_old", F_ActionPartTypeCreateOld, 6, 0, When::Always},
    {"action_parttype_create", F_ActionPartTypeCreate, 6, 0, When::Always},
    {"action_parttype_color", F_ActionPartTypeColour, 6, 0, When::Always},
    {"action_parttype_colour", F_ActionPartTypeColour, 6, 0, When::Always},
    {"action_parttype_life", F_ActionPartTypeLife, 3, 0, When::Always},
    {"action_parttype_speed", F_ActionPartTypeSpeed, 6, 0, When::Always},
    {"action_parttype_gravity", F_ActionPartTypeGravity, 3, 0, When::Always},
    {"action_parttype_secondary", F_ActionPartTypeSecondary, 5, 0, When::Always},
    {"action_partemit_create", F_ActionPartEmitCreate, 6, 0, When::Always},
    {"action_partemit_destroy", F_ActionPartEmitDestroy, 1, 0, When::Always},
    {"action_partemit_burst", F_ActionPartEmitBurst, 3, 0, When::Always},
    {"action_partemit_stream", F_ActionPartEmitStream, 3, 0, When::Always},
    {"action_effect", F_ActionEffect, 6, 0, When::Always},
    {"action_draw_sprite", F_ActionDrawSprite, 4, 0, When::Always},
    {"action_draw_background", F_ActionDrawBackground, 4, 0, When::Always},
    {"action_draw_text", F_ActionDrawText, 3, 0, When::Always},
    {"action_draw_text_transformed", F_ActionDrawTextTransformed, 6, 0, When::Always},
    {"action_draw_rectangle", F_ActionDrawRectangle, 5, 0, When::Always},
    {"action_draw_gradient_hor", F_ActionDrawGradientHor, 6, 0, When::Always},
    {"action_draw_gradient_vert", F_ActionDrawGradientVert, 6, 0, When::Always},
    {"action_draw_ellipse", F_ActionDrawEllipse, 5, 0, When::Always},
    {"action_draw_ellipse_gradient", F_ActionDrawEllipseGradient, 6, 0, When::Always},
    {"action_draw_line", F_ActionDrawLine, 4, 0, When::Always},
    {"action_draw_arrow", F_ActionDrawArrow, 5, 0, When::Always},
    {"action_draw_variable", F_ActionDrawVariable, 3, 0, When::Always},
    {"action_color", F_ActionColour, 1, 0, When::Always},
    {"action_colour", F_ActionColour, 1, 0, When::Always},
    {"action_font", F_ActionFont, 2, 0, When::Always},
    {"action_set_relative", F_ActionSetRelative, 1, 0, When::Always},
    {"action_inherited", F_ActionInherited, 0, 0, When::Always},
    {"action_execute_script", F_ActionExecuteScript, 6, 0, When::Always},
    {"action_message", F_ActionMessage, 1, 0, When::Always},
    {"action_show_info", F_ActionShowInfo, 0, 0, When::Always},
    {"action_show_video", F_ActionShowVideo, 3, 0, When::Always},
    {"action_replace_sprite", F_ActionReplaceSprite, 3, 0, When::Always},
    {"action_replace_sound", F_ActionReplaceSound, 2, 0, When::Always},
    {"action_replace_background", F_ActionReplaceBackground, 2, 0, When::Always},
    {"action_cd_play", F_ActionCdPlay, 2, 0, When::Always},
    {"action_cd_stop", F_ActionCdStop, 0, 0, When::Always},
    {"action_cd_pause", F_ActionCdPause, 0, 0, When::Always},
    {"action_cd_resume", F_ActionCdResume, 0, 0, When::Always},
    {"action_cd_present", F_ActionCdPresent, 0, 0, When::Always},
    {"action_cd_playing", F_ActionCdPlaying, 0, 0, When::Always},
    {"action_set_cursor", F_ActionSetCursor, 2, 0, When::Always},
    {"action_webpage", F_ActionWebpage, 1, 0, When::Always},
    {"action_snapshot", F_ActionSnapshot, 1, 0, When::Always},
    {"action_fullscreen", F_ActionFullscreen, 1, 0, When::Always},
    {"action_path_old", Action_Nop, 3, 0, When::Always},
    {"action_draw_font", Action_Nop, 1, 0, When::Always},
    {"action_draw_font_old", Action_Nop, 6, 0, When::Always},
    {"action_fill_color", Action_Nop, 1, 0, When::Always},
    {"action_fill_colour", Action_Nop, 1, 0, When::Always},
    {"action_line_color", Action_Nop, 1, 0, When::Always},
    {"action_line_colour", Action_Nop, 1, 0, When::Always},
    {"action_highscore", Action_Nop, 0, 0, When::Always},};
// Ids follow from positions, so an added or dropped row shifts all that come after it; this count
// makes such a change fail to build. It does not notice two rows trading places. Both spellings of
// colour count as separate rows.
static_assert(std::size(kActionFunctions) == 136, "the action family holds 136 names");

#undef UNUSED_ACTION_ARGS
#undef ACTION

}  // namespace

// Puts the particle state of the actions back to its start before the names are registered, so
// that no script call can come between the two.
void RegisterActionFunctions() {
    ActionParticles_Reset();
    Builtin_RegisterTable(kActionFunctions);
}
