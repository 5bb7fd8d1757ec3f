// room/layers/layers_build.h: a room's layers from its game-data layer list, from its template and from a saved state.
#pragma once

#include <cstdint>

class CLayer;
class CRoom;
class IBuffer;
struct ChunkView;
struct RoomTile;

// Builds every layer of a room entry's layer list (a container offset; 0: none) into a template
// room; the number of layer records, or -1, with nothing built, when a count, offset, size or text
// of the list lies outside the container.
int32_t Layers_BuildFromRoomData(CRoom* room, const ChunkView& view, uint32_t listOffset);
// Replaces the room's layers with copies of the template's; element ids are kept.
void Layers_CopyFromRoom(CRoom* room, const CRoom* source);
// One saved layer record into the room, every element with a fresh id. False, with nothing of the
// record left in the room, when the buffer ends early or a count cannot fit what is left.
bool Layers_ReadFromBuffer(CRoom* room, IBuffer* buffer);
void Layer_WriteToBuffer(const CLayer* layer, IBuffer* buffer);

// An old tile map's tile table (memory manager) holding copies of the tiles.
uint8_t* OldTileTable_Make(const RoomTile* tiles, int32_t count);
uint8_t* OldTileTable_Copy(const uint8_t* table);
