// room/room_definition_builtins.cpp: the room_* built-ins that change a room's definition, the template
// that the next start of the room copies.
#include "room/room_definition_builtins.h"

#include <algorithm>

#include "core/argument_fetch.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/shared_array.h"
#include "resources/background_table.h"
#include "room/room_table.h"

namespace {

// Each built-in that edits or reads a definition finds its CRoom through argument 0, and where one
// is needed takes a view or background number from argument 1. When the room or number is not
// found, setters do nothing and the calls that give a number answer -1. Changes go straight into
// the fields of the CRoom, while tiles and instances are added through its own methods, which hand
// out the ids. The argument count is not looked at, so a caller must pass every argument the
// built-in reads.
CRoom* RoomArgument(const RValue* args) { return Room_Get(Argument_GetInt32(args, 0)); }

// View and background numbers, compared unsigned so that negative ones are refused.
bool InRange(int32_t number, int count) { return uint32_t(number) < uint32_t(count); }

// The old text is freed before the new one is copied, so `text` must not point into the field
// being replaced. The room owns the duplicate.
void ReplaceText(char** field, const char* text) {
    MemoryManager_Free(*field);
    *field = String_Duplicate(text);
}

// The view a (room, number) pair names, or null.
RoomView* ViewArgument(const RValue* args) {
    CRoom* room = RoomArgument(args);
    const int32_t number = Argument_GetInt32(args, 1);
    // The room is tested first, so views is not touched through a null pointer. With eight views,
    // number 7 gives a view; 8 and -1 give null.
    return room && InRange(number, kRoomViewCount) ? &room->views[number] : nullptr;
}

// Shared by both tile built-ins: argument 1 is the background, 2 to 5 the source rectangle, 6 and
// 7 the position, 8 the depth. Scale and blend come from the caller, since only the extended form
// reads them from the script.
void AddTile(RValue* result, const RValue* args, double xScale, double yScale, uint32_t blend) {
    const int32_t background = Argument_GetInt32(args, 1);
    // The background is checked before the room, so a call with both wrong reports the background.
    // A missing room gives -1 without a report.
    if (!Background_Exists(background)) {
        Error_BuildReport("Background does not exist.", 0);
        RValue_AssignReal(result, -1.0);
        return;
    }
    CRoom* room = RoomArgument(args);
    if (!room) {
        RValue_AssignReal(result, -1.0);
        return;
    }
    // The position is read as integers, so no fraction reaches CRoom::AddTile although it takes
    // doubles.
    RValue_AssignReal(result, room->AddTile(background, Argument_GetInt32(args, 2), Argument_GetInt32(args, 3),
                                            Argument_GetInt32(args, 4), Argument_GetInt32(args, 5),
                                            Argument_GetInt32(args, 6), Argument_GetInt32(args, 7),
                                            Argument_GetInt32(args, 8), xScale, yScale, blend));
}

}  // namespace

void F_RoomExists(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_AssignReal(result, Room_Exists(Argument_GetInt32(args, 0)) ? 1.0 : 0.0);
}

void F_RoomGetName(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetString(result, Room_GetName(Argument_GetInt32(args, 0)));
}

void F_RoomSetWidth(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (CRoom* room = RoomArgument(args)) room->width = Argument_GetInt32(args, 1);
}

void F_RoomSetHeight(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (CRoom* room = RoomArgument(args)) room->height = Argument_GetInt32(args, 1);
}

void F_RoomSetCaption(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (CRoom* room = RoomArgument(args)) ReplaceText(&room->caption, Argument_GetString(args, 1));
}

void F_RoomSetCode(RValue*, CInstance*, CInstance*, int, RValue* args) {
    // Replaces the text alone; the room's creationCode pointer stays as it was.
    if (CRoom* room = RoomArgument(args)) ReplaceText(&room->creationCodeText, Argument_GetString(args, 1));
}

void F_RoomSetPersistent(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (CRoom* room = RoomArgument(args)) room->persistent = Argument_GetBool(args, 1);
}

void F_RoomSetBackgroundColour(RValue*, CInstance*, CInstance*, int, RValue* args) {
    CRoom* room = RoomArgument(args);
    if (!room) return;
    // Stored whole, but DrawTheRoom keeps only the low 24 bits and sets the alpha itself, so the
    // top byte does not affect the clear.
    room->colour = Argument_GetUInt32(args, 1);
    room->showColour = Argument_GetBool(args, 2);
}

void F_RoomSetBackground(RValue*, CInstance*, CInstance*, int, RValue* args) {
    CRoom* room = RoomArgument(args);
    const int32_t number = Argument_GetInt32(args, 1);
    if (!room || !InRange(number, kRoomBackgroundCount)) return;
    RoomBackground& b = room->backgrounds[number];
    b.visible = Argument_GetBool(args, 2);
    b.foreground = Argument_GetBool(args, 3);
    b.index = Argument_GetInt32(args, 4);
    b.x = Argument_GetFloat(args, 5);
    b.y = Argument_GetFloat(args, 6);
    b.tileHorizontal = Argument_GetBool(args, 7);
    b.tileVertical = Argument_GetBool(args, 8);
    b.speedX = Argument_GetFloat(args, 9);
    b.speedY = Argument_GetFloat(args, 10);
    b.alpha = Argument_GetFloat(args, 11);
    // The call carries no scale or blend: both scales go back to 1, while blend keeps the value it
    // had.
    b.xScale = b.yScale = 1.0f;
}

// Sets the rectangle in the room, the port and the following rules together. The angle, surface
// and camera of the view are not among the arguments and keep their values.
void F_RoomSetView(RValue*, CInstance*, CInstance*, int, RValue* args) {
    RoomView* v = ViewArgument(args);
    if (!v) return;
    v->visible = Argument_GetBool(args, 2);
    v->x = Argument_GetFloat(args, 3);
    v->y = Argument_GetFloat(args, 4);
    v->width = Argument_GetFloat(args, 5);
    v->height = Argument_GetFloat(args, 6);
    v->portX = Argument_GetInt32(args, 7);
    v->portY = Argument_GetInt32(args, 8);
    v->portWidth = Argument_GetInt32(args, 9);
    v->portHeight = Argument_GetInt32(args, 10);
    v->borderH = Argument_GetInt32(args, 11);
    v->borderV = Argument_GetInt32(args, 12);
    v->speedH = Argument_GetInt32(args, 13);
    v->speedV = Argument_GetInt32(args, 14);
    v->followObject = Argument_GetInt32(args, 15);
}

// Touches only visibility and the port. The rectangle in the room, the borders, speeds and
// followed object stay, unlike in F_RoomSetView.
void F_RoomSetViewport(RValue*, CInstance*, CInstance*, int, RValue* args) {
    RoomView* v = ViewArgument(args);
    if (!v) return;
    v->visible = Argument_GetBool(args, 2);
    v->portX = Argument_GetInt32(args, 3);
    v->portY = Argument_GetInt32(args, 4);
    v->portWidth = Argument_GetInt32(args, 5);
    v->portHeight = Argument_GetInt32(args, 6);
}

void F_RoomGetViewport(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // These zeros stand when the room or view is not found, so the script gets a five-element
    // array either way.
    double values[5] = {0, 0, 0, 0, 0};
    if (const RoomView* v = ViewArgument(args)) {
        values[0] = v->visible ? 1.0 : 0.0;
        values[1] = v->portX;
        values[2] = v->portY;
        values[3] = v->portWidth;
        values[4] = v->portHeight;
    }
    // Must come before the array is stored, or it would release the new value instead of the old
    // one.
    RValue_FreeIfNeeded(result);
    RValue_SetRealArray(result, 5, values);
}

void F_RoomSetViewEnabled(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (CRoom* room = RoomArgument(args)) room->viewsEnabled = Argument_GetBool(args, 1);
}

void F_RoomGetCamera(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const RoomView* v = ViewArgument(args);
    // -1 can mean two things: no such view, or a view whose cameraId still has its default.
    RValue_AssignReal(result, v ? v->cameraId : -1.0);
}

void F_RoomSetCamera(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (RoomView* v = ViewArgument(args)) v->cameraId = Argument_GetInt32(args, 2);
}

void F_RoomAdd(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(result, Room_Add()); }

void F_RoomDuplicate(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = Argument_GetInt32(args, 0);
    // A missing source room gives -1 without a report, and Room_Duplicate is not called.
    RValue_AssignReal(result, Room_Exists(index) ? Room_Duplicate(index) : -1.0);
}

void F_RoomAssign(RValue*, CInstance*, CInstance*, int, RValue* args) {
    // Both indices go to Room_Assign unchecked; its false result is what leads to the report. The
    // script's result is not set.
    if (!Room_Assign(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1)))
        Error_BuildReport("Error assigning a room.", 0);
}

void F_RoomInstanceAdd(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    CRoom* room = RoomArgument(args);
    // The position is passed with its fraction and AddInstance truncates it toward zero: 10.7
    // becomes 10 and -10.7 becomes -10.
    RValue_AssignReal(result, room ? room->AddInstance(Argument_GetFloat(args, 1), Argument_GetFloat(args, 2),
                                                       Argument_GetInt32(args, 3))
                                   : -1.0);
}

// Placed instances stay as they are: clearing them changes nothing in this system.
void F_RoomInstanceClear(RValue*, CInstance*, CInstance*, int, RValue*) {}

void F_RoomTileAdd(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // Unscaled, with white as the blend and FF in the top byte for full alpha.
    AddTile(result, args, 1.0, 1.0, 0xFFFFFFFFu);
}

void F_RoomTileAddExt(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // Clamped before the conversion below: a negative float has no defined unsigned value, and an
    // alpha of 2 would give 510, whose shift loses the ninth bit and leaves FE.
    const float alpha = std::clamp(Argument_GetFloat(args, 11), 0.0f, 1.0f);
    // The fraction is dropped: alpha 0.5 gives 127.5, then 127, so blend is 0x7FFFFFFF. The colour
    // part is white for every call.
    const uint32_t blend = (uint32_t(alpha * 255.0f) << 24) | 0xFFFFFFu;
    AddTile(result, args, Argument_GetFloat(args, 9), Argument_GetFloat(args, 10), blend);
}

void F_RoomTileClear(RValue*, CInstance*, CInstance*, int, RValue* args) {
    // Empties the definition's source list; the live tiles of a running room are a separate list.
    if (CRoom* room = RoomArgument(args)) room->ClearTiles();
}
