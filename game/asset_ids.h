// game/asset_ids.h: the puzzle's resource indices. The game data lists its resources in exactly this
// order (the packer's manifest and a test check it), and the compiled units use these numbers.
#pragma once

#include <cstdint>

namespace mincery {

enum Sprite : int32_t {
    spr_beef, spr_chicken, spr_tomato, spr_lemon, spr_potato, spr_carrot,
    spr_tophalfbeef, spr_bottomhalfbeef, spr_tophalfchicken, spr_bottomhalfchicken,
    spr_tophalftomato, spr_bottomhalftomato, spr_tophalflemon, spr_bottomhalflemon,
    spr_tophalfpotato, spr_bottomhalfpotato, spr_tophalfcarrot, spr_bottomhalfcarrot,
    spr_chop, spr_chop1, spr_chop2, spr_chop3, spr_chop4, spr_chop5, spr_chop6, spr_chop7,
    spr_exclamation,
    spr_start, spr_quit, spr_back, spr_options, spr_menu, spr_nextlevel, spr_levelselect, spr_ok,
    spr_restart, spr_help, spr_xbutton, spr_basicbutton,
    spr_cheatsheet, spr_cheatsheetlev1, spr_cheatsheetlev2, spr_cheatsheetlev3, spr_cheatsheetlev4,
    spr_cheatsheetlev5, spr_cheatsheetlev6, spr_cheatsheetlev7, spr_cheatsheetlev8,
    spr_guide,
    spr_levelicon1, spr_levelicon2, spr_levelicon3, spr_levelicon4, spr_levelicon5,
    spr_levelicon6, spr_levelicon7, spr_levelicon8, spr_levelicon9, spr_levelicon10,
    spr_levelicon11, spr_levelicon12, spr_levelicon13, spr_levelicon14, spr_levelicon15,
    kSpriteCount
};
static_assert(kSpriteCount == 64);

// Objects in the order of the compiled entry table's events; parents come before their children.
enum Object : int32_t {
    obj_levelicon,
    obj_levelicon1, obj_levelicon2, obj_levelicon3, obj_levelicon4, obj_levelicon5,
    obj_levelicon6, obj_levelicon7, obj_levelicon8, obj_levelicon9, obj_levelicon10,
    obj_levelicon11, obj_levelicon12, obj_levelicon13, obj_levelicon14, obj_levelicon15,
    btn_par, btn_start, btn_quit, btn_back, btn_options, btn_menu, btn_nextlevel, btn_levelselect,
    btn_ok, btn_restart, btn_help, btn_close, btn_basic,
    obj_food, obj_beef, obj_chicken, obj_tomato, obj_lemon, obj_potato, obj_carrot,
    obj_tophalffood, obj_bottomhalffood,
    obj_tophalfbeef, obj_bottomhalfbeef, obj_tophalfchicken, obj_bottomhalfchicken,
    obj_tophalftomato, obj_bottomhalftomato, obj_tophalflemon, obj_bottomhalflemon,
    obj_tophalfpotato, obj_bottomhalfpotato, obj_tophalfcarrot, obj_bottomhalfcarrot,
    obj_chop, obj_chop1, obj_chop2, obj_chop3, obj_chop4, obj_chop5, obj_chop6, obj_chop7,
    obj_exclamation,
    obj_zero, obj_text, obj_cheatsheet, obj_aspect, obj_guide, obj_music,
    kObjectCount
};
static_assert(kObjectCount == 65);

// Room order is the order "next room" follows.
enum Room : int32_t {
    rm_menu, rm_levelselect, rm_options, rm_explain,
    rm_lev1, rm_lev2, rm_lev3, rm_lev4, rm_lev5, rm_lev6, rm_lev7, rm_lev8,
    rm_lev9, rm_lev10, rm_lev11, rm_lev12, rm_lev13, rm_lev14, rm_lev15,
    kRoomCount
};
static_assert(kRoomCount == 19);

enum Background : int32_t { bck_menu, bck_standard, bck_credits, kBackgroundCount };

enum Font : int32_t { fnt_box, kFontCount };

enum Sound : int32_t { snd_click, snd_mover, snd_chop, msc_menu, msc_game, kSoundCount };

// Scripts in code-index order: script N is compiled entry N.
enum Script : int32_t {
    scr_rules, scr_text, scr_zero, scr_chopcheck, scr_movehalves, scr_halfanimtime, scr_scalecanvas,
    scr_brightadjust, scr_levelcompletecheck,
    kScriptCount
};

}  // namespace mincery
