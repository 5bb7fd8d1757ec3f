// runner/variable_catalogue.cpp: the built-in variable catalogue: three tables whose row positions are the variables' ids.
#include "runner/variable_catalogue.h"

#include "room/game_state_variables.h"
#include "physics/physics_variables.h"
#include "room/room_variables.h"
#include "room/views.h"
#include "runner/game_info_variables.h"
#include "runner/input/input_variables.h"
#include "world/instance_variables.h"

namespace {

using Index = VariableIndexRule;

// "async_load", "event_data", "display_aa", "delta_time" and "webgl_enabled" ignore the instance
// but belong to this group: their ids are fixed by it.
constexpr VariableCatalogueRow kInstanceVariables[] = {
    {"x", GV_X, SV_X, Index::None},
    {"y", GV_Y, SV_Y, Index::None},
    {"xprevious", GV_XPrevious, SV_XPrevious, Index::None},
    {"yprevious", GV_YPrevious, SV_YPrevious, Index::None},
    {"xstart", GV_XStart, SV_XStart, Index::None},
    {"ystart", GV_YStart, SV_YStart, Index::None},
    {"hspeed", GV_HSpeed, SV_HSpeed, Index::None},
    {"vspeed", GV_VSpeed, SV_VSpeed, Index::None},
    {"direction", GV_Direction, SV_Direction, Index::None},
    {"speed", GV_Speed, SV_Speed, Index::None},
    {"friction", GV_Friction, SV_Friction, Index::None},
    {"gravity", GV_Gravity, SV_Gravity, Index::None},
    {"gravity_direction", GV_GravityDirection, SV_GravityDirection, Index::None},
    {"object_index", GV_ObjectIndex, nullptr, Index::None},
    {"id", GV_Id, nullptr, Index::None},
    {"alarm", GV_Alarm, SV_Alarm, Index::Alarm},
    {"solid", GV_Solid, SV_Solid, Index::None},
    {"visible", GV_Visible, SV_Visible, Index::None},
    {"persistent", GV_Persistent, SV_Persistent, Index::None},
    {"depth", GV_Depth, SV_Depth, Index::None},
    {"bbox_left", GV_BBoxLeft, nullptr, Index::None},
    {"bbox_right", GV_BBoxRight, nullptr, Index::None},
    {"bbox_top", GV_BBoxTop, nullptr, Index::None},
    {"bbox_bottom", GV_BBoxBottom, nullptr, Index::None},
    {"sprite_index", GV_SpriteIndex, SV_SpriteIndex, Index::None},
    {"image_index", GV_ImageIndex, SV_ImageIndex, Index::None},
    {"image_single", GV_ImageSingle, SV_ImageSingle, Index::None},
    {"image_number", GV_ImageNumber, nullptr, Index::None},
    {"sprite_width", GV_SpriteWidth, nullptr, Index::None},
    {"sprite_height", GV_SpriteHeight, nullptr, Index::None},
    {"sprite_xoffset", GV_SpriteXOffset, nullptr, Index::None},
    {"sprite_yoffset", GV_SpriteYOffset, nullptr, Index::None},
    {"image_xscale", GV_ImageXScale, SV_ImageXScale, Index::None},
    {"image_yscale", GV_ImageYScale, SV_ImageYScale, Index::None},
    {"image_angle", GV_ImageAngle, SV_ImageAngle, Index::None},
    {"image_alpha", GV_ImageAlpha, SV_ImageAlpha, Index::None},
    {"image_blend", GV_ImageBlend, SV_ImageBlend, Index::None},
    {"image_speed", GV_ImageSpeed, SV_ImageSpeed, Index::None},
    {"mask_index", GV_MaskIndex, SV_MaskIndex, Index::None},
    {"path_index", GV_PathIndex, nullptr, Index::None},
    {"path_position", GV_PathPosition, SV_PathPosition, Index::None},
    {"path_positionprevious", GV_PathPositionPrevious, SV_PathPositionPrevious, Index::None},
    {"path_speed", GV_PathSpeed, SV_PathSpeed, Index::None},
    {"path_scale", GV_PathScale, SV_PathScale, Index::None},
    {"path_orientation", GV_PathOrientation, SV_PathOrientation, Index::None},
    {"path_endaction", GV_PathEndAction, SV_PathEndAction, Index::None},
    {"timeline_index", GV_TimelineIndex, SV_TimelineIndex, Index::None},
    {"timeline_position", GV_TimelinePosition, SV_TimelinePosition, Index::None},
    {"timeline_speed", GV_TimelineSpeed, SV_TimelineSpeed, Index::None},
    {"timeline_running", GV_TimelineRunning, SV_TimelineRunning, Index::None},
    {"timeline_loop", GV_TimelineLoop, SV_TimelineLoop, Index::None},
    {"async_load", GV_AsyncLoad, nullptr, Index::None},
    {"event_data", GV_EventData, nullptr, Index::None},
    {"phy_rotation", GV_PhyRotation, SV_PhyRotation, Index::None},
    {"phy_position_x", GV_PhyPositionX, SV_PhyPositionX, Index::None},
    {"phy_position_y", GV_PhyPositionY, SV_PhyPositionY, Index::None},
    {"phy_angular_velocity", GV_PhyAngularVelocity, SV_PhyAngularVelocity, Index::None},
    {"phy_linear_velocity_x", GV_PhyLinearVelocityX, SV_PhyLinearVelocityX, Index::None},
    {"phy_linear_velocity_y", GV_PhyLinearVelocityY, SV_PhyLinearVelocityY, Index::None},
    {"phy_speed_x", GV_PhySpeedX, SV_PhySpeedX, Index::None},
    {"phy_speed_y", GV_PhySpeedY, SV_PhySpeedY, Index::None},
    {"phy_angular_damping", GV_PhyAngularDamping, SV_PhyAngularDamping, Index::None},
    {"phy_linear_damping", GV_PhyLinearDamping, SV_PhyLinearDamping, Index::None},
    {"phy_bullet", GV_PhyBullet, SV_PhyBullet, Index::None},
    {"phy_fixed_rotation", GV_PhyFixedRotation, SV_PhyFixedRotation, Index::None},
    {"phy_active", GV_PhyActive, SV_PhyActive, Index::None},
    {"phy_mass", GV_PhyMass, nullptr, Index::None},
    {"phy_inertia", GV_PhyInertia, nullptr, Index::None},
    {"phy_com_x", GV_PhyComX, nullptr, Index::None},
    {"phy_com_y", GV_PhyComY, nullptr, Index::None},
    {"phy_speed", GV_PhySpeed, nullptr, Index::None},
    {"phy_dynamic", GV_PhyDynamic, nullptr, Index::None},
    {"phy_kinematic", GV_PhyKinematic, nullptr, Index::None},
    {"phy_sleeping", GV_PhySleeping, nullptr, Index::None},
    {"phy_position_xprevious", GV_PhyPositionXPrevious, nullptr, Index::None},
    {"phy_position_yprevious", GV_PhyPositionYPrevious, nullptr, Index::None},
    {"phy_collision_points", GV_PhyCollisionPoints, nullptr, Index::None},
    {"phy_collision_x", GV_PhyCollisionX, nullptr, Index::ContactPoint},
    {"phy_collision_y", GV_PhyCollisionY, nullptr, Index::ContactPoint},
    {"phy_col_normal_x", GV_PhyColNormalX, nullptr, Index::ContactPoint},
    {"phy_col_normal_y", GV_PhyColNormalY, nullptr, Index::ContactPoint},
    {"display_aa", GV_DisplayAa, nullptr, Index::None},
    {"delta_time", GV_DeltaTime, nullptr, Index::None},
    {"webgl_enabled", GV_WebglEnabled, nullptr, Index::None},
    {"layer", GV_Layer, SV_Layer, Index::None},
};
// The count guards the id range but not the order. Rows are registered from the top into an
// emptied table, so "x" gets 0, "alarm" 15 and "layer" 84. Swapping two rows still compiles and
// silently exchanges their ids, and a row put in the middle moves every later id up by one, in
// this table and in the two that follow it.
static_assert(std::size(kInstanceVariables) == 85, "instance-scope ids are 0 .. 84");

// "background_colour" and "background_showcolour" are second names with the same accessors.
constexpr VariableCatalogueRow kGlobalVariables[] = {
    {"argument_relative", GV_ArgumentRelative, nullptr, Index::None},
    {"argument", GV_Argument, SV_Argument, Index::ArgumentSlot},
    {"argument0", GV_Argument0, SV_Argument0, Index::Element},
    {"argument1", GV_Argument1, SV_Argument1, Index::Element},
    {"argument2", GV_Argument2, SV_Argument2, Index::Element},
    {"argument3", GV_Argument3, SV_Argument3, Index::Element},
    {"argument4", GV_Argument4, SV_Argument4, Index::Element},
    {"argument5", GV_Argument5, SV_Argument5, Index::Element},
    {"argument6", GV_Argument6, SV_Argument6, Index::Element},
    {"argument7", GV_Argument7, SV_Argument7, Index::Element},
    {"argument8", GV_Argument8, SV_Argument8, Index::Element},
    {"argument9", GV_Argument9, SV_Argument9, Index::Element},
    {"argument10", GV_Argument10, SV_Argument10, Index::Element},
    {"argument11", GV_Argument11, SV_Argument11, Index::Element},
    {"argument12", GV_Argument12, SV_Argument12, Index::Element},
    {"argument13", GV_Argument13, SV_Argument13, Index::Element},
    {"argument14", GV_Argument14, SV_Argument14, Index::Element},
    {"argument15", GV_Argument15, SV_Argument15, Index::Element},
    {"argument_count", GV_ArgumentCount, nullptr, Index::None},
    {"debug_mode", GV_DebugMode, nullptr, Index::None},
    {"pointer_invalid", GV_PointerInvalid, nullptr, Index::None},
    {"pointer_null", GV_PointerNull, nullptr, Index::None},
    {"undefined", GV_Undefined, nullptr, Index::None},
    {"room", GV_Room, SV_Room, Index::None},
    {"room_first", GV_RoomFirst, nullptr, Index::None},
    {"room_last", GV_RoomLast, nullptr, Index::None},
    {"transition_kind", GV_TransitionKind, SV_TransitionKind, Index::None},
    {"transition_steps", GV_TransitionSteps, SV_TransitionSteps, Index::None},
    {"score", GV_Score, SV_Score, Index::None},
    {"lives", GV_Lives, SV_Lives, Index::None},
    {"health", GV_Health, SV_Health, Index::None},
    {"game_id", GV_GameId, nullptr, Index::None},
    {"game_guid", GV_GameGuid, nullptr, Index::None},
    {"game_display_name", GV_GameDisplayName, nullptr, Index::None},
    {"game_project_name", GV_GameProjectName, nullptr, Index::None},
    {"game_save_id", GV_GameSaveId, nullptr, Index::None},
    {"working_directory", GV_WorkingDirectory, nullptr, Index::None},
    {"temp_directory", GV_TempDirectory, nullptr, Index::None},
    {"program_directory", GV_ProgramDirectory, nullptr, Index::None},
    {"instance_count", GV_InstanceCount, nullptr, Index::None},
    {"instance_id", GV_InstanceId, nullptr, Index::ListPosition},
    {"room_width", GV_RoomWidth, SV_RoomWidth, Index::None},
    {"room_height", GV_RoomHeight, SV_RoomHeight, Index::None},
    {"room_caption", GV_RoomCaption, SV_RoomCaption, Index::None},
    {"room_speed", GV_RoomSpeed, SV_RoomSpeed, Index::None},
    {"room_persistent", GV_RoomPersistent, SV_RoomPersistent, Index::None},
    {"background_color", GV_BackgroundColor, SV_BackgroundColor, Index::None},
    {"background_showcolor", GV_BackgroundShowColor, SV_BackgroundShowColor, Index::None},
    {"background_colour", GV_BackgroundColor, SV_BackgroundColor, Index::None},
    {"background_showcolour", GV_BackgroundShowColor, SV_BackgroundShowColor, Index::None},
    {"background_visible", GV_BackgroundVisible, SV_BackgroundVisible, Index::Slot},
    {"background_foreground", GV_BackgroundForeground, SV_BackgroundForeground, Index::Slot},
    {"background_index", GV_BackgroundIndex, SV_BackgroundIndex, Index::Slot},
    {"background_x", GV_BackgroundX, SV_BackgroundX, Index::Slot},
    {"background_y", GV_BackgroundY, SV_BackgroundY, Index::Slot},
    {"background_width", GV_BackgroundWidth, nullptr, Index::Slot},
    {"background_height", GV_BackgroundHeight, nullptr, Index::Slot},
    {"background_htiled", GV_BackgroundHTiled, SV_BackgroundHTiled, Index::Slot},
    {"background_vtiled", GV_BackgroundVTiled, SV_BackgroundVTiled, Index::Slot},
    {"background_xscale", GV_BackgroundXScale, SV_BackgroundXScale, Index::Slot},
    {"background_yscale", GV_BackgroundYScale, SV_BackgroundYScale, Index::Slot},
    {"background_hspeed", GV_BackgroundHSpeed, SV_BackgroundHSpeed, Index::Slot},
    {"background_vspeed", GV_BackgroundVSpeed, SV_BackgroundVSpeed, Index::Slot},
    {"background_blend", GV_BackgroundBlend, SV_BackgroundBlend, Index::Slot},
    {"background_alpha", GV_BackgroundAlpha, SV_BackgroundAlpha, Index::Slot},
    {"view_enabled", GV_ViewEnabled, SV_ViewEnabled, Index::None},
    {"view_current", GV_ViewCurrent, nullptr, Index::None},
    {"view_visible", GV_ViewVisible, SV_ViewVisible, Index::Slot},
    {"view_xview", GV_ViewXview, SV_ViewXview, Index::Slot},
    {"view_yview", GV_ViewYview, SV_ViewYview, Index::Slot},
    {"view_wview", GV_ViewWview, SV_ViewWview, Index::Slot},
    {"view_hview", GV_ViewHview, SV_ViewHview, Index::Slot},
    {"view_xport", GV_ViewXport, SV_ViewXport, Index::Slot},
    {"view_yport", GV_ViewYport, SV_ViewYport, Index::Slot},
    {"view_wport", GV_ViewWport, SV_ViewWport, Index::Slot},
    {"view_hport", GV_ViewHport, SV_ViewHport, Index::Slot},
    {"view_angle", GV_ViewAngle, SV_ViewAngle, Index::Slot},
    {"view_hborder", GV_ViewHborder, SV_ViewHborder, Index::Slot},
    {"view_vborder", GV_ViewVborder, SV_ViewVborder, Index::Slot},
    {"view_hspeed", GV_ViewHspeed, SV_ViewHspeed, Index::Slot},
    {"view_vspeed", GV_ViewVspeed, SV_ViewVspeed, Index::Slot},
    {"view_object", GV_ViewObject, SV_ViewObject, Index::Slot},
    {"view_surface_id", GV_ViewSurfaceId, SV_ViewSurfaceId, Index::Slot},
    {"view_camera", GV_ViewCamera, SV_ViewCamera, Index::Slot},
    {"mouse_x", GV_MouseX, nullptr, Index::None},
    {"mouse_y", GV_MouseY, nullptr, Index::None},
    {"mouse_button", GV_MouseButton, SV_MouseButton, Index::None},
    {"mouse_lastbutton", GV_MouseLastButton, SV_MouseLastButton, Index::None},
    {"keyboard_key", GV_KeyboardKey, SV_KeyboardKey, Index::None},
    {"keyboard_lastkey", GV_KeyboardLastKey, SV_KeyboardLastKey, Index::None},
    {"keyboard_lastchar", GV_KeyboardLastChar, SV_KeyboardLastChar, Index::None},
    {"keyboard_string", GV_KeyboardString, SV_KeyboardString, Index::None},
    {"cursor_sprite", GV_CursorSprite, SV_CursorSprite, Index::None},
    {"show_score", GV_ShowScore, SV_ShowScore, Index::None},
    {"show_lives", GV_ShowLives, SV_ShowLives, Index::None},
    {"show_health", GV_ShowHealth, SV_ShowHealth, Index::None},
    {"caption_score", GV_CaptionScore, SV_CaptionScore, Index::None},
    {"caption_lives", GV_CaptionLives, SV_CaptionLives, Index::None},
    {"caption_health", GV_CaptionHealth, SV_CaptionHealth, Index::None},
    {"fps", GV_Fps, nullptr, Index::None},
    {"fps_real", GV_FpsReal, nullptr, Index::None},
    {"current_time", GV_CurrentTime, nullptr, Index::None},
    {"current_year", GV_CurrentYear, nullptr, Index::None},
    {"current_month", GV_CurrentMonth, nullptr, Index::None},
    {"current_day", GV_CurrentDay, nullptr, Index::None},
    {"current_weekday", GV_CurrentWeekday, nullptr, Index::None},
    {"current_hour", GV_CurrentHour, nullptr, Index::None},
    {"current_minute", GV_CurrentMinute, nullptr, Index::None},
    {"current_second", GV_CurrentSecond, nullptr, Index::None},
    {"event_type", GV_EventType, nullptr, Index::None},
    {"event_number", GV_EventNumber, nullptr, Index::None},
    {"event_object", GV_EventObject, nullptr, Index::None},
    {"event_action", GV_EventAction, nullptr, Index::None},
    {"secure_mode", GV_SecureMode, nullptr, Index::None},
    {"error_occurred", GV_ErrorOccurred, SV_ErrorOccurred, Index::None},
    {"error_last", GV_ErrorLast, SV_ErrorLast, Index::None},
    {"application_surface", GV_ApplicationSurface, nullptr, Index::None},
    {"font_texture_page_size", GV_FontTexturePageSize, SV_FontTexturePageSize, Index::None},
};
// The first row here comes after the 85 instance rows, so a row's id is 85 plus its position:
// "argument_relative" is 85, "argument0" is 87 and "font_texture_page_size", at position 117, is
// 202. The second spellings take rows and ids of their own: "background_color" is 131 and
// "background_colour" 133, although both reach the same getter and setter. Dropping such a row as
// a duplicate would shift everything after it.
static_assert(std::size(kGlobalVariables) == 118, "global ids are 85 .. 202");

// These rows are registered straight after the global ones and belong to the same scope, since the
// boundary set in RegisterGlobalVariables lies before both tables. All of them are read-only and
// ignore the array index. Keeping them last means that a change to this table leaves the ids of
// the other two as they are.
constexpr VariableCatalogueRow kPlatformVariables[] = {
    {"os_type", GV_OsType, nullptr, Index::None},
    {"os_device", GV_OsDevice, nullptr, Index::None},
    {"os_version", GV_OsVersion, nullptr, Index::None},
    {"os_browser", GV_OsBrowser, nullptr, Index::None},
    {"browser_width", GV_BrowserWidth, nullptr, Index::None},
    {"browser_height", GV_BrowserHeight, nullptr, Index::None},
};
// 85 instance rows and 118 global rows come first, so "os_type" is 203 and "browser_height" 208,
// which makes 209 rows in all. This check sees only the length of its own table; that the range
// starts at 203 rests on the two earlier checks, so a change in any table's length has to be
// carried through the messages of the tables after it as well.
static_assert(std::size(kPlatformVariables) == 6, "platform ids are 203 .. 208");

// Registers one table from top to bottom; the order of the rows is what gives each variable its
// id, so the loop must not sort, skip or filter. A row's name and accessors go into the built-in
// table, but its index rule does not: that stays in the catalogue, where readers of the three row
// functions find it.
void RegisterRows(std::span<const VariableCatalogueRow> rows) {
    for (const VariableCatalogueRow& row : rows) {
        // The id comes from the registration itself and not from the loop position, because the
        // position restarts at 0 with each table while the ids run on: the first row of
        // kGlobalVariables is at position 0 but has id 85. A null setter is passed on as it is and
        // marks the variable read-only.
        const int32_t index = BuiltinVariable_Register(row.name, row.getter, row.setter);
        // A pointer to member names a place inside CInstance without naming an instance, so one
        // value serves every instance. Both variables are declared inside the loop and start at
        // null for each row, so nothing found for one row can carry over to the next.
        float CInstance::* field = nullptr;
        BuiltinFloatStore store = nullptr;
        // Some variables are backed by a plain float member of the instance, and for these the
        // field and its store function are recorded beside the accessors. The getter and setter
        // pair decides which rows qualify, so giving a row another accessor can change whether it
        // has a field. Where the answer is false nothing is recorded, and the variable has just
        // the accessors registered above.
        if (InstanceVariable_FloatField(row.getter, row.setter, &field, &store)) BuiltinVariable_SetFloatField(index, field, store);
    }
}

// Has to run on an empty table and before RegisterGlobalVariables: the instance ids start at 0
// only then, and the boundary between the scopes is taken from the count that this step leaves
// behind.
void RegisterInstanceVariables() { RegisterRows(kInstanceVariables); }

// Registers everything that is not in instance scope, as one unbroken run of ids from 85 to 208.
// It relies on RegisterInstanceVariables having run already, and on nothing else having been
// registered in between.
void RegisterGlobalVariables() {
    // The count is read before any global row goes in, so it equals the id that the next row will
    // get: 85, after the 85 instance rows. Read after the first RegisterRows call it would be 203,
    // and all 118 global rows would lie on the wrong side of the boundary. An id below the value
    // is in instance scope, one at or above it is global.
    BuiltinVariable_FirstGlobal = BuiltinVariable_Count();
    RegisterRows(kGlobalVariables);
    // No second boundary is recorded here, so by id alone the platform rows count as global ones.
    // They must follow kGlobalVariables, or the ids of both tables would change.
    RegisterRows(kPlatformVariables);
}

}  // namespace

// The span looks straight at the constant table, which lives as long as the program, so a caller
// may keep it and has nothing to free. It can be used before BuiltinVariable_RegisterAll has run,
// as it does not touch the registered table. In this span the position is the id itself: row 15 is
// "alarm", id 15.
std::span<const VariableCatalogueRow> VariableCatalogue_InstanceRows() { return kInstanceVariables; }
// Positions start again at 0 here, so a caller that needs the id adds 85: row 1 is "argument", id
// 86. The platform rows are not part of this span, although they share the global scope.
std::span<const VariableCatalogueRow> VariableCatalogue_GlobalRows() { return kGlobalVariables; }
// A row's id is its position plus 203, so row 3, "os_browser", is 206. A caller that wants the
// whole catalogue in id order walks the instance, global and platform spans one after the other.
std::span<const VariableCatalogueRow> VariableCatalogue_PlatformRows() { return kPlatformVariables; }

// Three steps whose order is fixed: empty the table, add the instance rows, then add the global
// and platform rows. The ids and the scope boundary follow from this order alone, as no row states
// its own id. Each run therefore gives every variable the same id as the run before.
void BuiltinVariable_RegisterAll() {
    // Emptying first makes a repeated initialisation start again at id 0. With the 209 rows of an
    // earlier run still there, "x" would be added as 209 and the boundary would be read as 294
    // instead of 85.
    BuiltinVariable_FreeAll();
    RegisterInstanceVariables();
    // Comes last because it takes the current count as the first global id.
    RegisterGlobalVariables();
}
