// game/units/rooms.cpp: the rooms' creation code: the progress on the first menu visit, the unlocked icons, the level texts.
#include <cmath>

#include "game/unit_support.h"
#include "game/units.h"

namespace mincery {

namespace {

// Prepares rooms as they are entered. The menu makes sure the global progress exists, level select
// gives the next open level its own sprite, and the explain room shows the welcome text. Each
// level room goes through StartLevel, which shows the rule text by way of scr_text and sets how
// many chops the player must make. scr_rules later compares the chops made with that number.
UnitValue ExplainValue, LevelValue;

// One level's setup: its message, the x at which the text box starts, and the number of chops. The
// longer messages start further left so that they have room; the y is the same for all levels.
struct Level {
    const char* text;
    double x;
    double chops;
};

// The three spaces after the level number belong to the texts.
constexpr Level kLevels[15] = {
    {"Level 1   Each dish must have exactly 1 meat.", 480, 1},
    {"Level 2   A dish must not have exactly 3 vegetables.", 480, 2},
    {"Level 3   A dish must always have more vegetables than fruits.", 480, 2},
    {"Level 4   If a dish contains potatoes, there must be an equal number of carrots.", 136, 3},
    {"Level 5   Lemon cannot be paired with potato.", 480, 2},
    {"Level 6   A dish with beef may have either tomato or lemon, not both.", 224, 3},
    {"Level 7   A dish must not have more than 5 carrots.", 480, 3},
    {"Level 8   In a dish with chicken, there must be at least 2 carrots for each tomato.", 130, 2},
    {"Level 9   There must always be an odd number of tomatoes.", 480, 3},
    {"Level 10", 480, 3},
    {"Level 11", 480, 4},
    {"Level 12", 480, 6},
    {"Level 13", 480, 6},
    {"Level 14", 480, 6},
    {"Level 15", 480, 7},
};

constexpr char kWelcome[] =
    "Welcome to Mincery! The point of this game is to create a dish that follows certain rules established in "
    "each level. You must \"chop\" the ingredients that don't fit with the rules. The ingredients and their "
    "categories are shown below. You have a certain number of chops, all of which must be used, and not every "
    "level has just one solution. Let's get chopping!";

// The scratch value takes the script's result, which is not used. The speed of 3 is the number of
// characters typed per draw.
void ShowText(CInstance* self, CInstance* other, UnitValue& scratch, const char* message, double x, double y) {
    Text text(message);
    Real speed(3), textX(x), textY(y);
    CallScript(quill_Script_scr_text, self, other, scratch, {text, speed, textX, textY});
}

// The level must be 1 to 15, since it indexes the table without a check: level 4 reads entry 3 and
// asks for 3 chops. The caller's frame is passed in so that the line mark lands in the room's own
// unit.
void StartLevel(CInstance* self, CInstance* other, int level, UnitFrame& frame) {
    const Level& l = kLevels[level - 1];
    ShowText(self, other, LevelValue, l.text, l.x, 224);
    frame.Line(2);
    RValue_AssignReal(Global(g_to_be_chopped), l.chops);
}

}  // namespace

void quill_Room_rm_menu_Create(CInstance* self, CInstance* other) {
    UnitFrame frame("quill_Room_rm_menu_Create", 1);
    Text name("level_completed");
    Temp exists;
    Call(self, other, exists, f_variable_global_exists, {name});
    // Set only when it does not exist yet, so coming back to the menu keeps the progress made.
    if (!Truth(exists)) RValue_AssignReal(Global(g_level_completed), 0);
}

void quill_Room_rm_levelselect_Create(CInstance*, CInstance*) {
    UnitFrame frame("quill_Room_rm_levelselect_Create", 1);
    const double progress = std::trunc(ToNumber(Global(g_level_completed)));
    // Progress 0 opens nothing beyond level 1, and at 15 there is no next level.
    if (progress < 1 || progress > 14) return;
    const int k = int(progress);
    frame.Line(2 + 3 * k);
    // Adding k without subtracting 1 names the level after the last completed one: progress 4
    // gives level 5 its sprite. Icon objects and sprites must both be numbered consecutively.
    SetOnObject(obj_levelicon1 + k, b_sprite_index, spr_levelicon1 + k);
}

void quill_Room_rm_explain_Create(CInstance* self, CInstance* other) {
    UnitFrame frame("quill_Room_rm_explain_Create", 1);
    ShowText(self, other, ExplainValue, kWelcome, 16, 70);
}

// Stamps out one creation function per level, so that each room has its own symbol and its own
// unit name. The number must be a plain literal, because it is pasted into both.
#define MINCERY_LEVEL_UNIT(n)                                              \
    void quill_Room_rm_lev##n##_Create(CInstance* self, CInstance* other) { \
        UnitFrame frame("quill_Room_rm_lev" #n "_Create", 1);              \
        StartLevel(self, other, n, frame);                                 \
    }

MINCERY_LEVEL_UNIT(1)
MINCERY_LEVEL_UNIT(2)
MINCERY_LEVEL_UNIT(3)
MINCERY_LEVEL_UNIT(4)
MINCERY_LEVEL_UNIT(5)
MINCERY_LEVEL_UNIT(6)
MINCERY_LEVEL_UNIT(7)
MINCERY_LEVEL_UNIT(8)
MINCERY_LEVEL_UNIT(9)
MINCERY_LEVEL_UNIT(10)
MINCERY_LEVEL_UNIT(11)
MINCERY_LEVEL_UNIT(12)
MINCERY_LEVEL_UNIT(13)
MINCERY_LEVEL_UNIT(14)
MINCERY_LEVEL_UNIT(15)
#undef MINCERY_LEVEL_UNIT

}  // namespace mincery
