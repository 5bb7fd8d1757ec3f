// game/units/scripts_rules.cpp: the dish counters' reset, the rule check and the record of completed levels.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/value_arith.h"
#include "game/unit_support.h"
#include "game/units.h"
#include "room/instance_commands.h"

namespace mincery {

namespace {

// Judges a finished dish. scr_zero resets the counters at the start, other code counts the
// ingredients and chops, and scr_rules acts once the chops made equal the chops required. It then
// tests the rules one after another: the first broken one shows its message with a restart button
// and ends the check. A dish that passes them has its level recorded by scr_levelcompletecheck and
// gets a message and a button to go on.
UnitValue RulesValue;
UnitValue ZeroValue;
UnitValue LevelCompleteValue;
UnitValue ObjZeroCreateValue;

// A broken rule: its message, then a restart button under it.
void Fail(CInstance* self, CInstance* other, const char* message, double x, float buttonX) {
    // Message and button are made in the caller's context: the text box goes into its txt
    // variable, the button into its q variable. Only the button's x varies, to suit the message.
    Text text(message);
    Real speed(3), textX(x), textY(300);
    CallScript(quill_Script_scr_text, self, other, RulesValue, {text, speed, textX, textY});
    StoreId(Local(self, v_q), Instance_CreateAt(buttonX, 800, btn_restart));
    MulOn(Local(self, v_q), b_image_xscale, 0.2);
    MulOn(Local(self, v_q), b_image_yscale, 0.2);
}

// Rule 8: chicken wants at least two carrots per tomato.
constexpr char kChickenRule[] = "In a dish with chicken, there must be at least 2 carrots for each tomato.";

}  // namespace

RValue* quill_Script_scr_rules(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
    UnitFrame frame("quill_Script_scr_rules", 1);
    Script_Begin(result);
    // Until the chop count matches exactly, the script changes nothing, so it can be called while
    // the player is still chopping.
    if (Compare(Global(g_chopped), Global(g_to_be_chopped)) != 0) return result;
    frame.Line(3);
    // The old food and the level's text must go before a result is shown; done later, this would
    // also remove the new message, which is an obj_text as well.
    DestroyObject(self, other, obj_food);
    DestroyObject(self, other, obj_text);

    RValue* meat = Global(g_meat);
    RValue* veg = Global(g_veg);
    RValue* fruit = Global(g_fruit);
    RValue* beef = Global(g_beef);
    RValue* chicken = Global(g_chicken);
    RValue* tomato = Global(g_tomato);
    RValue* lemon = Global(g_lemon);
    RValue* potato = Global(g_potato);
    RValue* carrot = Global(g_carrot);

    frame.Line(6);
    // The rules hold in every level, not just in the one that announces them. Their order decides
    // which message appears when several are broken.
    if (!Equals(meat, 1)) {
        Fail(self, other, "Each dish must have exactly 1 meat.", 600, 960);
        return result;
    }
    frame.Line(13);
    if (Equals(veg, 3)) {
        Fail(self, other, "A dish must not have exactly 3 vegetables.", 500, 960);
        return result;
    }
    frame.Line(20);
    // Equal numbers break the rule too: 2 fruits with 2 vegetables fail, 2 with 3 pass. If either
    // count is 0 the comparison does not apply.
    if (Compare(fruit, veg) >= 0 && !Equals(fruit, 0) && !Equals(veg, 0)) {
        Fail(self, other, "A dish must always have more vegetables than fruits.", 450, 960);
        return result;
    }
    frame.Line(27);
    if (Greater(carrot, 5)) {
        Fail(self, other, "A dish must not have more than 5 carrots.", 700, 960);
        return result;
    }
    frame.Line(33);
    // The numbers matter only once there is a potato: 2 potatoes with 1 carrot fail, while carrots
    // without potatoes pass.
    if (Greater(potato, 0) && Compare(potato, carrot) != 0) {
        Fail(self, other, "If a dish contains potatoes, there must be an equal number of carrots.", 250, 960);
        return result;
    }
    frame.Line(39);
    // Tomatoes are optional, so 0 passes although it is even. For 2 or 4 the remainder is 0 and
    // the dish fails; for 3 it is 1. The tolerance is there because the counters are
    // floating-point values.
    if (Greater(tomato, 0) && std::fabs(std::fmod(ToNumber(tomato), 2.0)) <= Epsilon()) {
        Fail(self, other, "There must always be an odd number of tomatoes.", 850, 960);
        return result;
    }
    frame.Line(46);
    if (Greater(lemon, 0) && Greater(potato, 0)) {
        Fail(self, other, "Lemon cannot be paired with potato.", 850, 960);
        return result;
    }
    frame.Line(53);
    // With no carrots a single tomato is enough to break the rule, so this case needs no ratio.
    if (Greater(chicken, 0) && !Equals(tomato, 0) && Equals(carrot, 0)) {
        Fail(self, other, kChickenRule, 450, 800);
        return result;
    }
    frame.Line(60);
    // The test for tomatoes also keeps the division below from dividing by zero.
    if (Greater(chicken, 0) && !Equals(tomato, 0) && !Equals(carrot, 0)) {
        Temp perTomato;
        RValue_Div(perTomato, carrot, tomato);
        // 3 carrots for 2 tomatoes give 1.5 and fail; 4 for 2 give exactly 2 and pass.
        if (Less(perTomato, 2)) {
            Fail(self, other, kChickenRule, 450, 800);
            return result;
        }
    }
    frame.Line(67);
    // This takes all three together; beef with only one of the two others is allowed.
    if (Greater(beef, 0) && Greater(lemon, 0) && Greater(tomato, 0)) {
        Fail(self, other, "A dish with beef may have either tomato or lemon, not both.", 350, 960);
        return result;
    }

    frame.Line(74);
    // Reached only when no rule was broken, so a failed dish never touches the progress.
    CallScript(quill_Script_scr_levelcompletecheck, self, other, RulesValue);
    Temp room, name;
    GetVar(self, b_room, room);
    Call(self, other, name, f_room_get_name, {room});
    // There is no level after 15, so its room gets the winning text and the menu button instead of
    // the next-level button.
    const bool lastLevel = std::strcmp(TextOf(name), "rm_lev15") == 0;
    {
        Text text(lastLevel ? "You Win!" : "Congrats!");
        Real speed(3), textX(850), textY(540);
        CallScript(quill_Script_scr_text, self, other, RulesValue, {text, speed, textX, textY});
    }
    StoreId(Local(self, v_n), Instance_CreateAt(960, 896, lastLevel ? btn_menu : btn_nextlevel));
    // Unlike the restart button, whose scale is multiplied, this one has its scale set outright.
    Real scale(0.2);
    SetOn(Local(self, v_n), b_image_xscale, scale);
    SetOn(Local(self, v_n), b_image_yscale, scale);
    return result;
}

RValue* quill_Script_scr_zero(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
    UnitFrame frame("quill_Script_scr_zero", 1);
    Script_Begin(result);
    Real half(0.5);
    {
        Real sound(msc_menu);
        CallDiscard(self, other, ZeroValue, f_sound_volume, {sound, half});
    }
    frame.Line(2);
    {
        Real sound(msc_game);
        CallDiscard(self, other, ZeroValue, f_sound_volume, {sound, half});
    }
    frame.Line(3);
    // The chop count is cleared along with the ingredients. The required number of chops and the
    // completed level are left alone, since the rooms' creation code looks after them.
    for (VarLink counter : {g_meat, g_veg, g_fruit, g_beef, g_chicken, g_tomato, g_lemon, g_potato, g_carrot, g_chopped})
        RValue_AssignReal(Global(counter), 0.0);
    return result;
}

RValue* quill_Script_scr_levelcompletecheck(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
    UnitFrame frame("quill_Script_scr_levelcompletecheck", 1);
    Script_Begin(result);
    Temp room, name;
    GetVar(self, b_room, room);
    Call(self, other, name, f_room_get_name, {room});
    const char* text = TextOf(name);
    // Zero means that no level room has matched yet, and it also keeps the loop going.
    int first = 0;
    for (int level = 1; level <= 15 && first == 0; ++level) {
        char label[24];
        std::snprintf(label, sizeof label, "rm_lev%d", level);
        if (std::strcmp(text, label) == 0) first = level;
    }
    // In a room that is not a level there is nothing to record.
    if (first == 0) return result;
    // A case whose test fails falls through into the next level's case.
    for (int level = first; level <= 15; ++level) {
        frame.Line(2 + 3 * level);
        RValue* progress = Global(g_level_completed);
        if (Less(progress, level)) {
            RValue_AssignReal(progress, double(level));
            break;
        }
    }
    return result;
}

void quill_Object_obj_zero_Create_0(CInstance* self, CInstance* other) {
    UnitFrame frame("quill_Object_obj_zero_Create_0", 1);
    CallScript(quill_Script_scr_zero, self, other, ObjZeroCreateValue);
}

}  // namespace mincery
