// game/units/obj_chop.cpp: the chop counter beside the chop sign and the digits it shows.
#include "core/value_arith.h"
#include "game/unit_support.h"
#include "game/units.h"
#include "room/instance_commands.h"
#include "room/sprite_draw_builtins.h"

namespace mincery {

namespace {

// Shows how many chops are left as a digit beside the sign. Each step the sign's event runs the
// check script, which subtracts the chops made from the chops required, removes the digit one
// higher and makes sure the right one exists. At zero the sign, the last digit and the exclamation
// objects are destroyed.
UnitValue ChopStepValue;

// Relies on obj_chop1 to obj_chop7 having consecutive indexes: Digit(3) is obj_chop1 + 2.
Object Digit(int k) { return Object(obj_chop1 + (k - 1)); }

// One digit instance per count: the check runs every step, and a digit made each step would pile up
// unseen under the first.
void ShowDigit(CInstance* self, CInstance* other, int k) {
    if (Instance_ExistsByCount(self, other, Digit(k)) > 0) return;
    Temp x, y;
    GetVar(self, b_x, x);
    GetVar(self, b_y, y);
    // The new id is kept in v_a so that the scale can be set on the digit and not on the sign.
    StoreId(Local(self, v_a), Instance_CreateAt(float(ToNumber(x) + 250.0), float(ToNumber(y)), Digit(k)));
    Real scale(0.2);
    SetOn(Local(self, v_a), b_image_xscale, scale);
    SetOn(Local(self, v_a), b_image_yscale, scale);
}

void RemoveDigit(CInstance* self, CInstance* other, int k) {
    // The target is an object index, so every instance of that digit goes.
    if (Instance_ExistsByCount(self, other, Digit(k)) > 0) DestroyObject(self, other, Digit(k));
}

void DrawDigit(CInstance* self, CInstance* other, UnitValue& scratch, UnitFrame& frame) {
    Real off(0), on(1);
    // Interpolation is off only while the digit is drawn and is switched back on for whatever is
    // drawn next.
    CallDiscard(self, other, scratch, f_texture_set_interpolation, {off});
    frame.Line(2);
    GR_Draw_Self(self);
    frame.Line(3);
    CallDiscard(self, other, scratch, f_texture_set_interpolation, {on});
}

}  // namespace

RValue* quill_Script_scr_chopcheck(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
    UnitFrame frame("quill_Script_scr_chopcheck", 1);
    Script_Begin(result);
    Temp left;
    // With 5 required and 2 chopped, left is 3: digit 4 is removed and digit 3 shown. Values above
    // 7, below 0 or between whole numbers match no case and change nothing.
    RValue_Sub(left, Global(g_to_be_chopped), Global(g_chopped));
    if (!IsNumeric(left)) return result;
    frame.Line(2);
    if (Equals(left, 7)) {
        ShowDigit(self, other, 7);
        return result;
    }
    for (int k = 6; k >= 1; --k) {
        if (Equals(left, k)) {
            frame.Line(2 + 5 * (7 - k));
            // Only the digit directly above is removed, so the display depends on the count
            // falling by one between checks.
            RemoveDigit(self, other, k + 1);
            ShowDigit(self, other, k);
            return result;
        }
    }
    if (Equals(left, 0)) {
        frame.Line(40);
        RemoveDigit(self, other, 1);
        Temp id;
        // The sign destroys itself by id, so other instances of its object are not touched.
        GetVar(self, b_id, id);
        DestroyTarget(self, other, id);
        DestroyObject(self, other, obj_exclamation);
    }
    return result;
}

void quill_Object_obj_chop_Step_0(CInstance* self, CInstance* other) {
    UnitFrame frame("quill_Object_obj_chop_Step_0", 1);
    CallScript(quill_Script_scr_chopcheck, self, other, ChopStepValue);
}

// For k = 3 this makes Digit3Value, the unit quill_Object_obj_chop3_Draw_0 and the same name as
// trace text. Each digit has its own static value.
#define MINCERY_DIGIT_UNIT(k)                                                 \
    namespace {                                                               \
    UnitValue Digit##k##Value;                                                \
    }                                                                         \
    void quill_Object_obj_chop##k##_Draw_0(CInstance* self, CInstance* other) { \
        UnitFrame frame("quill_Object_obj_chop" #k "_Draw_0", 1);             \
        DrawDigit(self, other, Digit##k##Value, frame);                       \
    }

MINCERY_DIGIT_UNIT(1)
MINCERY_DIGIT_UNIT(2)
MINCERY_DIGIT_UNIT(3)
MINCERY_DIGIT_UNIT(4)
MINCERY_DIGIT_UNIT(5)
MINCERY_DIGIT_UNIT(6)
MINCERY_DIGIT_UNIT(7)
#undef MINCERY_DIGIT_UNIT

}  // namespace mincery
