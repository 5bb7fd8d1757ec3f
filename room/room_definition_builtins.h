// room/room_definition_builtins.h: the room_* built-ins of the resource family, over the rooms' definitions.
#pragma once

// All these built-ins share one signature and answer through `result`, as they return void. Those
// that only set something leave `result` as it was. The definitions use just `result` and `args`;
// the instances and the count are accepted for the common signature. Since both types appear only
// as pointers, the declarations here are enough and no further header is needed.
struct RValue;
class CInstance;

void F_RoomExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomGetName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomSetWidth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomSetHeight(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomSetCaption(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomSetCode(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomSetPersistent(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomSetBackgroundColour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Reads arguments 0 to 11; the number in argument 1 must be 0 to 7.
void F_RoomSetBackground(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Reads arguments 0 to 15, in the order the view's fields are assigned.
void F_RoomSetView(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomSetViewport(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Gives an array of visible, port x, port y, port width and port height.
void F_RoomGetViewport(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomSetViewEnabled(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomGetCamera(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomSetCamera(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomDuplicate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomAssign(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomInstanceAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomInstanceClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomTileAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Takes the nine arguments of F_RoomTileAdd, then x scale, y scale and alpha as 9, 10 and 11.
void F_RoomTileAddExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RoomTileClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
