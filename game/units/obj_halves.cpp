// game/units/obj_halves.cpp: the two halves of a chopped item, which drift apart and fade out.
#include "core/value_convert.h"
#include "game/unit_support.h"
#include "game/units.h"
#include "room/action_commands.h"
#include "room/instance_commands.h"

namespace mincery {

namespace {

// Cuts an item into two instances and runs their short life. scr_movehalves places both halves at
// the position of the instance in its third argument and shrinks them. Each half's Create event
// starts its motion and zeroes increm, and its Step event hands over to scr_halfanimtime, which
// fades it and finally destroys it. Create must run before the first Step, because increm is the
// only clock of the fade.
UnitValue TopStepValue, BottomStepValue;

// Multiplies the present scale instead of setting it, so it must run once for each half: a scale
// of 1 becomes 0.2, and a second call would make it 0.04.
void ScaleDown(RValue* half) {
    MulOn(half, b_image_xscale, 0.2);
    MulOn(half, b_image_yscale, 0.2);
}

void StartHalf(CInstance* self, const char* directions) {
    Action_Move(self, directions, 3.0f);
    RValue_AssignReal(Local(self, v_increm), 0.0);
}

}  // namespace

RValue* quill_Script_scr_movehalves(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
    UnitFrame frame("quill_Script_scr_movehalves", 1);
    Script_Begin(result);
    Temp x, y;
    GetOn(args[2], b_x, x);
    GetOn(args[2], b_y, y);
    StoreId(Local(self, v_tophalf), Instance_CreateAt(float(ToNumber(x)), float(ToNumber(y)), RValue_ToInt32(args[0])));
    frame.Line(2);
    StoreId(Local(self, v_bottomhalf),
            Instance_CreateAt(float(ToNumber(x)), float(ToNumber(y)), RValue_ToInt32(args[1])));
    frame.Line(3);
    // A smaller depth lies in front, so the bottom half at -1 covers the top half at 1 where they
    // overlap.
    Real above(1), below(-1);
    SetOn(Local(self, v_tophalf), b_depth, above);
    SetOn(Local(self, v_bottomhalf), b_depth, below);
    frame.Line(5);
    ScaleDown(Local(self, v_tophalf));
    ScaleDown(Local(self, v_bottomhalf));
    return result;
}

RValue* quill_Script_scr_halfanimtime(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
    UnitFrame frame("quill_Script_scr_halfanimtime", 1);
    Script_Begin(result);
    Temp id;
    GetVar(self, b_id, id);
    // The test comes before the fade: from an alpha of 1, ten steps of 0.1 bring the half to about
    // 0, and the eleventh step finds increm at 10 and destroys it.
    if (GreaterEq(Local(self, v_increm), 10)) {
        frame.Line(2);
        DestroyTarget(self, other, id);
        return result;
    }
    frame.Line(4);
    Temp alpha;
    GetOn(id, b_image_alpha, alpha);
    Decrement(alpha, 0.1);
    SetOn(id, b_image_alpha, alpha);
    frame.Line(5);
    Increment(Local(self, v_increm));
    return result;
}

void quill_Object_obj_tophalffood_Create_0(CInstance* self, CInstance*) {
    UnitFrame frame("quill_Object_obj_tophalffood_Create_0", 1);
    StartHalf(self, "000000010");
}

void quill_Object_obj_tophalffood_Step_0(CInstance* self, CInstance* other) {
    UnitFrame frame("quill_Object_obj_tophalffood_Step_0", 1);
    CallScript(quill_Script_scr_halfanimtime, self, other, TopStepValue);
}

void quill_Object_obj_bottomhalffood_Create_0(CInstance* self, CInstance*) {
    UnitFrame frame("quill_Object_obj_bottomhalffood_Create_0", 1);
    StartHalf(self, "010000000");
}

void quill_Object_obj_bottomhalffood_Step_0(CInstance* self, CInstance* other) {
    UnitFrame frame("quill_Object_obj_bottomhalffood_Step_0", 1);
    CallScript(quill_Script_scr_halfanimtime, self, other, BottomStepValue);
}

}  // namespace mincery
