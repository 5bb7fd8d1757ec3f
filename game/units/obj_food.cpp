// game/units/obj_food.cpp: the food items: hover and press feedback, their counters and the chop.
#include "game/unit_support.h"
#include "game/units.h"
#include "room/action_commands.h"
#include "world/event_dispatch.h"

namespace mincery {

namespace {

// Handles the food items from creation to the chop. Creating an item adds one to two global
// counters, one for its category and one for its own kind. Releasing the mouse on it runs the
// inherited feedback, hands the item to the halves script, takes both counters down again, runs
// the rules script and destroys the item. A table entry per food supplies the counters and half
// objects, so all six foods share the same two helpers.
UnitValue FoodLeaveValue, FoodEnterValue, FoodReleaseValue, FoodPressValue;

// What sets one food apart from another; the helpers below read everything specific to a food from
// here.
struct FoodKind {
    // Shared by two kinds: one beef and two chickens make g_meat 3, g_beef 1 and g_chicken 2.
    VarLink category;
    VarLink own;
    // Both halves are passed to the halves script as object indexes.
    Object tophalf;
    Object bottomhalf;
};

constexpr FoodKind kBeef{g_meat, g_beef, obj_tophalfbeef, obj_bottomhalfbeef};
constexpr FoodKind kChicken{g_meat, g_chicken, obj_tophalfchicken, obj_bottomhalfchicken};
constexpr FoodKind kTomato{g_fruit, g_tomato, obj_tophalftomato, obj_bottomhalftomato};
constexpr FoodKind kLemon{g_fruit, g_lemon, obj_tophalflemon, obj_bottomhalflemon};
constexpr FoodKind kPotato{g_veg, g_potato, obj_tophalfpotato, obj_bottomhalfpotato};
constexpr FoodKind kCarrot{g_veg, g_carrot, obj_tophalfcarrot, obj_bottomhalfcarrot};

// Chop takes away exactly what is added here, so a counter changed in one has to be changed in the
// other.
void Count(CInstance* self, CInstance* other, const FoodKind& food, UnitFrame& frame) {
    Event_Inherited(self, other);
    frame.Line(2);
    Increment(Global(food.category));
    frame.Line(3);
    Increment(Global(food.own));
}

void Chop(CInstance* self, CInstance* other, const FoodKind& food, UnitValue& scratch, UnitFrame& frame) {
    // Comes first so that the inherited release has finished before the counters and rules are
    // dealt with.
    Event_Inherited(self, other);
    frame.Line(2);
    {
        Real top(food.tophalf), bottom(food.bottomhalf);
        Temp id;
        // The item's own id goes along as the third argument, while the instance still exists.
        GetVar(self, b_id, id);
        CallScript(quill_Script_scr_movehalves, self, other, scratch, {top, bottom, id});
    }
    frame.Line(3);
    Decrement(Global(food.category), 1.0);
    frame.Line(4);
    Decrement(Global(food.own), 1.0);
    frame.Line(5);
    // Called after both counters have been lowered, so the rules no longer count this item. Moving
    // it above the decrements would show them one too many.
    CallScript(quill_Script_scr_rules, self, other, scratch);
    frame.Line(6);
    Temp id;
    GetVar(self, b_id, id);
    // Destruction comes last because the scripts above run with this item as self.
    DestroyTarget(self, other, id);
}

// The buttons have a helper of the same name; the unnamed namespaces keep the two apart at link
// time.
void BrightAdjust(CInstance* self, CInstance* other, UnitValue& scratch, double frameNumber) {
    Real value(frameNumber);
    CallScript(quill_Script_scr_brightadjust, self, other, scratch, {value});
}

}  // namespace

void quill_Object_obj_food_Step_0(CInstance* self, CInstance*) {
    UnitFrame frame("quill_Object_obj_food_Step_0", 1);
    // Holds the frame chosen by the mouse events, as the buttons' step event does.
    SetVarReal(self, b_image_speed, 0);
}

void quill_Object_obj_food_Mouse_11(CInstance* self, CInstance* other) {
    UnitFrame frame("quill_Object_obj_food_Mouse_11", 1);
    BrightAdjust(self, other, FoodLeaveValue, 1);
}

void quill_Object_obj_food_Mouse_10(CInstance* self, CInstance* other) {
    UnitFrame frame("quill_Object_obj_food_Mouse_10", 1);
    Action_Sound(snd_mover, false);
    frame.Line(2);
    BrightAdjust(self, other, FoodEnterValue, 2);
}

void quill_Object_obj_food_Mouse_7(CInstance* self, CInstance* other) {
    UnitFrame frame("quill_Object_obj_food_Mouse_7", 1);
    BrightAdjust(self, other, FoodReleaseValue, 1);
    frame.Line(2);
    // Counts one chop per release. The chop sign subtracts this global from the required number to
    // choose its digit.
    Increment(Global(g_chopped));
}

void quill_Object_obj_food_Mouse_4(CInstance* self, CInstance* other) {
    UnitFrame frame("quill_Object_obj_food_Mouse_4", 1);
    // The chop is heard on the press, but the counters change only on release.
    Action_Sound(snd_chop, false);
    frame.Line(2);
    BrightAdjust(self, other, FoodPressValue, 0);
}

// For beef this makes beefChopValue and the create and release units with their trace names. The
// first parameter has to be the object's name after obj_, since it is pasted into the unit names
// that game/units.h declares.
#define MINCERY_FOOD_UNITS(food, kind)                                          \
    namespace {                                                                 \
    UnitValue food##ChopValue;                                                  \
    }                                                                           \
    void quill_Object_obj_##food##_Create_0(CInstance* self, CInstance* other) { \
        UnitFrame frame("quill_Object_obj_" #food "_Create_0", 1);              \
        Count(self, other, kind, frame);                                        \
    }                                                                           \
    void quill_Object_obj_##food##_Mouse_7(CInstance* self, CInstance* other) { \
        UnitFrame frame("quill_Object_obj_" #food "_Mouse_7", 1);               \
        Chop(self, other, kind, food##ChopValue, frame);                        \
    }

// One line per food; a new one also needs its two rows in the unit list and a FoodKind entry.
MINCERY_FOOD_UNITS(beef, kBeef)
MINCERY_FOOD_UNITS(chicken, kChicken)
MINCERY_FOOD_UNITS(tomato, kTomato)
MINCERY_FOOD_UNITS(lemon, kLemon)
MINCERY_FOOD_UNITS(potato, kPotato)
MINCERY_FOOD_UNITS(carrot, kCarrot)
#undef MINCERY_FOOD_UNITS

}  // namespace mincery
