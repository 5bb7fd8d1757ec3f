// room/game_functions.cpp: the game family's table: motion, planning, collision, instance, position, room and game built-ins in their binding order.
#include <iterator>

#include "core/builtin_registry.h"
#include "graphics/projection.h"
#include "library/math_family.h"
#include "room/game_functions.h"
#include "room/game_save.h"
#include "world/instance_path.h"

namespace {

// Binds the script names of the game family to the routines that carry them out and passes them to
// the built-in registry in table order. A row holds the script name, its routine, the number of
// arguments, a further number and the condition for binding it. The argument counts have to agree
// with the checks inside the routines: collision_point is listed with 5 and its routine returns
// early below 5, collision_rectangle_list is listed with 9 and returns early below 9. Two names
// may share a routine, as move_bounce and move_bounce_solid do.
constexpr BuiltinRow kGameFunctions[] = {
    {"move_random", F_MoveRandom, 2, 0, When::Always},
    {"place_free", F_PlaceFree, 2, 0, When::Always},
    {"place_empty", F_PlaceEmpty, 2, 0, When::Always},
    {"place_meeting", F_PlaceMeeting, 3, 0, When::Always},
    {"place_snapped", F_PlaceSnapped, 2, 0, When::Always},
    {"move_snap", F_MoveSnap, 2, 0, When::Always},
    {"move_towards_point", F_MoveTowardsPoint, 3, 0, When::Always},
    {"move_contact", F_MoveContact, 1, 0, When::Always},
    {"move_contact_solid", F_MoveContactSolid, 2, 0, When::Always},
    {"move_contact_all", F_MoveContactAll, 2, 0, When::Always},
    {"move_outside_solid", F_MoveOutsideSolid, 2, 0, When::Always},
    {"move_outside_all", F_MoveOutsideAll, 2, 0, When::Always},
    {"move_bounce", F_MoveBounceSolid, 1, 0, When::Always},
    {"move_bounce_solid", F_MoveBounceSolid, 1, 0, When::Always},
    {"move_bounce_all", F_MoveBounceAll, 1, 0, When::Always},
    {"move_wrap", F_MoveWrap, 3, 0, When::Always},
    {"motion_set", F_MotionSet, 2, 0, When::Always},
    {"motion_add", F_MotionAdd, 2, 0, When::Always},
    {"distance_to_point", F_DistanceToPoint, 2, 0, When::Always},
    {"distance_to_object", F_DistanceToObject, 1, 0, When::Always},
    {"path_start", F_PathStart, 4, 0, When::Always},
    {"path_end", F_PathEnd, 0, 0, When::Always},
    {"mp_linear_step", F_MpLinearStep, 4, 0, When::Always},
    {"mp_linear_path", F_MpLinearPath, 5, 1, When::Always},
    {"mp_linear_step_object", F_MpLinearStepObject, 4, 0, When::Always},
    {"mp_linear_path_object", F_MpLinearPathObject, 5, 1, When::Always},
    {"mp_potential_settings", F_MpPotentialSettings, 4, 0, When::Always},
    {"mp_potential_step", F_MpPotentialStep, 4, 0, When::Always},
    {"mp_potential_path", F_MpPotentialPath, 6, 1, When::Always},
    {"mp_potential_step_object", F_MpPotentialStepObject, 4, 0, When::Always},
    {"mp_potential_path_object", F_MpPotentialPathObject, 6, 1, When::Always},
    {"mp_grid_create", F_MpGridCreate, 6, 1, When::Always},
    {"mp_grid_destroy", F_MpGridDestroy, 1, 1, When::Always},
    {"mp_grid_clear_all", F_MpGridClearAll, 1, 1, When::Always},
    {"mp_grid_clear_cell", F_MpGridClearCell, 3, 1, When::Always},
    {"mp_grid_clear_rectangle", F_MpGridClearRectangle, 5, 1, When::Always},
    {"mp_grid_add_cell", F_MpGridAddCell, 3, 1, When::Always},
    {"mp_grid_get_cell", F_MpGridGetCell, 3, 1, When::Always},
    {"mp_grid_add_rectangle", F_MpGridAddRectangle, 5, 1, When::Always},
    {"mp_grid_add_instances", F_MpGridAddInstances, 3, 1, When::Always},
    {"mp_grid_path", F_MpGridPath, 7, 1, When::Always},
    {"mp_grid_draw", F_MpGridDraw, 1, 1, When::Always},
    {"mp_grid_to_ds_grid", F_MpGridToDsGrid, 2, 1, When::Always},
    {"collision_point", F_CollisionPoint, 5, 0, When::Always},
    {"collision_point_list", F_CollisionPointList, 7, 0, When::Always},
    {"collision_rectangle", F_CollisionRectangle, 7, 0, When::Always},
    {"collision_rectangle_list", F_CollisionRectangleList, 9, 0, When::Always},
    {"collision_circle", F_CollisionCircle, 6, 0, When::Always},
    {"collision_circle_list", F_CollisionCircleList, 8, 0, When::Always},
    {"collision_ellipse", F_CollisionEllipse, 7, 0, When::Always},
    {"collision_ellipse_list", F_CollisionEllipseList, 9, 0, When::Always},
    {"collision_line", F_CollisionLine, 7, 0, When::Always},
    {"collision_line_list", F_CollisionLineList, 9, 0, When::Always},
    {"instance_find", F_InstanceFind, 2, 0, When::Always},
    {"instance_exists", F_InstanceExists, 1, 0, When::Always},
    {"instance_number", F_InstanceNumber, 1, 0, When::Always},
    {"instance_position", F_InstancePosition, 3, 0, When::Always},
    {"instance_position_list", F_InstancePositionList, 5, 0, When::Always},
    {"instance_nearest", F_InstanceNearest, 3, 0, When::Always},
    {"instance_furthest", F_InstanceFurthest, 3, 0, When::Always},
    {"instance_place", F_InstancePlace, 3, 0, When::Always},
    {"instance_place_list", F_InstancePlaceList, 5, 0, When::Always},
    {"instance_create", F_InstanceCreate, 3, 0, When::Always},
    {"instance_create_depth", F_InstanceCreateDepth, 4, 0, When::Always},
    {"instance_create_layer", F_InstanceCreateLayer, 4, 0, When::Always},
    {"instance_copy", F_InstanceCopy, 1, 0, When::Always},
    {"instance_change", F_InstanceChange, 2, 0, When::Always},
    {"instance_destroy", F_InstanceDestroy, -1, 0, When::Always},
    {"instance_sprite", F_InstanceSprite, 1, 0, When::Always},
    {"position_empty", F_PositionEmpty, 2, 0, When::Always},
    {"position_meeting", F_PositionMeeting, 3, 0, When::Always},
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
// Stops the build when a row is lost or added by accident: one more row makes the size 103 and the
// check fails until the number and its message are changed too. It counts rows and nothing else,
// so a repeated name, a wrong routine or a wrong argument count passes unnoticed, and so does one
// row dropped while another is added. Compare the names themselves when the table is edited.
static_assert(std::size(kGameFunctions) == 102, "the game family holds 102 names");

}  // namespace

// LayerMode is read while the rows are being registered, so it must have its final value before
// this call; changing it later neither adds nor removes a name here. Without layer mode all 102
// rows are passed on, and with it 101, since instance_create is the one row bound to
// F_InstanceCreate. The test looks at the routine and not at the name, so a second name bound to
// that routine would be left out as well.
void RegisterGameFunctions() {
    // The row is taken by reference, so the address passed on below points into the constant
    // table, which lasts as long as the program. A copy made by the loop would give the address of
    // a local variable that is gone after each pass, and that would matter as soon as anything
    // kept the pointer.
    for (const BuiltinRow& row : kGameFunctions) {
        // Layer-mode games create through the depth and layer forms only.
        if (LayerMode && row.routine == F_InstanceCreate) continue;
        // Each row goes in as a table of length 1. That lets the loop leave out a single row in
        // the middle while the others keep their order; one call for the whole table would have no
        // place for the layer mode test.
        Builtin_RegisterTable(&row, 1);
    }
}
