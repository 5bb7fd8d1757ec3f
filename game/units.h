// game/units.h: every compiled unit once, in code-index order; the declarations and the entry table come from here.
#pragma once

#include "core/compiled_code.h"

// X(SCRIPT or EVENT, unit name). Position in the list is the code index the game data refers to.
#define MINCERY_UNITS(X)                          \
    X(SCRIPT, quill_Script_scr_rules)               \
    X(SCRIPT, quill_Script_scr_text)                \
    X(SCRIPT, quill_Script_scr_zero)                \
    X(SCRIPT, quill_Script_scr_chopcheck)           \
    X(SCRIPT, quill_Script_scr_movehalves)          \
    X(SCRIPT, quill_Script_scr_halfanimtime)        \
    X(SCRIPT, quill_Script_scr_scalecanvas)         \
    X(SCRIPT, quill_Script_scr_brightadjust)        \
    X(SCRIPT, quill_Script_scr_levelcompletecheck)  \
    X(EVENT, quill_Object_obj_levelicon_Create_0)   \
    X(EVENT, quill_Object_obj_levelicon_Step_0)     \
    X(EVENT, quill_Object_obj_levelicon_Mouse_11)   \
    X(EVENT, quill_Object_obj_levelicon_Mouse_10)   \
    X(EVENT, quill_Object_obj_levelicon_Mouse_7)    \
    X(EVENT, quill_Object_obj_levelicon_Mouse_4)    \
    X(EVENT, quill_Object_btn_par_Step_0)           \
    X(EVENT, quill_Object_btn_par_Mouse_11)         \
    X(EVENT, quill_Object_btn_par_Mouse_10)         \
    X(EVENT, quill_Object_btn_par_Mouse_7)          \
    X(EVENT, quill_Object_btn_par_Mouse_4)          \
    X(EVENT, quill_Object_btn_start_Mouse_7)        \
    X(EVENT, quill_Object_btn_quit_Mouse_7)         \
    X(EVENT, quill_Object_btn_back_Mouse_7)         \
    X(EVENT, quill_Object_btn_options_Mouse_7)      \
    X(EVENT, quill_Object_btn_menu_Mouse_7)         \
    X(EVENT, quill_Object_btn_nextlevel_Mouse_7)    \
    X(EVENT, quill_Object_btn_levelselect_Mouse_7)  \
    X(EVENT, quill_Object_btn_ok_Mouse_7)           \
    X(EVENT, quill_Object_btn_restart_Create_0)     \
    X(EVENT, quill_Object_btn_restart_Mouse_7)      \
    X(EVENT, quill_Object_btn_help_Mouse_7)         \
    X(EVENT, quill_Object_btn_close_Mouse_7)        \
    X(EVENT, quill_Object_obj_food_Step_0)          \
    X(EVENT, quill_Object_obj_food_Mouse_11)        \
    X(EVENT, quill_Object_obj_food_Mouse_10)        \
    X(EVENT, quill_Object_obj_food_Mouse_7)         \
    X(EVENT, quill_Object_obj_food_Mouse_4)         \
    X(EVENT, quill_Object_obj_beef_Create_0)        \
    X(EVENT, quill_Object_obj_beef_Mouse_7)         \
    X(EVENT, quill_Object_obj_chicken_Create_0)     \
    X(EVENT, quill_Object_obj_chicken_Mouse_7)      \
    X(EVENT, quill_Object_obj_tomato_Create_0)      \
    X(EVENT, quill_Object_obj_tomato_Mouse_7)       \
    X(EVENT, quill_Object_obj_lemon_Create_0)       \
    X(EVENT, quill_Object_obj_lemon_Mouse_7)        \
    X(EVENT, quill_Object_obj_potato_Create_0)      \
    X(EVENT, quill_Object_obj_potato_Mouse_7)       \
    X(EVENT, quill_Object_obj_carrot_Create_0)      \
    X(EVENT, quill_Object_obj_carrot_Mouse_7)       \
    X(EVENT, quill_Object_obj_tophalffood_Create_0) \
    X(EVENT, quill_Object_obj_tophalffood_Step_0)   \
    X(EVENT, quill_Object_obj_bottomhalffood_Create_0) \
    X(EVENT, quill_Object_obj_bottomhalffood_Step_0)   \
    X(EVENT, quill_Object_obj_chop_Step_0)          \
    X(EVENT, quill_Object_obj_chop1_Draw_0)         \
    X(EVENT, quill_Object_obj_chop2_Draw_0)         \
    X(EVENT, quill_Object_obj_chop3_Draw_0)         \
    X(EVENT, quill_Object_obj_chop4_Draw_0)         \
    X(EVENT, quill_Object_obj_chop5_Draw_0)         \
    X(EVENT, quill_Object_obj_chop6_Draw_0)         \
    X(EVENT, quill_Object_obj_chop7_Draw_0)         \
    X(EVENT, quill_Object_obj_zero_Create_0)        \
    X(EVENT, quill_Object_obj_text_Create_0)        \
    X(EVENT, quill_Object_obj_text_Draw_0)          \
    X(EVENT, quill_Object_obj_cheatsheet_Create_0)  \
    X(EVENT, quill_Object_obj_cheatsheet_Alarm_0)   \
    X(EVENT, quill_Object_obj_cheatsheet_Draw_0)    \
    X(EVENT, quill_Object_obj_aspect_Create_0)      \
    X(EVENT, quill_Object_obj_aspect_Step_0)        \
    X(EVENT, quill_Object_obj_guide_Draw_0)         \
    X(EVENT, quill_Object_obj_music_Create_0)       \
    X(EVENT, quill_Object_obj_music_Other_4)        \
    X(EVENT, quill_Room_rm_menu_Create)             \
    X(EVENT, quill_Room_rm_levelselect_Create)      \
    X(EVENT, quill_Room_rm_explain_Create)          \
    X(EVENT, quill_Room_rm_lev1_Create)             \
    X(EVENT, quill_Room_rm_lev2_Create)             \
    X(EVENT, quill_Room_rm_lev3_Create)             \
    X(EVENT, quill_Room_rm_lev4_Create)             \
    X(EVENT, quill_Room_rm_lev5_Create)             \
    X(EVENT, quill_Room_rm_lev6_Create)             \
    X(EVENT, quill_Room_rm_lev7_Create)             \
    X(EVENT, quill_Room_rm_lev8_Create)             \
    X(EVENT, quill_Room_rm_lev9_Create)             \
    X(EVENT, quill_Room_rm_lev10_Create)            \
    X(EVENT, quill_Room_rm_lev11_Create)            \
    X(EVENT, quill_Room_rm_lev12_Create)            \
    X(EVENT, quill_Room_rm_lev13_Create)            \
    X(EVENT, quill_Room_rm_lev14_Create)            \
    X(EVENT, quill_Room_rm_lev15_Create)

// Turns the one unit list into a prototype for each script and event unit and fixes the size of
// the entry table. The list is an X-macro: whoever expands it supplies a two-argument macro, and
// each row hands over a kind and a name. Here the kind picks one of two signatures, so the rest of
// the program can call or take the address of a unit by name. A row's position is its code index,
// counted from 0: quill_Script_scr_rules is 0, quill_Script_scr_brightadjust is 7 and
// quill_Room_rm_lev15_Create is 89. Inserting, removing or swapping rows therefore shifts the
// indexes after them.
class CInstance;
// Only pointers to these types appear below, so forward declarations are enough. They stay outside
// the namespace because a declaration inside mincery would name a different type.
struct RValue;

namespace mincery {

// This signature has to stay the same as ScriptUnit in game/unit_support.h, or the script names
// could no longer be passed to CallScript. The scripts defined here that take arguments read them
// by fixed position without looking at argc, so a caller has to supply every one the script reads.
// For example, quill_Script_scr_scalecanvas reads args[0] to args[4] and needs all five.
#define MINCERY_DECLARE_SCRIPT(name) RValue* name(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
// An event has no argument list and returns nothing. It finds its input in the variables of self
// and in the globals, and leaves its effects there too.
#define MINCERY_DECLARE_EVENT(name) void name(CInstance* self, CInstance* other);
// Pastes the kind onto the prefix, so X(EVENT, quill_Object_obj_chop_Step_0) becomes
// MINCERY_DECLARE_EVENT(quill_Object_obj_chop_Step_0). A new kind in the list needs a helper macro
// with the matching suffix, otherwise the expansion does not compile.
#define MINCERY_DECLARE(kind, name) MINCERY_DECLARE_##kind(name)
// Expands to one prototype per row. The helpers are undefined straight after, while MINCERY_UNITS
// stays defined for other expansions such as the entry table.
MINCERY_UNITS(MINCERY_DECLARE)
#undef MINCERY_DECLARE
#undef MINCERY_DECLARE_EVENT
#undef MINCERY_DECLARE_SCRIPT

constexpr int kUnitCount = 90;
// The extern gives this const array external linkage, which a const at namespace scope would not
// have by itself. kUnitCount is written by hand and has to equal the number of rows: 9 scripts and
// 81 events make 90. In a definition of this size, a row too many fails to compile, but a row too
// few is accepted and leaves the last entry without a unit.
extern const CompiledEntry CompiledEntryTable[kUnitCount];

}  // namespace mincery
