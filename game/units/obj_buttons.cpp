// game/units/obj_buttons.cpp: the buttons: the shared feel of their parent and each one's job on release.
#include "game/unit_support.h"
#include "game/units.h"
#include "room/action_commands.h"
#include "world/event_dispatch.h"

namespace mincery {

namespace {

// Gives the buttons their hover and press feedback and carries out each one's job when the mouse
// is released over it. The parent's events pick an image frame through the script
// quill_Script_scr_brightadjust, and its step event stops the animation so that the frame stays.
// Each button's own release event first runs the inherited one, then changes room, ends the game,
// or opens or closes the cheat sheet. Units that discard a call's result do it through their own
// static value.
UnitValue ParLeaveValue, ParEnterValue, ParReleaseValue, ParPressValue;
UnitValue StartValue, QuitValue, BackValue, OptionsValue, MenuValue, LevelSelectValue, OkValue, RestartValue,
    CloseValue;

// The frame number lives in a local Real that outlasts the call, since arguments go by address.
// Frame 0 is used for pressed, 1 for at rest and 2 for hovered.
void BrightAdjust(CInstance* self, CInstance* other, UnitValue& scratch, double frameNumber) {
    Real value(frameNumber);
    CallScript(quill_Script_scr_brightadjust, self, other, scratch, {value});
}

// event_inherited(), then action_another_room(room).
void GoTo(CInstance* self, CInstance* other, UnitValue& scratch, UnitFrame& frame, Room room) {
    // The inherited release goes first so that its feedback is done before the room change is
    // requested.
    Event_Inherited(self, other);
    // The frame belongs to the calling event, so the trace shows the button's name and line, not
    // this helper.
    frame.Line(2);
    Real target(room);
    CallDiscard(self, other, scratch, f_action_another_room, {target});
}

}  // namespace

// Needs one argument, the frame number. The result is set to 0 before args[0] is read, so the two
// must not be the same value. The food items use this script as well.
RValue* quill_Script_scr_brightadjust(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
    UnitFrame frame("quill_Script_scr_brightadjust", 1);
    Script_Begin(result);
    SetVar(self, b_image_index, args[0]);
    return result;
}

void quill_Object_btn_par_Step_0(CInstance* self, CInstance*) {
    UnitFrame frame("quill_Object_btn_par_Step_0", 1);
    // Repeated every step: with a speed of 0 the sprite does not advance by itself and the frame
    // set by the mouse events stays.
    SetVarReal(self, b_image_speed, 0);
}

void quill_Object_btn_par_Mouse_11(CInstance* self, CInstance* other) {
    UnitFrame frame("quill_Object_btn_par_Mouse_11", 1);
    BrightAdjust(self, other, ParLeaveValue, 1);
}

void quill_Object_btn_par_Mouse_10(CInstance* self, CInstance* other) {
    UnitFrame frame("quill_Object_btn_par_Mouse_10", 1);
    Action_Sound(snd_mover, false);
    frame.Line(2);
    BrightAdjust(self, other, ParEnterValue, 2);
}

void quill_Object_btn_par_Mouse_7(CInstance* self, CInstance* other) {
    UnitFrame frame("quill_Object_btn_par_Mouse_7", 1);
    // A release goes back to frame 1, not to the hover frame, so a button still under the pointer
    // shows 2 again only after the next enter event.
    BrightAdjust(self, other, ParReleaseValue, 1);
}

void quill_Object_btn_par_Mouse_4(CInstance* self, CInstance* other) {
    UnitFrame frame("quill_Object_btn_par_Mouse_4", 1);
    Action_Sound(snd_click, false);
    frame.Line(2);
    BrightAdjust(self, other, ParPressValue, 0);
}

void quill_Object_btn_start_Mouse_7(CInstance* self, CInstance* other) {
    UnitFrame frame("quill_Object_btn_start_Mouse_7", 1);
    // Start leads to the explanation room; the ok button then goes on to the first level.
    GoTo(self, other, StartValue, frame, rm_explain);
}

void quill_Object_btn_quit_Mouse_7(CInstance* self, CInstance* other) {
    UnitFrame frame("quill_Object_btn_quit_Mouse_7", 1);
    Event_Inherited(self, other);
    frame.Line(2);
    // Sounds are stopped before the game is told to end.
    CallDiscard(self, other, QuitValue, f_audio_stop_all);
    frame.Line(3);
    Action_EndGame();
}

void quill_Object_btn_back_Mouse_7(CInstance* self, CInstance* other) {
    UnitFrame frame("quill_Object_btn_back_Mouse_7", 1);
    Event_Inherited(self, other);
    frame.Line(2);
    // Takes no target: it goes to the room before this one in the game's room order, not to the
    // one last visited.
    CallDiscard(self, other, BackValue, f_action_previous_room);
}

void quill_Object_btn_options_Mouse_7(CInstance* self, CInstance* other) {
    UnitFrame frame("quill_Object_btn_options_Mouse_7", 1);
    GoTo(self, other, OptionsValue, frame, rm_options);
}

void quill_Object_btn_menu_Mouse_7(CInstance* self, CInstance* other) {
    UnitFrame frame("quill_Object_btn_menu_Mouse_7", 1);
    GoTo(self, other, MenuValue, frame, rm_menu);
}

void quill_Object_btn_nextlevel_Mouse_7(CInstance* self, CInstance* other) {
    UnitFrame frame("quill_Object_btn_nextlevel_Mouse_7", 1);
    Event_Inherited(self, other);
    frame.Line(2);
    // A direct runtime call with no result value, which is why this button has no static value
    // above.
    Action_NextRoom();
}

void quill_Object_btn_levelselect_Mouse_7(CInstance* self, CInstance* other) {
    UnitFrame frame("quill_Object_btn_levelselect_Mouse_7", 1);
    GoTo(self, other, LevelSelectValue, frame, rm_levelselect);
}

void quill_Object_btn_ok_Mouse_7(CInstance* self, CInstance* other) {
    UnitFrame frame("quill_Object_btn_ok_Mouse_7", 1);
    GoTo(self, other, OkValue, frame, rm_lev1);
}

void quill_Object_btn_restart_Create_0(CInstance* self, CInstance*) {
    UnitFrame frame("quill_Object_btn_restart_Create_0", 1);
    // Lower depths are drawn in front, so the button lies over instances at depth 0.
    SetVarReal(self, b_depth, -1);
}

void quill_Object_btn_restart_Mouse_7(CInstance* self, CInstance* other) {
    UnitFrame frame("quill_Object_btn_restart_Mouse_7", 1);
    Event_Inherited(self, other);
    frame.Line(2);
    // Enters the current room again, which restarts the level.
    CallDiscard(self, other, RestartValue, f_action_current_room);
}

void quill_Object_btn_help_Mouse_7(CInstance* self, CInstance* other) {
    UnitFrame frame("quill_Object_btn_help_Mouse_7", 1);
    Event_Inherited(self, other);
    frame.Line(2);
    // The sheet's own create event does the rest. Placed at 960, 540, its filled area runs from
    // 210 to 1710 across and from 140 to 940 down.
    Action_CreateObject(self, obj_cheatsheet, 960, 540);
}

void quill_Object_btn_close_Mouse_7(CInstance* self, CInstance* other) {
    UnitFrame frame("quill_Object_btn_close_Mouse_7", 1);
    Event_Inherited(self, other);
    frame.Line(2);
    // Undoes the deactivation made when the sheet was created.
    CallDiscard(self, other, CloseValue, f_instance_activate_all);
    frame.Line(3);
    // The body runs once per sheet, and not at all if there is none.
    With(self, other, obj_cheatsheet, [](CInstance* sheet, CInstance*) { Action_KillObject(sheet); });
    frame.Line(4);
    // The button goes last, because the calls above still run with it as self.
    Action_KillObject(self);
}

}  // namespace mincery
