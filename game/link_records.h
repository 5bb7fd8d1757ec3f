// game/link_records.h: the names the compiled units reach by id, in the order of the descriptor's link lists.
#pragma once

#include "core/compiled_code.h"

namespace mincery {

// Variable link records. A user variable's position is its slot (0 .. 11 globals, 12 .. 37 instance
// variables); the built-in variables follow.
enum VarLink : int {
    g_beef, g_carrot, g_chicken, g_chopped, g_fruit, g_lemon, g_level_completed, g_meat, g_potato,
    g_to_be_chopped, g_tomato, g_veg,
    v_a, v_alpha, v_base_height, v_base_width, v_bottomhalf, v_boxheight, v_boxwidth, v_c, v_font,
    v_font_size, v_height, v_increm, v_maxlength, v_n, v_padding, v_print, v_q, v_spd, v_text,
    v_text_height, v_text_length, v_text_width, v_time, v_tophalf, v_txt, v_width,
    b_image_xscale, b_image_yscale, b_room, b_x, b_y, b_id, b_depth, b_image_alpha, b_application_surface,
    b_view_wview, b_view_hview, b_view_wport, b_view_hport, b_image_index, b_image_speed, b_object_index,
    b_sprite_index, b_room_width, b_room_height, b_browser_width, b_browser_height,
    kVarLinkCount
};
static_assert(kVarLinkCount == 59);
constexpr int kUserVariableCount = b_image_xscale;  // 38
constexpr int kGlobalVariableCount = v_a;           // 12

enum FnLink : int {
    f_room_get_name, f_string_length, f_font_get_size, f_string_width_ext, f_string_height_ext, f_sound_volume,
    f_window_set_size, f_window_center, f_surface_resize, f_window_get_width, f_window_get_height,
    f_display_get_width, f_display_get_height, f_floor, f_object_get_name, f_room_goto, f_action_another_room,
    f_audio_stop_all, f_action_previous_room, f_action_current_room, f_instance_activate_all,
    f_texture_set_interpolation, f_string_copy, f_draw_text_ext, f_instance_deactivate_all, f_audio_group_load,
    f_audio_is_playing, f_audio_stop_sound, f_audio_play_sound, f_variable_global_exists,
    kFnLinkCount
};
static_assert(kFnLinkCount == 30);

extern LinkRecord VariableLinks[kVarLinkCount];
extern LinkRecord FunctionLinks[kFnLinkCount];
// Null-terminated lists of pointers to the records above, as the descriptor hands them over.
extern LinkRecord* VariableLinkList[kVarLinkCount + 1];
extern LinkRecord* FunctionLinkList[kFnLinkCount + 1];
void LinkRecords_FillLists();

}  // namespace mincery
