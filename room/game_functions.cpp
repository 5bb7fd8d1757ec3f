// room/game_functions.cpp: the game family's table: motion, planning, collision, instance, position, room and game built-ins in their binding order.
#include <iterator>

#include "core/builtin_registry.h"
#include "graphics/projection.h"
#include "library/math_family.h"
#include "room/game_functions.h"
#include "room/game_save.h"
#include "world/instance_path.h"

namespace {

// Rows whose routines arrive with their own modules keep their ids meanwhile; until then a call
// does nothing and leaves the result as it was.
// TODO: the motion built-ins, with the motion module.
void Motion_Pending(RValue*, CInstance*, CInstance*, int, RValue*) {}
// TODO: the planning built-ins, with the motion-planning module.
void MotionPlanning_Pending(RValue*, CInstance*, CInstance*, int, RValue*) {}
// TODO: the collision and instance queries, with the query module.
void CollisionQuery_Pending(RValue*, CInstance*, CInstance*, int, RValue*) {}

constexpr BuiltinRow kGameFunctions[] = {
    {"move_random", Motion_Pending, 2, 0, When::Always},
    {"place_free", Motion_Pending, 2, 0, When::Always},
    {"place_empty", Motion_Pending, 2, 0, When::Always},
    {"place_meeting", Motion_Pending, 3, 0, When::Always},
    {"place_snapped", Motion_Pending, 2, 0, When::Always},
    {"move_snap", Motion_Pending, 2, 0, When::Always},
    {"move_towards_point", Motion_Pending, 3, 0, When::Always},
    {"move_contact", Motion_Pending, 1, 0, When::Always},
    {"move_contact_solid", Motion_Pending, 2, 0, When::Always},
    {"move_contact_all", Motion_Pending, 2, 0, When::Always},
    {"move_outside_solid", Motion_Pending, 2, 0, When::Always},
    {"move_outside_all", Motion_Pending, 2, 0, When::Always},
    {"move_bounce", Motion_Pending, 1, 0, When::Always},
    {"move_bounce_solid", Motion_Pending, 1, 0, When::Always},
    {"move_bounce_all", Motion_Pending, 1, 0, When::Always},
    {"move_wrap", Motion_Pending, 3, 0, When::Always},
    {"motion_set", Motion_Pending, 2, 0, When::Always},
    {"motion_add", Motion_Pending, 2, 0, When::Always},
    {"distance_to_point", Motion_Pending, 2, 0, When::Always},
    {"distance_to_object", Motion_Pending, 1, 0, When::Always},
    {"path_start", F_PathStart, 4, 0, When::Always},
    {"path_end", F_PathEnd, 0, 0, When::Always},
    {"mp_linear_step", MotionPlanning_Pending, 4, 0, When::Always},
    {"mp_linear_path", MotionPlanning_Pending, 5, 1, When::Always},
    {"mp_linear_step_object", MotionPlanning_Pending, 4, 0, When::Always},
    {"mp_linear_path_object", MotionPlanning_Pending, 5, 1, When::Always},
    {"mp_potential_settings", MotionPlanning_Pending, 4, 0, When::Always},
    {"mp_potential_step", MotionPlanning_Pending, 4, 0, When::Always},
    {"mp_potential_path", MotionPlanning_Pending, 6, 1, When::Always},
    {"mp_potential_step_object", MotionPlanning_Pending, 4, 0, When::Always},
    {"mp_potential_path_object", MotionPlanning_Pending, 6, 1, When::Always},
    {"mp_grid_create", MotionPlanning_Pending, 6, 1, When::Always},
    {"mp_grid_destroy", MotionPlanning_Pending, 1, 1, When::Always},
    {"mp_grid_clear_all", MotionPlanning_Pending, 1, 1, When::Always},
    {"mp_grid_clear_cell", MotionPlanning_Pending, 3, 1, When::Always},
    {"mp_grid_clear_rectangle", MotionPlanning_Pending, 5, 1, When::Always},
    {"mp_grid_add_cell", MotionPlanning_Pending, 3, 1, When::Always},
    {"mp_grid_get_cell", MotionPlanning_Pending, 3, 1, When::Always},
    {"mp_grid_add_rectangle", MotionPlanning_Pending, 5, 1, When::Always},
    {"mp_grid_add_instances", MotionPlanning_Pending, 3, 1, When::Always},
    {"mp_grid_path", MotionPlanning_Pending, 7, 1, When::Always},
    {"mp_grid_draw", MotionPlanning_Pending, 1, 1, When::Always},
    {"mp_grid_to_ds_grid", MotionPlanning_Pending, 2, 1, When::Always},
    {"collision_point", CollisionQuery_Pending, 5, 0, When::Always},
    {"collision_point_list", CollisionQuery_Pending, 7, 0, When::Always},
    {"collision_rectangle", CollisionQuery_Pending, 7, 0, When::Always},
    {"collision_rectangle_list", CollisionQuery_Pending, 9, 0, When::Always},
    {"collision_circle", CollisionQuery_Pending, 6, 0, When::Always},
    {"collision_circle_list", CollisionQuery_Pending, 8, 0, When::Always},
    {"collision_ellipse", CollisionQuery_Pending, 7, 0, When::Always},
    {"collision_ellipse_list", CollisionQuery_Pending, 9, 0, When::Always},
    {"collision_line", CollisionQuery_Pending, 7, 0, When::Always},
    {"collision_line_list", CollisionQuery_Pending, 9, 0, When::Always},
    {"instance_find", CollisionQuery_Pending, 2, 0, When::Always},
    {"instance_exists", F_InstanceExists, 1, 0, When::Always},
    {"instance_number", F_InstanceNumber, 1, 0, When::Always},
    {"instance_position", CollisionQuery_Pending, 3, 0, When::Always},
    {"instance_position_list", CollisionQuery_Pending, 5, 0, When::Always},
    {"instance_nearest", CollisionQuery_Pending, 3, 0, When::Always},
    {"instance_furthest", CollisionQuery_Pending, 3, 0, When::Always},
    {"instance_place", CollisionQuery_Pending, 3, 0, When::Always},
    {"instance_place_list", CollisionQuery_Pending, 5, 0, When::Always},
    {"instance_create", F_InstanceCreate, 3, 0, When::Always},
    {"instance_create_depth", F_InstanceCreateDepth, 4, 0, When::Always},
    {"instance_create_layer", F_InstanceCreateLayer, 4, 0, When::Always},
    {"instance_copy", F_InstanceCopy, 1, 0, When::Always},
    {"instance_change", F_InstanceChange, 2, 0, When::Always},
    {"instance_destroy", F_InstanceDestroy, -1, 0, When::Always},
    {"instance_sprite", F_InstanceSprite, 1, 0, When::Always},
    {"position_empty", CollisionQuery_Pending, 2, 0, When::Always},
    {"position_meeting", CollisionQuery_Pending, 3, 0, When::Always},
    {"position_destroy", F_PositionDestroy, 2, 0, When::Always},
    {"position_change", F_PositionChange, 4, 0, When::Always},
    {"instance_id_get", F_InstanceIdGet, 1, 0, When::Always},
    {"instance_deactivate_all", F_InstanceDeactivateAll, 1, 0, When::Always},
    {"instance_deactivate_object", F_InstanceDeactivateObject, 1, 0, When::Always},
    {"instance_deactivate_region", F_InstanceDeactivateRegion, 6, 0, When::Always},
    {"instance_activate_all", F_InstanceActivateAll, 0, 0, When::Always},
    {"instance_activate_object", F_InstanceActivateObject, 1, 0, When::Always},
    {"instance_activate_region", F_InstanceActivateRegion, 5, 0, When::Always},
    {"instance_deactivate_region_special", F_InstanceDeactivateRegionSpecial, 8, 0, When::Always},
    {"room_goto", F_RoomGoto, 1, 0, When::Always},
    {"room_goto_previous", F_RoomGotoPrevious, 0, 0, When::Always},
    {"room_goto_next", F_RoomGotoNext, 0, 0, When::Always},
    {"room_previous", F_RoomPrevious, 1, 0, When::Always},
    {"room_next", F_RoomNext, 1, 0, When::Always},
    {"room_restart", F_RoomRestart, 0, 0, When::Always},
    {"game_end", F_GameEnd, 0, 0, When::Always},
    {"game_restart", F_GameRestart, 0, 0, When::Always},
    {"game_load", F_GameLoad, 1, 0, When::Always},
    {"game_save", F_GameSave, 1, 0, When::Always},
    {"game_save_buffer", F_GameSaveBuffer, 1, 0, When::Always},
    {"game_load_buffer", F_GameLoadBuffer, 1, 0, When::Always},
    {"transition_define", F_TransitionDefine, 2, 1, When::Always},
    {"transition_exists", F_TransitionExists, 1, 1, When::Always},
    {"sleep", F_Sleep, 1, 0, When::Always},
    {"point_in_rectangle", F_PointInRectangle, 6, 1, When::Always},
    {"point_in_triangle", F_PointInTriangle, 8, 1, When::Always},
    {"point_in_circle", F_PointInCircle, 5, 1, When::Always},
    {"rectangle_in_rectangle", F_RectangleInRectangle, 8, 1, When::Always},
    {"rectangle_in_triangle", F_RectangleInTriangle, 10, 1, When::Always},
    {"rectangle_in_circle", F_RectangleInCircle, 7, 1, When::Always},
};
static_assert(std::size(kGameFunctions) == 102, "the game family holds 102 names");

}  // namespace

void RegisterGameFunctions() {
    for (const BuiltinRow& row : kGameFunctions) {
        // Layer-mode games create through the depth and layer forms only.
        if (LayerMode && row.routine == F_InstanceCreate) continue;
        Builtin_RegisterTable(&row, 1);
    }
}
