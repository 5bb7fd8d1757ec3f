// game/units/obj_cheatsheet.cpp: the in-level cheat sheet and the guide picture, both framed pictures.
#include <cstdio>
#include <cstring>

#include "game/unit_support.h"
#include "game/units.h"
#include "graphics/draw_primitives.h"
#include "room/action_commands.h"
#include "room/instance_commands.h"
#include "room/sprite_draw_builtins.h"

namespace mincery {

namespace {

// Shows a framed help picture over a paused level, and a similar framed guide. Creating the sheet
// chooses its sprite from the room's name, deactivates all other instances and sets an alarm. The
// alarm then adds the close button, whose release event reactivates the level and removes the
// sheet.
UnitValue SheetCreateValue;

constexpr uint32_t kFrameFill = 0x8B6100;
constexpr uint32_t kFrameOutline = 0x684900;

// The number is taken out before the temporary is released on return.
double NumberOf(CInstance* self, VarLink variable) {
    Temp value;
    GetVar(self, variable, value);
    return ToNumber(value);
}

}  // namespace

void quill_Object_obj_cheatsheet_Create_0(CInstance* self, CInstance* other) {
    UnitFrame frame("quill_Object_obj_cheatsheet_Create_0", 1);
    Temp room, name;
    GetVar(self, b_room, room);
    Call(self, other, name, f_room_get_name, {room});
    // Stays in use when no name matches, as in rm_lev9 or a room whose name is not a string.
    int32_t sprite = spr_cheatsheet;
    for (int level = 1; level <= 8; ++level) {
        char label[24];
        std::snprintf(label, sizeof label, "rm_lev%d", level);
        if (std::strcmp(TextOf(name), label) == 0) {
            // Relies on the eight level sprites having consecutive indexes: rm_lev3 gives
            // spr_cheatsheetlev1 + 2. The whole name is compared, so rm_lev10 does not match
            // rm_lev1.
            sprite = spr_cheatsheetlev1 + (level - 1);
            break;
        }
    }
    SetVarReal(self, b_sprite_index, sprite);
    frame.Line(30);
    SetVarReal(self, b_depth, -1);
    frame.Line(31);
    // A true argument spares the calling instance, which has to stay active for its alarm and
    // drawing to run.
    Real notMe(1);
    CallDiscard(self, other, SheetCreateValue, f_instance_deactivate_all, {notMe});
    frame.Line(32);
    // Alarm 0 fires after one step, so the button is created after the deactivation and is not
    // caught by it.
    Action_SetAlarm(self, 1, 0);
}

void quill_Object_obj_cheatsheet_Alarm_0(CInstance* self, CInstance*) {
    UnitFrame frame("quill_Object_obj_cheatsheet_Alarm_0", 1);
    const double x = NumberOf(self, b_x), y = NumberOf(self, b_y);
    // The top right corner of the filled area: a sheet at 960, 540 puts the button at 1710, 140.
    StoreId(Local(self, v_c), Instance_CreateAt(float(x + 750), float(y - 400), btn_close));
    frame.Line(2);
    // Just in front of the sheet, which has depth -1.
    Real depth(-1.1);
    SetOn(Local(self, v_c), b_depth, depth);
    frame.Line(3);
    MulOn(Local(self, v_c), b_image_xscale, 0.2);
    MulOn(Local(self, v_c), b_image_yscale, 0.2);
}

void quill_Object_obj_cheatsheet_Draw_0(CInstance* self, CInstance*) {
    UnitFrame frame("quill_Object_obj_cheatsheet_Draw_0", 1);
    const float x = float(NumberOf(self, b_x)), y = float(NumberOf(self, b_y));
    // The fill comes first, then an outline 10 units further out, then the sprite on top.
    GR_Draw_SetColour(kFrameFill);
    GR_Draw_Rectangle(x - 750, y - 400, x + 750, y + 400, false);
    frame.Line(3);
    GR_Draw_SetColour(kFrameOutline);
    GR_Draw_Rectangle(x - 760, y - 410, x + 760, y + 410, true);
    frame.Line(5);
    GR_Draw_Self(self);
}

void quill_Object_obj_guide_Draw_0(CInstance* self, CInstance*) {
    UnitFrame frame("quill_Object_obj_guide_Draw_0", 1);
    const float x = float(NumberOf(self, b_x)), y = float(NumberOf(self, b_y));
    GR_Draw_SetColour(kFrameFill);
    // The guide is anchored at its top left corner, while the sheet extends to both sides of its
    // position.
    GR_Draw_Rectangle(x, y, x + 800, y + 250, false);
    frame.Line(3);
    GR_Draw_SetColour(kFrameOutline);
    GR_Draw_Rectangle(x - 10, y - 10, x + 810, y + 260, true);
    frame.Line(5);
    GR_Draw_Self(self);
}

}  // namespace mincery
