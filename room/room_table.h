// room/room_table.h: the room table: template rooms by index with their names, the room order, the id counters, the current room.
#pragma once

#include <cstdint>

#include "core/c_array.h"
#include "room/room.h"

class CCode;

// One slot per room index; a slot is null where the ROOM chunk has an empty entry. The table owns
// its rooms. RoomNames runs parallel with an owned name per slot (null for an empty slot).
extern cARRAY_CLASS<CRoom> RoomTable;
extern cARRAY_MEMORY<char> RoomNames;
// Room indices in the order the game's rooms follow each other; filled once from the header.
// Rooms made at run time are not in it.
extern cARRAY_STRUCTURE<int32_t> RoomOrder;
// Steps run so far; the frame step counts it up, Room_Free and a restart set it to 0.
extern int32_t FrameCounter;

// The engine-global rows of the room table, its names and the order: each made empty at start-up
// and emptied at exit (the table deleting its rooms, the order freeing its storage).
void Room_EmptyTable();
void Room_EmptyNames();
void Room_EmptyOrder();
// Empties the tables (and frees what an earlier load left in them); called before the chunks are read.
void Room_Init();
// The ROOM reader: {count; count x entry offset (0: empty slot)}, each entry a room record. False,
// with the tables empty and the game data refused (GameData_Refuse), when an entry breaks its format.
bool Room_Load(const uint8_t* data, uint32_t size, const uint8_t* base);
// Takes the header's room order: `count` little-endian s32 room indices, checked by the header reader.
bool Room_LoadOrder(const uint8_t* list, uint32_t count);
// The header's room order and last ids, taken as soon as the header chunk is read.
void Room_TakeHeader();
void Room_SetLastInstanceId(int32_t value);
void Room_SetLastTileId(int32_t value);
// The room step of the Prepare sequence; nothing to prepare.
bool Room_Prepare();
// Shutdown: no current room, the tables, the order and the rooms' code objects freed, FrameCounter 0.
void Room_Free();
// The only setter of CurrentRoom and the world's CurrentRoomInstances (null allowed); returns the room.
CRoom* Runner_SetCurrentRoom(CRoom* room);

// The template of a slot; null for an index out of range or an empty slot.
CRoom* Room_Get(int32_t index);
bool Room_Exists(int32_t index);
// The table's length, empty slots included.
int32_t Room_Count();
// "<undefined>" for an index out of range or an empty slot.
const char* Room_GetName(int32_t index);
// The lowest index of a room with exactly that name (byte for byte), or -1.
int Room_Find(const char* name);
// The first and last rooms of the order; -1 when the order is empty.
int32_t Room_First();
int32_t Room_Last();
// The room before / after the first / last place the room takes in the order; -1 when there is
// none (first or last, not in the order, or an order of fewer than two rooms).
int32_t Room_Previous(int32_t room);
int32_t Room_Next(int32_t room);

// A new empty room named "__newroom<n>" at the end of the table; returns its index n.
int32_t Room_Add();
// A copy of the room, with private source lists, at the end of the table; its index, or -1 when
// the room does not exist.
int32_t Room_Duplicate(int32_t index);
// Slot `index` (keeping its name) becomes a copy of room `source` with private source lists, which
// is started like any template; the room it held is deleted. False, changing nothing, unless both exist.
bool Room_Assign(int32_t index, int32_t source);

// Code objects of the rooms' creation codes and placed instances; the table keeps them until it is
// freed, since copies of a room share them. A code-table slot (Code_Add) for a code index.
int32_t Room_AddCode(int32_t codeIndex);
CCode* Room_MakeCode(int32_t codeIndex);
