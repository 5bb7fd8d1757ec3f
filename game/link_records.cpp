// game/link_records.cpp: the link records with the ids they carry before the loader resolves them.
#include "game/link_records.h"

namespace mincery {

// User variables carry their slot, built-in variables -1 and functions 0 until the game data is read.
LinkRecord VariableLinks[kVarLinkCount] = {
    {"beef", 0}, {"carrot", 1}, {"chicken", 2}, {"chopped", 3}, {"fruit", 4}, {"lemon", 5},
    {"level_completed", 6}, {"meat", 7}, {"potato", 8}, {"to_be_chopped", 9}, {"tomato", 10}, {"veg", 11},
    {"a", 12}, {"alpha", 13}, {"base_height", 14}, {"base_width", 15}, {"bottomhalf", 16}, {"boxheight", 17},
    {"boxwidth", 18}, {"c", 19}, {"font", 20}, {"font_size", 21}, {"height", 22}, {"increm", 23},
    {"maxlength", 24}, {"n", 25}, {"padding", 26}, {"print", 27}, {"q", 28}, {"spd", 29}, {"text", 30},
    {"text_height", 31}, {"text_length", 32}, {"text_width", 33}, {"time", 34}, {"tophalf", 35}, {"txt", 36},
    {"width", 37},
    {"image_xscale", -1}, {"image_yscale", -1}, {"room", -1}, {"x", -1}, {"y", -1}, {"id", -1}, {"depth", -1},
    {"image_alpha", -1}, {"application_surface", -1}, {"view_wview", -1}, {"view_hview", -1},
    {"view_wport", -1}, {"view_hport", -1}, {"image_index", -1}, {"image_speed", -1}, {"object_index", -1},
    {"sprite_index", -1}, {"room_width", -1}, {"room_height", -1}, {"browser_width", -1},
    {"browser_height", -1},
};

// Call picks a record by its FnLink value, so the order here must match the enum in the header:
// f_floor is 13, and "floor" is the record at index 13. Inserting or moving a name in just one of
// the two places makes units call the wrong function without a compile error.
LinkRecord FunctionLinks[kFnLinkCount] = {
    {"room_get_name", 0}, {"string_length", 0}, {"font_get_size", 0}, {"string_width_ext", 0},
    {"string_height_ext", 0}, {"sound_volume", 0}, {"window_set_size", 0}, {"window_center", 0},
    {"surface_resize", 0}, {"window_get_width", 0}, {"window_get_height", 0}, {"display_get_width", 0},
    {"display_get_height", 0}, {"floor", 0}, {"object_get_name", 0}, {"room_goto", 0},
    {"action_another_room", 0}, {"audio_stop_all", 0}, {"action_previous_room", 0},
    {"action_current_room", 0}, {"instance_activate_all", 0}, {"texture_set_interpolation", 0},
    {"string_copy", 0}, {"draw_text_ext", 0}, {"instance_deactivate_all", 0}, {"audio_group_load", 0},
    {"audio_is_playing", 0}, {"audio_stop_sound", 0}, {"audio_play_sound", 0}, {"variable_global_exists", 0},
};

// One element longer than the record table. LinkRecords_FillLists never writes that last element,
// so the null from the empty initialiser stays there as the terminator.
LinkRecord* VariableLinkList[kVarLinkCount + 1] = {};
LinkRecord* FunctionLinkList[kFnLinkCount + 1] = {};

// CompiledCode_InitDescriptor runs this before it hands out the lists, which hold only nulls until
// then. The entries point at the records themselves, so an id written through a list is the one
// GetVar or Call later reads from the table. Running it again stores the same addresses.
void LinkRecords_FillLists() {
    for (int i = 0; i < kVarLinkCount; ++i) VariableLinkList[i] = &VariableLinks[i];
    for (int i = 0; i < kFnLinkCount; ++i) FunctionLinkList[i] = &FunctionLinks[i];
}

}  // namespace mincery
